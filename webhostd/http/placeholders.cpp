#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/settings.h"
#include "http/http_text.h"
#include "http/robot_files.h"
#include "http/status.h"
#include "json/json_link.h"
#include "mail/mail.h"
#include "timer/weekly_timer.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char acText[128];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(acText, sizeof(acText), format, arguments);
    va_end(arguments);
    return acText;
}

std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

std::string TimeValue(const std::string& name) {
    const struct tm& t = g_oFigures.local;
    const int hour12 = t.tm_hour <= 12 ? t.tm_hour : t.tm_hour - 12;
    const char* half = t.tm_hour < 12 ? "AM" : "PM";
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    if (name == "TIME-H:M")
        return Format("%d:%02d", t.tm_hour, t.tm_min);
    if (name == "TIME-H:M:S")
        return Format("%d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    if (name == "TIME-H12:M")
        return Format("%d:%02d %s", hour12, t.tm_min, half);
    if (name == "TIME-H12:M:S")
        return Format("%02d:%02d:%02d %s", hour12, t.tm_min, t.tm_sec, half);
    if (name == "DATE-D.M.Y")
        return Format("%02d.%02d.%d", t.tm_mday, month, year);
    if (name == "DATE-M.D.Y")
        return Format("%02d.%02d.%d", month, t.tm_mday, year);
    if (name == "DATE-Y.M.D")
        return Format("%d.%02d.%02d", year, month, t.tm_mday);
    if (name == "DATE-D/M/Y")
        return Format("%02d/%02d/%d", t.tm_mday, month, year);
    if (name == "DATE-M/D/Y")
        return Format("%02d/%02d/%d", month, t.tm_mday, year);
    if (name == "DATE-Y/M/D")
        return Format("%d/%02d/%02d", year, month, t.tm_mday);
    if (name == "DROPBEARV")
        return http_dropbear_version() == "#" ? "-?-" : http_dropbear_version();
    // Where the pages find the running robot's parameter files and its saved map.
    if (name == "PARAMFOLDER")
        return http_parameter_folder();
    if (name == "SAVEDMAP")
        return http_saved_map_file();
    return "";
}

std::string JsonValue(const std::string& name) {
    if (name == "BATTPERC")
        return Text(json_battery_percent());
    if (name == "CONNTIME")
        return Format("%d", json_connection_time());
    for (const char* key : {"VERSION", "ROBOT_STATE", "TURBO", "REPEAT", "BATT", "MODE", "NICKNAME"}) {
        if (name == key)
            return Text(json_status(key));
    }
    return "";
}

std::string CpuValue(const std::string& name) {
    if (name == "IDLE")
        return Format("%.2f", g_oFigures.cpuIdle);
    if (name == "USER")
        return Format("%.2f", g_oFigures.cpuUser);
    if (name == "SYS")
        return Format("%.2f", g_oFigures.cpuSystem);
    if (name == "NICE")
        return Format("%.2f", g_oFigures.cpuNice);
    if (name == "USAGE")
        return Format("%.2f", 100 - g_oFigures.cpuIdle);
    return "";
}

std::string ServerValue(const std::string& name) {
    if (name == "VERSION")
        return kWebhostdVersion;
    if (name == "SUMCMD")
        return Format("%d", g_oFigures.commandCount);
    if (name == "SUMCMDSEC")
        return Format("%f", g_oFigures.commandsPerSecond);
    if (name == "NUMHTTP")
        return Format("%d", g_iHttpRequests);
    if (name == "MEMUSAGE")
        return Format("%.3f MB", g_oFigures.memoryMb);
    if (name == "PID")
        return Format("%d", static_cast<int>(getpid()));
    return "";
}

std::string TimerValue(const std::string& name) {
    static const char* const kDays[7] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                         "FRIDAY", "SATURDAY", "SUNDAY"};
    for (int day = 0; day < 7; ++day) {
        if (name == kDays[day])
            return Text(timer_day_text(day));
    }
    return "";
}

std::string MailValue(const std::string& name) {
    const MailConfig& c = g_oMailConfig;
    const struct {
        const char* name;
        const char* value;
    } kTexts[] = {{"RECEIVER", c.receivers}, {"GATEWAY", c.gateway}, {"USER", c.user},
                  {"P3SERVER", c.p3Server},  {"P3USER", c.p3User},   {"P3SIGN", c.p3Sign},
                  {"P3FROM", c.p3From}};
    for (const auto& entry : kTexts) {
        if (name == entry.name)
            return Text(entry.value);
    }
    if (name == "SLENABLE")
        return c.sendLog ? "checked" : "";
    if (name == "P3ENABLE")
        return c.p3Enable ? "checked" : "";
    if (name == "P3CYCLE")
        return Format("%d", c.p3Cycle);
    if (name == "RESPONSE")
        return mail_response();
    return "";  // the passwords are never shown
}

std::string FileName(const char* name) {
    return name != nullptr ? name : " ";
}

}  // namespace

std::string http_placeholder(const std::string& key) {
    const size_t colon = key.find(':');
    if (colon == std::string::npos)
        return "";
    const std::string family = key.substr(0, colon);
    const std::string name = key.substr(colon + 1);
    if (family == "JSON")
        return JsonValue(name);
    if (family == "CPU")
        return CpuValue(name);
    if (family == "WEBHOSTD")
        return ServerValue(name);
    if (family == "SYS")
        return TimeValue(name);
    if (family == "TIMER")
        return TimerValue(name);
    if (family == "MAIL")
        return MailValue(name);
    if (family == "CLREC")
        return Text(http_stat_value(key));
    if (family == "BLKFILE")
        return FileName(http_blk_file(atoi(name.c_str())));
    if (family == "BBLFILE")
        return FileName(http_bbl_file(atoi(name.c_str())));
    return "";
}

int http_substitute(char* buffer, int length, bool html) {
    buffer[length] = '\0';
    char* pc = strchr(buffer, '$');
    while (pc != nullptr && pc < buffer + length) {
        if (pc[1] != '{') {
            pc = strchr(pc + 1, '$');
            continue;
        }
        char* close = strchr(pc + 2, '}');
        if (close == nullptr)
            break;
        std::string value = http_placeholder(std::string(pc + 2, close));
        if (html)
            value = http_escape_html(value);
        const int placeholder = static_cast<int>(close + 1 - pc);
        const int grown = length - placeholder + static_cast<int>(value.size());
        if (grown > kBlockSize - 1)
            break;
        memmove(pc + value.size(), close + 1, buffer + length - (close + 1) + 1);
        memcpy(pc, value.data(), value.size());
        length = grown;
        pc = strchr(pc + value.size(), '$');
    }
    return length;
}
