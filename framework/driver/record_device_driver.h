#pragma once
// The microphones as a device driver: a thin object over the RECORD_ functions. The name given
// to Open is not used: the capture devices are always "plughw:0,0" (two channels), "plughw:0,1"
// and "plughw:0,2" (one each).
#include "driver/idevice_driver.h"

struct RECORD_T;

class CRecordDeviceDriver : public IDeviceDriver {
public:
    CRecordDeviceDriver() : m_cTargetDev(nullptr), m_nDevices(0), m_nChannels(0) {}
    ~CRecordDeviceDriver() override;
    CRecordDeviceDriver(const CRecordDeviceDriver&) = delete;
    CRecordDeviceDriver& operator=(const CRecordDeviceDriver&) = delete;

    // parameter: the channel count, 4 (three devices) or 2 (the first only); -1 for any other.
    int Open(char const* name, int parameter) override;
    int Close() override;
    // Appends one 400-frame block of every device to `buffer`, the mapped capture ring
    // (record_ring.h); `parameter` is the longest wait for it in ms (0: no limit), RECORD_Read's
    // results. `length` is not used.
    int Read(char* buffer, unsigned int length, int parameter) override;
    int Write(char* buffer, unsigned int length, int parameter) override;  // 0
    int Control(unsigned int code, void* argument) override;               // 0
    int Wait(int timeout) override;                                        // 0

private:
    RECORD_T* m_cTargetDev;
    int m_nDevices;
    int m_nChannels;
};
