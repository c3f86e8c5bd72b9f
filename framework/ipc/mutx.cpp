/*
 * Keeps a pthread mutex in a named shared-memory segment so that separate processes can lock it.
 * The creator maps the segment and initialises the mutex in it; an opener only maps it, so
 * creation has to come first. Each handle is the address of a heap record holding that process's
 * own mapping. Both ways of locking pass their result through Recovered, which repairs a mutex
 * whose owner died.
 */
#include "ipc/mutx.h"

#include <pthread.h>
#include <sys/mman.h>

#include <new>

#include "ipc/named_object.h"
#include "osal/debug.h"

namespace {

struct Mutex_t {
    // Valid only while the mapping below is open.
    pthread_mutex_t* m_pMutex;  // in the mapped segment
    IpcMapping_t m_oMapping;
};

Mutex_t* ToMutex(OSAL_HANDLE handle) {
    return IPC_Record<Mutex_t>(handle);
}

// Process-shared, and robust: a process killed while it holds the mutex must not leave it
// locked for every other process (a mailbox would stop taking mails for good).
const char* InitialiseMutex(pthread_mutex_t* mutex, int kind) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return "pthread_mutexattr_init()";
    const char* failedCall = nullptr;
    // The chain stops at the first call that fails and names it for the report; null means
    // success. A kind other than eMUTX_RECURSIVE, even an unknown one such as 7, leaves the
    // default type.
    if (kind == eMUTX_RECURSIVE && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) != 0) {
        failedCall = "pthread_mutexattr_settype()";
    } else if (pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) != 0) {
        failedCall = "pthread_mutexattr_sepshared()";
    } else if (pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) != 0) {
        failedCall = "pthread_mutexattr_setrobust()";
    } else if (pthread_mutex_init(mutex, &attributes) != 0) {
        failedCall = "pthread_mutex_init()";
    }
    // The mutex does not depend on the attributes once it is initialised, so they are released on
    // success and failure alike.
    pthread_mutexattr_destroy(&attributes);
    return failedCall;
}

// The owner died holding the mutex: this caller now owns it; make it usable again.
int Recovered(pthread_mutex_t* mutex, int result) {
    // Unlocking without this step would make the mutex permanently unusable, with later locks
    // failing with ENOTRECOVERABLE. On success the caller gets 0, just as after an ordinary lock.
    if (result == EOWNERDEAD)
        return pthread_mutex_consistent(mutex);
    return result;
}

}  // namespace

OSAL_HANDLE MUTX_Create(const char* name, int kind) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    Mutex_t* pcMutex = new (std::nothrow) Mutex_t{};
    DEBG_ASSERT(pcMutex);
    if (pcMutex == nullptr)
        return OSAL_INVALID_HANDLE;
    if (!IPC_CreateMapping(systemName, sizeof(pthread_mutex_t), true, __func__, __LINE__,
                           &pcMutex->m_oMapping)) {
        delete pcMutex;
        return OSAL_INVALID_HANDLE;
    }
    pcMutex->m_pMutex = static_cast<pthread_mutex_t*>(pcMutex->m_oMapping.m_pvAddress);
    if (const char* failedCall = InitialiseMutex(pcMutex->m_pMutex, kind)) {
        IPC_ReportCall(__func__, __LINE__, failedCall);
        // The name is removed as well, so that no opener finds a segment without a working mutex.
        IPC_CloseMapping(&pcMutex->m_oMapping);
        shm_unlink(systemName);
        delete pcMutex;
        return OSAL_INVALID_HANDLE;
    }
    return reinterpret_cast<OSAL_HANDLE>(pcMutex);
}

OSAL_HANDLE MUTX_Open(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    Mutex_t* pcMutex = new (std::nothrow) Mutex_t{};
    DEBG_ASSERT(pcMutex);
    if (pcMutex == nullptr)
        return OSAL_INVALID_HANDLE;
    // The mutex is not initialised again: other processes may be holding it or waiting for it.
    if (!IPC_OpenMapping(systemName, sizeof(pthread_mutex_t), &pcMutex->m_oMapping)) {
        delete pcMutex;
        return OSAL_INVALID_HANDLE;
    }
    pcMutex->m_pMutex = static_cast<pthread_mutex_t*>(pcMutex->m_oMapping.m_pvAddress);
    return reinterpret_cast<OSAL_HANDLE>(pcMutex);
}

int MUTX_Lock(OSAL_HANDLE handle) {
    Mutex_t* mutex = ToMutex(handle);
    if (mutex == nullptr)
        return OSAL_FAILURE;
    // An invalid handle gives OSAL_FAILURE, but a failed lock gives the positive pthread error
    // code, so callers should compare with 0 rather than test for a negative value.
    return Recovered(mutex->m_pMutex, pthread_mutex_lock(mutex->m_pMutex));
}

int MUTX_TryLock(OSAL_HANDLE handle) {
    Mutex_t* mutex = ToMutex(handle);
    if (mutex == nullptr)
        return OSAL_FAILURE;
    // A mutex held elsewhere gives EBUSY, which passes through Recovered unchanged.
    return Recovered(mutex->m_pMutex, pthread_mutex_trylock(mutex->m_pMutex));
}

int MUTX_Unlock(OSAL_HANDLE handle) {
    Mutex_t* mutex = ToMutex(handle);
    if (mutex == nullptr)
        return OSAL_FAILURE;
    return pthread_mutex_unlock(mutex->m_pMutex);
}

int MUTX_Close(OSAL_HANDLE handle) {
    Mutex_t* mutex = ToMutex(handle);
    if (mutex == nullptr)
        return OSAL_FAILURE;
    // Only this handle's mapping goes. The mutex itself is not destroyed, because other processes
    // may still use it.
    IPC_CloseMapping(&mutex->m_oMapping);
    delete mutex;
    return OSAL_SUCCESS;
}

int MUTX_Destroy(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_FAILURE;
    // Removes the name only; existing mappings keep working until they are closed.
    return shm_unlink(systemName) == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}
