/*
 * Supplies the text handling shared by the HTTP handlers: answer headers, content types by file
 * extension, HTML escaping, percent decoding and the masking of passwords in logged lines. The
 * header functions build on one another: http_header leaves the header block open, and
 * http_html_header and http_file_header add the content type and the empty line that ends it. The
 * string functions return new strings and leave their input alone.
 */
#include "http/http_text.h"

#include <cstring>

#include "console/log.h"
#include "console/session.h"
#include "console/settings.h"
#include "rd2/rd2.h"

namespace {

struct ContentType {
    const char* extension;
    const char* type;
    // Used as a printf format with the file's length, so it has to contain exactly one "%ld".
    const char* logFormat;
};

// Extensions are compared exactly, with their dot and in lower case; ".PNG" is not found here and
// is sent as application/octet-stream.
const ContentType kTypes[] = {
    {".js", "text/javascript", "> JS : size= %ld\r\n"}, {".png", "image/png", "> PNG : size= %ld\r\n"},
    {".gif", "image/gif", "> GIF : size= %ld\r\n"},     {".html", "text/html", "> HTML : size= %ld\r\n"},
    {".htm", "text/html", "> HTML : size= %ld\r\n"},    {".jpg", "image/jpeg", "> JPEG : size= %ld\r\n"},
    {".jpeg", "image/jpeg", "> JPEG : size= %ld\r\n"},  {".txt", "text/plain", "> TXT : size= %ld\r\n"},
    {".css", "text/css", "> CSS : size= %ld\r\n"},
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is no hex digit, which http_decode relies on to leave malformed
    // escapes alone.
    return -1;
}

}  // namespace

// The caller still has to write the Content-Type line and the empty line after it. A connection
// without a session gets the shared form.
void http_header(Connection* connection) {
    const ClientSession* session = static_cast<const ClientSession*>(connection->user);
    // Files may be read by other sites' pages; what a command answers may not.
    const bool bShared = session == nullptr || !session->commandAnswer;
    rd2_write_text(connection, bShared ? "HTTP/1.1 200 OK\r\nServer: Dustrell internal V1.0 (Linux)\r\n"
                                         "Connection: Keep-Alive\r\nAccess-Control-Allow-Origin: *\r\n"
                                         "Keep-Alive: timeout=2, max=2000\r\n"
                                       : "HTTP/1.1 200 OK\r\nServer: Dustrell internal V1.0 (Linux)\r\n"
                                         "Connection: Keep-Alive\r\nKeep-Alive: timeout=2, max=2000\r\n");
}

void http_html_header(Connection* connection) {
    http_header(connection);
    rd2_write_text(connection, "Content-Type: text/html\r\n\r\n");
}

void http_file_header(Connection* connection, const char* path, long length) {
    const char* extension = strrchr(path, '.');
    // A slash after the last dot means the dot belongs to a folder: "a.d/readme" has no extension.
    if (extension != nullptr && strchr(extension, '/') != nullptr)
        extension = nullptr;
    const char* type = "application/octet-stream";
    // A path without an extension counts as known, so the "RAW" line is logged just for extensions
    // missing from the table.
    bool bKnown = extension == nullptr;
    for (const ContentType& entry : kTypes) {
        if (extension != nullptr && strcmp(extension, entry.extension) == 0) {
            type = entry.type;
            http_log(eLOG_HTTP, entry.logFormat, length);
            bKnown = true;
        }
    }
    if (!bKnown)
        http_log(eLOG_HTTP, "> %p, RAW : size= %ld\r\n", static_cast<void*>(connection), length);
    http_header(connection);
    rd2_printf(connection, "Content-Type: %s\r\nContent-Length: %ld\r\n\r\n", type, length);
}

// Works character by character, so the "&" of an inserted entity is not escaped again: "<&"
// becomes "&lt;&amp;". Both kinds of quote are replaced, which also suits text placed inside an
// attribute.
std::string http_escape_html(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string http_decode(const char* text, int limit, bool keepAmpersand) {
    std::string out;
    // The limit counts decoded characters, so "%20" uses up one of them, and a literal blank ends
    // the text.
    for (const char* pc = text; *pc != '\0' && *pc != ' ' && static_cast<int>(out.size()) < limit; ++pc) {
        const int high = *pc == '%' ? HexValue(pc[1]) : -1;
        // The second digit is read after the first proved to be one, so a "%" at the very end does
        // not lead past the null.
        const int low = high >= 0 ? HexValue(pc[2]) : -1;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. With keepAmpersand "%26" stays as three
        // characters, so a later split at "&" does not cut the value.
        if (low >= 0 && !(keepAmpersand && high == 2 && low == 6)) {
            out += static_cast<char>(high * 16 + low);
            pc += 2;
        } else {
            // A "%" without two hex digits is copied as it stands.
            out += *pc;
        }
    }
    return out;
}

std::string http_redact(const std::string& line) {
    std::string out = line;
    for (const char* key : {"PASS=", "P3PASS="}) {
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
            // The key has to begin a field. Without this test "PASS=" would also be found inside
            // "P3PASS=", which has its own turn in the outer loop.
            if (at > 0 && out[at - 1] != '&' && out[at - 1] != '?')
                continue;
            const size_t begin = at + strlen(key);
            // The value ends at "&", a blank or the end of the line: "/m?PASS=abc&X=1" becomes
            // "/m?PASS=***&X=1".
            const size_t end = out.find_first_of("& ", begin);
            out.replace(begin, (end == std::string::npos ? out.size() : end) - begin, "***");
        }
    }
    return out;
}
