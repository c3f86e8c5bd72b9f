/*
 * Manages the handle and the name copy as two separate states. Adopt() fills them, while
 * CloseHandle() and ForgetName() each empty one, so Destroy() still works after CloseHandle()
 * while the name is kept.
 */
#include "osac/named_object.h"

#include "osac/name_copy.h"

namespace OSAC {

CNamedObject::CNamedObject(DestroyFunction destroy, CloseFunction close)
    : m_hHandle(OSAL_INVALID_HANDLE), m_pcName(nullptr), m_pfDestroy(destroy), m_pfClose(close) {}

CNamedObject::~CNamedObject() {
    CloseHandle();
    ForgetName();
}

int CNamedObject::Destroy() {
    if (m_pcName == nullptr) {
        return -1;
    }
    int result = m_pfDestroy(m_pcName);
    // Forgotten even if the layer failed, so a second Destroy() returns -1.
    ForgetName();
    return result;
}

int CNamedObject::Adopt(OSAL_HANDLE handle, const char* name) {
    if (handle == OSAL_INVALID_HANDLE) {
        return -1;
    }
    m_hHandle = handle;
    if (name != nullptr) {
        // Frees an earlier copy before its pointer is overwritten.
        ForgetName();
        m_pcName = CopyName(name, "m_pcName", "Create", __LINE__);
    }
    return 0;
}

int CNamedObject::CloseHandle() {
    if (m_hHandle == OSAL_INVALID_HANDLE) {
        return -1;
    }
    m_pfClose(m_hHandle);
    m_hHandle = OSAL_INVALID_HANDLE;
    return 0;
}

void CNamedObject::ForgetName() {
    FreeName(m_pcName);
}

}  // namespace OSAC
