/*
 * Accepts connections on the server's port, decides from the first data whether a client is a
 * console or speaks HTTP, and routes HTTP requests to their handlers. http_client_new attaches a
 * zeroed ClientSession and the callbacks; ClientData then feeds http_console or http_request, and
 * ClientLost frees the session. Data belonging to an upload goes to the upload code before any
 * routing. Other requests are checked for cross-site commands first, then matched against fixed
 * prefixes, and finally closed if the client's protocol asks for it.
 */
#include "http/http_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/log.h"
#include "console/session.h"
#include "console/settings.h"
#include "http/http_text.h"
#include "http/origin.h"
#include "http/sendfile.h"
#include "http/status.h"
#include "http/upload.h"
#include "mail/mail.h"
#include "rd2/rd2.h"
#include "timer/weekly_timer.h"

namespace {

// Raised in http_client_new and lowered in ClientLost, after the log line there, so that line
// still counts the client being lost.
int g_iClients = 0;

// Keep-alive connections with nothing to say are closed after the time their answers announce.
constexpr int kKeepAliveMs = 2000;

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

void ClientLost(Connection* connection, int, int, void*) {
    ClientSession* session = static_cast<ClientSession*>(connection->user);
    if (session != nullptr) {
        // The upload's resources hang on the session, so they are released before it is freed.
        // Clearing `user` afterwards keeps later callbacks from reaching freed memory.
        http_upload_release(session);
        free(session);
        connection->user = nullptr;
    }
    http_log(eLOG_DEBUG, "lost connection : l=%p clients (%d)\r\n", static_cast<void*>(connection),
             g_iClients);
    --g_iClients;
}

void ClientData(Connection* connection, int, int, void* argument) {
    const ConnData* data = static_cast<ConnData*>(argument);
    ClientSession* session = static_cast<ClientSession*>(connection->user);
    if (session == nullptr)
        return;
    // The length is tested first so that memcmp stays inside the received data.
    const bool bGet = data->length >= 5 && memcmp(data->data, "GET /", 5) == 0;
    const bool bPost = data->length >= 5 && memcmp(data->data, "POST ", 5) == 0;
    // Decided once: later data on the connection does not change its kind.
    if (session->kind == eSESSION_UNKNOWN) {
        session->kind = bGet || bPost ? eSESSION_HTTP : eSESSION_CONSOLE;
        if (bPost)
            session->uploadState = 1;
    }
    if (session->kind == eSESSION_CONSOLE) {
        // A technician's console waits for typing as long as it likes.
        connection->idleLimitMs = 0;
        http_console(connection, data->data, data->length);
        return;
    }
    // A kept connection can post again after earlier requests. While an upload is under way the
    // state is not 0, so body data that happens to begin with "POST " does not restart it.
    if (session->uploadState == 0 && bPost)
        session->uploadState = 1;
    http_request(connection, data->data, data->length);
}

// The schedule form's query: after the "?", up to a blank, at most 510 characters, decoded.
void ScheduleForm(Connection* connection, const std::string& request) {
    const size_t question = request.find('?');
    timer_save_form(http_decode(request.c_str() + question + 1, 510, false).c_str());
    SendFile(connection, "sites/schedule.html ", "");
    rd2_close_when_sent(connection);
}

// The mail form's fields, decoded except for "%26" (an "&" inside a value).
std::string MailFields(const char* encoded) {
    return http_decode(encoded, 510, true);
}

// The page shows the result of the form's action.
void ApplyMailForm(Connection* connection, const std::string& fields) {
    mail_form(fields.c_str());
    SendFile(connection, "sites/mailcfg.html ", "");
    rd2_close_when_sent(connection);
}

// True when a decoded field is a password, found as the form reads them: split at "&".
bool CarriesPassword(const std::string& query) {
    size_t start = 0;
    // "HOST=a&PASS=b" is read as "HOST=a", then from position 7 as "PASS=b", which matches. The
    // comparison allows `start` to equal the size, which is the empty field after a final "&".
    while (start <= query.size()) {
        const size_t end = query.find('&', start);
        const std::string field = query.substr(start, end == std::string::npos ? end : end - start);
        if (StartsWith(field, "PASS=") || StartsWith(field, "P3PASS="))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Passwords in a query end up in addresses, histories and logs: they are taken only from a posted
// body, and a query carrying one changes nothing.
void MailFormQuery(Connection* connection, const std::string& request) {
    const std::string fields = MailFields(request.c_str() + request.find('?') + 1);
    // Tested on the decoded text, the same text mail_form would get, so "%50ASS=" is recognised as
    // "PASS=".
    if (!CarriesPassword(fields)) {
        ApplyMailForm(connection, fields);
        return;
    }
    http_log(eLOG_HTTP, "mail form refused: passwords in a query\r\n");
    // Written out here because http_header begins its answers with "200 OK".
    rd2_write_text(connection,
                   "HTTP/1.1 405 Method Not Allowed\r\nServer: Dustrell internal V1.0 (Linux)\r\n"
                   "Allow: POST\r\nContent-Type: text/plain\r\n\r\n"
                   "mail passwords are accepted only in a POST body; nothing was changed\r\n");
    rd2_close_when_sent(connection);
}

void AnyFile(Connection* connection, const std::string& request) {
    // "GET /" is five characters, so "GET /a.html?x=1 HTTP/1.1" gives the target "a.html?x=1", the
    // path "a.html " and the query "x=1".
    const std::string target = request.substr(5, request.find_first_of(" \r\n", 5) - 5);
    const size_t question = target.find('?');
    const std::string path = target.substr(0, question) + " ";
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1, 510);
    SendFile(connection, path.c_str(), query.c_str());
    rd2_flush(connection);
    // Asked first to spare building the name when nobody logs. Without a "?" `question` is npos,
    // and substr then takes the whole target.
    if (http_log_wanted(eLOG_HTTP))
        http_log(eLOG_HTTP, "*** done (%s)\r\n", target.substr(0, question).c_str());
}

// HTTP/1.0 closes after the answer unless it asks to keep the connection; "Connection: close" too.
bool ClosesAfterAnswer(const std::string& request) {
    const size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    // The headers keep the line end before them, so even the first one can be found by "\r\n" and
    // its name, and "Proxy-Connection: close" does not match.
    std::string headers = request.substr(lineEnd == std::string::npos ? request.size() : lineEnd);
    // Header names may come in any letter case. The cast matters because tolower is undefined for
    // negative values other than EOF.
    for (char& c : headers)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (headers.find("\r\nconnection: close") != std::string::npos)
        return true;
    // The size check keeps the subtraction from wrapping round on a short line.
    const bool bOld = line.size() >= 8 && line.compare(line.size() - 8, 8, "HTTP/1.0") == 0;
    return bOld && headers.find("\r\nconnection: keep-alive") == std::string::npos;
}

// The first match wins, so the general "GET /" has to stay below every longer prefix. A command
// path without its "?", such as "GET /restart", falls through to AnyFile.
void Route(Connection* connection, const std::string& request) {
    if (StartsWith(request, "GET /activate?"))
        http_install(connection, request);
    else if (StartsWith(request, "GET /remove?"))
        http_remove(connection, request);
    else if (StartsWith(request, "GET /restart?"))
        http_restart(connection, request);
    else if (StartsWith(request, "GET /reboot?"))
        http_reboot(connection);
    else if (StartsWith(request, "GET /json.cgi?"))
        http_robot_command(connection, request);
    else if (StartsWith(request, "GET /sites/schedule.html?"))
        ScheduleForm(connection, request);
    else if (StartsWith(request, "GET /sites/mailcfg.html?"))
        MailFormQuery(connection, request);
    else if (StartsWith(request, "GET /images/snapshot.yuv"))
        http_camera_frame(connection);
    else if (StartsWith(request, "GET / HTTP")) {
        SendFile(connection, "index.html ", "");
        rd2_flush(connection);
    } else if (StartsWith(request, "GET /blackbox.tgz HTTP"))
        http_blackbox_archive(connection, request);
    else if (StartsWith(request, "GET /"))
        AnyFile(connection, request);
    else
        http_unknown_request(connection, request);
}

}  // namespace

void http_mail_form_posted(Connection* connection, const std::string& fields) {
    // The password check of MailFormQuery is left out here, since a posted body is where passwords
    // are accepted.
    ApplyMailForm(connection, MailFields(fields.c_str()));
}

Connection* http_listen(int port) {
    // Set before the listener opens, so that the first accepted connection already gets its
    // session and callbacks.
    rd2_set_accept_handler(http_client_new);
    return rd2_listen(port, g_oSettings.bindAddress);
}

void http_client_new(Connection* connection) {
    rd2_add_callback(connection, eCONN_READABLE, rd2_read, 0);
    rd2_add_callback(connection, eCONN_DATA, ClientData, 0);
    rd2_add_callback(connection, eCONN_RELEASED, ClientLost, 0);
    // Matches the "timeout=2" that http_header announces; ClientData lifts the limit for consoles.
    connection->idleLimitMs = kKeepAliveMs;
    // Zeroed memory is a valid start: the kind is eSESSION_UNKNOWN, no upload is running and the
    // pointers are null. If the allocation fails, `user` is null and ClientData ignores the
    // connection's data.
    connection->user = calloc(1, sizeof(ClientSession));
    ++g_iClients;
    http_log(eLOG_DEBUG, "new connection : l=%p clients (%d)\r\n", static_cast<void*>(connection),
             g_iClients);
}

void http_request(Connection* connection, const char* data, int length) {
    ClientSession* session = static_cast<ClientSession*>(connection->user);
    // Upload data may be binary and may arrive in many pieces, so it bypasses the request counter
    // and the text handling below.
    if (session->uploadState != 0) {
        http_upload_receive(connection, data, length);
        return;
    }
    ++g_iHttpRequests;
    std::string request(data, length);
    if (StartsWith(request, "GET ") && !request.empty())
        request.pop_back();
    // Cuts the request at its first null byte, so that string searches and handlers using c_str()
    // see the same text.
    request.resize(strnlen(request.c_str(), request.size()));
    if ((g_oSettings.debugMask & eLOG_HTTP) != 0) {
        // The request line without its protocol part, at most 511 characters, goes to standard
        // output with passwords masked.
        const std::string line = request.substr(0, request.find(" HTTP")).substr(0, 511);
        printf("%s: %s\n", __FILE__, http_redact(line).c_str());
        fflush(stdout);
    }
    // Set before any answer is written, because http_header reads it to decide whether other sites
    // may read the answer.
    session->commandAnswer = http_command_path(request);
    std::string why;
    // Checked before routing, so a refused command has no effect.
    if (session->commandAnswer && http_cross_site(request, &why)) {
        http_refuse_cross_site(connection, why);
        return;
    }
    // Worked out from the request alone; the connection's state is looked at again after the route
    // has run.
    const bool bClose = ClosesAfterAnswer(request);
    Route(connection, request);
    // The answer may already have closed and released the connection.
    if (bClose && connection->releaseTime == 0 && connection->socket >= 0)
        rd2_close_when_sent(connection);
}
