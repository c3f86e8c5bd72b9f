// Writing a sorted network as lattice items, and the path lengths computed from the items.
#include <cmath>
#include <limits>
#include <vector>

#include "base/nautostr.h"
#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"

namespace {

// Rounds to the nearest item by adding a half and cutting off. With a network scale of 1000 and a
// lattice scale of -0.02 the factor is -0.05, so score -100 gives 5.5 and is stored as 5.
unsigned int Quantise(int score, float factor, unsigned int maxItem) {
    const double x = static_cast<double>(static_cast<float>(score) * factor) + 0.5;
    // Catches NaN as well as scores above zero, which have no unsigned item and are stored as 0.
    if (!(x > 0.0))
        return 0;
    // Costs beyond the range stick at the largest item, so with one byte and a scale of -0.02
    // nothing below -5.1 can be stored. The test also keeps the cast in range.
    if (x >= static_cast<double>(maxItem))
        return maxItem;
    return static_cast<unsigned int>(x);
}

// Unreached nodes keep the all-ones minimum; adding to it must not wrap round to a short path.
unsigned int Plus(unsigned int value, unsigned int weight) {
    return value > std::numeric_limits<unsigned int>::max() - weight ? value : value + weight;
}

}  // namespace

template <class T>
void NSearchLattice::setFromSortedNetwork(NFLogProbNetwork<unsigned short> const& network,
                                          unsigned short nullSymbol) {
    if (!network.scaleSet())
        Error::chuck("NSearchLattice::%s() - no fixed-point conversion set", "setFromSortedNetwork");
    const float factor = (1.0f / m_fLogProbScale) * (1.0f / network.scale());
    const unsigned int maxItem = static_cast<unsigned int>(std::numeric_limits<T>::max());
    NAutoString data(1024, 1024);
    const unsigned int nNodes = network.numNodes();
    NLatticeItems<T>::append(data, nNodes);
    // Counts the nodes before i that wait to be written in the same chain.
    unsigned int run = 0;
    for (unsigned int i = 0; i < nNodes; ++i) {
        if (!network.node(i).ok)
            Error::chuck(
                "NSearchLattice::setFromSortedNetwork - gaps in network suggest it hasn't been sorted");
        NLinkedList<unsigned int> const& leaving = network.outArcs(i);
        const auto* pFirst = leaving.firstElement();
        // A node joins the chain when its single arc leads to the very next node; that arc is
        // implied by the order and gets no items. In the five-node example nodes 2 and 3 wait with
        // run 2 until node 4, which has no arcs, closes a chain of length 3.
        if (pFirst != nullptr && pFirst->m_pNext == nullptr && network.arc(pFirst->m_tValue).to == i + 1) {
            ++run;
            continue;
        }
        NLatticeItems<T>::append(data, run + 1);
        for (unsigned int j = i - run; j <= i; ++j) {
            const unsigned short symbol = network.node(j).content;
            // The network marks null as 0xFFFF, which would not fit a one-byte item, so the symbol
            // count takes its place.
            NLatticeItems<T>::append(data, symbol == 0xFFFF ? nullSymbol : symbol);
        }
        NLatticeItems<T>::append(data, leaving.size());
        for (auto* p = pFirst; p != nullptr; p = p->m_pNext) {
            NLatticeItems<T>::append(data, network.arc(p->m_tValue).to);
            NLatticeItems<T>::append(data, Quantise(network.arc(p->m_tValue).content, factor, maxItem));
        }
        run = 0;
    }
    // Assigned after the loop, so a gap found midway leaves the previous items in place.
    m_lattice = NString(data.pointer(), data.length());
    m_nSize = nNodes;
}

// One forward pass is enough when arcs lead to higher nodes: a node's shortest and longest lengths
// are settled before its own arcs are followed.
template <class T>
void NSearchLattice::calcMinMaxPathLength() {
    const NLatticeItems<T> items(m_lattice);
    if (items.count() == 0)
        Error::chuck("NSearchLattice::calcMinMaxPathLength() - lattice not initialised");
    if (m_nEncoding != sizeof(T))
        Error::chuck("NSearchLattice::calcMinMaxPathLength() - incorrect encoding for lattice");
    const unsigned int nNodes = items[0];
    // Every node takes at least one item, so a larger count is damage, and allocating for it
    // could take all the memory there is.
    if (nNodes >= items.count() || m_nSize > nNodes)
        Error::chuck("NSearchLattice::calcMinMaxPathLength() - corrupt lattice");
    std::vector<unsigned int> minimum(nNodes, std::numeric_limits<unsigned int>::max());
    std::vector<unsigned int> maximum(nNodes, 0);
    if (nNodes > 0)
        minimum[0] = 0;
    NLatticeChains<T> chains(items, nNodes, "NSearchLattice::calcMinMaxPathLength", false);
    NLatticeChain chain;
    // The null symbol is not stored apart, so it is taken from the first symbol asked for, which
    // is that of node 0. This depends on the loop below visiting the chains from the start.
    bool bNullKnown = false;
    unsigned int nullSymbol = 0;
    auto weight = [&](unsigned int symbol) -> unsigned int {
        if (!bNullKnown) {
            bNullKnown = true;
            nullSymbol = symbol;
        }
        return symbol == nullSymbol ? 0 : 1;
    };
    while (chains.next(chain)) {
        for (unsigned int k = 0; k < chain.length; ++k) {
            // A node's weight is added on leaving it, so the last node's own symbol does not
            // count. In the five-node example nodes 1 and 2 get 0, node 3 gets 1 and node 4 gets
            // 2, for both minimum and maximum.
            const unsigned int w = weight(chains.symbol(chain, k));
            if (k + 1 == chain.length)
                for (unsigned int a = 0; a < chain.arcCount; ++a) {
                    const unsigned int d = chains.destination(chain, a);
                    minimum[d] = std::min(minimum[d], Plus(minimum[chain.last()], w));
                    maximum[d] = std::max(maximum[d], Plus(maximum[chain.last()], w));
                }
            else {
                // Inside a chain the step to the following node has no stored arc and is followed
                // here by number.
                const unsigned int j = chain.first + k;
                minimum[j + 1] = std::min(minimum[j + 1], Plus(minimum[j], w));
                maximum[j + 1] = std::max(maximum[j + 1], Plus(maximum[j], w));
            }
        }
    }
    // The size was checked against the node count above, so this index lies inside both vectors;
    // an empty lattice gets 0.
    m_nMinLen = m_nSize > 0 ? minimum[m_nSize - 1] : 0;
    m_nMaxLen = m_nSize > 0 ? maximum[m_nSize - 1] : 0;
}

#define N_DECLARE(T)                                                                               \
    template void NSearchLattice::setFromSortedNetwork<T>(NFLogProbNetwork<unsigned short> const&, \
                                                          unsigned short);                         \
    template void NSearchLattice::calcMinMaxPathLength<T>();
// The template bodies are visible in this file alone while the callers are in another, so each
// width has to be instantiated here for the program to link.
N_LATTICE_FOR_WIDTHS(N_DECLARE)
#undef N_DECLARE
