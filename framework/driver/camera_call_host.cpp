/*
 * Carries the camera's device calls as numbered requests over a Unix stream socket. Send numbers a
 * request and Receive waits for the reply with that number; Call joins the two where no payload is
 * wanted. A frame read splits the pair: CAMCALL_BeginRead sends, and CAMCALL_FinishRead or
 * CAMCALL_ReadNow collects. The sequence counter and the last opened camera are shared by the
 * process without a lock, so calls must not overlap.
 */
#include "driver/camera_call.h"

#if !CLEANER_TARGET_BUILD

#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <cstring>

#include "driver/camera_port.h"
#include "driver/camera_wire.h"

namespace {

constexpr int kRetryMs = 20;
constexpr uint32_t kCropUnsupported = 0;

// Raised before use, so the first request is number 1 and Send can return 0 for a request that did
// not go out.
uint32_t g_nSequence = 0;
// Identification travels over the camera's own connection: the one opened last.
int g_nLastCamera = -1;

// A stream has no borders between replies: payload left unread would be taken for the next reply's
// head. 10000 bytes go in parts of 4096, 4096 and 1808.
bool Discard(int file, uint32_t length) {
    char acSink[4096];
    while (length > 0) {
        const uint32_t nPart = length < sizeof(acSink) ? length : static_cast<uint32_t>(sizeof(acSink));
        if (!CAMWIRE_ReceiveAll(file, acSink, nPart))
            return false;
        length -= nPart;
    }
    return true;
}

uint32_t Send(int file, uint32_t op, int arg0, int arg1) {
    const CameraWireRequest_t stRequest = {op, ++g_nSequence, arg0, arg1};
    return CAMWIRE_SendAll(file, &stRequest, sizeof(stRequest)) ? stRequest.nSequence : 0;
}

// The reply to request `sequence`: its payload goes to `buffer` (up to `capacity` bytes, the
// rest discarded), replies to earlier requests that were given up are skipped. The result, or -1
// with errno.
int Receive(int file, uint32_t sequence, void* buffer, uint32_t capacity, uint32_t* length) {
    // The request was not sent, so waiting for its reply could block for good.
    if (sequence == 0) {
        errno = EIO;
        return -1;
    }
    for (;;) {
        CameraWireReply_t stReply;
        if (!CAMWIRE_ReceiveAll(file, &stReply, sizeof(stReply)) || stReply.nLength > CAMWIRE_MAX_PAYLOAD) {
            errno = EIO;
            return -1;
        }
        if (stReply.nSequence != sequence) {
            if (!Discard(file, stReply.nLength)) {
                errno = EIO;
                return -1;
            }
            continue;
        }
        // The payload is taken off the socket whole, even when the result is an error, so that the
        // next read starts at a reply's head: with room for 8 bytes, a payload of 20 has 8 kept
        // and 12 discarded.
        const uint32_t nTaken = stReply.nLength < capacity ? stReply.nLength : capacity;
        if ((nTaken > 0 && !CAMWIRE_ReceiveAll(file, buffer, nTaken)) ||
            !Discard(file, stReply.nLength - nTaken)) {
            errno = EIO;
            return -1;
        }
        if (length != nullptr)
            *length = nTaken;
        if (stReply.nResult < 0) {
            // Callers report failures through errno, so an error reply without a number still sets
            // one.
            errno = stReply.nError != 0 ? stReply.nError : EIO;
            return -1;
        }
        return stReply.nResult;
    }
}

int Call(int file, uint32_t op, int arg0, int arg1) {
    return Receive(file, Send(file, op, arg0, arg1), nullptr, 0, nullptr);
}

int TryConnect(const char* path) {
    sockaddr_un stAddress;
    memset(&stAddress, 0, sizeof(stAddress));
    stAddress.sun_family = AF_UNIX;
    // The field must hold the closing zero too, so a path exactly as long as the field is refused;
    // the strcpy below depends on this test.
    if (strlen(path) >= sizeof(stAddress.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(stAddress.sun_path, path);
    const int nFile = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nFile < 0)
        return -1;
    if (connect(nFile, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)) == 0)
        return nFile;
    // close() may change errno, and CAMCALL_Open decides by it whether to try again.
    const int nError = errno;
    close(nFile);
    errno = nError;
    return -1;
}

}  // namespace

int CAMCALL_Open(const char* path) {
    // nWaited adds up the pauses, not the time spent in connecting. The first attempt is made at
    // once, and a camera already there costs no pause.
    for (int nWaited = 0;; nWaited += kRetryMs) {
        const int nFile = TryConnect(path);
        if (nFile >= 0) {
            g_nLastCamera = nFile;
            return nFile;
        }
        // Only a camera that is not there yet is waited for.
        if ((errno != ENOENT && errno != ECONNREFUSED) || nWaited >= CAMERA_OPEN_WAIT_MS)
            return -1;
        const timespec stPause = {0, kRetryMs * 1000000L};
        nanosleep(&stPause, nullptr);
    }
}

int CAMCALL_Close(int file) {
    // Otherwise CAMCALL_BusOpen would hand out a closed descriptor, whose number the system may
    // have given to another file.
    if (file == g_nLastCamera)
        g_nLastCamera = -1;
    return close(file);
}

long CAMCALL_QueryCap(int file) {
    return Call(file, eCAMWIRE_QUERYCAP, 0, 0);
}

