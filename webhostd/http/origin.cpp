#include "http/origin.h"

#include <strings.h>

#include <cstring>

#include "console/log.h"
#include "console/settings.h"
#include "rd2/rd2.h"

namespace {

const char* const kCommandPrefixes[] = {
    "GET /activate?",
    "GET /remove?",
    "GET /restart?",
    "GET /reboot?",
    "GET /json.cgi?",
    "GET /sites/schedule.html?",
    "GET /sites/mailcfg.html?",
    "POST ",
};

// The value of a header line (name without the colon, any case); false when there is none.
bool Header(const std::string& request, const char* name, std::string* value) {
    const size_t length = strlen(name);
    const size_t headEnd = request.find("\r\n\r\n");
    const size_t end = headEnd == std::string::npos ? request.size() : headEnd;
    for (size_t at = request.find("\r\n"); at != std::string::npos && at < end;
         at = request.find("\r\n", at + 2)) {
        const size_t begin = at + 2;
        if (begin + length < request.size() && request[begin + length] == ':' &&
            strncasecmp(request.c_str() + begin, name, length) == 0) {
            size_t first = begin + length + 1;
            while (first < request.size() && (request[first] == ' ' || request[first] == '\t'))
                ++first;
            const size_t last = request.find("\r\n", first);
            *value = request.substr(first, (last == std::string::npos ? request.size() : last) - first);
            while (!value->empty() && (value->back() == ' ' || value->back() == '\t'))
                value->pop_back();
            return true;
        }
    }
    return false;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// "host[:port]" of "scheme://host[:port]/...", lower case; empty when the text is no such URL.
std::string Authority(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    const size_t begin = scheme + 3;
    const size_t end = url.find_first_of("/?#", begin);
    return Lower(url.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

}  // namespace

bool http_command_path(const std::string& request) {
    for (const char* prefix : kCommandPrefixes) {
        if (request.compare(0, strlen(prefix), prefix) == 0)
            return true;
    }
    return false;
}

bool http_cross_site(const std::string& request, std::string* why) {
    std::string host;
    Header(request, "Host", &host);
    host = Lower(host);
    std::string value;
    if (Header(request, "Sec-Fetch-Site", &value) && strcasecmp(value.c_str(), "same-origin") != 0 &&
        strcasecmp(value.c_str(), "none") != 0) {
        *why = "Sec-Fetch-Site: " + value;
        return true;
    }
    for (const char* name : {"Origin", "Referer"}) {
        if (Header(request, name, &value) && (host.empty() || Authority(value) != host)) {
            *why = std::string(name) + ": " + value;
            return true;
        }
    }
    return false;
}

void http_refuse_cross_site(Connection* connection, const std::string& why) {
    http_log(eLOG_HTTP, "command refused: sent by another site's page (%s)\r\n", why.c_str());
    rd2_write_text(connection,
                   "HTTP/1.1 403 Forbidden\r\nServer: Dustrell internal V1.0 (Linux)\r\nConnection: close\r\n"
                   "Content-Type: text/plain\r\n\r\n"
                   "commands are accepted only from the robot's own pages\r\n");
    rd2_close_when_sent(connection);
}
