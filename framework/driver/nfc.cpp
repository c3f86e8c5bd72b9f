/*
 * Writes a text message to an NFC device over I2C, one byte per transfer. NFC_Open selects the
 * slave address and allocates the handle, which owns the file until NFC_Close. NFC_Write sends
 * either the header and text or just the connection flag, and passes each byte through
 * NFC_I2CWrite. The three-byte message in the handle is shared by these calls, so one handle must
 * not be written from two threads at once.
 */
#include "driver/nfc.h"

#include <unistd.h>
#include <cstring>

#include "driver/nfc_port.h"
#include "osal/debug.h"
#include "osal/memory.h"
#include "osal/task.h"

namespace {

constexpr int kNotSupported = -99;
constexpr int kByteDelayMs = 10;
constexpr int kMessageLength = 3;

// The message is a short record with one well-known text record "T" in language "en"; its
// first text byte (address 13) is the connection flag, written 0 by a full write.
void FillHeader(uint8_t* header, int length) {
    const uint8_t kHeader[NFC_HEADER_LENGTH] = {0xE1, 0x40, 0xFF, 0x05, 0x03, 0x00, 0xD1,
                                                0x01, 0x00, 0x54, 0x02, 0x65, 0x6E, 0x00};
    memcpy(header, kHeader, sizeof(kHeader));
    // The two length bytes follow the text: for 20 characters they become 27 and 23.
    header[5] = static_cast<uint8_t>(length + 7);
    header[8] = static_cast<uint8_t>(length + 3);
}

int Failed(int address) {
    // The offset of 4 keeps write failures apart from the argument errors -1 to -3: address 0
    // gives -4 and address 13 gives -17.
    return static_cast<int16_t>(-address - 4);
}

}  // namespace

int NFC_Open(NFC_T** handle, const char* device, int address) {
    if (handle == nullptr) {
        DEBG_AssertFailed("poDevice", "NFC_Open", __LINE__);
        return -1;
    }
    if (device == nullptr) {
        DEBG_AssertFailed("pszDeviceName", "NFC_Open", __LINE__);
        return -2;
    }
    const int nFile = NFC_PortOpen(device);
    if (nFile < 0)
        return -2;
    // From here on each failure closes the file before returning, and *handle is set only when
    // everything has succeeded.
    if (NFC_PortSelect(nFile, address) != 0) {
        close(nFile);
        return -3;
    }
    NFC_T* pstNew = static_cast<NFC_T*>(MMRY_Alloc(sizeof(NFC_T)));
    if (pstNew == nullptr) {
        DEBG_AssertFailed("pNew", "NFC_Open", __LINE__);
        close(nFile);
        return -1;
    }
    pstNew->nFile = nFile;
    pstNew->nSlaveAddress = static_cast<uint8_t>(address);
    pstNew->anMessage[0] = 0;
    *handle = pstNew;
    return 0;
}

int NFC_Close(NFC_T* handle) {
    if (handle == nullptr) {
        DEBG_AssertFailed("poDev", "NFC_Close", __LINE__);
        return -1;
    }
    close(handle->nFile);
    MMRY_Free(handle);
    return 0;
}

// The caller must have put the target address into anMessage[1]; only the value is filled in here.
int NFC_I2CWrite(NFC_T* handle, uint8_t value, int delayMs) {
    handle->anMessage[2] = value;
    const int nAddress = handle->anMessage[1];
    if (NFC_PortWrite(handle->nFile, handle->anMessage) != kMessageLength)
        return -nAddress;
    // The pause follows each byte, so a full write of 20 characters takes 34 transfers and 34
    // pauses of 10 ms.
    TASK_Delay(delayMs, 0);
    return nAddress;
}

int NFC_Write(NFC_T* handle, const char* buffer, int length, int option) {
    DEBG_Print(eDEBG_INFO, "write option %d \n", option);
    if (handle == nullptr) {
        DEBG_AssertFailed("poDev", "NFC_Write", __LINE__);
        return -1;
    }
    if (buffer == nullptr) {
        DEBG_AssertFailed("pBuffer", "NFC_Write", __LINE__);
        return -2;
    }
    if (length < 0 || length > NFC_MAX_LENGTH) {
        DEBG_AssertFailed("0", "NFC_Write", __LINE__);
        return -3;
    }
    handle->anMessage[0] = 0;
    // Any other option changes only the flag byte to buffer[0] and leaves the stored text alone,
    // yet success still returns the full length.
    if (option != NFC_WRITE_ALL) {
        handle->anMessage[1] = NFC_FLAG_ADDRESS;
        return NFC_I2CWrite(handle, static_cast<uint8_t>(buffer[0]), kByteDelayMs) < 0
                   ? Failed(NFC_FLAG_ADDRESS)
                   : length;
    }
    uint8_t anHeader[NFC_HEADER_LENGTH];
    FillHeader(anHeader, length);
    for (int nAddress = 0; nAddress < NFC_HEADER_LENGTH + length; ++nAddress) {
        // Addresses 0 to 13 come from the header, and address 14 takes buffer[0].
        const uint8_t nValue = nAddress < NFC_HEADER_LENGTH
                                   ? anHeader[nAddress]
                                   : static_cast<uint8_t>(buffer[nAddress - NFC_HEADER_LENGTH]);
        handle->anMessage[1] = static_cast<uint8_t>(nAddress);
        // Stops at the first failed byte; those before it are already written, so the device then
        // holds a mixture of old and new content.
        if (NFC_I2CWrite(handle, nValue, kByteDelayMs) < 0)
            return Failed(nAddress);
    }
    return length;
}

int NFC_Read(NFC_T*, char*, int, int) {
    // The same -99 that idevice_driver.h uses for an unsupported operation; the handle is not
    // touched.
    return kNotSupported;
}
int NFC_Control(NFC_T*, unsigned int, void*) {
    return kNotSupported;
}
int NFC_Wait(NFC_T*, int) {
    return kNotSupported;
}
