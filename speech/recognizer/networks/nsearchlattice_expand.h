#pragma once
// The expansion of lattice items into a log-probability network, shared by the lattice object
// and the fast list's records: node 0's symbol is the null symbol, chain arcs score 0, written
// arcs their quantised score times the scale, and the arcs leaving node 0 carry the offset.
#include <cmath>

#include "networks/nflogprobnetwork.h"
#include "networks/nsearchlattice_items.h"

struct NLatticeExpansion {
    float logProbScale = 0.0f;
    float logProbOffset = 0.0f;
    // Symbols other than the null symbol above this are refused; kNoLimit for none.
    unsigned int symbolLimit = kNoLimit;
    // "<owner>() - corrupt lattice" and "<owner>() - symbol out-of-range".
    char const* owner = "";
    static constexpr unsigned int kNoLimit = 0xFFFFFFFFu;
};

template <class T>
void ExpandLatticeItems(NLatticeItems<T> const& items, NLatticeExpansion const& how,
                        NFLogProbNetwork<unsigned short>& network) {
    // Each node takes one item at least: a larger count is damage, and must not make the
    // network allocate for it.
    const unsigned int nNodes = items[0];
    if (nNodes >= items.count())
        Error::chuck("%s() - corrupt lattice", how.owner);
    network.reset();
    if (network.nodeCapacity() <= nNodes)
        network.resizeNodeList(nNodes + 1);
    for (unsigned int n = 0; n < nNodes; ++n)
        network.addNode(0);
    NLatticeChains<T> chains(items, nNodes, how.owner, true);
    NLatticeChain chain;
    bool bNullKnown = false;
    unsigned int nullSymbol = 0;
    const float scale = network.scale();
    while (chains.next(chain)) {
        for (unsigned int k = 0; k < chain.length; ++k) {
            const unsigned int symbol = chains.symbol(chain, k);
            if (!bNullKnown) {
                bNullKnown = true;
                nullSymbol = symbol;
            }
            if (symbol != nullSymbol && symbol > how.symbolLimit)
                Error::chuck("%s() - symbol out-of-range", how.owner);
            network.nodeContent(chain.first + k) =
                symbol == nullSymbol ? 0xFFFF : static_cast<unsigned short>(symbol);
        }
        for (unsigned int k = 0; k + 1 < chain.length; ++k)
            network.addArc(chain.first + k, chain.first + k + 1, 0);
        for (unsigned int a = 0; a < chain.arcCount; ++a) {
            const float logProb = static_cast<float>(chains.score(chain, a)) * how.logProbScale;
            network.addArc(chain.last(), chains.destination(chain, a),
                           static_cast<int>(lrintf(logProb * scale)));
        }
    }
    if (nNodes == 0)
        return;
    const int offset = static_cast<int>(lrintf(scale * how.logProbOffset));
    for (auto* p = network.outArcs(0).firstElement(); p != nullptr; p = p->m_pNext)
        network.arcContent(p->m_tValue) += offset;
}
