/*
 * Converts between the robot clock's seconds and an 8-byte record of local date and time. Reading
 * splits the time of day with localtime_r; writing checks the fields first and only then lets
 * mktime turn them into seconds for the OS layer. The functions keep no state, so Read and Write
 * need no open before them. The buffer is checked before the length, so a null buffer gives -2
 * whatever the length.
 */
#include "driver/rtc.h"

#include <sys/time.h>
#include <time.h>
#include <cstring>

#include "osal/debug.h"
#include "osal/host.h"

namespace {

constexpr int kNotSupported = -99;

// The month indexes the table, so it must already be known to lie in 1..12. February 2000 has 29
// days by the 400-year rule.
int DaysInMonth(int month, int year) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && bLeap ? 29 : kDays[month - 1];
}

// A record that names a real moment of 2000..2099. mktime would quietly roll 31 April over
// into May, so every field is checked here.
bool IsSound(const RTC_DATETIME_T& date) {
    if (date.nYear > 99 || date.nMonth < 1 || date.nMonth > 12)
        return false;
    // This has to follow the month check, since DaysInMonth would otherwise index outside its
    // table.
    if (date.nDay < 1 || date.nDay > DaysInMonth(date.nMonth, 2000 + date.nYear))
        return false;
    return date.nHour <= 23 && date.nMinute <= 59 && date.nSecond <= 59;
}

}  // namespace

int RTC_Open(OSAL_HANDLE, const char*, int) {
    return kNotSupported;
}
int RTC_Close(OSAL_HANDLE) {
    return kNotSupported;
}
int RTC_Control(OSAL_HANDLE, unsigned int, void*) {
    return kNotSupported;
}
int RTC_Wait(OSAL_HANDLE, int) {
    return kNotSupported;
}

int RTC_Read(OSAL_HANDLE, char* buffer, int length, int) {
    if (buffer == nullptr)
        return -2;
    if (length != RTC_RECORD_LENGTH)
        return -3;
    struct timeval now;
    if (HOST_GetTimeOfDay(&now) != 0)
        return -1;
    const time_t seconds = now.tv_sec;
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr)
        return -1;
    DEBG_Print(eDEBG_INFO, "RTC_Read  : %u/%u/%u (%u) - %02u:%02u:%02u\n\n", local.tm_year, local.tm_mon + 1,
               local.tm_mday, local.tm_wday, local.tm_hour, local.tm_min, local.tm_sec);
    // Copying the record in first carries the caller's spare byte through to the copy back, and
    // memcpy puts no alignment demand on the buffer.
    RTC_DATETIME_T date;
    memcpy(&date, buffer, sizeof(date));
    date.nWeekDay = static_cast<uint8_t>(local.tm_wday);
    date.nMonth = static_cast<uint8_t>(local.tm_mon + 1);
    date.nDay = static_cast<uint8_t>(local.tm_mday);
    // tm_year counts from 1900: 2014 arrives as 114 and is stored as 14.
    date.nYear = static_cast<uint8_t>(local.tm_year % 100);
    date.nHour = static_cast<uint8_t>(local.tm_hour);
    date.nMinute = static_cast<uint8_t>(local.tm_min);
    date.nSecond = static_cast<uint8_t>(local.tm_sec);
    memcpy(buffer, &date, sizeof(date));
    return 0;
}

int RTC_Write(OSAL_HANDLE, const char* buffer, int length, int) {
    if (buffer == nullptr)
        return -2;
    if (length != RTC_RECORD_LENGTH)
        return -3;
    RTC_DATETIME_T date;
    memcpy(&date, buffer, sizeof(date));
    DEBG_Print(eDEBG_INFO, "\nRTC_Write : %u/%u/%u (%u) - %02u:%02u:%02u\n\n", date.nYear, date.nMonth,
               date.nDay, date.nWeekDay, date.nHour, date.nMinute, date.nSecond);
    if (!IsSound(date))
        return -3;
    struct tm local;
    memset(&local, 0, sizeof(local));
    local.tm_sec = date.nSecond;
    local.tm_min = date.nMinute;
    local.tm_hour = date.nHour;
    local.tm_mday = date.nDay;
    local.tm_mon = date.nMonth - 1;
    // Year byte 24 becomes 124, which is 2024 counted from 1900.
    local.tm_year = date.nYear + 100;
    local.tm_wday = -1;
    local.tm_yday = -1;
    // A negative value makes mktime work out itself whether daylight saving applies on that date.
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    // A 32-bit time_t ends in 2038: such a date cannot be set.
    if (seconds == static_cast<time_t>(-1))
        return -1;
    struct timeval when = {seconds, 0};
    return HOST_SetTimeOfDay(&when) == 0 ? 0 : -1;
}
