#pragma once
// Where the NFC functions meet the machine. On the robot: the I2C device with its slave address
// selected by I2C_SLAVE and one write() per 3-byte message. On this machine the device path
// names a file holding the tag's memory image: the selection accepts any 7-bit address and a
// message stores its value byte at its tag address in the file.

// The open descriptor, or -1.
int NFC_PortOpen(const char* robotPath);
// 0, or -1 when the address cannot be selected.
int NFC_PortSelect(int file, int address);
// The bytes of the 3-byte message taken by the device: 3 on success.
int NFC_PortWrite(int file, const unsigned char* message);
