// Decoding a lattice: into a log-probability network, one node at a time, and its best path.
#include <cmath>
#include <vector>

#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"
#include "networks/nsymbolnetwork.h"

namespace {

// The node count of `items`, refused when the items cannot hold that many nodes: each node
// takes one item at least, and a damaged count must not make the decoder allocate for it.
template <class T>
unsigned int CheckedNodeCount(NLatticeItems<T> const& items, char const* method) {
    if (items[0] >= items.count())
        Error::chuck("NSearchLattice::%s() - corrupt lattice", method);
    return items[0];
}

}  // namespace

template <class T>
void NSearchLattice::dumpToNetwork(NFLogProbNetwork<unsigned short>& network) const {
    if (!network.scaleSet())
        Error::chuck("NSearchLattice::%s() - no fixed-point conversion set", "dumpToNetwork");
    const NLatticeItems<T> items(m_lattice);
    if (items.count() == 0)
        Error::chuck("NSearchLattice::dumpToNetwork - lattice not initialised");
    if (m_nEncoding != sizeof(T))
        Error::chuck("NSearchLattice::dumpToNetwork - incorrect encoding for lattice");
    const unsigned int nNodes = CheckedNodeCount(items, "dumpToNetwork");
    network.reset();
    if (network.nodeCapacity() <= nNodes)
        network.resizeNodeList(nNodes + 1);
    for (unsigned int n = 0; n < nNodes; ++n)
        network.addNode(0);
    NLatticeChains<T> chains(items, nNodes, "dumpToNetwork", true);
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
            network.nodeContent(chain.first + k) =
                symbol == nullSymbol ? 0xFFFF : static_cast<unsigned short>(symbol);
        }
        for (unsigned int k = 0; k + 1 < chain.length; ++k)
            network.addArc(chain.first + k, chain.first + k + 1, 0);
        for (unsigned int a = 0; a < chain.arcCount; ++a) {
            const float logProb = static_cast<float>(chains.score(chain, a)) * m_fLogProbScale;
            network.addArc(chain.last(), chains.destination(chain, a),
                           static_cast<int>(lrintf(logProb * scale)));
        }
    }
    if (nNodes == 0)
        return;
    const int offset = static_cast<int>(lrintf(scale * m_fLogProbOffset));
    for (auto* p = network.outArcs(0).firstElement(); p != nullptr; p = p->m_pNext)
        network.arcContent(p->m_tValue) += offset;
}

template <class T>
void NSearchLattice::getNode(unsigned int const& i, NLatticeNode<unsigned short, float>& node) const {
    if (i >= m_nSize)
        Error::chuck("NSearchLattice::getNode() - [] out-of-bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nSize), static_cast<int>(i));
    const NLatticeItems<T> items(m_lattice);
    NLatticeChains<T> chains(items, m_nSize, "getNode", true);
    NLatticeChain chain;
    do {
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
        node.arcs.resize(1);
        node.arcs[0].to = i + 1;
        node.arcs[0].score = 0.0f;
    }
    if (i == 0)
        for (unsigned int a = 0; a < node.arcs.size(); ++a)
            node.arcs[a].score += m_fLogProbOffset;
}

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
N_LATTICE_FOR_WIDTHS(N_DECLARE)
#undef N_DECLARE
