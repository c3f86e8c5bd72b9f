// The parse of a lattice into per-node symbols and entering arcs, and the two reversed lattices
// built from it: the exact reverse, and the completion reverse in which a path may stop after
// any inner node.
#include "base/nautostr.h"
#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"

// The arrays are sized by lattice.size(), the same bound the chain walk checks nodes and arcs
// against, so whatever passes the walk indexes inside them.
NSearchLattice::NParse::NParse(NSearchLattice const& lattice)
    : symbols(lattice.size()), incoming(lattice.size()), continues(lattice.size()) {
    switch (lattice.encoding()) {
        case 1:
            parseLattice<unsigned char>(lattice);
            break;
        case 2:
            parseLattice<unsigned short>(lattice);
            break;
        case 4:
            parseLattice<unsigned int>(lattice);
            break;
        default:
            Error::chuck("NSearchLattice::NParse::NParse() - incorrect encoding for lattice");
    }
}

// For the items 05 | 01 03 02 01 00 02 05 | 01 00 01 03 00 | 03 01 02 03 00 the symbols are 3 0 1
// 2 3, continues is set for nodes 3 and 4, and the entering arcs are (0, 0) at node 1, (0, 5) at
// node 2 and (1, 0) at node 3.
template <class T>
void NSearchLattice::NParse::parseLattice(NSearchLattice const& lattice) {
    const NLatticeItems<T> items(lattice.lattice());
    if (items.count() == 0)
        Error::chuck("NSearchLattice::NParse::parseLattice() - lattice not initialised");
    NLatticeChains<T> chains(items, lattice.size(), "NSearchLattice::NParse::parseLattice", true);
    NLatticeChain chain;
    while (chains.next(chain)) {
        for (unsigned int k = 0; k < chain.length; ++k) {
            symbols[chain.first + k] = static_cast<unsigned short>(chains.symbol(chain, k));
            continues[chain.first + k] = k > 0;
        }
        // Arcs are filed under their destination with the score still quantised, so reversing
        // rounds nothing again. The implied arcs inside a chain are not listed; continues stands
        // for them.
        for (unsigned int a = 0; a < chain.arcCount; ++a)
            incoming[chains.destination(chain, a)].append({chain.last(), chains.score(chain, a)});
    }
}

namespace {

// Appends one chain of the reversed lattice: reversed positions `from` .. `to`, reversed
// position r standing for source node N - 1 - r.
template <class T>
void AppendReversedSymbols(NString& out, NSearchLattice::NParse const& parse, unsigned int nNodes,
                           unsigned int from, unsigned int to) {
    NLatticeItems<T>::append(out, to + 1 - from);
    for (unsigned int r = from; r <= to; ++r)
        NLatticeItems<T>::append(out, parse.symbols[nNodes - 1 - r]);
}

}  // namespace

// Visits the source nodes from last to first, so entering arcs become leaving ones and still lead
// forward: source s < d gives N - 1 - d < N - 1 - s. With N = 5 and a source chain of nodes 2, 3,
// 4, where node 3 is also entered from node 1, the first reversed chain is 02 03 02 with the two
// arcs (2, 0) and (3, 0).
template <class T>
NString NSearchLattice::doExactReverseLattice() const {
    const NParse parse(*this);
    const unsigned int nNodes = m_nSize;
    NAutoString out(1024, 1024);
    NLatticeItems<T>::append(out, nNodes);
    unsigned int begin = 0;
    for (unsigned int r = 0; r < nNodes; ++r) {
        const unsigned int source = nNodes - 1 - r;
        NLinkedList<std::pair<unsigned int, unsigned int>> const& entering = parse.incoming[source];
        const bool bChained = parse.continues[source];
        // The only way on from this node is to r + 1 with score 0, which a chain implies, so the
        // chain stays open. Source node 0 starts a chain and is never continued, so the last pass
        // closes whatever is open.
        if (entering.size() == 0 && bChained)
            continue;
        AppendReversedSymbols<T>(out, parse, nNodes, begin, r);
        NLatticeItems<T>::append(out, (bChained ? 1 : 0) + entering.size());
        // The chain is closed here, so the source's implied arc has to be written out.
        if (bChained) {
            NLatticeItems<T>::append(out, r + 1);
            NLatticeItems<T>::append(out, 0);
        }
        for (auto* p = entering.firstElement(); p != nullptr; p = p->m_pNext) {
            NLatticeItems<T>::append(out, nNodes - 1 - p->m_tValue.first);
            NLatticeItems<T>::append(out, p->m_tValue.second);
        }
        begin = r + 1;
    }
    return NString(out.pointer(), out.length());
}

