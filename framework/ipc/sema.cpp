/*
 * Wraps the system's named semaphores behind integer handles. Create and open turn the robot name
 * into the system name and return the semaphore pointer as the handle; the other handle calls turn
 * it back and fail on 0 or -1 before touching the system. Waiting chooses among three system calls
 * by its time-out. Closing ends the use of a handle, while destroying works on the name alone.
 */
#include "ipc/sema.h"

#include <fcntl.h>
#include <semaphore.h>

#include "ipc/named_object.h"
#include "osal/host.h"

namespace {

const IpcKind_t kSemaphore = {"sem_open", "sem_unlink",       nullptr, nullptr, nullptr,
                              nullptr,    eHOST_IPC_SEMAPHORE};

// The handle is the system's semaphore pointer itself.
sem_t* ToSemaphore(OSAL_HANDLE handle) {
    return IPC_Record<sem_t>(handle);
}

}  // namespace

OSAL_HANDLE SEMA_Create(const char* name, int initial) {
    char systemName[IPC_NAME_SIZE];
    if (initial < 0 || !IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    sem_t* semaphore = SEM_FAILED;
    if (!IPC_CreateFresh(
            kSemaphore, systemName, __func__, __LINE__,
            [&] {
                // Without O_EXCL an existing semaphore would simply be opened, and its old count
                // kept in place of initial.
                semaphore = sem_open(systemName, O_CREAT | O_EXCL, 0644, static_cast<unsigned>(initial));
                return semaphore != SEM_FAILED;
            },
            [&] { return sem_unlink(systemName) == 0; })) {
        return OSAL_INVALID_HANDLE;
    }
    return reinterpret_cast<OSAL_HANDLE>(semaphore);
}

OSAL_HANDLE SEMA_Open(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    sem_t* semaphore = sem_open(systemName, 0);
    return semaphore == SEM_FAILED ? OSAL_INVALID_HANDLE : reinterpret_cast<OSAL_HANDLE>(semaphore);
}

int SEMA_Wait(OSAL_HANDLE handle, int ms) {
    sem_t* semaphore = ToSemaphore(handle);
    // -1 is the only negative time-out with a meaning; -2 and below are refused and leave the
    // count alone.
    if (semaphore == nullptr || ms < -1)
        return OSAL_FAILURE;
    int result;
    if (ms == -1) {
        // A signal handler can interrupt the wait without a post having come, so EINTR starts it
        // again; other errors end it.
        while ((result = sem_wait(semaphore)) != 0 && errno == EINTR) {
        }
    } else if (ms == 0) {
        while ((result = sem_trywait(semaphore)) != 0 && errno == EINTR) {
        }
    } else {
        // Monotonic, so that setting the robot's date does not stretch or cut a running wait.
        struct timespec deadline;
        // The deadline is an absolute time set once before the loop. A wait of 50 ms interrupted
        // after 30 therefore goes on for the remaining 20, not for another 50.
        HOST_MonotonicDeadline(ms, &deadline);
        while ((result = sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
    }
    return result == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}

int SEMA_Post(OSAL_HANDLE handle) {
    sem_t* semaphore = ToSemaphore(handle);
    if (semaphore == nullptr)
        return OSAL_FAILURE;
    return sem_post(semaphore) == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}

int SEMA_GetCount(OSAL_HANDLE handle) {
    sem_t* semaphore = ToSemaphore(handle);
    int count = 0;
    if (semaphore == nullptr || sem_getvalue(semaphore, &count) != 0)
        return OSAL_FAILURE;
    return count;
}

int SEMA_Close(OSAL_HANDLE handle) {
    sem_t* semaphore = ToSemaphore(handle);
    if (semaphore == nullptr)
        return OSAL_FAILURE;
    return sem_close(semaphore) == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}

int SEMA_Destroy(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_FAILURE;
    // Only the name disappears; a process that still has the semaphore open can go on using it
    // until it closes it.
    return sem_unlink(systemName) == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}
