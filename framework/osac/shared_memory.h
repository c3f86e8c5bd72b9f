#pragma once
// A named shared-memory segment (SHRM_). The object that created the segment owns its
// existence: its destructor removes it. An object that only opened it removes nothing.
#include "osac/named_object.h"

namespace OSAC {

class CSharedMemory : public CNamedObject {
public:
    CSharedMemory();
    ~CSharedMemory();

    int Create(const char* name, int size);
    // Learns the segment's size.
    int Open(const char* name);
    int Close() { return CloseHandle(); }
    void* GetAddress();
    int GetSize() const { return m_nSize; }
    // Copy under the segment's guard semaphore; `length`, or -1.
    int Read(void* buffer, int offset, int length);
    int Write(const void* buffer, int offset, int length);
    int Lock();
    int Unlock();

private:
    int m_nSize;
    int m_nCreated;
};

}  // namespace OSAC
