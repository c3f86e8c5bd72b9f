#pragma once
// NNetwork: the walk that makes a network whole and the chains and optional nodes that the
// grammar builders insert. Included by nnetwork.h only.
#include <deque>
#include <vector>

// Depth first from the start nodes: the value lies in the outArcs calls, through which a
// network that makes its arcs on demand makes them. A start node is not marked, so one that an
// arc also reaches is asked again.
template <class N, class A>
void NNetwork<N, A>::fullTraverse() const {
    std::vector<char> reached(m_nNumNodes, 0);
    const NLinkedList<unsigned int> starts = startNodes();
    std::deque<unsigned int> pending;
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
        pending.push_back(p->m_tValue);
    while (!pending.empty()) {
        const unsigned int node = pending.front();
        pending.pop_front();
        NLinkedList<unsigned int> const& leaving = outArcs(node);
        for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int to = m_arcs[p->m_tValue].to;
            if (reached.size() <= to)
                reached.resize(m_nNumNodes > to ? m_nNumNodes : to + 1, 0);
            if (reached[to])
                continue;
            reached[to] = 1;
            pending.push_front(to);
        }
    }
}

template <class N, class A>
unsigned int NNetwork<N, A>::insertSequence(NLinkedList<N> const& contents, A const& arcContent) {
    const A content = arcContent;
    unsigned int first = 0;
    unsigned int previous = kNone;
    for (auto* p = contents.firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int node = addNode(p->m_tValue);
        if (previous == kNone)
            first = node;
        else
            addArc(previous, node, content);
        previous = node;
    }
    return first;
}

// The contents are copied first: adding nodes and arcs may move a store they were read from.
// The loop of a deletion node between two nodes scores A(); those at the ends score
// `arcContent`, as the grammar builders expect.
template <class N, class A>
void NNetwork<N, A>::insertDeletions(N const& deletionContent, A const& arcContent, bool const& withLoops,
                                     bool const& atEnds) {
    const N deletion = deletionContent;
    const A content = arcContent;
    const NLinkedList<unsigned int> starts = startNodes();
    const NLinkedList<unsigned int> ends = endNodes();
    const unsigned int count = m_nNumNodes;
    std::vector<char> isEnd(count, 0);
    for (auto* p = ends.firstElement(); p != nullptr; p = p->m_pNext)
        isEnd[p->m_tValue] = 1;
    for (unsigned int i = 0; i < count; ++i) {
        if (!m_pNodes[i].ok || isEnd[i] || m_pNodes[i].content == deletion)
            continue;
        std::vector<unsigned int> successors;
        for (auto* p = outArcs(i).firstElement(); p != nullptr; p = p->m_pNext)
            successors.push_back(m_arcs[p->m_tValue].to);
        const unsigned int d = addNode(deletion);
        addArc(i, d, content);
        for (unsigned int to : successors)
            addArc(d, to, content);
        if (withLoops)
            addArc(d, d, A());
    }
    if (!atEnds)
        return;
    // A start gets its deletions before a copy of itself, an end after one: the same arcs turned
    // round.
    for (bool before : {true, false})
        for (auto* p = (before ? starts : ends).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int copy = splitNode(p->m_tValue, BOTH);
            auto link = [&](unsigned int from, unsigned int to) {
                before ? addArc(from, to, content) : addArc(to, from, content);
            };
            const unsigned int d = addNode(deletion);
            link(d, copy);
            if (withLoops) {
                const unsigned int again = addNode(deletion);
                link(d, again);
                link(again, copy);
                addArc(again, again, content);
            }
        }
}
