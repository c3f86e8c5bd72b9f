#pragma once
// What the classes of named inter-process objects share: the layer's handle and, for the
// object that created it (a mailbox also when it opened it), a copy of the name by which
// Destroy() removes it. Closing never removes a named object.
#include "osal/osal_types.h"

namespace OSAC {

class CNamedObject {
public:
    CNamedObject(const CNamedObject&) = delete;
    CNamedObject& operator=(const CNamedObject&) = delete;

    // Removes the named object by the kept name and forgets the name: the layer's result, or
    // -1 when no name is kept.
    int Destroy();

protected:
    typedef int (*DestroyFunction)(const char* name);
    typedef int (*CloseFunction)(OSAL_HANDLE handle);

    CNamedObject(DestroyFunction destroy, CloseFunction close);
    // Closes the handle when one is held; the name copy is freed.
    ~CNamedObject();

    // Takes the result of a create or open: 0, or -1 for the invalid handle. A non-null
    // `name` is copied (a failed copy is reported and the object stays open without a name).
    int Adopt(OSAL_HANDLE handle, const char* name);
    // Closes the handle: 0, or -1 when none is held.
    int CloseHandle();
    void ForgetName();

    OSAL_HANDLE m_hHandle;
    char* m_pcName;

private:
    DestroyFunction m_pfDestroy;
    CloseFunction m_pfClose;
};

}  // namespace OSAC
