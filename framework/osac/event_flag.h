#pragma once
// A named event flag (EVTF_): a 32-bit word shared between processes and a semaphore that
// wakes its waiter. Never removed by closing or by the destructor.
#include <cstdint>

#include "osac/named_object.h"

namespace OSAC {

class CEventFlag : public CNamedObject {
public:
    CEventFlag();

    int Create(const char* name);
    int Open(const char* name);
    int Close() { return CloseHandle(); }
    // Word |= bits and wakes the waiter; the new word.
    int Set(uint32_t bits);
    // Word & mask once not 0, the whole word after a set when mask is 0; -1 at the
    // time-out (ms = -1 waits without limit).
    int Wait(uint32_t mask, int ms);
    // The same wait: 0 with its word in `*word`, -1 at the time-out.
    int WaitFor(uint32_t mask, int ms, uint32_t* word);
    // Word &= ~bits; the new word.
    int Clear(uint32_t bits);
    int GetFlags();
};

}  // namespace OSAC
