/*
 * Holds one serial handle and passes the driver calls on to it. A handle of 0 marks the closed
 * state, in which Read, Write, Control and Wait fail without reaching the UART_ functions. Open
 * fills the handle, Close sets it back to 0, and the destructor closes a line that is still open.
 */
#include "driver/uart_device_driver.h"

#include <cstdint>

#include "osal/debug.h"

CUartDeviceDriver::CUartDeviceDriver() : m_oTargetDevice(0) {}

CUartDeviceDriver::~CUartDeviceDriver() {
    if (m_oTargetDevice != 0)
        Close();
}

int CUartDeviceDriver::Open(char const* name, int parameter) {
    const int nResult = UART_Open(&m_oTargetDevice, name, parameter);
    // UART_Open never stores -1; kept as a guard against a handle nobody could close.
    if (m_oTargetDevice == OSAL_INVALID_HANDLE) {
        DEBG_AssertFailed("m_oTargetDevice != reinterpret_cast<UART_T>(-1)", "Open", __LINE__);
    }
    return nResult;
}

int CUartDeviceDriver::Close() {
    const int nResult = UART_Close(m_oTargetDevice);
    // UART_Close has deleted the record, so the old handle must not stay; a second Close passes 0
    // and gets -1.
    m_oTargetDevice = 0;
    return nResult;
}

int CUartDeviceDriver::Read(char* buffer, unsigned int length, int parameter) {
    if (m_oTargetDevice == 0)
        return eDEVICE_FAILURE;
    // A time-out of -1 keeps its meaning through the cast. Lengths must fit 32767: 40000 turns
    // into -25536, which UART_Read refuses.
    return UART_Read(m_oTargetDevice, buffer, static_cast<int16_t>(length), static_cast<int16_t>(parameter));
}

int CUartDeviceDriver::Write(char* buffer, unsigned int length, int) {
    if (m_oTargetDevice == 0)
        return eDEVICE_FAILURE;
    return UART_Write(m_oTargetDevice, buffer, static_cast<int16_t>(length));
}

int CUartDeviceDriver::Control(unsigned int, void*) {
    return m_oTargetDevice == 0 ? eDEVICE_FAILURE : eDEVICE_NOT_SUPPORTED;
}

int CUartDeviceDriver::Wait(int) {
    if (m_oTargetDevice == 0)
        return eDEVICE_FAILURE;
    return UART_Wait(m_oTargetDevice);
}
