#pragma once
// Debian's chromium, headless, loading a page of the server under test and dumping the page's
// document once its scripts had their (virtual) time.
#include <string>
#include <vector>

#include "web/webhostd_run.h"

namespace web_test {

struct BrowserRun {
    std::string dom;
    std::string log;
};

// The whole file, or empty.
std::string Contents(const std::string& name);
// Run as root in the test's namespaces: chromium's own sandbox cannot nest here. Its profile and
// log stay in the server's root.
BrowserRun Browse(const CWebhostdRun& run, const std::string& url, int budgetMs);
// Empty when chromium is there and can run here; else why not.
std::string BrowserMissing(const CWebhostdRun& run);
// Puts a test page into the server's web folder, beside the steps script it runs on.
void InstallTestPage(const CWebhostdRun& run, const std::string& name, const std::string& content);
// The text of the page's <pre id="out"> (the test pages write what they saw there).
std::string HarnessOutput(const BrowserRun& browsed);
// Messages of the pages in the browser's log: every one is a fault (script errors, files that
// did not load), as the pages log nothing themselves. The browser's own pages and its "[DOM]"
// advice on forms (the mail form's two password fields) are not the pages' faults.
std::vector<std::string> ConsoleLines(const std::string& log);

}  // namespace web_test
