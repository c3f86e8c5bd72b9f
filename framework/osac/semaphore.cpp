/*
 * Forwards semaphore calls to the SEMA_ layer; creating and opening go through Adopt, which stores
 * the handle.
 */
#include "osac/semaphore.h"

#include "ipc/sema.h"

namespace OSAC {

CSemaphore::CSemaphore() : CNamedObject(SEMA_Destroy, SEMA_Close), m_nInitial(0) {}

int CSemaphore::Create(const char* name, int initial) {
    // The initial count is recorded only after the semaphore was created and its handle adopted.
    if (Adopt(SEMA_Create(name, initial), name) != 0) {
        return -1;
    }
    m_nInitial = initial;
    return 0;
}

int CSemaphore::Open(const char* name) {
    return Adopt(SEMA_Open(name), nullptr);
}

int CSemaphore::Wait(int ms) {
    return SEMA_Wait(m_hHandle, ms);
}

int CSemaphore::Post() {
    return SEMA_Post(m_hHandle);
}

int CSemaphore::GetCount() {
    return SEMA_GetCount(m_hHandle);
}

}  // namespace OSAC
