#pragma once
// The system clock as a device driver: each operation forwards to the RTC_ function of the
// same name. Read and Write take the 8-byte date record of driver/rtc.h.
#include "driver/idevice_driver.h"

class CRTCDriver : public IDeviceDriver {
public:
    CRTCDriver() {}
    ~CRTCDriver() override;

    int Open(char const* name, int parameter) override;  // -99
    int Close() override;                                // -99
    int Read(char* buffer, unsigned int length, int parameter) override;
    int Write(char* buffer, unsigned int length, int parameter) override;
    int Control(unsigned int code, void* argument) override;  // -99
    int Wait(int timeout) override;                           // -99
};
