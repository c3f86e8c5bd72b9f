#pragma once
// NGrammarArray: the in-memory grammar list, one search lattice per entry, with the one
// log-probability scale its lattices share once it has been read from a file.
#include "base/npatternarray.h"
#include "networks/nsearchlattice.h"

class NGrammarArray : public NPatternArray<NSearchLattice> {
public:
    NGrammarArray();
    explicit NGrammarArray(NTokenMap const& tokenMap);

    // Appends a copy; the reference lasts until an append has to grow the storage.
    NSearchLattice& pushback(NSearchLattice const& lattice);
    // The scale of lattice 0 when every lattice lies within 1 % of it and it is negative, else 0.
    float checkLogProbScale() const;
    // Reads a grammar-list file and refuses one without a common negative scale.
    void read(NString const& fileName);
    float const& logProbScale() const { return m_fLogProbScale; }

private:
    void setCookies();

    float m_fLogProbScale;
};
