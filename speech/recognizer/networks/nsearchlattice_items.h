#pragma once
// The item view and the bounded chain walk shared by the search-lattice workers. Every worker
// reads a lattice's items through NLatticeItems, and every worker that decodes chains walks
// them through NLatticeChains, which refuses a chain or arc that would leave the string.
#include <cstring>

#include "base/nerror.h"
#include "base/nstring.h"

template <class T>
class NLatticeItems {
public:
    explicit NLatticeItems(NString const& data)
        : m_pBytes(reinterpret_cast<unsigned char const*>(data.pointer())),
          m_nCount(data.length() / sizeof(T)) {}

    unsigned int count() const { return m_nCount; }
    unsigned int operator[](unsigned int const& i) const {
        unsigned int value = 0;
        for (unsigned int b = 0; b < sizeof(T); ++b)
            value |= static_cast<unsigned int>(m_pBytes[i * sizeof(T) + b]) << (8 * b);
        return value;
    }
    // Writes `value`, truncated to the item width, at item i of `data`.
    static void put(NString& data, unsigned int const& i, unsigned int value) {
        for (unsigned int b = 0; b < sizeof(T); ++b)
            data[i * static_cast<unsigned int>(sizeof(T)) + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
    static void append(NString& data, unsigned int value) {
        char bytes[sizeof(T)];
        for (unsigned int b = 0; b < sizeof(T); ++b)
            bytes[b] = static_cast<char>((value >> (8 * b)) & 0xFF);
        data.appendTo(bytes, sizeof(T));
    }

private:
    unsigned char const* m_pBytes;
    unsigned int m_nCount;
};

// One chain: its first node and length, the item positions of its symbols and its arcs.
struct NLatticeChain {
    unsigned int first = 0;
    unsigned int length = 0;
    unsigned int symbols = 0;
    unsigned int arcCount = 0;
    unsigned int arcs = 0;
    unsigned int last() const { return first + length - 1; }
};

template <class T>
class NLatticeChains {
public:
    // `method` names the caller in "<method>() - corrupt lattice", as "NSearchLattice::getNode". With
    // `forward` an arc must also lead past its own chain.
    NLatticeChains(NLatticeItems<T> const& items, unsigned int const& size, char const* method, bool forward)
        : m_items(items), m_nSize(size), m_pcMethod(method), m_bForward(forward), m_nNext(1), m_nFirst(0) {}

    // The next chain, false at the end of the items.
    bool next(NLatticeChain& chain) {
        if (m_nNext >= m_items.count())
            return false;
        const unsigned int nLeft = m_items.count() - m_nNext;
        chain.first = m_nFirst;
        chain.length = m_items[m_nNext];
        if (chain.length == 0 || chain.length >= nLeft - 1 || chain.length > m_nSize - m_nFirst)
            corrupt();
        chain.symbols = m_nNext + 1;
        chain.arcCount = m_items[chain.symbols + chain.length];
        chain.arcs = chain.symbols + chain.length + 1;
        const unsigned int nRest = m_items.count() - chain.arcs;
        if (chain.arcCount > nRest / 2)
            corrupt();
        for (unsigned int a = 0; a < chain.arcCount; ++a) {
            const unsigned int to = destination(chain, a);
            if (to >= m_nSize || (m_bForward && to <= chain.last()))
                corrupt();
        }
        m_nNext = chain.arcs + 2 * chain.arcCount;
        m_nFirst += chain.length;
        return true;
    }
    unsigned int symbol(NLatticeChain const& chain, unsigned int const& k) const {
        return m_items[chain.symbols + k];
    }
    unsigned int destination(NLatticeChain const& chain, unsigned int const& a) const {
        return m_items[chain.arcs + 2 * a];
    }
    unsigned int score(NLatticeChain const& chain, unsigned int const& a) const {
        return m_items[chain.arcs + 2 * a + 1];
    }
    // Nodes covered by the chains walked so far.
    unsigned int covered() const { return m_nFirst; }
    [[noreturn]] void corrupt() const { Error::chuck("%s() - corrupt lattice", m_pcMethod); }

private:
    NLatticeItems<T> const& m_items;
    unsigned int m_nSize;
    char const* m_pcMethod;
    bool m_bForward;
    unsigned int m_nNext;
    unsigned int m_nFirst;
};

// Every width-specific worker is one template compiled for the three item widths.
#define N_LATTICE_FOR_WIDTHS(DECLARE) \
    DECLARE(unsigned char)            \
    DECLARE(unsigned short)           \
    DECLARE(unsigned int)
