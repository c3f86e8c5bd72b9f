#include "networks/nsymbolnetwork.h"

#include <iostream>
#include <vector>

#include "base/nerror.h"
#include "networks/nnetwork_listing.h"

NSymbolNetwork::NSymbolNetwork(NTokenMap const* map) : m_pSymbolMap(map) {}

NSymbolNetwork::NSymbolNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs,
                               NTokenMap const* map)
    : NFLogProbNetwork<unsigned short>(maxNodes, maxArcs), m_pSymbolMap(map) {}

void NSymbolNetwork::setSymbolMap(NTokenMap const* map) {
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
        if (!network.node(n).ok)
            continue;
        const unsigned short symbol = network.node(n).content;
        os << n << ": ";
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
