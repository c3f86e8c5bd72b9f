#include "http/sendfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "http/http_text.h"
#include "http/robot_files.h"
#include "http/status.h"
#include "osal/host.h"
#include "pages/webfile.h"
#include "rd2/rd2.h"

namespace {

constexpr int kFlushAbove = 100000;

// A source of file content read in blocks: a file on disk or a built-in one.
struct Source {
    FILE* file = nullptr;
    int handle = -1;

    int Read(char* buffer, int wanted) {
        if (file != nullptr)
            return static_cast<int>(fread(buffer, 1, wanted, file));
        return webfile_read(handle, buffer, wanted);
    }
    void Close() {
        if (file != nullptr)
            fclose(file);
        else if (handle >= 0)
            webfile_close(handle);
        file = nullptr;
        handle = -1;
    }
};

std::string OnHost(const std::string& robotPath) {
    char acPath[PATH_MAX];
    return HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

bool HasDotDotSegment(const std::string& path) {
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1)) {
        const bool bStart = at == 0 || path[at - 1] == '/';
        const bool bEnd = at + 2 == path.size() || path[at + 2] == '/';
        if (bStart && bEnd)
            return true;
    }
    return false;
}

bool StartsWith(const std::string& text, const char* head) {
    return text.compare(0, strlen(head), head) == 0;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t length = strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The places the built-in pages read through ".../": the black box, the map of the last run and
// the robot's XML parameter files. Other files of "/usr/rcfg" (the access point's pass phrase in
// "apStarter.conf" among them) are not served.
bool AbsoluteAllowed(const std::string& path) {
    // The saved map where the robot's parameters put it, but only among the robot's data: an
    // installed parameter file must not open the rest of the machine.
    if (path == "/usr/data/MapReuseNavi" || (StartsWith(path, "/usr/data/") && path == http_saved_map_file()))
        return true;
    if (StartsWith(path, "/usr/data/blackbox/"))
        return true;
    return StartsWith(path, "/usr/rcfg/") && EndsWith(path, ".xml");
}

bool NamesMailConfig(const std::string& path) {
    return path == "mail.cfg" || EndsWith(path, "/mail.cfg");
}

bool WithPlaceholders(const std::string& path) {
    const size_t dot = path.rfind('.');
    const std::string extension = dot != std::string::npos && path.find('/', dot) == std::string::npos
                                      ? path.substr(dot)
                                      : std::string();
    return extension == ".html" || extension == ".htm" || path == "status.txt";
}

bool IsHtml(const std::string& path) {
    return EndsWith(path, ".html") || EndsWith(path, ".htm");
}

void NotFound(Connection* connection) {
    http_html_header(connection);
    rd2_write_text(connection, "<html><title>QM4471</title><body>file not found : 401<br /></body></html>");
    rd2_close_when_sent(connection);
}

// Names a CGI program may have: nothing a shell would read as more than one word.
bool SafeProgramName(const std::string& path) {
    return !path.empty() &&
           path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-/") ==
               std::string::npos;
}

std::string QuoteForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Output of a CGI program, streamed as it comes; the program writes its own header.
void RunCgi(Connection* connection, const std::string& path, const char* query) {
    const std::string line = "/usr/data/cgi-bin/" + path + " " + QuoteForShell(query != nullptr ? query : "");
    FILE* output = SafeProgramName(path) ? HOST_OpenCommand(line.c_str(), "r") : nullptr;
    if (output == nullptr) {
        NotFound(connection);
        return;
    }
    char acBlock[kBlockSize];
    int written = 0;
    for (size_t got; (got = fread(acBlock, 1, sizeof(acBlock), output)) > 0;) {
        rd2_write(connection, acBlock, static_cast<int>(got));
        written += static_cast<int>(got);
        if (rd2_pending(connection) > kFlushAbove)
            rd2_flush(connection);
    }
    HOST_CloseCommand(output);
    rd2_close_when_sent(connection);
    http_log(eLOG_HTTP, "%p cgi: %d bytes written\r\n", static_cast<void*>(connection), written);
}

bool Open(Source& source, const std::string& hostPath, int handle) {
    source.Close();
    if (handle >= 0) {
        source.handle = webfile_open(hostPath.c_str());
        return source.handle >= 0;
    }
    source.file = fopen(hostPath.c_str(), "rb");
    return source.file != nullptr;
}

// Length after the placeholders are replaced, block by block as the content will be sent.
long SubstitutedLength(Source& source, bool html) {
    char acBlock[kBlockRoom];
    long total = 0;
    for (int got; (got = source.Read(acBlock, kBlockSize)) > 0;)
        total += http_substitute(acBlock, got, html);
    return total;
}

long StreamContent(Connection* connection, Source& source, bool placeholders, bool html) {
    char acBlock[kBlockRoom];
    long written = 0;
    rd2_pause_others(connection, 0);
    for (int got; (got = source.Read(acBlock, kBlockSize)) > 0;) {
        if (placeholders)
            got = http_substitute(acBlock, got, html);
        if (rd2_write(connection, acBlock, got) < 0)
            break;
        written += got;
        if (rd2_pending(connection) > kFlushAbove)
            rd2_flush(connection);
    }
    source.Close();
    rd2_flush(connection);
    rd2_resume_others(connection, 0);
    return written;
}

void Serve(Connection* connection, const std::string& path, const char* query) {
    const bool bAbsolute = StartsWith(path, ".../");
    if (HasDotDotSegment(path) || NamesMailConfig(path)) {
        NotFound(connection);
        return;
    }
    Source source;
    if (bAbsolute) {
        const std::string absolute = path.substr(3);
        struct stat status;
        const std::string hostPath = OnHost(absolute);
        if (!AbsoluteAllowed(absolute) || hostPath.empty() || stat(hostPath.c_str(), &status) != 0 ||
            !S_ISREG(status.st_mode) || !Open(source, hostPath, -1)) {
            NotFound(connection);
            return;
        }
        http_file_header(connection, absolute.c_str(), static_cast<long>(status.st_size));
        const long written = StreamContent(connection, source, false, false);
        http_log(eLOG_HTTP, "%p file: %ld bytes written\r\n", static_cast<void*>(connection), written);
        return;
    }
    const bool bPlaceholders = WithPlaceholders(path);
    const bool bHtml = IsHtml(path);
    if (bPlaceholders && g_iSendFileInProgress == 1)
        http_status_refresh();

    const std::string webPath = OnHost("/usr/data/htdocs/" + path);
    struct stat status;
    if (!webPath.empty() && stat(webPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        Open(source, webPath, -1)) {
        long length = static_cast<long>(status.st_size);
        if (bPlaceholders) {
            length = SubstitutedLength(source, bHtml);
            Open(source, webPath, -1);
        }
        http_file_header(connection, path.c_str(), length);
        const long written = StreamContent(connection, source, bPlaceholders, bHtml);
        http_log(eLOG_HTTP, "%p file: %ld bytes written\r\n", static_cast<void*>(connection), written);
        return;
    }
    const std::string cgiPath = OnHost("/usr/data/cgi-bin/" + path);
    if (!cgiPath.empty() && stat(cgiPath.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        RunCgi(connection, path, query);
        return;
    }
    if (Open(source, path, 0)) {
        long length = webfile_size(source.handle);
        if (bPlaceholders) {
            length = SubstitutedLength(source, bHtml);
            Open(source, path, 0);
        }
        http_file_header(connection, path.c_str(), length);
        const long written = StreamContent(connection, source, bPlaceholders, bHtml);
        http_log(eLOG_HTTP, "ifile: %ld bytes written\r\n", written);
        return;
    }
    NotFound(connection);
}

}  // namespace

void SendFile(Connection* connection, const char* pathText, const char* query) {
    const char* end = strchr(pathText, ' ');
    if (end == nullptr)
        end = strchr(pathText, '?');
    if (end == nullptr) {
        http_html_header(connection);
        rd2_printf(connection,
                   "<html><title>QM4471</title><body>unknown REQUEST!<br />SendFile(%s)</body></html>",
                   http_escape_html(pathText).c_str());
        rd2_close_when_sent(connection);
        return;
    }
    ++g_iSendFileInProgress;
    Serve(connection, std::string(pathText, end), query);
    --g_iSendFileInProgress;
}
