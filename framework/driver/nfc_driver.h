#pragma once
// The NFC tag memory as a device driver: a thin object over the NFC_ functions.
#include "driver/idevice_driver.h"

struct NFC_T;

class CNFCDriver : public IDeviceDriver {
public:
    CNFCDriver() : m_pstTarget(nullptr) {}
    ~CNFCDriver() override;
    CNFCDriver(const CNFCDriver&) = delete;
    CNFCDriver& operator=(const CNFCDriver&) = delete;

    // parameter: the 7-bit bus address; -3 above 255 without opening anything.
    int Open(char const* name, int parameter) override;
    int Close() override;
    int Read(char* buffer, unsigned int length, int parameter) override;  // -99
    // parameter: the write option (2 the whole record, otherwise the connection flag).
    int Write(char* buffer, unsigned int length, int parameter) override;
    int Control(unsigned int code, void* argument) override;  // -99
    int Wait(int timeout) override;                           // -99

private:
    NFC_T* m_pstTarget;
};
