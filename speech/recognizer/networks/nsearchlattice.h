#pragma once
// NSearchLattice: one named grammar-list entry, a small acyclic symbol network kept as one
// string of fixed-width items (1, 2 or 4 bytes). Node 0 is a null start node, the last node the
// end node; runs of nodes with one successor (chains) store only their symbols, and only the
// arcs leaving a chain's last node are written, with quantised scores.
#include <iosfwd>
#include <utility>

#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/nflogprobnetwork.h"

class NSymbolNetwork;

template <class S>
struct NLatticeArc {
    unsigned int to = 0;
    S score = S();
};

template <class T, class S>
struct NLatticeNode {
    NArray<NLatticeArc<S>> arcs;
    T symbol = T();
};

class NSearchLattice {
public:
    // The decoded form the reversals work from: per node its symbol, its written entering arcs
    // as (source, quantised score) in data order, and whether it continues a chain.
    struct NParse {
        explicit NParse(NSearchLattice const& lattice);
        NArray<unsigned short> symbols;
        NArray<NLinkedList<std::pair<unsigned int, unsigned int>>> incoming;
        NArray<bool> continues;

    private:
        template <class T>
        void parseLattice(NSearchLattice const& lattice);
    };

    NSearchLattice();
    explicit NSearchLattice(NString const& string);
    NSearchLattice(NFLogProbNetwork<unsigned short> const& network, unsigned int const& symbolCount);
    explicit NSearchLattice(NSymbolNetwork const& network);
    NSearchLattice& operator=(NSymbolNetwork const& network);

    void reset();

    NString const& name() const { return m_sName; }
    NString& name() { return m_sName; }
    unsigned int encoding() const { return m_nEncoding; }
    float logProbScale() const { return m_fLogProbScale; }
    float logProbOffset() const { return m_fLogProbOffset; }
    NString const& lattice() const { return m_lattice; }
    unsigned int size() const { return m_nSize; }
    unsigned int minLen() const { return m_nMinLen; }
    unsigned int maxLen() const { return m_nMaxLen; }

    // Both only while the lattice is empty; the encoding set is the narrowest one used later.
    void setLogProbScale(float const& scale);
    void setEncoding(unsigned int const& width);

    NString toString() const;
    void fromString(NString const& string);
    void setFromNetwork(NFLogProbNetwork<unsigned short> const& network, unsigned int const& symbolCount);
    // Structural check; a null symbol stored as 255 becomes `symbolCount` in place when that is
    // below 255.
    bool checkValid(unsigned int const& symbolCount) const;
    void setNetwork(NFLogProbNetwork<unsigned short>& network) const;

    bool isAString() const;
    bool replaceSymbol(unsigned short const& from, unsigned short const& to);
    void setToSingleNull(unsigned short const& nullSymbol);
    NLatticeNode<unsigned short, float> operator[](unsigned int const& i) const;
    void bestSequence(NArray<unsigned short>& out) const;
    NSearchLattice exactReverseLattice() const;
    NSearchLattice completionReverseLattice() const;
    NString& asString(NString& out, NTokenMap const* tokenMap) const;
    std::ostream& dumpToStream(std::ostream& os) const;

private:
    template <class T>
    void setFromSortedNetwork(NFLogProbNetwork<unsigned short> const& network, unsigned short nullSymbol);
    template <class T>
    void calcMinMaxPathLength();
    template <class T>
    bool checkLatticeValid(unsigned int const& symbolCount) const;
    template <class T>
    void dumpToNetwork(NFLogProbNetwork<unsigned short>& network) const;
    template <class T>
    void getNode(unsigned int const& i, NLatticeNode<unsigned short, float>& node) const;
    template <class T>
    void dumpToString(NString& out, NTokenMap const* tokenMap) const;
    template <class T>
    void dumpToStreamItems(std::ostream& os) const;
    template <class T>
    bool changeSymbols(unsigned short from, unsigned short to);
    template <class T>
    NString doExactReverseLattice() const;
    template <class T>
    NString doCompletionReverseLattice() const;
    void computeSize();
    // minLen and maxLen of an encoding of 1, 2 or 4.
    void computeLengths();

    NString m_sName;
    unsigned int m_nEncoding;
    float m_fLogProbScale;
    float m_fLogProbOffset;
    // checkValid rewrites placeholder symbols in place although it answers a question.
    mutable NString m_lattice;
    unsigned int m_nSize;
    unsigned int m_nMinLen;
    unsigned int m_nMaxLen;
};

NString& operator<<(NString& out, NSearchLattice const& lattice);
std::ostream& operator<<(std::ostream& os, NSearchLattice const& lattice);
