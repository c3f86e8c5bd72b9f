#include "networks/nsymbolnetwork.h"

#include <iostream>
#include <vector>

#include "base/nerror.h"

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
    const int content = score;
    unsigned int first = kNone;
    unsigned int previous = kNone;
    for (unsigned int i = 0; i < pron.numPhones(); ++i) {
        const unsigned int node = addNode(static_cast<unsigned short>(pron.phone(i)));
        if (previous == kNone)
            first = node;
        else
            addArc(previous, node, content);
        previous = node;
    }
    return first;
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
    os << "arcs (" << network.numArcs() << "):\n";
    for (unsigned int a = 0; a < network.numArcs(); ++a)
        if (network.arc(a).ok)
            os << a << ": From " << network.arc(a).from << " to " << network.arc(a).to << " : "
               << network.arc(a).content << '\n';
    os << "end NSymbolNetwork:\n";
    return os;
}
