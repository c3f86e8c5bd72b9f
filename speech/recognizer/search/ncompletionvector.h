#pragma once
// NCompletionVector: one frame's theory scores of a search pass, run-length packed for another
// pass. An entry with bit 15 set is a run of (entry & 0x7FFF) states without a theory; any other
// entry is one active state's distance below the frame's best, shifted right by `shift`.
#include "base/narray.h"

class NCompletionVector : public NArray<unsigned short> {
public:
    static constexpr unsigned short kRunFlag = 0x8000u;
    static constexpr unsigned short kMaxRun = 0x7FFFu;

    unsigned int shift = 0;
    unsigned int stateCount = 0;
};
