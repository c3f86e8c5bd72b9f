#include "timer/weekly_timer.h"

#include <strings.h>
#include <time.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/key_file.h"
#include "console/log.h"
#include "console/settings.h"
#include "json/json_link.h"
#include "mail/mail.h"
#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

const char* const kDayNames[7] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                  "FRIDAY", "SATURDAY", "SUNDAY"};
// By tm_wday (0 Sunday).
const char* const kShortDays[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

std::string g_astrDays[7];
bool g_abDaySet[7];

int DayByName(const char* name) {
    for (int day = 0; day < 7; ++day) {
        if (strcmp(name, kDayNames[day]) == 0)
            return day;
    }
    return -1;
}

std::string TimerFile() {
    char acPath[PATH_MAX];
    return HOST_ResolvePath("/usr/data/htdocs/timer.txt", acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

void Check(Timer*, int);

void Next(int ms) {
    rd2_timer_add(ms, Check, 0);
}

// Sends the mode of every known mode word, then the start command.
void StartCleaning(const std::string& modes) {
    std::string copy = modes;
    char* words[1025];
    const int count = http_split_words(&copy[0], words, 1025);
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(words[i], "ZZ") != 0 && strcasecmp(words[i], "SB") != 0 &&
            strcasecmp(words[i], "SPOT") != 0)
            continue;
        http_log(eLOG_TIMER, "switch to mode : %s\r\n", words[i]);
        char acCommand[600];
        snprintf(acCommand, sizeof(acCommand), "{\"COMMAND\":{\"CLEAN_MODE\":\"CLEAN_%s\"}}", words[i]);
        json_send(acCommand);
        rd2_run_for(20);
    }
    json_send("{\"COMMAND\":\"CLEAN_START\"}");
}

void Check(Timer*, int) {
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    const time_t nowSec = now.tv_sec;
    struct tm local;
    localtime_r(&nowSec, &local);
    const int day = (local.tm_wday + 6) % 7;
    http_log(eLOG_TIMER, "_checkTimer: today=%s, text=%s\r\n", kShortDays[local.tm_wday],
             g_abDaySet[day] ? g_astrDays[day].c_str() : "-");
    if (!g_abDaySet[day]) {
        Next(40000);
        return;
    }
    const TimerDecision decision = timer_decide(g_astrDays[day].c_str(), nowSec);
    Next(decision.nextCheckMs);
    if (!decision.reached)
        return;
    mail_log(0, "TIMER reached (wday=%d, hour=%d, min=%d, next=%ld, now=%ld)\r\n", local.tm_wday,
             decision.hour, decision.minute, decision.entryTime, static_cast<long>(nowSec));
    StartCleaning(decision.modes);
}

}  // namespace

TimerDecision timer_decide(const char* dayText, time_t now) {
    struct tm local;
    localtime_r(&now, &local);
    const std::string text = std::string(dayText).substr(0, 499);
    TimerDecision decision = {40000, false, 0, 0, 0, std::string()};
    int hour = 0;
    int minute = 0;
    for (size_t begin = 0; begin <= text.size();) {
        size_t end = text.find('+', begin);
        const bool bLast = end == std::string::npos;
        if (bLast)
            end = text.size();
        const std::string entry = text.substr(begin, end - begin);
        begin = end + 1;

        // An entry without its own time keeps the one before it.
        int used = 0;
        int h = 0;
        int m = 0;
        if (sscanf(entry.c_str(), "%d:%d%n", &h, &m, &used) == 2) {
            hour = h;
            minute = m;
        } else {
            used = 0;
        }
        std::string suffix = entry.substr(used);
        suffix = suffix.substr(0, suffix.find(' '));
        std::string modes;
        const size_t comma = suffix.find(',');
        if (comma != std::string::npos) {
            modes = suffix.substr(comma + 1);
            suffix.erase(comma);
        }
        int entryHour = hour;
        if (suffix.find_first_of("pP") != std::string::npos) {
            if (entryHour != 12)
                entryHour += 12;
        } else if (suffix.find_first_of("aA") != std::string::npos && entryHour == 12) {
            entryHour = 0;
        }
        struct tm when = local;
        when.tm_hour = entryHour;
        when.tm_min = minute;
        when.tm_sec = 0;
        when.tm_isdst = -1;
        const time_t entryTime = mktime(&when);
        const long diff = static_cast<long>(entryTime - now);
        const bool bReached = diff <= 0 && diff >= -59;
        if (http_log_wanted(eLOG_TIMER)) {
            char acTail[80];
            if (diff > 0)
                snprintf(acTail, sizeof(acTail), " , diff = %ld secs\r\n", diff);
            else if (bReached)
                snprintf(acTail, sizeof(acTail), " , arrived - start cleaning now\r\n");
            else
                snprintf(acTail, sizeof(acTail), " , too late - %s\r\n",
                         bLast ? "wait for tomorrow" : "check next time");
            http_log(eLOG_TIMER, "translated timer : %02d:%02d%s", entryHour, minute, acTail);
        }
        if (bReached) {
            // The next check comes after this entry's minute has passed: it starts once.
            return {62000, true, entryHour, minute, static_cast<long>(entryTime), modes};
        }
        if (diff > 0) {
            decision.nextCheckMs = static_cast<int>(diff < 40 ? diff : 40) * 1000;
            return decision;
        }
        if (bLast)
            break;
    }
    return decision;
}

const char* timer_day_text(int day) {
    return day >= 0 && day < 7 && g_abDaySet[day] ? g_astrDays[day].c_str() : nullptr;
}

void timer_clear() {
    for (int day = 0; day < 7; ++day) {
        g_astrDays[day].clear();
        g_abDaySet[day] = false;
    }
}

void timer_load() {
    timer_clear();
    http_read_key_file("/usr/data/htdocs/timer.txt", [](const char* key, const char* value) {
        const int day = DayByName(key);
        if (day >= 0) {
            g_astrDays[day] = value;
            g_abDaySet[day] = true;
        }
    });
}

int timer_save_form(const char* query) {
    std::string days[7];
    bool set[7] = {};
    const std::string form = query != nullptr ? query : "";
    size_t begin = 0;
    while (begin <= form.size()) {
        size_t end = form.find('&', begin);
        if (end == std::string::npos)
            end = form.size();
        const std::string part = form.substr(begin, end - begin);
        begin = end + 1;
        const size_t equal = part.find('=');
        if (equal == std::string::npos || equal + 1 == part.size())
            continue;
        const int day = DayByName(part.substr(0, equal).c_str());
        if (day < 0)
            continue;
        // A decoded line break would write lines of its own into the file.
        if (part.find_first_of("\r\n", equal) != std::string::npos) {
            http_log(eLOG_TIMER, "schedule form refused: a value holds a line break\r\n");
            return -1;
        }
        days[day] = part.substr(equal + 1);
        set[day] = true;
    }
    for (int day = 0; day < 7; ++day) {
        g_astrDays[day] = days[day];
        g_abDaySet[day] = set[day];
    }
    FILE* file = fopen(TimerFile().c_str(), "w");
    if (file == nullptr)
        return 0;
    for (int day = 0; day < 7; ++day) {
        if (set[day])
            fprintf(file, "%s=%s\r\n", kDayNames[day], days[day].c_str());
    }
    fclose(file);
    return 0;
}

void timer_start() {
    Check(nullptr, 0);
}
