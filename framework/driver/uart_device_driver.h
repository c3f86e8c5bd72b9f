#pragma once
// The serial line as a device driver: a thin object over the UART_ functions. Lengths and
// time-outs travel to them as signed 16-bit values.
#include "driver/idevice_driver.h"
#include "driver/uart.h"

class CUartDeviceDriver : public IDeviceDriver {
public:
    // Control code of a rate change; refused (-99): the rate given to Open stays.
    static const unsigned int CUARTDEVICEDRIVER_SET_BAUDRATE = 2;

    CUartDeviceDriver();
    ~CUartDeviceDriver() override;
    CUartDeviceDriver(const CUartDeviceDriver&) = delete;
    CUartDeviceDriver& operator=(const CUartDeviceDriver&) = delete;

    // name: robot device path; parameter: line rate.
    int Open(char const* name, int parameter) override;
    int Close() override;
    // parameter: time-out of each wait for input in ms (-1 no limit, 0 blocking reads).
    int Read(char* buffer, unsigned int length, int parameter) override;
    int Write(char* buffer, unsigned int length, int parameter) override;
    int Control(unsigned int code, void* argument) override;
    // Whether received data is waiting; the time-out is not used (the wait has no limit).
    int Wait(int timeout) override;

private:
    UART_T m_oTargetDevice;
};
