#pragma once
// NFC tag memory on an I2C bus (NFC_): an NDEF message with one text record written byte by
// byte, one 3-byte I2C write (address high byte 0, address low byte, value) per tag byte. The
// device path is a robot path; the host build opens the stand-in under the root, a file that
// holds the tag's memory image (see nfc_port.h).
#include <cstdint>

struct NFC_T {
    int32_t nFile;
    uint8_t nSlaveAddress;
    uint8_t anMessage[3];  // address high byte (always 0), address low byte, value
};

// Longest caller text of one write.
constexpr int NFC_MAX_LENGTH = 240;
// Option of a full write: header and text; any other option writes the connection flag only.
constexpr int NFC_WRITE_ALL = 2;
// Tag address of the connection-flag byte (the first text byte of the record).
constexpr int NFC_FLAG_ADDRESS = 13;
// Bytes of the header written before the text.
constexpr int NFC_HEADER_LENGTH = 14;

// 0; -1 null handle pointer or no memory; -2 null name or a device that cannot be opened; -3 the
// slave address cannot be selected.
int NFC_Open(NFC_T** handle, const char* device, int address);
int NFC_Close(NFC_T* handle);
// The count of caller bytes on success; -1 null handle; -2 null buffer; -3 length above 240;
// -(address) - 4 when the byte for that tag address was not written (bytes before it stay).
int NFC_Write(NFC_T* handle, const char* buffer, int length, int option);
// Writes `value` at the address in the handle's message and sleeps `delayMs`: the address, or
// minus the address when the write failed.
int NFC_I2CWrite(NFC_T* handle, uint8_t value, int delayMs);
int NFC_Read(NFC_T* handle, char* buffer, int length, int parameter);  // -99
int NFC_Control(NFC_T* handle, unsigned int code, void* argument);     // -99
int NFC_Wait(NFC_T* handle, int timeout);                              // -99
