/*
 * Forwards driver calls to the NFC_ functions on the one handle it keeps. Open replaces a handle
 * still held, and the destructor closes whatever is left.
 */
#include "driver/nfc_driver.h"

#include <cstdint>

#include "driver/nfc.h"

namespace {
constexpr int kHighestAddress = 255;
}

CNFCDriver::~CNFCDriver() {
    if (m_pstTarget != nullptr)
        Close();
}

int CNFCDriver::Open(char const* name, int parameter) {
    // Tested before the held handle is closed, so a refused address such as 256 leaves an open tag
    // open.
    if (parameter > kHighestAddress)
        return eDEVICE_BAD_VALUE;
    if (m_pstTarget != nullptr)
        Close();
    return NFC_Open(&m_pstTarget, name, parameter);
}

int CNFCDriver::Close() {
    const int nResult = NFC_Close(m_pstTarget);
    // Cleared whatever NFC_Close returned, so the destructor does not close the same handle again.
    m_pstTarget = nullptr;
    return nResult;
}

int CNFCDriver::Read(char* buffer, unsigned int length, int parameter) {
    return NFC_Read(m_pstTarget, buffer, static_cast<int>(length), parameter);
}

int CNFCDriver::Write(char* buffer, unsigned int length, int parameter) {
    return NFC_Write(m_pstTarget, buffer, static_cast<int16_t>(length), static_cast<int16_t>(parameter));
}

int CNFCDriver::Control(unsigned int code, void* argument) {
    return NFC_Control(m_pstTarget, code, argument);
}

int CNFCDriver::Wait(int timeout) {
    return NFC_Wait(m_pstTarget, timeout);
}
