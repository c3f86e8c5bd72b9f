#pragma once
#include <time.h>

#include <string>
// Weekly cleaning times from "/usr/data/htdocs/timer.txt": per weekday a list of entries joined
// by "+", each hour ":" minute with an optional am/pm mark and an optional "," and mode words
// (ZZ, SB, SPOT). A check at least every 40 s starts cleaning once at each time reached.

// Day 0 is Monday, 6 Sunday; null when the day has no text.
const char* timer_day_text(int day);
void timer_clear();
void timer_load();
// Takes the decoded schedule form. A value holding a line break is refused: nothing changes
// and -1 is returned; 0 otherwise.
int timer_save_form(const char* query);
// What one check makes of a day's text at `now` (local time): whether an entry's minute has come
// (its time at most 59 s ago) and when the next check follows.
struct TimerDecision {
    int nextCheckMs;
    bool reached;
    int hour;
    int minute;
    long entryTime;
    std::string modes;  // the text after the reached entry's comma
};
TimerDecision timer_decide(const char* dayText, time_t now);

// The first check; every check starts the next one.
void timer_start();