int CAMCALL_DefaultCrop(int file) {
    if (Call(file, eCAMWIRE_CROPCAP, 0, 0) < 0)
        return -1;
    return Call(file, eCAMWIRE_S_CROP, static_cast<int>(kCropUnsupported), 0);
}

int CAMCALL_SetFormat(int file, CameraFormat_t* format) {
    uint32_t anSizes[2] = {0, 0};
    uint32_t nLength = 0;
    // Width and height share one argument, 16 bits each: 640 by 480 travels as 0x028001E0.
    const uint32_t nSequence =
        Send(file, eCAMWIRE_S_FMT, static_cast<int>(format->nWidth << 16 | format->nHeight),
             static_cast<int>(format->nPixelFormat));
    if (Receive(file, nSequence, anSizes, sizeof(anSizes), &nLength) < 0)
        return -1;
    // The sizes are stored only from a complete answer; a short one fails and leaves the format as
    // it was.
    if (nLength != sizeof(anSizes)) {
        errno = EIO;
        return -1;
    }
    format->nBytesPerLine = anSizes[0];
    format->nSizeImage = anSizes[1];
    return 0;
}

int CAMCALL_SetControl(int file, unsigned int control, int value) {
    return Call(file, eCAMWIRE_S_CTRL, static_cast<int>(control), value) < 0 ? -1 : 0;
}

int CAMCALL_IntCall(int file, unsigned long number, int* value) {
    switch (number) {
        case CAMCALL_I2C_W:
            // Undoes the packing of register and value: 0x00120080 is register 0x12 with value
            // 0x80.
            return Call(file, eCAMWIRE_REG_WRITE, *value >> 16 & 0xFFFF, *value & 0xFFFF) < 0 ? -1 : 0;
        case CAMCALL_CLOCK_GET: {
            const int nState = Call(file, eCAMWIRE_CLOCK_GET, 0, 0);
            if (nState < 0)
                return -1;
            *value = nState;
            return 0;
        }
        case CAMCALL_POWER_DOWN:
            return Call(file, eCAMWIRE_POWER_DOWN, *value, 0) < 0 ? -1 : 0;
        case CAMCALL_SELECT_INPUT:
            return Call(file, eCAMWIRE_SELECT_INPUT, *value, 0) < 0 ? -1 : 0;
        default:
            // The error a device driver gives for a call number it does not know.
            errno = ENOTTY;
            return -1;
    }
}

int CAMCALL_BeginRead(int file, int length) {
    return Send(file, eCAMWIRE_READ, length, 0) == 0 ? -1 : 0;
}

int CAMCALL_FinishRead(int file, void* buffer, int length) {
    uint32_t nLength = 0;
    // Waits for the number sent last, so no other request may go out, on any camera, between the
    // beginning of a read and its finish.
    if (Receive(file, g_nSequence, buffer, static_cast<uint32_t>(length), &nLength) < 0)
        return -1;
    return static_cast<int>(nLength);
}

int CAMCALL_ReadNow(int file, void* buffer, int length) {
    pollfd stWait = {file, POLLIN, 0};
    int nReady;
    // A wait broken by a signal starts again with the full time.
    while ((nReady = poll(&stWait, 1, CAMCALL_ANSWER_MS)) == -1 && errno == EINTR) {
    }
    if (nReady == 0) {
        // The reply that comes later is skipped as one given up (Receive).
        errno = EAGAIN;
        return -1;
    }
    // poll() tells only that bytes have arrived; CAMCALL_FinishRead then blocks until the whole
    // reply is in.
    return nReady < 0 ? -1 : CAMCALL_FinishRead(file, buffer, length);
}

int CAMCALL_RequestBuffers(int file, int count) {
    return Call(file, eCAMWIRE_REQBUFS, count, 0);
}

int CAMCALL_QueryBuffer(int file, int index, unsigned int* length, unsigned int* offset) {
    uint32_t anPlace[2] = {0, 0};
    uint32_t nLength = 0;
    if (Receive(file, Send(file, eCAMWIRE_QUERYBUF, index, 0), anPlace, sizeof(anPlace), &nLength) < 0)
        return -1;
    if (nLength != sizeof(anPlace)) {
        errno = EIO;
        return -1;
    }
    *length = anPlace[0];
    *offset = anPlace[1];
    return 0;
}

void* CAMCALL_MapBuffer(int, unsigned int length, unsigned int) {
    void* pStart = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return pStart == MAP_FAILED ? nullptr : pStart;
}

void CAMCALL_UnmapBuffer(void* start, unsigned int length) {
    munmap(start, length);
}

int CAMCALL_BusOpen() {
    if (g_nLastCamera < 0) {
        errno = ENODEV;
        return -1;
    }
    // The bus handle is the camera's own descriptor, not a new one: it is usable only while that
    // camera stays open.
    return g_nLastCamera;
}

int CAMCALL_BusRead(int bus, int address, int reg, unsigned char* value) {
    // The byte read comes back as the reply's result, not as payload, so a negative value can only
    // be a failure.
    const int nByte = Call(bus, eCAMWIRE_I2C_READ, address, reg);
    if (nByte < 0)
        return -1;
    *value = static_cast<unsigned char>(nByte);
    return 0;
}

// Leaves the descriptor alone, since closing it would end the camera's connection.
void CAMCALL_BusClose(int) {}

#endif
