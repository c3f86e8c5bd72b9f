/*
 * Formats a log line once and sends it to standard output and to the consoles whose masks share a
 * bit with it. The process-wide debug mask and the session masks are independent, so one line can
 * go to both.
 */
#include "console/log.h"

#include <cstdarg>
#include <cstdio>

#include "console/session.h"
#include "console/settings.h"
#include "rd2/rd2.h"

namespace {

bool IsConsole(const Connection* c) {
    const ClientSession* session = static_cast<const ClientSession*>(c->user);
    // Sessions whose socket is already gone are passed over, as are connections without user data.
    return c->state == eCONN_STATE_SERVED && c->socket >= 0 && session != nullptr &&
           session->kind == eSESSION_CONSOLE;
}

}  // namespace

int http_log_wanted(int mask) {
    if ((g_oSettings.debugMask & mask) != 0)
        return 1;
    for (Connection* c = rd2_first_connection(); c != nullptr; c = rd2_next_connection(c)) {
        if (IsConsole(c) && (static_cast<ClientSession*>(c->user)->consoleLogMask & mask) != 0)
            return 1;
    }
    return 0;
}

void http_log(int mask, const char* format, ...) {
    // Nothing is formatted when nobody listens.
    if (!http_log_wanted(mask))
        return;
    char acLine[2052];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 2051 characters and the null.
    vsnprintf(acLine, sizeof(acLine), format, arguments);
    va_end(arguments);
    if ((g_oSettings.debugMask & mask) != 0) {
        fputs(acLine, stdout);
        fflush(stdout);
    }
    for (Connection* c = rd2_first_connection(); c != nullptr; c = rd2_next_connection(c)) {
        if (IsConsole(c) && (static_cast<ClientSession*>(c->user)->consoleLogMask & mask) != 0)
            rd2_write_text(c, acLine);
    }
}
