/*
 * Runs timer_decide over a table of day texts and clock times, checking the decision and the wait
 * it returns. Today places each row's clock time on the current date, so no row depends on a fixed
 * day.
 */
#include "timer/weekly_timer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Today at the given local time, in seconds since the epoch.
time_t Today(int hour, int minute, int second) {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out daylight saving for the new time; the flag copied from the current
    // moment could shift the result by an hour.
    local.tm_isdst = -1;
    return mktime(&local);
}

TEST(WeeklyTimer, EntriesAreReadWithTheirMarksModesAndOrder) {
    // Must come before the first Today call, whose conversions use this zone.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char* text;
        int hour, minute, second;  // the check's local time
        bool reached;
        int nextCheckMs;
        int reachedHour;
        const char* modes;
    } const cases[] = {
        {"8:30pm", 20, 30, 0, true, 62000, 20, ""},     {"8:30pm", 8, 30, 10, false, 40000, 0, ""},
        {"12:15am", 0, 15, 30, true, 62000, 0, ""},     {"12:15pm", 12, 15, 30, true, 62000, 12, ""},
        // The mark does not carry over: the second entry is 09:00, not 21:00.
        {"8:30pm+9:00", 21, 0, 5, false, 40000, 0, ""},
        {"8:30pm+9:00", 20, 30, 5, true, 62000, 20, ""},   {"7:00,spot", 7, 0, 59, true, 62000, 7, "spot"},
        {"7:00,spot", 7, 1, 0, false, 40000, 0, ""},    {"7:00am,ZZ extra", 7, 0, 1, true, 62000, 7, "ZZ"},
        {"10:00+8:00", 9, 59, 50, false, 10000, 0, ""}, {"10:00+8:00", 8, 0, 10, false, 40000, 0, ""},
        {"6:00+7:00", 6, 30, 0, false, 40000, 0, ""},   {"5:00+xx,SB", 5, 0, 3, true, 62000, 5, ""},
    };
    for (const Case& c : cases) {
        const TimerDecision decision = timer_decide(c.text, Today(c.hour, c.minute, c.second));
        EXPECT_EQ(decision.reached, c.reached) << c.text << " at " << c.hour << ":" << c.minute;
        // After a hit at 20:30:00, 62000 ms puts the next check at 20:31:02, past the 59 s window,
        // so the entry cannot match twice. At 9:59:50 the wait shrinks to the 10 s left before
        // 10:00.
        EXPECT_EQ(decision.nextCheckMs, c.nextCheckMs) << c.text;
        if (c.reached) {
            // Rows without a hit hold only filler here, so hour and modes are not compared for
            // them.
            EXPECT_EQ(decision.hour, c.reachedHour) << c.text;
            EXPECT_EQ(decision.modes, c.modes) << c.text;
        }
    }
}

}  // namespace
