/*
 * Wraps a SHRM_ segment and ties its lifetime to the object that created it. Create and Open
 * record the size; only Create sets the mark that makes the destructor remove the segment.
 */
#include "osac/shared_memory.h"

#include "ipc/shrm.h"

namespace OSAC {

CSharedMemory::CSharedMemory() : CNamedObject(SHRM_Destroy, SHRM_Close), m_nSize(0), m_nCreated(0) {}

CSharedMemory::~CSharedMemory() {
    CloseHandle();
    if (m_nCreated) {
        // Must happen here, because the base destructor only frees the name. If Destroy() was
        // already called, no name is left and this call just returns -1.
        Destroy();
    }
}

int CSharedMemory::Create(const char* name, int size) {
    if (Adopt(SHRM_Create(name, size), name) != 0) {
        return -1;
    }
    m_nSize = size;
    m_nCreated = 1;
    return 0;
}

int CSharedMemory::Open(const char* name) {
    unsigned int size = 0;
    if (Adopt(SHRM_Open(name, &size), nullptr) != 0) {
        return -1;
    }
    m_nSize = static_cast<int>(size);
    return 0;
}

void* CSharedMemory::GetAddress() {
    return SHRM_GetAddress(m_hHandle);
}

int CSharedMemory::Read(void* buffer, int offset, int length) {
    return SHRM_Read(m_hHandle, buffer, offset, length);
}

int CSharedMemory::Write(const void* buffer, int offset, int length) {
    return SHRM_Write(m_hHandle, buffer, offset, length);
}

int CSharedMemory::Lock() {
    return SHRM_Lock(m_hHandle);
}

int CSharedMemory::Unlock() {
    return SHRM_Unlock(m_hHandle);
}

}  // namespace OSAC
