#include <fcntl.h>
#include <mqueue.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "osal/host.h"

namespace {

constexpr const char* kRecordVariable = "CLEANER_IPC_RECORD";

#if !CLEANER_TARGET_BUILD
// The record of this program, kept apart from the environment so that the removal needs no
// allocation.
char g_acRecord[PATH_MAX];

void RemoveObject(char kind, const char* systemName) {
    switch (kind) {
        case eHOST_IPC_SEGMENT:
            shm_unlink(systemName);
            break;
        case eHOST_IPC_SEMAPHORE:
            sem_unlink(systemName);
            break;
        case eHOST_IPC_QUEUE:
            mq_unlink(systemName);
            break;
        default:
            break;
    }
}
#endif

}  // namespace

int HOST_BeginIpcRecord() {
#if CLEANER_TARGET_BUILD
    return 0;
#else
    char acName[64];
    snprintf(acName, sizeof(acName), "/usr/tmp/ipc-objects-%d", static_cast<int>(getpid()));
    if (HOST_ResolvePath(acName, g_acRecord, sizeof(g_acRecord)) == nullptr)
        return -1;
    const int fd = open(g_acRecord, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        g_acRecord[0] = '\0';
        return -1;
    }
    close(fd);
    return setenv(kRecordVariable, g_acRecord, 1);
#endif
}

void HOST_RecordIpcObject(eHostIpcKind kind, const char* systemName) {
#if !CLEANER_TARGET_BUILD
    const char* pcRecord = std::getenv(kRecordVariable);
    if (pcRecord == nullptr || *pcRecord == '\0' || systemName == nullptr)
        return;
    char acLine[256];
    const int length = snprintf(acLine, sizeof(acLine), "%c %s\n", static_cast<char>(kind), systemName);
    if (length <= 0 || length >= static_cast<int>(sizeof(acLine)))
        return;
    // One write of one line to a file opened for appending: the processes of a node never mix
    // their lines.
    const int fd = open(pcRecord, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    if (write(fd, acLine, static_cast<size_t>(length)) != length)
        fprintf(stderr, "HOST_RecordIpcObject: %s not noted in %s\n", systemName, pcRecord);
    close(fd);
#else
    (void)kind;
    (void)systemName;
#endif
}

int HOST_RemoveRecordedIpc() {
#if CLEANER_TARGET_BUILD
    return 0;
#else
    if (g_acRecord[0] == '\0')
        return -1;
    const int fd = open(g_acRecord, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Line by line from a small buffer: read(2) and the unlink calls only.
    char acBuffer[4096];
    int nHeld = 0;
    for (;;) {
        const ssize_t got = read(fd, acBuffer + nHeld, sizeof(acBuffer) - 1 - static_cast<size_t>(nHeld));
        if (got > 0)
            nHeld += static_cast<int>(got);
        int nStart = 0;
        for (int i = 0; i < nHeld; ++i) {
            if (acBuffer[i] != '\n')
                continue;
            acBuffer[i] = '\0';
            if (i - nStart > 2 && acBuffer[nStart + 1] == ' ')
                RemoveObject(acBuffer[nStart], acBuffer + nStart + 2);
            nStart = i + 1;
        }
        memmove(acBuffer, acBuffer + nStart, static_cast<size_t>(nHeld - nStart));
        nHeld -= nStart;
        // A line longer than the buffer is no line of the record: drop it.
        if (nHeld == static_cast<int>(sizeof(acBuffer)) - 1)
            nHeld = 0;
        if (got <= 0)
            break;
    }
    close(fd);
    unlink(g_acRecord);
    g_acRecord[0] = '\0';
    return 0;
#endif
}
