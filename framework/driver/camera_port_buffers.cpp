/*
 * Owns the process-wide capture memory: one heap buffer for plain reads and up to three
 * memory-mapped device buffers. Port_Camera_Init_Read creates or resizes the heap buffer, which
 * Port_Read_Frame then fills; camera_init_mmap builds the mapped set from scratch.
 * Port_Camera_Uninit releases both kinds and may be called repeatedly. The state is global and has
 * no lock, so calls from several threads need outside ordering.
 */
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/camera_call.h"
#include "driver/camera_port.h"

namespace {

constexpr int kMapBuffersAsked = 3;
constexpr int kMapBuffersNeeded = 2;

struct Buffer_t {
    void* pStart;
    unsigned int nLength;
};

// The read buffer record, and the memory-mapped buffers with their count.
Buffer_t* g_pstReadBuffer = nullptr;
// Only the first g_nMapped entries hold live mappings; anything beyond them is stale or empty.
Buffer_t g_astMapped[kMapBuffersAsked] = {};
int g_nMapped = 0;

void PrintCallError(const char* call) {
    const int nError = errno;
    fprintf(stderr, "%s error %d, %s\n", call, nError, strerror(nError));
}

void UnmapAll() {
    // Walks the live entries only, so it also clears up a half-built set and does nothing on a
    // second call.
    for (int i = 0; i < g_nMapped; ++i)
        CAMCALL_UnmapBuffer(g_astMapped[i].pStart, g_astMapped[i].nLength);
    g_nMapped = 0;
}

}  // namespace

int Port_Camera_Init_Read(unsigned int size) {
    if (g_pstReadBuffer == nullptr) {
        g_pstReadBuffer = static_cast<Buffer_t*>(calloc(1, sizeof(Buffer_t)));
        if (g_pstReadBuffer == nullptr) {
            fprintf(stderr, "Out of memory\n");
            return -1;
        }
    }
    // On the first call the start is null and realloc allocates anew. Size 0 asks for one byte,
    // because realloc with 0 may free the block and return null. On failure the old block and its
    // record stay valid.
    void* pStart = realloc(g_pstReadBuffer->pStart, size > 0 ? size : 1);
    if (pStart == nullptr) {
        fprintf(stderr, "Can't allocate memory from camera_init_read\n");
        return -1;
    }
    *g_pstReadBuffer = {pStart, size};
    return 0;
}

// The pointer is borrowed: a later Port_Camera_Init_Read may move the block, and
// Port_Camera_Uninit frees it.
void* Port_Camera_Read_Buffer(int* length) {
    if (length != nullptr)
        *length = g_pstReadBuffer != nullptr ? static_cast<int>(g_pstReadBuffer->nLength) : 0;
    return g_pstReadBuffer != nullptr ? g_pstReadBuffer->pStart : nullptr;
}

int camera_init_mmap(int file, const char* device) {
    // Also resets g_nMapped to 0; otherwise the new entries would be added behind the old ones and
    // run past the array.
    UnmapAll();
    const int nGranted = CAMCALL_RequestBuffers(file, kMapBuffersAsked);
    if (nGranted == -1) {
        PrintCallError("VIDIOC_REQBUFS");
        return -1;
    }
    // Two buffers are enough to go on, although three are asked for; one is refused.
    if (nGranted < kMapBuffersNeeded) {
        fprintf(stderr, "Insufficient buffer memory on %s\n", device != nullptr ? device : "");
        return -1;
    }
    // The second condition guards the array, since a driver may grant more than was asked.
    for (int i = 0; i < nGranted && i < kMapBuffersAsked; ++i) {
        unsigned int nLength = 0;
        unsigned int nOffset = 0;
        if (CAMCALL_QueryBuffer(file, i, &nLength, &nOffset) == -1) {
            // Printed before the unmapping, which could change errno.
            PrintCallError("VIDIOC_QUERYBUF");
            UnmapAll();
            return -1;
        }
        void* pStart = CAMCALL_MapBuffer(file, nLength, nOffset);
        if (pStart == nullptr) {
            PrintCallError("mmap");
            UnmapAll();
            return -1;
        }
        // The count rises only after a successful mapping, so UnmapAll releases exactly what
        // exists.
        g_astMapped[g_nMapped++] = {pStart, nLength};
    }
    return 0;
}

int Port_Camera_Mapped_Buffers() {
    return g_nMapped;
}

void Port_Camera_Uninit() {
    UnmapAll();
    if (g_pstReadBuffer != nullptr) {
        free(g_pstReadBuffer->pStart);
        free(g_pstReadBuffer);
        g_pstReadBuffer = nullptr;
    }
}

int Port_Read_Frame(int file) {
    if (g_pstReadBuffer == nullptr) {
        // No system call has failed at this point, so errno is set by hand to give the message a
        // meaning.
        errno = EINVAL;
        PrintCallError("read");
        return -1;
    }
    const int nLength = static_cast<int>(g_pstReadBuffer->nLength);
    // If the announcement fails the read is skipped, and errno still belongs to the announcement.
    const int nRead =
        CAMCALL_BeginRead(file, nLength) == -1 ? -1 : CAMCALL_ReadNow(file, g_pstReadBuffer->pStart, nLength);
    if (nRead < 0) {
        if (errno == EAGAIN)
            return 0;
        PrintCallError("read");
        return ePORTCAM_FAILED;
    }
    // As for Port_Camera_Read: a frame cut short is never taken for a whole one.
    return nRead == nLength ? 1 : ePORTCAM_SHORT;
}

void errno_exit(const char* call) {
    // Flushing may change errno, so it is saved here and put back before the message is built.
    const int nError = errno;
    fflush(nullptr);  // what the service printed before comes first
    errno = nError;
    PrintCallError(call != nullptr ? call : "");
    // Not exit(): the service's other threads and static objects are left as they are, so the
    // process ends at once, and with status 1 its supervisor runs the robot's stop sequence.
    _exit(EXIT_FAILURE);
}
