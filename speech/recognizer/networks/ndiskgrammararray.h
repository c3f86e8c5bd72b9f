#pragma once
// NDiskPatternArray<T> and NDiskGrammarArray: a grammar list that stays in its file. Opening
// reads the header only; names are found through the file's hash and chain tables and lattices
// are read from its object table when asked for, through a name cache and a lattice cache of a
// bounded size. The file stays open and every read moves its position, even in the constant
// operations, so one user at a time.
#include "base/narray.h"
#include "base/nfile.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/ncachemap.h"
#include "networks/nsearchlattice.h"

template <class T>
class NDiskPatternArray {
public:
    // Returned for a name that the list does not hold.
    static constexpr unsigned int kAbsent = 0xFFFFFFFFu;

    NDiskPatternArray();
    virtual ~NDiskPatternArray();
    NDiskPatternArray(NDiskPatternArray const&) = delete;
    NDiskPatternArray& operator=(NDiskPatternArray const&) = delete;

    // Reads and checks the header, keeps the file open, then loads the hinted lattices.
    void open(NString const& fileName);
    // Loads the first hinted lattices, as many as the cache holds; the name is for messages.
    void preCache(NString const& fileName);

    // Both caches get this maximum; 0 turns caching off. Refused once a cache holds anything.
    void setCacheSize(unsigned int const& size);
    unsigned int cacheSize() const { return m_nCacheSize; }

    // The index of a name through the file's tables, kAbsent when the list lacks it.
    unsigned int getIndex(NString const& name) const;
    // The index of a name through the name cache when caching is on, else getIndex.
    unsigned int operator()(NString const& name) const;
    // Lattice i read from the file into the one scratch lattice, which the next uncached read
    // overwrites.
    T const& getLattice(unsigned int const& i) const;
    // Lattice i, from the lattice cache when caching is on; a cached reference stays valid until
    // the lattice is dropped from the cache.
    T const& operator[](unsigned int const& i) const;
    // Load the named or indexed lattices (and names) that the caches lack, reading the file in
    // ascending order, once.
    void fillCache(NArray<NString> const& names) const;
    void fillCache(NArray<unsigned int> const& indices, bool const& withNames) const;

    bool isOpen() const { return m_bOpen; }
    // Refused while the list is not open.
    bool reversed() const;
    unsigned int size() const { return m_nLattices; }
    unsigned int numHints() const { return m_nHints; }
    float logProbScaling() const { return m_fLogProbScaling; }
    NString const& checkSum() const { return m_checkSum; }
    NTokenMap const& firstTokenMap() const { return m_firstMap; }
    NTokenMap const& secondTokenMap() const { return m_secondMap; }
    NCacheMap<unsigned int, T> const& latticeCache() const { return m_latticeCache; }
    NCacheMap<NString, int> const& nameCache() const { return m_nameCache; }
    // How many lattice records have been read from the file so far.
    unsigned int recordReads() const { return m_nRecordReads; }

protected:
    NString m_expectedCookie;

private:
    void checkOpen(char const* operation) const;
    void checkBounds(unsigned int const& i) const;
    // The 4-byte word at an absolute position, refused with `what` when the file ends first.
    unsigned int wordAt(unsigned int const& position, char const* what) const;
    // The record string at an absolute position, refused when the position lies outside the file.
    NString recordAt(unsigned int const& position, char const* what) const;
    // The chain position of the name's bucket, 0 for none.
    unsigned int chainOf(NString const& name) const;
    unsigned int searchChain(unsigned int const& chain, NString const& name) const;
    // The lattice cache's entry for i, read from the file or restored from `record` when new.
    T& enter(unsigned int const& i, NString const* record) const;
    // Reads and checks one header word, naming the field when the file is cut short.
    unsigned int headerWord(char const* field);
    void checkTables() const;

    mutable NFile m_file;
    NTokenMap m_firstMap;
    NTokenMap m_secondMap;
    NString m_checkSum;
    bool m_bReversed;
    bool m_bOpen;
    unsigned int m_nHashTableOffset;
    unsigned int m_nChainTableOffset;
    unsigned int m_nIndexTableOffset;
    unsigned int m_nObjectTableOffset;
    unsigned int m_nHintTableOffset;
    unsigned int m_nHashAlgorithm;
    unsigned int m_nHashTableLength;
    unsigned int m_nLattices;
    unsigned int m_nHints;
    float m_fLogProbScaling;
    mutable T m_scratch;
    mutable NCacheMap<unsigned int, T> m_latticeCache;
    mutable NCacheMap<NString, int> m_nameCache;
    unsigned int m_nCacheSize;
    unsigned long long m_nFileSize;
    mutable unsigned int m_nRecordReads;
};

class NDiskGrammarArray : public NDiskPatternArray<NSearchLattice> {
public:
    // The first four bytes of a disk-form grammar list, little-endian.
    static constexpr unsigned int kCookie = 0x1A57;

    NDiskGrammarArray();
    ~NDiskGrammarArray() override;
};

extern template class NDiskPatternArray<NSearchLattice>;
