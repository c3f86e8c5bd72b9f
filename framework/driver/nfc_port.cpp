/*
 * Opens the tag's device and hands it single messages; the build flag picks the I2C bus or a file
 * in its place. A caller opens, selects the address, then writes on the same descriptor.
 */
#include "driver/nfc_port.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <climits>

#include "osal/host.h"

namespace {
constexpr int kMessageLength = 3;
constexpr int kHighest7BitAddress = 0x7F;
}  // namespace

int NFC_PortOpen(const char* robotPath) {
    char acPath[PATH_MAX];
    const char* pcPath = HOST_ResolvePath(robotPath, acPath, sizeof(acPath));
    return pcPath != nullptr ? open(pcPath, O_RDWR) : -1;
}

#if CLEANER_TARGET_BUILD

int NFC_PortSelect(int file, int address) {
    return ioctl(file, I2C_SLAVE, address) < 0 ? -1 : 0;
}

int NFC_PortWrite(int file, const unsigned char* message) {
    return static_cast<int>(write(file, message, kMessageLength));
}

#else

int NFC_PortSelect(int, int address) {
    return address >= 0 && address <= kHighest7BitAddress ? 0 : -1;
}

// The tag's memory image: the value byte at the message's 16-bit address.
int NFC_PortWrite(int file, const unsigned char* message) {
    // High byte first: 0x00 0x0D gives offset 13.
    const off_t offset = (static_cast<off_t>(message[0]) << 8) | message[1];
    // One stored byte is reported as 3, so callers test for the same count in both builds.
    return pwrite(file, &message[2], 1, offset) == 1 ? kMessageLength : -1;
}

#endif
