/*
 * Prints diagnostics filtered by one process-wide level, and does clock reading, date arithmetic
 * and calendar conversion on pairs of seconds and microseconds. DEBG_TimeDate and the two time
 * measure functions read the same host clock through ReadClock, so their values can be compared.
 * The date functions that return nothing leave their outputs untouched when given a null pointer.
 * Dates are expected with microseconds below one second.
 */
#include "osal/debug.h"

#include <sys/time.h>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "osal/host.h"

int debug_level = eDEBG_ERROR;

namespace {

constexpr uint32_t kMicrosPerSecond = 1000000;

void ReadClock(uint32_t* seconds, uint32_t* microSeconds) {
    struct timeval now = {0, 0};
    HOST_GetTimeOfDay(&now);
    *seconds = static_cast<uint32_t>(now.tv_sec);
    *microSeconds = static_cast<uint32_t>(now.tv_usec);
}

bool IsLeapYear(unsigned year) {
    return year % 4 == 0;
}

}  // namespace

// A service sets the level from its message thread while its other threads print: the level is
// written and read atomically wherever threads meet on it.
void DEBG_SetLevel(int level) {
    __atomic_store_n(&debug_level, level, __ATOMIC_RELAXED);
}

// A message below the current level returns before any formatting: at level 3 a warning of level 1
// is dropped, while an error of level 3 is printed.
void DEBG_Print(int level, const char* format, ...) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) > level)
        return;
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
}

void DEBG_PrintError(int level, const char* format, ...) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) > level)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void DEBG_AssertFailed(const char* text, const char* function, int line) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) < eDEBG_NONE)
        printf("DEBG_Assert(%s):%s, %d\n", text, function, line);
}

void DEBG_TimeDate(DEBG_TIMEDATE_T* value) {
    if (value == nullptr)
        return;
    ReadClock(&value->nSeconds, &value->nMicroSeconds);
}

uint32_t DEBG_GetMsTimeDate(DEBG_TIMEDATE_T* value) {
    if (value == nullptr)
        return 0;
    // Unsigned arithmetic wraps at 2^32 ms, about 49.7 days, so for present-day clocks the result
    // is useful for differences and not as an absolute time. 5 s 999999 us gives 5999.
    return value->nMicroSeconds / 1000 + value->nSeconds * 1000;
}

void DEBG_TimeMeasureStart(DEBG_TIMEMEASURE_T* start) {
    if (start == nullptr)
        return;
    ReadClock(&start->nSeconds, &start->nMicroSeconds);
}

// The two outputs overlap: ms is the whole elapsed time, and us is the part within the last
// second, not what remains below a millisecond. An elapsed time of 1500000 us gives ms 1500 and us
// 500000.
void DEBG_TimeMeasureGet(const DEBG_TIMEMEASURE_T* start, int* ms, int* us) {
    if (start == nullptr || ms == nullptr || us == nullptr)
        return;
    DEBG_TIMEMEASURE_T now;
    ReadClock(&now.nSeconds, &now.nMicroSeconds);
    // Signed 64-bit terms let the microsecond difference be negative: from 10 s 900000 us to 12 s
    // 400000 us it is 2000000 - 500000 = 1500000.
    const int64_t elapsed = (static_cast<int64_t>(now.nSeconds) - start->nSeconds) * kMicrosPerSecond +
                            (static_cast<int64_t>(now.nMicroSeconds) - start->nMicroSeconds);
    *ms = static_cast<int>(elapsed / 1000);
    *us = static_cast<int>(elapsed % kMicrosPerSecond);
}

void DEBG_MaxDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b) {
    if (result == nullptr || a == nullptr || b == nullptr)
        return;
    // Decided before result is written, so result may be the same record as a or b. Equal dates
    // give a.
    const bool bLater =
        b->nSeconds > a->nSeconds || (b->nSeconds == a->nSeconds && b->nMicroSeconds > a->nMicroSeconds);
    *result = bLater ? *b : *a;
}

void DEBG_MinusDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b) {
    if (result == nullptr || a == nullptr || b == nullptr)
        return;
    // Built in a local record so that result may also be a or b; writing fields directly would
    // change an operand still to be read.
    DEBG_TIMEDATE_T difference;
    if (a->nMicroSeconds < b->nMicroSeconds) {
        difference.nMicroSeconds = a->nMicroSeconds + kMicrosPerSecond - b->nMicroSeconds;
        difference.nSeconds = a->nSeconds - b->nSeconds - 1;
    } else {
        difference.nMicroSeconds = a->nMicroSeconds - b->nMicroSeconds;
        difference.nSeconds = a->nSeconds - b->nSeconds;
    }
    *result = difference;
}

void DEBG_PlusDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b) {
    if (result == nullptr || a == nullptr || b == nullptr)
        return;
    // The carry is at most one second for normalised dates: 900000 + 200000 gives 1 s and 100000
    // us.
    const uint64_t micros = static_cast<uint64_t>(a->nMicroSeconds) + b->nMicroSeconds;
    DEBG_TIMEDATE_T sum;
    sum.nSeconds = a->nSeconds + b->nSeconds + static_cast<uint32_t>(micros / kMicrosPerSecond);
    sum.nMicroSeconds = static_cast<uint32_t>(micros % kMicrosPerSecond);
    *result = sum;
}

void DEBG_AvgDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b) {
    if (result == nullptr || a == nullptr || b == nullptr)
        return;
    DEBG_TIMEDATE_T average;
    // The sum needs 64 bits: 4000000000 + 4000000002 exceeds a u32, though their average
    // 4000000001 fits.
    average.nSeconds = static_cast<uint32_t>((static_cast<uint64_t>(a->nSeconds) + b->nSeconds) / 2);
    average.nMicroSeconds =
        static_cast<uint32_t>((static_cast<uint64_t>(a->nMicroSeconds) + b->nMicroSeconds) / 2);
    *result = average;
}

int DEBG_GetDateInfo(const DEBG_TIMEDATE_T* value, DATEINFO_T* info) {
    if (value == nullptr || info == nullptr)
        return -1;
    static const unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const uint32_t seconds = value->nSeconds;
    info->nSecond = static_cast<uint8_t>(seconds % 60);
    info->nMinute = static_cast<uint8_t>((seconds % 3600) / 60);
    info->nHour = static_cast<uint8_t>((seconds % 86400) / 3600);
    uint32_t days = seconds / 86400;
    // Day 0, 1 January 1970, was a Thursday, hence the 4 with Sunday as 0.
    info->nWeekDay = static_cast<uint8_t>((days + 4) % 7);

    // Whole years are taken off first, then whole months. For 951782400 s there are 11016 days;
    // the years 1970 to 1999 take 10957 and leave 59, January takes 31 and leaves 28, which is
    // below February's 29, so the date is 29 February 2000.
    unsigned year = 1970;
    for (;;) {
        const unsigned length = IsLeapYear(year) ? 366 : 365;
        if (days < length)
            break;
        days -= length;
        ++year;
    }
    unsigned month = 1;
    for (;;) {
        // Uses the same leap rule as the year loop. If the two disagreed, the last day of a leap
        // year would run past the end of kMonthDays.
        const unsigned length = (month == 2 && IsLeapYear(year)) ? 29 : kMonthDays[month - 1];
        if (days < length)
            break;
        days -= length;
        ++month;
    }
    info->nYear = static_cast<uint16_t>(year);
    info->nMonth = static_cast<uint8_t>(month);
    info->nDay = static_cast<uint8_t>(days + 1);
    return 0;
}
