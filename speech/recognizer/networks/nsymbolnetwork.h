#pragma once
// NSymbolNetwork: a log-probability network of 16-bit symbols of a token map (phones, or what
// the map holds); the form in which phone-level graphs pass between the recogniser's stages.
#include <iosfwd>

#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/nflogprobnetwork.h"
#include "networks/npron.h"

class NHTKNetwork;

class NSymbolNetwork : public NFLogProbNetwork<unsigned short> {
public:
    // The content of a node without a symbol.
    static constexpr unsigned short kNullSymbol = 0xFFFF;

    explicit NSymbolNetwork(NTokenMap const* map);
    NSymbolNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs, NTokenMap const* map);
    NSymbolNetwork(NHTKNetwork const& lattice, NTokenMap const* map, double const& acousticWeight,
                   double const& lmWeight);
    NSymbolNetwork(NHTKNetwork const& lattice, NTokenMap const* map);

    NTokenMap const* symbolMapP() const { return m_pSymbolMap; }
    void setSymbolMap(NTokenMap const* map);

    // A chain of the pronunciation's phones joined by arcs of `score`; its first node, or
    // kNone for a pronunciation without phones, which adds nothing.
    unsigned int insertSequence(NPron const& pron, int const& score);

    // Rebuilds the network from a lattice, node for node; an arc scores the acoustic score
    // plus the LM score, each weighted in Q15.
    void assignFromHTK(NHTKNetwork const& lattice, double const& acousticWeight, double const& lmWeight);
    NSymbolNetwork& operator=(NHTKNetwork const& lattice);

    virtual unsigned int wordResult(unsigned int const& node) const;
    virtual NString const& wordResultString(unsigned int const& result) const;
    virtual unsigned int pronResult(unsigned int const& node) const;

    void dump() const;

private:
    NTokenMap const* m_pSymbolMap;
    NString m_emptyResult;
};

std::ostream& operator<<(std::ostream& os, NSymbolNetwork const& network);
