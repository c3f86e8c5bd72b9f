/*
 * Offers named memory segments that processes share, guarded by a semaphore of the same name. A
 * handle points to a record in this process that joins the mapping with the guard; create and open
 * build it, close frees it. Reads and writes take the guard themselves, while users of the raw
 * address take it through lock and unlock. Destroying works by name and needs no handle.
 */
#include "ipc/shrm.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "ipc/named_object.h"
#include "ipc/sema.h"
#include "osal/debug.h"

namespace {

// Private to the process that created or opened the segment; only the memory and the semaphore
// behind it are shared.
struct SharedMemory_t {
    IpcMapping_t m_oMapping;
    OSAL_HANDLE m_hGuard;  // semaphore of the segment's own name, count 1
};

SharedMemory_t* ToSegment(OSAL_HANDLE handle) {
    return IPC_Record<SharedMemory_t>(handle);
}

// Copies between `buffer` and the segment under the guard semaphore. Requests outside the
// segment are refused rather than left to fault or overwrite the neighbouring mapping.
int CopyGuarded(OSAL_HANDLE handle, int offset, int length, void* buffer, bool intoSegment) {
    SharedMemory_t* segment = ToSegment(handle);
    // The signs are checked first, so the casts cannot turn a negative number into a huge one, and
    // adding as size_t avoids an int overflow. In a segment of 16 bytes, 15+1 is accepted and 8+9
    // is refused because 17 exceeds 16.
    if (segment == nullptr || buffer == nullptr || length <= 0 || offset < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > segment->m_oMapping.m_nSize) {
        return OSAL_FAILURE;
    }
    // The guard is not recursive: a caller that already holds it through SHRM_Lock would wait here
    // for itself, and must use the address instead.
    if (SEMA_Wait(segment->m_hGuard, -1) != OSAL_SUCCESS)
        return OSAL_FAILURE;
    char* place = static_cast<char*>(segment->m_oMapping.m_pvAddress) + offset;
    if (intoSegment) {
        memcpy(place, buffer, length);
    } else {
        memcpy(buffer, place, length);
    }
    SEMA_Post(segment->m_hGuard);
    return length;
}

}  // namespace

OSAL_HANDLE SHRM_Create(const char* name, int size) {
    char systemName[IPC_NAME_SIZE];
    if (size <= 0 || !IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    SharedMemory_t* cNewShm = new (std::nothrow) SharedMemory_t{};
    DEBG_ASSERT(cNewShm);
    if (cNewShm == nullptr)
        return OSAL_INVALID_HANDLE;
    if (!IPC_CreateMapping(systemName, static_cast<std::size_t>(size), false, __func__, __LINE__,
                           &cNewShm->m_oMapping)) {
        delete cNewShm;
        return OSAL_INVALID_HANDLE;
    }
    // Takes the plain name, not systemName, because SEMA_Create applies the prefix itself. The
    // count of 1 lets one holder in at a time.
    cNewShm->m_hGuard = SEMA_Create(name, 1);
    if (cNewShm->m_hGuard == SEMA_FAILURE) {
        IPC_CloseMapping(&cNewShm->m_oMapping);
        // This call made the segment, so it also removes the name; otherwise a segment without its
        // guard would remain.
        shm_unlink(systemName);
        delete cNewShm;
        return OSAL_INVALID_HANDLE;
    }
    return reinterpret_cast<OSAL_HANDLE>(cNewShm);
}

OSAL_HANDLE SHRM_Open(const char* name, unsigned int* size) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    SharedMemory_t* cNewShm = new (std::nothrow) SharedMemory_t{};
    DEBG_ASSERT(cNewShm);
    if (cNewShm == nullptr)
        return OSAL_INVALID_HANDLE;
    if (!IPC_OpenMapping(systemName, 1, &cNewShm->m_oMapping)) {
        delete cNewShm;
        return OSAL_INVALID_HANDLE;
    }
    cNewShm->m_hGuard = SEMA_Open(name);
    if (cNewShm->m_hGuard == SEMA_FAILURE) {
        // Unlike in SHRM_Create the name stays, since the segment belongs to whoever created it.
        IPC_CloseMapping(&cNewShm->m_oMapping);
        delete cNewShm;
        return OSAL_INVALID_HANDLE;
    }
    if (size != nullptr)
        *size = static_cast<unsigned int>(cNewShm->m_oMapping.m_nSize);
    return reinterpret_cast<OSAL_HANDLE>(cNewShm);
}

int SHRM_Read(OSAL_HANDLE handle, void* buffer, int offset, int length) {
    return CopyGuarded(handle, offset, length, buffer, false);
}

int SHRM_Write(OSAL_HANDLE handle, const void* buffer, int offset, int length) {
    return CopyGuarded(handle, offset, length, const_cast<void*>(buffer), true);
}

// Access through this pointer takes no guard, so callers sharing data put it between SHRM_Lock and
// SHRM_Unlock. The pointer ends with SHRM_Close, which unmaps the memory.
void* SHRM_GetAddress(OSAL_HANDLE handle) {
    SharedMemory_t* segment = ToSegment(handle);
    return segment == nullptr ? nullptr : segment->m_oMapping.m_pvAddress;
}

int SHRM_Lock(OSAL_HANDLE handle) {
    SharedMemory_t* segment = ToSegment(handle);
    return segment == nullptr ? OSAL_FAILURE : SEMA_Wait(segment->m_hGuard, -1);
}

int SHRM_Unlock(OSAL_HANDLE handle) {
    SharedMemory_t* segment = ToSegment(handle);
    return segment == nullptr ? OSAL_FAILURE : SEMA_Post(segment->m_hGuard);
}

int SHRM_Close(OSAL_HANDLE handle) {
    SharedMemory_t* segment = ToSegment(handle);
    if (segment == nullptr)
        return OSAL_FAILURE;
    SEMA_Close(segment->m_hGuard);
    IPC_CloseMapping(&segment->m_oMapping);
    // The record goes last because the guard and the mapping are read from it; the handle must not
    // be used after this.
    delete segment;
    return OSAL_SUCCESS;
}

int SHRM_Destroy(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_FAILURE;
    // Both removals run before their results are compared, so a missing guard does not keep the
    // segment alive.
    const int guard = SEMA_Destroy(name);
    const int segment = shm_unlink(systemName);
    return guard == OSAL_SUCCESS && segment == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}
