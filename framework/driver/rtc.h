#pragma once
// The system clock as a device (RTC_): the robot's wall clock read and set as an 8-byte date
// record in local time. The host build reads and sets the robot clock of the OS layer
// (HOST_GetTimeOfDay / HOST_SetTimeOfDay), never the machine's clock. The handle argument is
// ignored; callers pass 0.
#include <cstdint>

#include "osal/osal_types.h"

// Date and time record, one unsigned byte each.
struct RTC_DATETIME_T {
    uint8_t nWeekDay;  // 0 Sunday .. 6 Saturday; computed by Read, ignored by Write
    uint8_t nMonth;    // 1..12
    uint8_t nDay;      // 1..31
    uint8_t nYear;     // year - 2000, 0..99
    uint8_t nHour;
    uint8_t nMinute;
    uint8_t nSecond;
    uint8_t nSpare;  // neither written by Read nor read by Write
};
static_assert(sizeof(RTC_DATETIME_T) == 8, "the clock's date record is 8 bytes");

constexpr int RTC_RECORD_LENGTH = 8;

int RTC_Open(OSAL_HANDLE handle, const char* name, int parameter);  // -99
int RTC_Close(OSAL_HANDLE handle);                                  // -99
// Fills bytes 0..6 from the local time. 0; -2 null buffer; -3 length not 8; -1 no clock.
int RTC_Read(OSAL_HANDLE handle, char* buffer, int length, int parameter);
// Sets the clock from the record. 0; -2 null buffer; -3 length not 8 or a field out of range
// (years 2000..2099; the clock and the record are then left as they were); -1 when the clock
// cannot be set.
int RTC_Write(OSAL_HANDLE handle, const char* buffer, int length, int parameter);
int RTC_Control(OSAL_HANDLE handle, unsigned int code, void* argument);  // -99
int RTC_Wait(OSAL_HANDLE handle, int timeout);                           // -99
