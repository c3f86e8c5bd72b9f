#pragma once
// NDiskGrammarWriter: writes a grammar list in the disk form that NDiskGrammarArray reads: the
// header, a name hash with its chains, the index, the lattice records and the hint table.
#include "base/narray.h"
#include "base/nstring.h"

class NGrammarArray;

class NDiskGrammarWriter {
public:
    NDiskGrammarWriter();

    // Buckets of the name hash; 0 (the default) picks the first prime above twice the lattices.
    void setHashTableLength(unsigned int const& length) { m_nHashTableLength = length; }
    // Lattice indices to preload when the list is opened with a cache, the most wanted first.
    void setHints(NArray<unsigned int> const& hints) { m_hints = hints; }

    // Refuses a list without a common negative scale, a hint past its end and a failed write.
    void write(NGrammarArray const& list, NString const& fileName) const;

private:
    unsigned int m_nHashTableLength;
    NArray<unsigned int> m_hints;
};