// Every inner position gets an extra exit node, a null node without arcs, so N nodes become N + (N
// - 2) = 2(N - 1). For N = 5 the positions 0 to 4 are nodes 0, 1, 3, 5, 7 and the exits are 2, 4,
// 6. The first and last symbols must match, as both ends have to be null nodes.
template <class T>
NString NSearchLattice::doCompletionReverseLattice() const {
    const NParse parse(*this);
    const unsigned int nNodes = m_nSize;
    if (nNodes == 0 || parse.symbols[0] != parse.symbols[nNodes - 1])
        Error::chuck(
            "NSearchLattice::doCompletionReverseLattice - no start and end NULL nodes in NSearchLattice");
    if (nNodes == 1)
        return m_lattice;
    // Reversed position r is node 0 for r = 0 and 2r - 1 after; the exit node of an inner
    // position r is 2r.
    auto index = [](unsigned int r) { return r == 0 ? 0u : 2 * r - 1; };
    NAutoString out(1024, 1024);
    NLatticeItems<T>::append(out, 2 * (nNodes - 1));
    unsigned int begin = 0;
    for (unsigned int r = 0; r < nNodes; ++r) {
        const unsigned int source = nNodes - 1 - r;
        NLinkedList<std::pair<unsigned int, unsigned int>> const& entering = parse.incoming[source];
        const bool bChained = parse.continues[source];
        const bool bExit = r > 0 && r + 1 < nNodes;
        // Only position 0 can stay open: an inner position has an exit arc besides its way on, and
        // the last one is never chained. Nodes 0 and 1 are neighbours in the new numbering too, so
        // they may share a chain.
        if (r == 0 && entering.size() == 0 && bChained)
            continue;
        AppendReversedSymbols<T>(out, parse, nNodes, begin, r);
        NLatticeItems<T>::append(out, (bChained ? 1 : 0) + entering.size() + (bExit ? 1 : 0));
        if (bExit) {
            NLatticeItems<T>::append(out, 2 * r);
            NLatticeItems<T>::append(out, 0);
        }
        if (bChained) {
            NLatticeItems<T>::append(out, index(r + 1));
            NLatticeItems<T>::append(out, 0);
        }
        for (auto* p = entering.firstElement(); p != nullptr; p = p->m_pNext) {
            NLatticeItems<T>::append(out, index(nNodes - 1 - p->m_tValue.first));
            NLatticeItems<T>::append(out, p->m_tValue.second);
        }
        // Node numbers follow from the order of the chains, so the exit 2r must come directly
        // after the chain ending in 2r - 1.
        if (bExit) {
            NLatticeItems<T>::append(out, 1);
            NLatticeItems<T>::append(out, parse.symbols[0]);
            NLatticeItems<T>::append(out, 0);
        }
        begin = r + 1;
    }
    return NString(out.pointer(), out.length());
}

// Reversal keeps the node count and the width, so in the copy only the items are replaced.
NSearchLattice NSearchLattice::exactReverseLattice() const {
    NSearchLattice reversed(*this);
    switch (m_nEncoding) {
        case 1:
            reversed.m_lattice = doExactReverseLattice<unsigned char>();
            break;
        case 2:
            reversed.m_lattice = doExactReverseLattice<unsigned short>();
            break;
        case 4:
            reversed.m_lattice = doExactReverseLattice<unsigned int>();
            break;
        default:
            Error::chuck("NSearchLattice::exactReverseLattice() - incorrect encoding for lattice");
    }
    return reversed;
}

// The source is parsed at its own width and written at the new one, so the two may differ. A size
// of 0 wraps in the subtraction, but doCompletionReverseLattice then throws.
NSearchLattice NSearchLattice::completionReverseLattice() const {
    NSearchLattice reversed(*this);
    reversed.m_nSize = m_nSize == 1 ? 1 : 2 * (m_nSize - 1);
    unsigned int width = m_nEncoding;
    if (width != 1 && width != 2 && width != 4)
        Error::chuck("NSearchLattice::completionReverseLattice() - incorrect encoding for lattice");
    // The limit is on twice the new node count: 64 source nodes give 126 and 252, which stays at
    // one byte, while 65 give 128 and 256, which needs two. 2ULL keeps the doubling from wrapping.
    if (width == 1 && 2ULL * reversed.m_nSize > 255)
        width = 2;
    // Tested after the first step, so a one-byte lattice can go straight to four bytes; two bytes
    // last up to 16384 source nodes (32766, doubled 65532).
    if (width == 2 && 2ULL * reversed.m_nSize >= 65536)
        width = 4;
    reversed.m_nEncoding = width;
    switch (width) {
        case 1:
            reversed.m_lattice = doCompletionReverseLattice<unsigned char>();
            break;
        case 2:
            reversed.m_lattice = doCompletionReverseLattice<unsigned short>();
            break;
        default:
            reversed.m_lattice = doCompletionReverseLattice<unsigned int>();
            break;
    }
    return reversed;
}
