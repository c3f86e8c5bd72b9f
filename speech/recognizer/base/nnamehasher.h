#pragma once
// NNameHasher<A, K>: finds the index of a named item in a collection it does not own (the
// lattices of a grammar list, the words of a dictionary). A flat open-addressing table of item
// indices with linear probing, built from the collection or read ready-made from a file.
// The collection gives size() and itemName(i).
#include "base/narray.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nhashfunc.h"

template <class A, class K>
class NNameHasher {
public:
    // An empty slot, and the answer for an unknown name.
    static constexpr unsigned int kNone = 0xFFFFFFFFu;

    explicit NNameHasher(A const& source) : m_pSource(&source), m_nCount(0) {}
    virtual ~NNameHasher() {}
    NNameHasher(NNameHasher const&) = delete;
    NNameHasher& operator=(NNameHasher const&) = delete;

    // A table of gNextPrime(2 N) slots over all N items.
    void build();
    // Adds the items from index count() on, for owners whose collection only grew.
    void insertNew();
    // A ready table from the file's position; a table size of 0 reads N and S from the file first.
    void read(NFile& file, unsigned int const& entries, unsigned int const& tableSize);
    unsigned int operator[](K const& name) const;

    unsigned int count() const { return m_nCount; }
    unsigned int slots() const { return m_slots.size(); }
    unsigned int slot(unsigned int const& s) const { return m_slots[s]; }
    // Forgets the table, so that the owner builds it anew.
    void clear();

private:
    unsigned int homeSlot(K const& name) const { return gHashValue(name) % m_slots.size(); }
    void place(unsigned int i);

    A const* m_pSource;
    NArray<unsigned int> m_slots;
    unsigned int m_nCount;
};

template <class A, class K>
void NNameHasher<A, K>::clear() {
    m_slots.resize(0);
    m_nCount = 0;
}

template <class A, class K>
void NNameHasher<A, K>::place(unsigned int i) {
    const unsigned int nSlots = m_slots.size();
    unsigned int nSlot = homeSlot(m_pSource->itemName(i));
    while (m_slots[nSlot] != kNone)
        nSlot = nSlot + 1 == nSlots ? 0 : nSlot + 1;
    m_slots[nSlot] = i;
    ++m_nCount;
}

template <class A, class K>
void NNameHasher<A, K>::build() {
    m_nCount = 0;
    m_slots.resize(0);
    m_slots.resize(gNextPrime(2 * m_pSource->size()));
    for (unsigned int s = 0; s < m_slots.size(); ++s)
        m_slots[s] = kNone;
    for (unsigned int i = 0; i < m_pSource->size(); ++i)
        place(i);
}

template <class A, class K>
void NNameHasher<A, K>::insertNew() {
    for (unsigned int i = m_nCount; i < m_pSource->size(); ++i)
        place(i);
}

// The probe walks at most once round the table, so a table read from a file without an empty
// slot still answers; an index beyond the collection matches no name.
template <class A, class K>
unsigned int NNameHasher<A, K>::operator[](K const& name) const {
    const unsigned int nSlots = m_slots.size();
    if (nSlots == 0)
        return kNone;
    unsigned int nSlot = homeSlot(name);
    for (unsigned int nProbe = 0; nProbe < nSlots; ++nProbe) {
        const unsigned int nIndex = m_slots[nSlot];
        if (nIndex == kNone)
            return kNone;
        if (nIndex < m_pSource->size() && m_pSource->itemName(nIndex) == name)
            return nIndex;
        nSlot = nSlot + 1 == nSlots ? 0 : nSlot + 1;
    }
    return kNone;
}

template <class A, class K>
void NNameHasher<A, K>::read(NFile& file, unsigned int const& entries, unsigned int const& tableSize) {
    unsigned int nSlots = tableSize;
    if (tableSize == 0) {
        const NString countWord = file.read(4);
        if (countWord.length() != 4)
            Error::chuck("NNameHasher::read() - Cannot read hash dimensions from file %s",
                         file.fileName().pointer());
        countWord.binaryUnpack(m_nCount);
        if (!file.read(4).binaryUnpack(nSlots))
            Error::chuck("NNameHasher::read() - Cannot read hash dimensions from file %s",
                         file.fileName().pointer());
    } else {
        m_nCount = entries;
    }
    // A slot count too large for one read is read as far as the file goes, like a short file.
    const unsigned long long nWanted = 4ULL * nSlots;
    const NString words =
        file.read(nWanted > 0xFFFFFFFCULL ? 0xFFFFFFFCu : static_cast<unsigned int>(nWanted));
    if (words.length() % 4 != 0)
        Error::chuck("NNameHasher::read() - Cannot read hash from file %s", file.fileName().pointer());
    m_slots.resize(words.length() / 4);
    unsigned int nFound = 0;
    for (unsigned int s = 0; s < m_slots.size(); ++s) {
        NString(words.pointer() + 4 * s, 4).binaryUnpack(m_slots[s]);
        if (m_slots[s] == kNone)
            continue;
        ++nFound;
        if (m_slots[s] >= m_nCount)
            Error::chuck("NNameHasher::read() - Invalid index %d (max %d) in hash in file %s",
                         static_cast<int>(m_slots[s]), static_cast<int>(m_nCount), file.fileName().pointer());
    }
    if (nFound != m_nCount)
        Error::chuck("NNameHasher::read() - Wrong number of entries in hash (%d, expecting %d) in file %s",
                     static_cast<int>(nFound), static_cast<int>(m_nCount), file.fileName().pointer());
}
