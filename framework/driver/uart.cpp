/*
 * Opens a serial device through two descriptors, a non-blocking one for writing and a blocking one
 * for reading, and moves bytes through them under two named mutexes. UART_Open takes both mutexes
 * while it makes the line raw, then hands out the address of a heap record as the handle.
 * UART_Close deletes that record, so the handle must not be used afterwards. UART_Write and
 * UART_Read each take only their own mutex, so a transfer in one direction does not hold up the
 * other. Timed and unlimited waits go through WaitReady.
 */
#include "driver/uart.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "ipc/mutx.h"
#include "osal/debug.h"
#include "osal/host.h"

namespace {

// State of one open line. A mutex field holds OSAL_INVALID_HANDLE when it could not be created, so
// it is tested before each lock and unlock.
struct UartHandle_t {
    int m_nWriteFd;
    int m_nReadFd;
    int m_nReadTimeout;
    struct termios m_sSettings;
    struct termios m_sOriginal;
    // Set when m_sOriginal was really read; otherwise UART_Close leaves the line settings alone.
    bool m_bHaveOriginal;
    OSAL_HANDLE m_hWriteMutex;
    OSAL_HANDLE m_hReadMutex;
};

// The handle is the record's address as an integer. Zero and negative values, OSAL_INVALID_HANDLE
// among them, give null, which the callers turn into -1.
UartHandle_t* Record(UART_T handle) {
    return handle > 0 ? reinterpret_cast<UartHandle_t*>(handle) : nullptr;
}

speed_t LineSpeed(int rate) {
    if (rate == 115200)
        return B115200;
    if (rate == 230400)
        return B230400;
    return B460800;
}

// Raw 8N1: no CR/NL translation, no software flow control, no output processing, no canonical
// input, echo or signals; a read returns as soon as one byte is there.
void MakeRaw(struct termios* settings, speed_t speed) {
    settings->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    settings->c_oflag &= ~OPOST;
    settings->c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a missing carrier does not hold up the line;
    // CREAD enables the receiver.
    settings->c_cflag |= CS8 | CLOCAL | CREAD;
    settings->c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    settings->c_cc[VMIN] = 1;
    settings->c_cc[VTIME] = 0;
    cfsetispeed(settings, speed);
    cfsetospeed(settings, speed);
}

// Unlocking comes before closing because UART_Close, and UART_Open when the device cannot be
// opened, arrive here holding both locks.
void CloseMutexes(OSAL_HANDLE write, OSAL_HANDLE read) {
    if (write != OSAL_INVALID_HANDLE) {
        MUTX_Unlock(write);
        MUTX_Close(write);
    }
    if (read != OSAL_INVALID_HANDLE) {
        MUTX_Unlock(read);
        MUTX_Close(read);
    }
}

// The monotonic clock does not jump when the time of day is set, so a running time-out keeps its
// length.
long long MonotonicUs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Waits until `fd` is ready for `events`, at most robot-`ms` (-1: no limit). 1 ready (also on a
// hang-up, which the following read or write reports), 0 time-out, -1 failure.
int WaitReady(int fd, short events, int ms) {
    // The deadline is fixed once, outside the loop: a wait interrupted by a signal resumes with
    // the time left, not with the full limit.
    const long long deadline = ms < 0 ? 0 : MonotonicUs() + HOST_ScaleDelayUs(ms * 1000LL);
    for (;;) {
        struct pollfd entry = {fd, events, 0};
        // Staying at zero once the deadline has passed makes ppoll look once without sleeping.
        // With 1500000 us left it becomes 1 s and 500000000 ns.
        struct timespec left = {0, 0};
        if (ms >= 0) {
            const long long us = deadline - MonotonicUs();
            if (us > 0) {
                left.tv_sec = static_cast<time_t>(us / 1000000);
                left.tv_nsec = static_cast<long>(us % 1000000) * 1000;
            }
        }
        const int n = ppoll(&entry, 1, ms >= 0 ? &left : nullptr, nullptr);
        if (n > 0)
            return (entry.revents & POLLNVAL) ? -1 : 1;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

}  // namespace

int UART_Open(UART_T* handle, const char* devicePath, int rate) {
    if (handle == nullptr || devicePath == nullptr) {
        DEBG_AssertFailed("handle != nullptr && devicePath != nullptr", __func__, __LINE__);
        return -1;
    }
    // "/dev/ttymxc1" gives the mutex names "ttymxc1_m" and "ttymxc1_rm"; a path without a slash is
    // used whole.
    const char* pcSlash = strrchr(devicePath, '/');
    const char* pcShort = pcSlash != nullptr ? pcSlash + 1 : devicePath;
    char acName[PATH_MAX];
    snprintf(acName, sizeof(acName), "%s_m", pcShort);
    const OSAL_HANDLE cMutex = MUTX_Create(acName, eMUTX_NORMAL);
    if (cMutex == OSAL_INVALID_HANDLE)
        DEBG_AssertFailed("cMutex != MUTX_FAILURE", __func__, __LINE__);
    snprintf(acName, sizeof(acName), "%s_rm", pcShort);
    const OSAL_HANDLE cReceiveMutex = MUTX_Create(acName, eMUTX_NORMAL);
    if (cReceiveMutex == OSAL_INVALID_HANDLE) {
        DEBG_AssertFailed("cReceiveMutex != MUTX_FAILURE", __func__, __LINE__);
    }
    // The write mutex is taken before the read mutex, here and in UART_Close. Keeping one order
    // stops two callers from each holding the lock the other needs.
    if (cMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(cMutex);
    if (cReceiveMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(cReceiveMutex);

    char acPath[PATH_MAX];
    const char* pcDevice = HOST_ResolvePath(devicePath, acPath, sizeof(acPath));
    // O_NOCTTY keeps the line from becoming the process's controlling terminal. The second open is
    // tried only after the first succeeded, so a negative nReadFd covers both failures.
    const int nWriteFd = pcDevice != nullptr ? open(pcDevice, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    const int nReadFd = nWriteFd >= 0 ? open(pcDevice, O_RDONLY | O_NOCTTY) : -1;
    if (nReadFd < 0) {
        fprintf(stderr, "%s, %d:open\n", "UART_Open", __LINE__);
        if (nWriteFd >= 0)
            close(nWriteFd);
        CloseMutexes(cMutex, cReceiveMutex);
        return -1;
    }

    UartHandle_t record;
    memset(&record, 0, sizeof(record));
    record.m_nWriteFd = nWriteFd;
    record.m_nReadFd = nReadFd;
    record.m_hWriteMutex = cMutex;
    record.m_hReadMutex = cReceiveMutex;
    // The settings must be saved before they are made raw, since UART_Close puts this copy back.
    record.m_bHaveOriginal = tcgetattr(nWriteFd, &record.m_sOriginal) == 0;
    record.m_sSettings = record.m_sOriginal;
    MakeRaw(&record.m_sSettings, LineSpeed(rate));
    // Input received before the open is dropped, so the first read starts with fresh bytes.
    tcflush(nWriteFd, TCIFLUSH);
    tcflush(nReadFd, TCIFLUSH);
    tcsetattr(nWriteFd, TCSANOW, &record.m_sSettings);
    tcsetattr(nReadFd, TCSANOW, &record.m_sSettings);

    if (cMutex != OSAL_INVALID_HANDLE)
        MUTX_Unlock(cMutex);
    if (cReceiveMutex != OSAL_INVALID_HANDLE)
        MUTX_Unlock(cReceiveMutex);
    UartHandle_t* pcUart = new (std::nothrow) UartHandle_t(record);
    if (pcUart == nullptr) {
        DEBG_ASSERT(pcUart);
        close(nWriteFd);
        close(nReadFd);
        CloseMutexes(cMutex, cReceiveMutex);
        return -1;
    }
    *handle = reinterpret_cast<UART_T>(pcUart);
    return 0;
}

int UART_Close(UART_T handle) {
    UartHandle_t* pcUart = Record(handle);
    if (pcUart == nullptr)
        return -1;
    if (pcUart->m_hWriteMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(pcUart->m_hWriteMutex);
    if (pcUart->m_hReadMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(pcUart->m_hReadMutex);
    // The restore needs a descriptor that is still open, so it comes before the close calls.
    if (pcUart->m_bHaveOriginal)
        tcsetattr(pcUart->m_nWriteFd, TCSANOW, &pcUart->m_sOriginal);
    close(pcUart->m_nWriteFd);
    close(pcUart->m_nReadFd);
    CloseMutexes(pcUart->m_hWriteMutex, pcUart->m_hReadMutex);
    delete pcUart;
    return 0;
}

int UART_Write(UART_T handle, const char* data, int length) {
    UartHandle_t* pcUart = Record(handle);
    if (pcUart == nullptr || data == nullptr || length <= 0)
        return -1;
    if (pcUart->m_hWriteMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(pcUart->m_hWriteMutex);
    int nWritten = 0;
    // A write may take only part of the data: if 100 of 256 bytes go out, the next round starts at
    // byte 100. A failure gives -1 even when some bytes have already left.
    while (nWritten < length) {
        const ssize_t n = write(pcUart->m_nWriteFd, data + nWritten, length - nWritten);
        if (n > 0) {
            nWritten += static_cast<int>(n);
            continue;
        }
        // The descriptor does not block: wait for room instead of spinning. A line that is
        // gone for good (hang-up, closed device) ends the write rather than retrying forever.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            nWritten = -1;
            break;
        }
        if (WaitReady(pcUart->m_nWriteFd, POLLOUT, -1) < 0) {
            nWritten = -1;
            break;
        }
    }
    if (pcUart->m_hWriteMutex != OSAL_INVALID_HANDLE)
        MUTX_Unlock(pcUart->m_hWriteMutex);
    return nWritten;
}

int UART_Read(UART_T handle, char* buffer, int length, int ms) {
    UartHandle_t* pcUart = Record(handle);
    if (pcUart == nullptr || buffer == nullptr || length <= 0)
        return -1;
    if (pcUart->m_hReadMutex != OSAL_INVALID_HANDLE)
        MUTX_Lock(pcUart->m_hReadMutex);
    pcUart->m_nReadTimeout = ms;
    int nRead = 0;
    // The limit starts anew for each piece: four bytes arriving singly with a limit of 20 may take
    // almost 80 in all. After a time-out the result is -1, though bytes that came earlier are
    // already in the buffer and gone from the line.
    while (nRead < length) {
        if (ms != 0 && WaitReady(pcUart->m_nReadFd, POLLIN, ms) != 1) {
            nRead = -1;
            break;
        }
        const ssize_t n = read(pcUart->m_nReadFd, buffer + nRead, length - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means end of input, as after a hang-up; treating it as a failure keeps the
        // loop from spinning.
        if (n <= 0) {
            nRead = -1;
            break;
        }
        nRead += static_cast<int>(n);
    }
    if (pcUart->m_hReadMutex != OSAL_INVALID_HANDLE)
        MUTX_Unlock(pcUart->m_hReadMutex);
    return nRead;
}

int UART_Wait(UART_T handle) {
    UartHandle_t* pcUart = Record(handle);
    if (pcUart == nullptr)
        return -1;
    // Takes no mutex and consumes nothing. A hang-up also counts as ready, so 1 does not promise
    // that a read will succeed.
    return WaitReady(pcUart->m_nReadFd, POLLIN, -1) == 1 ? 1 : 0;
}

int UART_Control(UART_T, unsigned int, void*) {
    return -99;
}
