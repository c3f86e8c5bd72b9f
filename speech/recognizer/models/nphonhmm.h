#pragma once
// NPhoneHMMArray: the phone HMMs of an acoustic model set, read from a text file of one HMM per
// line (name, state count, then a mixture index and an expected duration per state), written back
// in the same form and found by name.
#include "base/narray.h"
#include "base/nmap.h"
#include "base/nstring.h"

struct NHMMState {
    unsigned int mixture;
    float selfLoopProb;
};

class NPhoneHMM : public NArray<NHMMState> {
public:
    NPhoneHMM() {}
    ~NPhoneHMM() override {}

    NString name;
};

class NPhoneHMMArray : public NArray<NPhoneHMM> {
public:
    static constexpr unsigned int kNoHMM = 0xFFFFFFFF;

    NPhoneHMMArray() {}
    ~NPhoneHMMArray() override {}

    // Replaces the HMMs by the file's; a failed read keeps the previous ones. A numMixtures of 0
    // accepts any mixture index.
    void read(NString const& fileName, unsigned int const& numMixtures);
    void write(NString const& fileName) const;
    // The index of the HMM of that name (the later of two alike), or kNoHMM.
    unsigned int operator()(NString const& name) const;
    void initReverseLookup();
    void endReverseLookup();

private:
    void buildReverseLookup() const;

    // Built on the first query: queries are const, the lookup is a cache of the names.
    mutable NMap<NString, unsigned int> m_reverseLookup;
};
