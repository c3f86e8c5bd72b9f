/*
 * Polls the mailbox by timer and turns a command mail into a cleaning start. Poll arms its
 * successor and calls mail_pop3_check, which passes each mail with the signature to
 * mail_command_mail. There the sender is checked, the delay is read from the Subject, a timer is
 * set whose callback sends the JSON command, and a response is mailed. Code that changes the
 * settings calls mail_poll_reschedule to bring the poll timer into line.
 */
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "json/json_link.h"
#include "mail/mail.h"
#include "mail/mail_client.h"
#include "rd2/rd2.h"

namespace {

constexpr int kMinuteMs = 60000;
constexpr int kStartNowMs = 10;

Timer* g_pPollTimer = nullptr;
Timer* g_pStartTimer = nullptr;
// Poll logs a result only when it differs from this one, so a mailbox that fails the same way
// every period adds one line to the operation log, not one per poll.
int g_iLastPollResult = 0;

// Minutes as a timer delay, kept within the timer's range.
int MinutesMs(long long minutes) {
    return static_cast<int>(std::min<long long>(minutes * kMinuteMs, INT_MAX));
}

void Poll(Timer*, int);

void StartPollTimer() {
    g_pPollTimer = rd2_timer_add(MinutesMs(g_oMailConfig.p3Cycle), Poll, 0);
}

void Poll(Timer*, int) {
    // This timer has fired, so its pointer is dropped first; mail_poll_reschedule takes a non-null
    // pointer for a pending poll.
    g_pPollTimer = nullptr;
    const MailConfig& c = g_oMailConfig;
    if (!c.p3Enable)
        return;
    // Armed before the mailbox is read, so that a skipped or failed poll does not end the polling.
    if (c.p3Cycle > 0)
        StartPollTimer();
    // A test or a notice in progress: this poll is skipped, the next comes after the period.
    CMailTurn turn;
    if (!turn.Taken()) {
        http_log(eLOG_MAIL, "sendMail: mailbox poll skipped, another mail is in progress\r\n");
        return;
    }
    const int result = mail_pop3_check();
    if (result != g_iLastPollResult)
        mail_log(0, "  rc = %d  (%s)", result, mail_result_text(result));
    g_iLastPollResult = result;
}

void StartCleaning(Timer* timer, int) {
    if (timer == g_pStartTimer)
        g_pStartTimer = nullptr;
    json_send("{\"COMMAND\":\"CLEAN_START\"}");
}

// The address of a From line: the one in angle brackets, else the first word after "From:".
std::string SenderAddress(const char* from) {
    std::string text = strncmp(from, "From:", 5) == 0 ? from + 5 : from;
    const size_t open = text.find('<');
    if (open != std::string::npos)
        return text.substr(open + 1, text.find('>', open) - open - 1);
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    // If nothing ends the word, npos minus begin exceeds what is left, and substr takes the rest.
    return text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
}

// Anyone can write a Subject with the signature; only the owner's addresses may command the robot.
bool AllowedSender(const char* from) {
    const std::string address = SenderAddress(from);
    const std::string allowed = g_oMailConfig.p3From != nullptr ? g_oMailConfig.p3From : "";
    // An empty address or an empty list skips the loop and refuses the mail. Stray commas yield
    // empty entries, which cannot equal an address that is not empty.
    for (size_t begin = 0; !address.empty() && begin < allowed.size();) {
        const size_t comma = allowed.find(',', begin);
        std::string entry = allowed.substr(begin, comma - begin);
        const size_t first = entry.find_first_not_of(' ');
        entry =
            first == std::string::npos ? "" : entry.substr(first, entry.find_last_not_of(' ') - first + 1);
        if (strcasecmp(entry.c_str(), address.c_str()) == 0)
            return true;
        // Behind the last entry there is no comma; moving to the end of the list stops the loop.
        begin = comma == std::string::npos ? allowed.size() : comma + 1;
    }
    return false;
}

// The delay of "command=START" in the Subject, or -1 when it holds no such command.
int StartDelayMs(const char* subject) {
    // The first match decides, in any letter case: "command=START,30" gives 30 x 60000 = 1800000
    // ms, while "command=START" alone or with ",0" gives kStartNowMs.
    const char* const kCommand = "command=START";
    const size_t length = strlen(kCommand);
    for (const char* pc = subject; *pc != '\0'; ++pc) {
        if (strncasecmp(pc, kCommand, length) != 0)
            continue;
        const char* after = pc + length;
        // The digit test keeps strtoll from taking a sign or blanks, so ",-5" starts at once.
        if (*after == ',' && isdigit(static_cast<unsigned char>(after[1]))) {
            const long long minutes = strtoll(after + 1, nullptr, 10);
            if (minutes > 0)
                return MinutesMs(minutes);
        }
        return kStartNowMs;
    }
    return -1;
}

}  // namespace

void mail_poll_reschedule(int previousCycle) {
    const MailConfig& c = g_oMailConfig;
    // When polling was switched off with the period unchanged, a pending timer is left to run out:
    // Poll then sees p3Enable false and arms no other.
    if (c.p3Cycle == previousCycle && (g_pPollTimer != nullptr || !c.p3Enable))
        return;
    rd2_timer_cancel(g_pPollTimer);
    g_pPollTimer = nullptr;
    if (c.p3Cycle > 0 && c.p3Enable)
        StartPollTimer();
}

void mail_command_mail(const char* subject, const char* from) {
    mail_log(0, "MAIL received\r\n%s%s", subject, from);
    if (!AllowedSender(from)) {
        mail_log(0, "MAIL refused : the sender is not allowed to command the robot");
        return;
    }
    const int delayMs = StartDelayMs(subject);
    if (delayMs < 0)
        return;
    // Set before the response is mailed, so a failure of that mail does not hold back the
    // cleaning.
    Timer* timer = rd2_timer_add(delayMs, StartCleaning, 0);
    if (g_pStartTimer == nullptr)
        g_pStartTimer = timer;
    const std::string body = std::string("cleaning initiated via email\r\n") + subject + from;
    const int result = mail_send_notice("START command response", body.c_str());
    mail_log(0, "send response mail: rc = %d  (%s)", result, mail_result_text(result));
}
