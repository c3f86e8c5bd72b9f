/*
 * Builds graphs of 16-bit symbols, either from an HTK lattice or phone by phone from
 * pronunciations, and prints them. The lattice constructors and operator= meet in assignFromHTK(),
 * which looks each node's word up in the symbol map and folds two arc scores into one. That map
 * has to be set before a lattice is converted or the network printed, while insertSequence() works
 * without it.
 */
#include "networks/nsymbolnetwork.h"

#include <cstdint>
#include <iostream>
#include <vector>

#include "base/nerror.h"
#include "networks/nhtknetwork.h"
#include "networks/nnetwork_listing.h"

NSymbolNetwork::NSymbolNetwork(NTokenMap const* map) : m_pSymbolMap(map) {}

NSymbolNetwork::NSymbolNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs,
                               NTokenMap const* map)
    : NFLogProbNetwork<unsigned short>(maxNodes, maxArcs), m_pSymbolMap(map) {}

NSymbolNetwork::NSymbolNetwork(NHTKNetwork const& lattice, NTokenMap const* map, double const& acousticWeight,
                               double const& lmWeight)
    : NFLogProbNetwork<unsigned short>(lattice.numNodes(), lattice.numArcs()), m_pSymbolMap(map) {
    assignFromHTK(lattice, acousticWeight, lmWeight);
}

// The acoustic score keeps its full weight here and the LM score takes the lattice's own LM scale,
// as in operator=.
NSymbolNetwork::NSymbolNetwork(NHTKNetwork const& lattice, NTokenMap const* map)
    : NSymbolNetwork(lattice, map, 1.0, lattice.LMScale()) {}

NSymbolNetwork& NSymbolNetwork::operator=(NHTKNetwork const& lattice) {
    assignFromHTK(lattice, 1.0, lattice.LMScale());
    return *this;
}

// Node numbers stay the lattice's: a dead lattice slot gives a dead slot here.
void NSymbolNetwork::assignFromHTK(NHTKNetwork const& lattice, double const& acousticWeight,
                                   double const& lmWeight) {
    // The check comes before setScale() and reset(), so a lattice it rejects leaves the present
    // contents alone.
    lattice.checkScale();
    setScale(lattice.scale());
    reset();
    if (m_pSymbolMap == nullptr)
        Error::chuck("NSymbolNetwork::operator=() - cannot convert from HTK network with no symbol map set");
    const NString null("!NULL");
    // Arcs below copy their from and to numbers unchanged, which works only because each lattice
    // slot, live or dead, takes one slot here in the same order.
    for (unsigned int n = 0; n < lattice.numNodes(); ++n) {
        if (!lattice.node(n).ok)
            deleteNode(addNode(0));
        else if (lattice.node(n).content.word == null)
            addNode(kNullSymbol);
        else
            addNode(static_cast<unsigned short>((*m_pSymbolMap)[lattice.node(n).content.word]));
    }
    // Q15 weights: 1.0 becomes 32768 and 0.5 becomes 16384. They are held in 64 bits so that
    // weight times score does not overflow before the shift. With weights 1.0 and 0.5, scores -100
    // and -7 sum to -3391488, and the shift by 15 rounds -103.5 down to -104.
    const int64_t a = static_cast<int32_t>(acousticWeight * 32768.0);
    const int64_t l = static_cast<int32_t>(lmWeight * 32768.0);
    for (unsigned int k = 0; k < lattice.numArcs(); ++k) {
        auto const& arc = lattice.arc(k);
        if (arc.ok)
            addArc(arc.from, arc.to,
                   static_cast<int>(static_cast<int32_t>(
                       (a * arc.content.acousticScore + l * arc.content.lmScore) >> 15)));
    }
}

void NSymbolNetwork::setSymbolMap(NTokenMap const* map) {
    // Node contents are indices into the map, so a map once set is not exchanged under them.
    if (m_pSymbolMap != nullptr)
        Error::chuck("NSymbolNetwork::setSymbolMap() - symbol map already set");
    m_pSymbolMap = map;
}

unsigned int NSymbolNetwork::insertSequence(NPron const& pron, int const& score) {
    if (pron.numPhones() == 0)
        return kNone;
    NLinkedList<unsigned short> phones;
    for (unsigned int i = 0; i < pron.numPhones(); ++i)
        phones.append(static_cast<unsigned short>(pron.phone(i)));
    return NFLogProbNetwork<unsigned short>::insertSequence(phones, score);
}

// Symbols carry no word result: the node number is still checked, but the answer is kNone for each
// valid node.
unsigned int NSymbolNetwork::wordResult(unsigned int const& node) const {
    nodeCheck(node);
    return kNone;
}

NString const& NSymbolNetwork::wordResultString(unsigned int const&) const {
    return m_emptyResult;
}

unsigned int NSymbolNetwork::pronResult(unsigned int const& node) const {
    nodeCheck(node);
    return kNone;
}

void NSymbolNetwork::dump() const {
    std::cout << *this;
}

std::ostream& operator<<(std::ostream& os, NSymbolNetwork const& network) {
    NTokenMap const* map = network.symbolMapP();
    if (map == nullptr)
        Error::chuck("operator<<(NSymbolNetwork) - cannot render NSymbolNetwork with no symbol map set");
    os << "start NSymbolNetwork:\n";
    os << const_cast<NSymbolNetwork&>(network).header();
    os << "nodes (" << network.numNodes() << "):\n";
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        // numNodes() counts dead slots too. Skipping them leaves gaps in the printed numbers,
        // which keeps them equal to the numbers the arcs use.
        if (!network.node(n).ok)
            continue;
        const unsigned short symbol = network.node(n).content;
        os << n << ": ";
        // kNullSymbol is not an index of the map, so it must be caught before the lookup.
        if (symbol == NSymbolNetwork::kNullSymbol)
            os << "NULL";
        else
            os << (*map)[symbol];
        os << '\n';
    }
    ListArcs(os, network);
    os << "end NSymbolNetwork:\n";
    return os;
}
