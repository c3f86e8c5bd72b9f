#pragma once
// NFastPatternArray<T> and NFastGrammarArray: the fast grammar list. The whole file is read into
// one data block whose lattice records are used in place, reached through an offset table and
// found by name through an open-addressing table stored ready in the file. The file is refused
// as a whole when any count, offset or length in it does not fit the bytes it holds.
#include "base/narray.h"
#include "base/nnamehasher.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/nfastlattice.h"

template <class T>
class NFastPatternArray {
public:
    static constexpr unsigned int kVersion = 1;
    static constexpr unsigned int kHashAlgorithm = 1;
    // Bits of the header's flags word.
    static constexpr unsigned int kReversedFlag = 1;
    static constexpr unsigned int kOffsetTableFlag = 2;
    static constexpr unsigned int kLookupTableFlag = 4;

    NFastPatternArray();
    virtual ~NFastPatternArray() {}
    NFastPatternArray(NFastPatternArray const&) = delete;
    NFastPatternArray& operator=(NFastPatternArray const&) = delete;

    void read(NString const& fileName);
    // The start of record i in the data block.
    char const* operator[](unsigned int const& i) const;
    // The record i as a view.
    T record(unsigned int const& i) const { return T(operator[](i)); }
    // The index of the lattice of that name, 4294967295 when there is none; refused without a
    // lookup table.
    unsigned int operator()(NString const& name) const;
    // The name checksum over the records' names, its four bytes as a little-endian word.
    unsigned int calcCheckSum() const;
    // True when the offsets and the records agree in size and padding.
    bool verify() const;

    // What the name table asks of its collection.
    unsigned int size() const { return m_nLattices; }
    NString itemName(unsigned int const& i) const;

    NTokenMap const& firstTokenMap() const { return m_firstMap; }
    NTokenMap const& secondTokenMap() const { return m_secondMap; }
    unsigned int checkSum() const { return m_nCheckSum; }
    NString const& checkSumBytes() const { return m_checkSumBytes; }
    bool reversed() const { return m_bReversed; }
    bool hasOffsetTable() const { return m_bHasOffsets; }
    bool hasLookupTable() const { return m_bHasLookup; }
    float logProbScale() const { return m_fLogProbScale; }

protected:
    unsigned int m_nExpectedMagic;

private:
    // False when an offset or a name length of some record would reach beyond the data block.
    bool namesInsideData() const;

    NString m_data;
    NTokenMap m_firstMap;
    NTokenMap m_secondMap;
    NArray<unsigned int> m_offsets;
    NNameHasher<NFastPatternArray<T>, NString> m_lookup;
    unsigned int m_nLattices;
    unsigned int m_nCheckSum;
    NString m_checkSumBytes;
    bool m_bReversed;
    bool m_bHasOffsets;
    bool m_bHasLookup;
    float m_fLogProbScale;
};

class NFastGrammarArray : public NFastPatternArray<NFastLattice> {
public:
    static constexpr unsigned int kMagic = 0x641377F8u;

    NFastGrammarArray() { m_nExpectedMagic = kMagic; }
    ~NFastGrammarArray() override {}
};

extern template class NFastPatternArray<NFastLattice>;
