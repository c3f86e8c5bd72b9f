/*
 * Runs headless chromium against the server under test and picks the results out of what it
 * prints. A test first asks BrowserMissing whether to go on, installs its page and calls Browse,
 * which returns the final document and the log. HarnessOutput then takes the page's own report
 * from the document, and ConsoleLines takes the complaints from the log.
 */
#include "web/browser_run.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace web_test {

namespace {

const char kChromium[] = "/usr/bin/chromium";

}  // namespace

std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

BrowserRun Browse(const CWebhostdRun& run, const std::string& url, int budgetMs) {
    const std::string profile = run.OnHost("/chromium-profile");
    const std::string log = run.OnHost("/chromium-log.txt");
    // The budget is virtual time for the page's scripts, while `timeout` limits the run to 240
    // real seconds. The document goes to standard output and the log to its own file, so they
    // never mix. The quotes keep the shell from acting on characters such as & in the address.
    const std::string line =
        std::string("timeout 240 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions"
        " --disable-background-networking --disable-crash-reporter --enable-logging=stderr"
        " --v=0 --user-data-dir=" +
        profile + " --virtual-time-budget=" + std::to_string(budgetMs) + " --dump-dom '" + url + "' 2>" + log;
    BrowserRun browsed;
    browsed.dom = CommandOutput(line);
    browsed.log = Contents(log);
    return browsed;
}

std::string BrowserMissing(const CWebhostdRun& run) {
    if (access(kChromium, X_OK) != 0)
        return "chromium is not installed (scripts/deps.sh installs it)";
    // A data address needs no server, so a failure here is down to the browser and not to the
    // server under test.
    const BrowserRun probe = Browse(run, "data:text/html,<p>probe</p>", 100);
    if (probe.dom.find("<p>probe</p>") == std::string::npos)
        return "chromium cannot run in this sandbox: " + probe.log.substr(0, 2000);
    return "";
}

void InstallTestPage(const CWebhostdRun& run, const std::string& name, const std::string& content) {
    run.WriteFile("/usr/data/htdocs/" + name, content);
    // The steps script is copied again with each page, so the page can load it from its own
    // folder.
    run.WriteFile("/usr/data/htdocs/steps.js", Contents(WEB_BROWSER_STEPS));
}

// Finds the tag by its exact spelling and returns the text up to the next </pre>, or up to the end
// of the document if there is none. The text is still HTML, so an & the page wrote reads as &amp;
// here.
std::string HarnessOutput(const BrowserRun& browsed) {
    const std::string tag = "<pre id=\"out\">";
    const size_t out = browsed.dom.find(tag);
    if (out == std::string::npos)
        return "";
    const size_t begin = out + tag.size();
    return browsed.dom.substr(begin, browsed.dom.find("</pre>", begin) - begin);
}

std::vector<std::string> ConsoleLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find(":CONSOLE") != std::string::npos &&
            line.find("source: chrome://") == std::string::npos &&
            line.find("] \"[DOM] ") == std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

}  // namespace web_test
