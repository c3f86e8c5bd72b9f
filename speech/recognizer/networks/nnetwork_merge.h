#pragma once
// NNetwork: splitting a node and merging nodes and parallel arcs.
// Included by nnetwork.h only.

template <class N, class A>
unsigned int NNetwork<N, A>::splitNode(unsigned int node, SplitMode mode) {
    nodeCheck(node);
    // Grown first: the copy's content is read from the node store by reference.
    if (m_nNumNodes >= m_nNodeCapacity)
        resizeNodeList(m_nNumNodes + 1);
    const unsigned int copy = addNode(m_pNodes[node].content);
    unsigned int need = m_nNumArcs;
    if (mode != OUTPUTS)
        need += m_pNodes[node].inArcs.size();
    if (mode != INPUTS)
        need += m_pNodes[node].outArcs.size();
    reserveArcs(need);
    if (mode != OUTPUTS) {
        for (auto* p = m_pNodes[node].inArcs.firstElement(); p != nullptr; p = p->m_pNext) {
            Arc const& x = m_arcs[p->m_tValue];
            addArc(x.from, copy, x.content);
        }
        if (mode == INPUTS)
            return copy;
    }
    // Read after the in-arc pass: a self-loop's copy into `copy` has joined this list by now.
    for (auto* p = m_pNodes[node].outArcs.firstElement(); p != nullptr; p = p->m_pNext) {
        Arc const& x = m_arcs[p->m_tValue];
        addArc(copy, x.to, x.content);
    }
    return copy;
}

template <class N, class A>
void NNetwork<N, A>::checkMergePair(unsigned int keep, unsigned int drop) const {
    nodeCheck(keep);
    nodeCheck(drop);
    if (keep == drop)
        Error::chuck("NNetwork::mergeNodes - cannot merge node %d into itself", static_cast<int>(keep));
}

template <class N, class A>
void NNetwork<N, A>::mergeNodes(unsigned int keep, unsigned int drop, A const&, MergeType const& inType,
                                MergeType const& outType, bool const&) {
    checkMergePair(keep, drop);
    // Walked by position, not by element: an exact merge may split a node, and growing the node
    // store rebuilds every list, so an element held across the merge would be stale. Arcs that
    // a split adds to these lists meanwhile are moved as well.
    for (unsigned int k = 0; k < inArcs(drop).size(); ++k) {
        const unsigned int arc = inArcs(drop)[k];
        addMergedArc(m_arcs[arc].from, keep, arc, inType);
    }
    for (unsigned int k = 0; k < outArcs(drop).size(); ++k) {
        const unsigned int arc = outArcs(drop)[k];
        addMergedArc(keep, m_arcs[arc].to, arc, outType);
    }
    deleteNode(drop);
}

template <class N, class A>
void NNetwork<N, A>::mergeArcs(unsigned int keep, unsigned int other, MergeType const& type) {
    if (type == DOUBLELINK)
        return;
    if (type != EXACT)
        Error::chuck("NNetwork::mergeArcs - base class only does EXACT or DOUBLELINK merge");
    if (m_arcs[keep].content == m_arcs[other].content) {
        deleteArc(other);
        return;
    }
    const A content = m_arcs[other].content;
    deleteArc(other);
    const unsigned int copy = splitNode(m_arcs[keep].to, OUTPUTS);
    addArc(m_arcs[keep].from, copy, content);
}

// The parallel arc is looked up before the copy is added; room is made first so that the
// content, read from the arc store, stays in place.
template <class N, class A>
void NNetwork<N, A>::addMergedArc(unsigned int from, unsigned int to, unsigned int original, MergeType type) {
    const unsigned int existing = arcBetween(from, to);
    reserveArcs(m_nNumArcs + 1);
    const unsigned int added = addArc(from, to, m_arcs[original].content);
    if (existing != kNone)
        mergeArcs(existing, added, type);
}
