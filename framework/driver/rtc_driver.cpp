/*
 * Adapts the clock functions to the driver interface with a fixed handle of 0 and no state of its
 * own, so Read and Write work without Open, and the -99 from Open or Close changes nothing for
 * them.
 */
#include "driver/rtc_driver.h"

#include <cstdint>

#include "driver/rtc.h"

CRTCDriver::~CRTCDriver() {
    RTC_Close(0);
}

int CRTCDriver::Open(char const* name, int parameter) {
    return RTC_Open(0, name, parameter);
}

int CRTCDriver::Close() {
    return RTC_Close(0);
}

int CRTCDriver::Read(char* buffer, unsigned int length, int parameter) {
    return RTC_Read(0, buffer, static_cast<int16_t>(length), parameter);
}

int CRTCDriver::Write(char* buffer, unsigned int length, int parameter) {
    return RTC_Write(0, buffer, static_cast<int16_t>(length), parameter);
}

int CRTCDriver::Control(unsigned int code, void* argument) {
    return RTC_Control(0, code, argument);
}

int CRTCDriver::Wait(int timeout) {
    return RTC_Wait(0, timeout);
}
