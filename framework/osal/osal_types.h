#pragma once
// Types shared by the OS function layers.
#include <cstdint>

// Opaque handle of the function layers. On the robot these were 32-bit values holding
// pointers; here a handle must hold a pointer, so it is pointer-sized.
typedef intptr_t OSAL_HANDLE;
constexpr OSAL_HANDLE OSAL_INVALID_HANDLE = -1;

constexpr int OSAL_SUCCESS = 0;
constexpr int OSAL_FAILURE = -1;

// Time of day of the DEBG_ layer: microseconds first, then seconds since 1970 (UTC).
struct DEBG_TIMEDATE_T {
    uint32_t nMicroSeconds;
    uint32_t nSeconds;
};

// Time-measure value: seconds, then microseconds, of the moment measuring started.
struct DEBG_TIMEMEASURE_T {
    uint32_t nSeconds;
    uint32_t nMicroSeconds;
};

// Calendar fields of a time-of-day value, all UTC.
struct DATEINFO_T {
    uint16_t nYear;
    uint8_t nMonth;    // 1..12
    uint8_t nDay;      // 1..31
    uint8_t nWeekDay;  // 0 Sunday .. 6 Saturday
    uint8_t nHour;
    uint8_t nMinute;
    uint8_t nSecond;
};
static_assert(sizeof(DATEINFO_T) == 8, "DATEINFO_T is an 8-byte record");
