#pragma once
// A named counting semaphore (SEMA_). Neither closing nor the destructor removes it, even in
// the object that created it: only Destroy() or the next creator of the name does.
#include "osac/named_object.h"

namespace OSAC {

class CSemaphore : public CNamedObject {
public:
    CSemaphore();

    int Create(const char* name, int initial);
    int Open(const char* name);
    int Close() { return CloseHandle(); }
    // ms = -1 waits without limit; 0 when taken, -1 at the time-out.
    int Wait(int ms);
    int Post();
    int GetCount();

private:
    int m_nInitial;
};

}  // namespace OSAC
