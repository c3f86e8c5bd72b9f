#pragma once
// NStateNetNode: the content of one HMM state in the decoder's state network, the mixture that
// scores it and the result marker it carries.
#include <iosfwd>

#include "base/nstring.h"

struct NStateNetNode {
    static constexpr unsigned int kNoResult = 0xFFFFFFFFu;

    unsigned int gmm = 0;
    unsigned int resultId = kNoResult;

    bool operator==(NStateNetNode const& other) const {
        return gmm == other.gmm && resultId == other.resultId;
    }
};

// Both print "{ gmm: G, resultId: R }" with unsigned decimal numbers.
std::ostream& operator<<(std::ostream& os, NStateNetNode const& node);
NString& operator<<(NString& s, NStateNetNode const& node);
