/*
 * Answers a line typed on a console connection: the text is cut into words in place, the first
 * word is compared with the command names, and the answer is queued on the same connection. "log"
 * changes the mask in the connection's session, which http_log consults for its console output,
 * while "maxlog" changes the process-wide settings. A line without words, an unknown command or a
 * connection without a session gets no answer.
 */
#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/session.h"
#include "console/settings.h"
#include "rd2/rd2.h"

namespace {

bool EndsWord(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// Log masks by the name a console uses for them.
int MaskByName(const char* word) {
    static const struct {
        const char* name;
        int mask;
    } kNames[] = {{"timer", eLOG_TIMER}, {"http", eLOG_HTTP}, {"json", eLOG_JSON}, {"mail", eLOG_MAIL}};
    for (const auto& entry : kNames) {
        if (strcmp(word, entry.name) == 0)
            return entry.mask;
    }
    // Any other word is read as a number, so "log 8" and "log http" pick the same mask; a word
    // without leading digits gives 0, which toggles no bit.
    return atoi(word);
}

}  // namespace

int http_split_words(char* text, char** words, int maxWords) {
    int count = 0;
    char* pc = text;
    // Stopping at maxWords - 1 keeps the last slot of the array for the null.
    while (count < maxWords - 1) {
        while (*pc == ' ' || *pc == '\t')
            ++pc;
        if (*pc == '\0' || *pc == '\r' || *pc == '\n')
            break;
        char* out = pc;
        words[count++] = out;
        // `out` stays on the opening quote while `pc` moves past it, so the copied text shifts one
        // place left and overwrites the quote.
        if (*pc == '"' || *pc == '\'') {
            const char quote = *pc++;
            for (;;) {
                if (*pc == '\0')
                    break;
                // A quote inside the word does not end it: in 'it's fine' the second quote is
                // followed by "s" and is kept.
                if (*pc == quote && EndsWord(pc[1])) {
                    ++pc;
                    break;
                }
                if (*pc == '\\' && pc[1] != '\0')
                    *out++ = *pc++;
                *out++ = *pc++;
            }
        } else {
            while (!EndsWord(*pc)) {
                if (*pc == '\\' && pc[1] != '\0')
                    *out++ = *pc++;
                *out++ = *pc++;
            }
        }
        // Read before the terminator is written: in an unquoted word `out` equals `pc`, and the
        // null would erase the separator that is tested below.
        const char stop = *pc;
        *out = '\0';
        if (stop == '\0')
            break;
        if (stop == '\r' || stop == '\n') {
            *pc = '\0';
            break;
        }
        ++pc;
    }
    words[count] = nullptr;
    return count;
}

void http_console(Connection* connection, const char* data, int length) {
    ClientSession* session = static_cast<ClientSession*>(connection->user);
    std::string line(data, length);
    char* words[1025];
    // The words point into `line`, so they are valid until this function returns.
    const int count = http_split_words(&line[0], words, 1025);
    if (count == 0 || session == nullptr)
        return;
    const char* command = words[0];
    if (strcmp(command, "version") == 0) {
        rd2_printf(connection, "%s\r\n", kWebhostdVersion);
    } else if (strcmp(command, "help") == 0) {
        rd2_write_text(connection,
                       "*command list*\r\n"
                       "version          : show webhostd version\r\n"
                       "quit | exit      : hangup this connection\r\n"
                       "log <mask>       : toggle logging of mask(2=mail,4=timer,8=http,16=json)\r\n"
                       "maxlog <num>     : set more bytes to log\r\n");
    } else if (strcmp(command, "quit") == 0 || strcmp(command, "exit") == 0) {
        rd2_close(connection);
    } else if (strcmp(command, "log") == 0 && count == 1) {
        // 7 is the debug, mail and timer bits together. A mask of 4 becomes 3 and is reported as
        // on.
        const bool bWasOn = session->consoleLogMask == 7;
        session->consoleLogMask ^= 7;
        rd2_write_text(connection, bWasOn ? "log off\r\n" : "log on \r\n");
    } else if (strcmp(command, "log") == 0) {
        const int value = MaskByName(words[1]);
        // Compared before the toggle, because equal masks cancel to 0. With mask 12, "log 8"
        // leaves 4 and answers "mask=0x04".
        const bool bOff = value == session->consoleLogMask;
        session->consoleLogMask ^= value;
        if (bOff)
            rd2_write_text(connection, "log off\r\n");
        else
            rd2_printf(connection, "log on : mask=0x%02x\r\n", session->consoleLogMask);
    } else if (strcmp(command, "maxlog") == 0 && count >= 2) {
        g_oSettings.hexDumpLimit = atoi(words[1]);
    }
}
