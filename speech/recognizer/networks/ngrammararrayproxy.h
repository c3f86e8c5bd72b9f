#pragma once
// NGrammarArrayProxy: one face for a grammar list in whichever form it was loaded (in memory,
// on disk or fast). At most one form is set; every operation goes to the one that is, and is
// refused when none is.
#include "base/narray.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/nflogprobnetwork.h"

class NGrammarArray;
class NDiskGrammarArray;
class NFastGrammarArray;

class NGrammarArrayProxy {
public:
    NGrammarArrayProxy();
    virtual ~NGrammarArrayProxy();
    NGrammarArrayProxy(NGrammarArrayProxy const&) = delete;
    NGrammarArrayProxy& operator=(NGrammarArrayProxy const&) = delete;

    // Each replaces what the proxy held (deleting it when owned) by the one list given; an
    // owning proxy deletes that list in its turn.
    void set(NGrammarArray* list, bool const& owns);
    void set(NDiskGrammarArray* list, bool const& owns);
    void set(NFastGrammarArray* list, bool const& owns);
    // Holds nothing afterwards.
    void clear();
    bool isSet() const { return m_pNormal != nullptr || m_pDisk != nullptr || m_pFast != nullptr; }

    NTokenMap const& refTokenMap() const;
    bool reversed() const;
    // Loads the named lattices ahead in one pass where the form reads on demand.
    void fillCache(NArray<NString> const& names) const;
    // The index of the lattice of that name, 4294967295 when there is none.
    unsigned int operator()(NString const& name) const;
    // Replaces the network's contents by lattice i.
    void setNetwork(unsigned int const& i, NFLogProbNetwork<unsigned short>& network) const;

private:
    // Throws the "objects not set" message for `operation` when nothing is set.
    void checkSet(char const* operation) const;

    NGrammarArray* m_pNormal;
    NDiskGrammarArray* m_pDisk;
    NFastGrammarArray* m_pFast;
    bool m_bOwns;
};
