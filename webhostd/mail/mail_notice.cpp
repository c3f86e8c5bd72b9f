/*
 * Follows the robot's reported states and mails the operation log when one of them calls for it. A
 * new state is logged and may start, replace or cancel the single send timer. When that timer
 * fires, the log is copied, sent to the configured receivers and, on success, dropped up to the
 * length sent. The state code is shared with the log, which prints it with each line.
 */
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "json/json_link.h"
#include "mail/mail.h"
#include "mail/mail_client.h"
#include "rd2/rd2.h"

namespace {

constexpr int kUnlistedStateDelayMs = 180000;
constexpr int kRunEndDelayMs = 10;
constexpr int kUnlistedState = 99;
constexpr int kCharging = 10;

const struct {
    const char* state;
    int code;
} kStateCodes[] = {{"BACKMOVING", 1}, {"BACKMOVING_INIT", 2}, {"WORKING", 3},
                   {"HOMING", 4},     {"DOCKING", 5},         {"CHARGING", kCharging}};

int g_iStateCode = 0;
Timer* g_pSendTimer = nullptr;

int Code(const char* state) {
    for (const auto& entry : kStateCodes) {
        if (strcmp(state, entry.state) == 0)
            return entry.code;
    }
    return kUnlistedState;
}

// While another mail dialogue runs (its waits serve the event loop) the notice waits its turn.
constexpr int kBusyRetryMs = 5000;

void RestartSendTimer(int delayMs);

// A log that could not be mailed stays for the next notice instead of being lost; lines added while
// it was being mailed stay too.
void SendLog(Timer*, int) {
    // Cleared first, so that RestartSendTimer below does not cancel the timer whose callback is
    // running.
    g_pSendTimer = nullptr;
    if (!g_oMailConfig.sendLog)
        return;
    CMailTurn turn;
    if (!turn.Taken()) {
        RestartSendTimer(kBusyRetryMs);
        return;
    }
    const std::string log = mail_operation_log();
    const int result = mail_send_notice("operation log", log.c_str());
    http_log(eLOG_MAIL, "sendMail: return code %d\r\n", result);
    if (result == 0)
        mail_drop_operation_log(log.size());
}

void RestartSendTimer(int delayMs) {
    if (g_pSendTimer != nullptr)
        rd2_timer_cancel(g_pSendTimer);
    http_log(eLOG_MAIL, "sendMail: send timer activated (%d msec)\r\n", delayMs);
    g_pSendTimer = rd2_timer_add(delayMs, SendLog, 0);
}

}  // namespace

int mail_send_notice(const char* topic, const char* body) {
    const char* nickname = json_status("NICKNAME");
    const std::string subject =
        std::string(nickname != nullptr && *nickname != '\0' ? nickname : "Dustrell") + ": " + topic;
    http_log(eLOG_MAIL, "sendMail: send a mail to %s, subject='%s'\r\n",
             g_oMailConfig.receivers != nullptr ? g_oMailConfig.receivers : "?", subject.c_str());
    return mail_send_all(subject.c_str(), body);
}

int mail_state_code() {
    return g_iStateCode;
}

void mail_robot_state(const char* state) {
    const int code = Code(state);
    // A repeated listed state is ignored. Unlisted ones share code 99, so each report of one
    // passes, is logged and starts the 180 seconds anew.
    if (code != kUnlistedState && code == g_iStateCode)
        return;
    const int previous = g_iStateCode;
    // Set before mail_log, which prints mail_state_code() with the line.
    g_iStateCode = code;
    mail_log(0, "%s", state);
    if (code == kUnlistedState) {
        RestartSendTimer(kUnlistedStateDelayMs);
    } else if (code == kCharging && previous != 0) {
        RestartSendTimer(kRunEndDelayMs);
    } else if (previous == kUnlistedState && g_pSendTimer != nullptr) {
        http_log(eLOG_MAIL, "sendMail: send timer deactivated\r\n");
        rd2_timer_cancel(g_pSendTimer);
        g_pSendTimer = nullptr;
    }
}
