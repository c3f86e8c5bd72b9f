/*
 * Maps a channel count to a set of capture devices and runs the RECORD_ functions on it. Open
 * fixes both counts, which later reads and Close reuse.
 */
#include "driver/record_device_driver.h"

#include "driver/record.h"
#include "osal/debug.h"

namespace {
// Order matters: the first device is read as stereo, the other two as mono.
const char* const kDevices[RECORD_MAX_DEVICES] = {"plughw:0,0", "plughw:0,1", "plughw:0,2"};
}

CRecordDeviceDriver::~CRecordDeviceDriver() {
    if (m_cTargetDev != nullptr)
        Close();
}

int CRecordDeviceDriver::Open(char const*, int parameter) {
    // Four channels are 2 + 1 + 1 from three devices; two come from the first device alone. Other
    // values are refused before anything changes.
    if (parameter == 4)
        m_nDevices = 3;
    else if (parameter == 2)
        m_nDevices = 1;
    else
        return -1;
    m_nChannels = parameter;
    const int nResult = RECORD_Open(&m_cTargetDev, kDevices, m_nChannels, m_nDevices);
    if (nResult < 0 && m_cTargetDev == nullptr)
        DEBG_AssertFailed("m_cTargetDev != reinterpret_cast<RECORD_T>(-1)", "CRecordDeviceDriver::Open",
                          __LINE__);
    return nResult;
}

int CRecordDeviceDriver::Close() {
    const int nResult = RECORD_Close(m_cTargetDev, m_nDevices);
    if (nResult < 0 && m_cTargetDev == nullptr)
        DEBG_AssertFailed("m_cTargetDev != reinterpret_cast<RECORD_T>(-1)", "CRecordDeviceDriver::Close",
                          __LINE__);
    // Keeps the destructor from closing the same capture again.
    m_cTargetDev = nullptr;
    return nResult;
}

int CRecordDeviceDriver::Read(char* buffer, unsigned int length, int parameter) {
    // `parameter` is the time-out in milliseconds.
    return RECORD_Read(m_cTargetDev, buffer, static_cast<int>(length), parameter, m_nChannels, m_nDevices);
}

int CRecordDeviceDriver::Write(char*, unsigned int, int) {
    return 0;
}

int CRecordDeviceDriver::Control(unsigned int, void*) {
    return 0;
}

int CRecordDeviceDriver::Wait(int) {
    return 0;
}
