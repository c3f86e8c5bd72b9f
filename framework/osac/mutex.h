#pragma once
// A named process-shared mutex (MUTX_). Never removed by closing or by the destructor.
#include "osac/named_object.h"

namespace OSAC {

class CMutex : public CNamedObject {
public:
    CMutex();

    // kind 1: recursive.
    int Create(const char* name, int kind);
    int Open(const char* name);
    int Close() { return CloseHandle(); }
    int Lock();
    // 0 when taken, the busy result otherwise.
    int TryLock();
    int Unlock();
};

}  // namespace OSAC
