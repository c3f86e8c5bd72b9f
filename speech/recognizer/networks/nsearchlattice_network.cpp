// Decoding a lattice: into a log-probability network, one node at a time, and its best path.
#include <vector>

#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_expand.h"
#include "networks/nsearchlattice_items.h"
#include "networks/nsymbolnetwork.h"

// The checks come first because ExpandLatticeItems reads items[0] and the network's scale without
// testing either. symbolLimit keeps its default, so no symbol is refused here, and the node count
// is taken from the items, not from m_nSize.
template <class T>
void NSearchLattice::dumpToNetwork(NFLogProbNetwork<unsigned short>& network) const {
    if (!network.scaleSet())
        Error::chuck("NSearchLattice::%s() - no fixed-point conversion set", "dumpToNetwork");
    const NLatticeItems<T> items(m_lattice);
    if (items.count() == 0)
        Error::chuck("NSearchLattice::dumpToNetwork - lattice not initialised");
    // Read at another width, the bytes would be cut into items at the wrong boundaries.
    if (m_nEncoding != sizeof(T))
        Error::chuck("NSearchLattice::dumpToNetwork - incorrect encoding for lattice");
    NLatticeExpansion how;
    how.logProbScale = m_fLogProbScale;
    how.logProbOffset = m_fLogProbOffset;
    how.owner = "NSearchLattice::dumpToNetwork";
    ExpandLatticeItems(items, how, network);
}

// Walks the chains from the front until one ends at or after node i; chains follow each other
// without gaps, so that chain holds i. The symbol is returned as stored: the null symbol does not
// become 0xFFFF as it does in a network.
template <class T>
void NSearchLattice::getNode(unsigned int const& i, NLatticeNode<unsigned short, float>& node) const {
    if (i >= m_nSize)
        Error::chuck("NSearchLattice::getNode() - [] out-of-bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nSize), static_cast<int>(i));
    const NLatticeItems<T> items(m_lattice);
    NLatticeChains<T> chains(items, m_nSize, "NSearchLattice::getNode", true);
    NLatticeChain chain;
    do {
        // i is below m_nSize, so running out of chains here means they cover fewer nodes than the
        // size says.
        if (!chains.next(chain))
            chains.corrupt();
    } while (chain.last() < i);
    node.symbol = static_cast<unsigned short>(chains.symbol(chain, i - chain.first));
    if (i == chain.last()) {
        node.arcs.resize(chain.arcCount);
        for (unsigned int a = 0; a < chain.arcCount; ++a) {
            node.arcs[a].to = chains.destination(chain, a);
            node.arcs[a].score = static_cast<float>(chains.score(chain, a)) * m_fLogProbScale;
        }
    } else {
        // An inner node of a chain has no written arc, only the implied one to its successor.
        node.arcs.resize(1);
        node.arcs[0].to = i + 1;
        node.arcs[0].score = 0.0f;
    }
    if (i == 0)
        for (unsigned int a = 0; a < node.arcs.size(); ++a)
            node.arcs[a].score += m_fLogProbOffset;
}

// Each call walks again from the first chain, so a loop over the nodes takes quadratic time on a
// lattice of many chains.
NLatticeNode<unsigned short, float> NSearchLattice::operator[](unsigned int const& i) const {
    NLatticeNode<unsigned short, float> node;
    switch (m_nEncoding) {
        case 1:
            getNode<unsigned char>(i, node);
            break;
        case 2:
            getNode<unsigned short>(i, node);
            break;
        case 4:
            getNode<unsigned int>(i, node);
            break;
        default:
            Error::chuck("NSearchLattice::operator[] - incorrect encoding for lattice");
    }
    return node;
}

void NSearchLattice::bestSequence(NArray<unsigned short>& out) const {
    NSymbolNetwork network(nullptr);
    // With this scale one quantised step is one integer unit: for -0.02 it is 50, and a stored 5
    // becomes 5 * -0.02 * 50 = -5.
    network.setScale(-1.0f / m_fLogProbScale);
    setNetwork(network);
    const NLinkedList<unsigned int> path = network.bestPath();
    std::vector<unsigned short> symbols;
    for (auto* p = path.firstElement(); p != nullptr; p = p->m_pNext)
        if (network.node(p->m_tValue).content != 0xFFFF)
            symbols.push_back(network.node(p->m_tValue).content);
    out.resize(static_cast<unsigned int>(symbols.size()));
    for (unsigned int k = 0; k < symbols.size(); ++k)
        out[k] = symbols[k];
}

#define N_DECLARE(T)                                                                         \
    template void NSearchLattice::dumpToNetwork<T>(NFLogProbNetwork<unsigned short>&) const; \
    template void NSearchLattice::getNode<T>(unsigned int const&, NLatticeNode<unsigned short, float>&) const;
// The template bodies stand in this .cpp, so callers elsewhere link against these instantiations.
N_LATTICE_FOR_WIDTHS(N_DECLARE)
#undef N_DECLARE
