/*
 * Forwards locking to the MUTX_ layer on the handle kept by the base class and returns its results
 * unchanged.
 */
#include "osac/mutex.h"

#include "ipc/mutx.h"

namespace OSAC {

CMutex::CMutex() : CNamedObject(MUTX_Destroy, MUTX_Close) {}

int CMutex::Create(const char* name, int kind) {
    return Adopt(MUTX_Create(name, kind), name);
}

int CMutex::Open(const char* name) {
    // Opening stores no name for Destroy().
    return Adopt(MUTX_Open(name), nullptr);
}

int CMutex::Lock() {
    return MUTX_Lock(m_hHandle);
}

int CMutex::TryLock() {
    return MUTX_TryLock(m_hHandle);
}

int CMutex::Unlock() {
    return MUTX_Unlock(m_hHandle);
}

}  // namespace OSAC
