/*
 * Fetches webhostd's built-in pages over HTTP from a real process and compares each body with the
 * content that the webfile functions linked into the test give for the same path. Files without
 * placeholders must match byte for byte; the others are matched piece by piece around their ${...}
 * parts. The second test puts files of its own into the web folder before the server starts and
 * expects those instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "pages/webfile.h"
#include "pages/webfile_table.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

struct Response {
    std::string headers;
    std::string body;
};

Response Split(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    if (end == std::string::npos)
        return {response, ""};
    // The headers keep their last line end, so HeaderValue finds a "\r\n" after the last header
    // too. A response without a blank line counts as headers only.
    return {response.substr(0, end + 2), response.substr(end + 4)};
}

std::string HeaderValue(const std::string& headers, const std::string& name) {
    // The line end in front keeps a name from matching inside a longer one, such as "Length" in
    // "Content-Length". The case of the name counts.
    const size_t at = headers.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    // The 4 covers the "\r\n" before the name and the ": " after it: for "Content-Length" the
    // value begins 14 + 4 characters on.
    const size_t begin = at + name.size() + 4;
    return headers.substr(begin, headers.find("\r\n", begin) - begin);
}

// The built-in files as the program carries them (their sources are compared with the table where
// the table is built).
std::vector<std::pair<std::string, std::string>> BuiltInFiles() {
    const WebFileTable& table = webfile_builtin_table();
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < table.count; ++i) {
        const std::string path = table.paths + table.entries[i].pathOffset;
        const int handle = webfile_open(path.c_str());
        std::string content(static_cast<size_t>(webfile_size(handle)), '\0');
        content.resize(
            static_cast<size_t>(webfile_read(handle, &content[0], static_cast<int>(content.size()))));
        webfile_close(handle);
        files.emplace_back(path, content);
    }
    return files;
}

bool HasPlaceholders(const std::string& path) {
    // The length test comes first because size() - 5 would wrap around for a shorter path.
    return path == "status.txt" || (path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0);
}

// Everything of the source outside its ${...} placeholders comes back, in order, and no
// placeholder is left.
void ExpectFilledIn(const std::string& source, const std::string& body) {
    static const std::regex kPlaceholder("\\$\\{[^}]*\\}");
    size_t at = 0;
    // The -1 picks the text between the matches: "a${X}b" gives "a" and "b".
    for (std::sregex_token_iterator it(source.begin(), source.end(), kPlaceholder, -1), end; it != end;
         ++it) {
        const std::string literal = *it;
        const size_t found = body.find(literal, at);
        ASSERT_NE(found, std::string::npos) << "missing: " << literal;
        // Searching on from the end of the last piece is what enforces the order.
        at = found + literal.size();
    }
    EXPECT_EQ(body.find("${"), std::string::npos);
}

class BuiltInPages : public ::testing::Test {
protected:
    void StartServer() {
        m_oRun.Start({"-fg"});
        ASSERT_TRUE(m_oRun.WaitServing());
    }
    Response Get(const std::string& path) { return Split(Curl({"-i", m_oRun.Url(path)})); }

    CWebhostdRun m_oRun;
};

TEST_F(BuiltInPages, EveryFileIsServedAsItsSourceWithItsLength) {
    StartServer();
    const auto files = BuiltInFiles();
    // A fixed count, so adding or removing a built-in file means changing it here.
    ASSERT_EQ(files.size(), 57u);
    for (const auto& [path, source] : files) {
        SCOPED_TRACE(path);
        const Response response = Get("/" + path);
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(response.headers.compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0);
        EXPECT_EQ(HeaderValue(response.headers, "Content-Length"), std::to_string(response.body.size()));
        // The condition is compared as a bool, which keeps binary content out of the failure
        // message.
        if (HasPlaceholders(path))
            ExpectFilledIn(source, response.body);
        else
            EXPECT_TRUE(response.body == source) << response.body.size() << " bytes for " << source.size();
    }
    EXPECT_EQ(Get("/").body, Get("/index.html").body);
    EXPECT_NE(Get("/Index.html").body.find("file not found"), std::string::npos);
}

TEST_F(BuiltInPages, AFileOfTheSamePathInTheWebFolderIsServedInstead) {
    // Placeholders are filled in for the .html file only; the script comes back with its
    // ${JSON:MODE} untouched.
    const struct {
        const char* path;
        const char* content;
        const char* served;
    } kCases[] = {
        {"javascript/functions.js", "var local = '${JSON:MODE}';", "var local = '${JSON:MODE}';"},
        {"images/logo.png", "not a png", "not a png"},
        {"sites/home.html", "<p>own ${WEBHOSTD:VERSION}</p>",
         "<p>own webhostd V1.0 (Dustrell web control center)</p>"},
    };
    for (const auto& c : kCases)
        m_oRun.WriteFile(std::string("/usr/data/htdocs/") + c.path, c.content);
    StartServer();
    for (const auto& c : kCases) {
        const Response response = Get(std::string("/") + c.path);
        EXPECT_EQ(response.body, c.served) << c.path;
        EXPECT_EQ(HeaderValue(response.headers, "Content-Length"), std::to_string(strlen(c.served)));
    }
    // The other built-in pages are still there.
    EXPECT_NE(Get("/sites/schedule.html").body.find("name=\"MONDAY\""), std::string::npos);
}

}  // namespace
}  // namespace web_test
