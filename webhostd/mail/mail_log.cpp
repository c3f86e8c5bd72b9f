/*
 * Formats mail events as time-stamped lines for the console log, keeps the last one marked as a
 * response, and gathers them in a bounded operation log until its reader drops from the front what
 * it has mailed.
 */
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "mail/mail.h"
#include "osal/host.h"

namespace {

constexpr size_t kOperationLogSize = 2048;

std::string g_strOperationLog;
std::string g_strResponse;

}  // namespace

const char* mail_response() {
    return g_strResponse.c_str();
}

const char* mail_operation_log() {
    return g_strOperationLog.c_str();
}

void mail_log(int response, const char* format, ...) {
    char acText[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(acText, sizeof(acText), format, arguments);
    va_end(arguments);
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    struct tm local;
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    char acLine[1100];
    snprintf(acLine, sizeof(acLine), "%d/%02d/%02d %d:%02d:%02d : %s\r\n", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, acText);
    http_log(eLOG_MAIL, "sendMail: [%2d] %s", mail_state_code(), acLine);
    if (response != 0)
        g_strResponse = acLine;
    // A line that does not fit is left out whole: with 2000 bytes held, a line of 46 is taken (46
    // < 47) and one of 47 is not.
    if (g_oMailConfig.sendLog && strlen(acLine) < kOperationLogSize - 1 - g_strOperationLog.size())
        g_strOperationLog += acLine;
}

void mail_drop_operation_log(size_t length) {
    g_strOperationLog.erase(0, length);
}

void mail_clear_response() {
    g_strResponse.clear();
}
