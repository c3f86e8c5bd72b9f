#pragma once
// NNetwork: null-node expansion and minimisation, the reductions that keep the language of the
// network while making it smaller. Included by nnetwork.h only.
#include <vector>

// Whether every arc entering (or leaving) `node1` has a counterpart of equal content at
// `node2` from (to) the same neighbour; with `common` only neighbours that both nodes have count.
template <class N, class A>
bool NNetwork<N, A>::arcsMatch(unsigned int node1, unsigned int node2, bool entering, bool common) const {
    if (common && entering && inArcs(node2).size() < inArcs(node1).size())
        return commonSourcesAgree(node1, node2);
    for (auto* p = (entering ? inArcs(node1) : outArcs(node1)).firstElement(); p != nullptr; p = p->m_pNext) {
        Arc const& arc = m_arcs[p->m_tValue];
        const unsigned int match = entering ? arcBetween(arc.from, node2) : arcBetween(node2, arc.to);
        if (match == kNone ? !common : !(m_arcs[match].content == arc.content))
            return false;
    }
    return true;
}

// The entering side of `arcsMatch` with `common`, worked from `node2`, which has fewer entering
// arcs: for each source's first arc into `node2`, every arc of that source into `node1` must
// have its content. An end node that gathers the entering arcs of many others is then not
// walked once for each of them.
template <class N, class A>
bool NNetwork<N, A>::commonSourcesAgree(unsigned int node1, unsigned int node2) const {
    for (auto* p = inArcs(node2).firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int source = m_arcs[p->m_tValue].from;
        if (arcBetween(source, node2) != p->m_tValue)
            continue;
        for (auto* q = outArcs(source).firstElement(); q != nullptr; q = q->m_pNext)
            if (m_arcs[q->m_tValue].to == node1 &&
                !(m_arcs[q->m_tValue].content == m_arcs[p->m_tValue].content))
                return false;
    }
    return true;
}

// Two nodes are equal from their entering side when their entering arcs come from the same
// neighbours with equal contents; with EXACT their arcs to common successors must match too.
// The arcs are matched in both directions: equal counts alone would let two equal parallel
// arcs of one node stand for two different arcs of the other.
template <class N, class A>
bool NNetwork<N, A>::compareInputArcs(unsigned int node1, unsigned int node2, A& offset,
                                      MergeType const& type) const {
    if (type != EXACT && type != DOUBLELINK)
        Error::chuck("NNetwork::compareInputArcs - base class only does EXACT or DOUBLELINK merge");
    offset = A();
    return inArcs(node1).size() == inArcs(node2).size() && arcsMatch(node1, node2, true, false) &&
           arcsMatch(node2, node1, true, false) && (type != EXACT || arcsMatch(node1, node2, false, true));
}

template <class N, class A>
bool NNetwork<N, A>::compareOutputArcs(unsigned int node1, unsigned int node2, A&,
                                       MergeType const& type) const {
    return outArcs(node1).size() == outArcs(node2).size() && arcsMatch(node1, node2, false, false) &&
           arcsMatch(node2, node1, false, false) && (type != EXACT || arcsMatch(node1, node2, true, true));
}

// Null nodes that reach each other in a ring (an arc of a node to itself aside) would be joined
// to each other for ever; such a network is refused before anything changes.
template <class N, class A>
void NNetwork<N, A>::checkNullCycles(N const& nullContent) const {
    std::vector<unsigned int> remaining(m_nNumNodes, 0);
    std::vector<unsigned int> ready;
    auto isNull = [&](unsigned int n) { return m_pNodes[n].ok && m_pNodes[n].content == nullContent; };
    unsigned int nulls = 0;
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!isNull(i))
            continue;
        ++nulls;
        for (auto* p = inArcs(i).firstElement(); p != nullptr; p = p->m_pNext)
            if (m_arcs[p->m_tValue].from != i && isNull(m_arcs[p->m_tValue].from))
                ++remaining[i];
        if (remaining[i] == 0)
            ready.push_back(i);
    }
    unsigned int placed = 0;
    while (!ready.empty()) {
        const unsigned int n = ready.back();
        ready.pop_back();
        ++placed;
        for (auto* p = outArcs(n).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int to = m_arcs[p->m_tValue].to;
            if (to != n && isNull(to) && --remaining[to] == 0)
                ready.push_back(to);
        }
    }
    if (placed == nulls)
        return;
    for (unsigned int i = 0; i < m_nNumNodes; ++i)
        if (isNull(i) && remaining[i] != 0)
            Error::chuck("NNetwork::expandNulls - null nodes form a cycle through node %d",
                         static_cast<int>(i));
}

template <class N, class A>
std::vector<typename NNetwork<N, A>::Arc> NNetwork<N, A>::arcsOf(NLinkedList<unsigned int> const& list,
                                                                 unsigned int loopNode) const {
    std::vector<Arc> arcs;
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        if (m_arcs[p->m_tValue].from != loopNode || m_arcs[p->m_tValue].to != loopNode)
            arcs.push_back(m_arcs[p->m_tValue]);
    return arcs;
}

// Adds `delta` to the arcs of `list`.
template <class N, class A>
void NNetwork<N, A>::addToArcs(NLinkedList<unsigned int> const& list, A const& delta) {
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        m_arcs[p->m_tValue].content = m_arcs[p->m_tValue].content + delta;
}

template <class N, class A>
bool NNetwork<N, A>::pushNullOut(unsigned int node, bool keepUnpushable, bool toStart) {
    // toStart: the null node starts paths, its scores go onto its successors' leaving arcs;
    // otherwise it ends them and its scores go onto its predecessors' entering arcs.
    const NLinkedList<unsigned int> arcs(toStart ? outArcs(node) : inArcs(node));
    for (auto* p = arcs.firstElement(); keepUnpushable && p != nullptr; p = p->m_pNext) {
        const unsigned int other = toStart ? m_arcs[p->m_tValue].to : m_arcs[p->m_tValue].from;
        if ((toStart ? outArcs(other) : inArcs(other)).size() == 0)
            return false;
    }
    for (auto* p = arcs.firstElement(); p != nullptr; p = p->m_pNext) {
        unsigned int other = toStart ? m_arcs[p->m_tValue].to : m_arcs[p->m_tValue].from;
        if ((toStart ? inArcs(other) : outArcs(other)).size() > 1)
            other = splitNode(other, toStart ? OUTPUTS : INPUTS);
        addToArcs(toStart ? outArcs(other) : inArcs(other), m_arcs[p->m_tValue].content);
        // Gone at once, so that the last of several parallel arcs to the null node finds the
        // neighbour without others and takes it over instead of leaving it a bare end.
        deleteArc(p->m_tValue);
    }
    deleteNode(node);
    return true;
}

template <class N, class A>
void NNetwork<N, A>::expandNulls(N const& nullContent, MergeType const& type, bool const& keepUnpushable,
                                 bool const& keepEnds) {
    checkNullCycles(nullContent);
    std::vector<unsigned int> firstArcTo;
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok || !(m_pNodes[i].content == nullContent))
            continue;
        const bool start = inArcs(i).size() == 0;
        const bool end = !start && outArcs(i).size() == 0;
        if (start || end) {
            if (!keepEnds)
                pushNullOut(i, keepUnpushable, start);
            continue;
        }
        // Read before any arc is added: a merge may delete one of the arcs being combined. A loop
        // on the null node is dropped: it adds no label, and combining it would only make arcs
        // that end at the node being removed.
        const std::vector<Arc> entering = arcsOf(inArcs(i), i);
        const std::vector<Arc> leaving = arcsOf(outArcs(i), i);
        for (Arc const& a : entering) {
            indexFirstArcs(a.from, firstArcTo);
            for (Arc const& b : leaving) {
                // The first arc of a.from to b.to, as arcBetween finds it: an arc added here
                // goes to the tail of the list, and a merge deletes only the arc just added.
                const unsigned int existing = firstArcTo[b.to];
                const unsigned int added = addArc(a.from, b.to, a.content + b.content);
                if (existing != kNone)
                    mergeArcs(existing, added, type);
                else
                    firstArcTo[b.to] = added;
            }
            for (auto* p = m_pNodes[a.from].outArcs.firstElement(); p != nullptr; p = p->m_pNext)
                if (m_arcs[p->m_tValue].to < firstArcTo.size())
                    firstArcTo[m_arcs[p->m_tValue].to] = kNone;
        }
        deleteNode(i);
    }
}

// Sets `firstArcTo`, all kNone on entry, to the first arc of `from` to each target, so that
// joining a null node's neighbours looks each pair up at once instead of walking a list that
// grows with every arc added. The caller clears the entries again from the same list.
template <class N, class A>
void NNetwork<N, A>::indexFirstArcs(unsigned int from, std::vector<unsigned int>& firstArcTo) const {
    if (firstArcTo.size() < m_nNumNodes)
        firstArcTo.resize(m_nNumNodes, kNone);
    for (auto* p = m_pNodes[from].outArcs.firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int to = m_arcs[p->m_tValue].to;
        if (firstArcTo[to] == kNone)
            firstArcTo[to] = p->m_tValue;
    }
}

// Whether `first` and `second` may be merged: live, different, equal contents and alike on the
// side not compared (both or neither having arcs there).
template <class N, class A>
bool NNetwork<N, A>::mergeable(unsigned int first, unsigned int second, bool outSide) const {
    if (first == second || first >= m_nNumNodes || second >= m_nNumNodes || !m_pNodes[first].ok ||
        !m_pNodes[second].ok || !(m_pNodes[first].content == m_pNodes[second].content))
        return false;
    NLinkedList<unsigned int> const& a = outSide ? outArcs(first) : inArcs(first);
    NLinkedList<unsigned int> const& b = outSide ? outArcs(second) : inArcs(second);
    return (a.size() == 0) == (b.size() == 0);
}

// Merges the node pairs of `candidates` that are equal from the entering side (forward) or
// the leaving side; true when anything merged. Each merged-into node goes to the tail of the
// queue. Only nodes of equal content can merge, so each node is paired with the candidates of
// its own content only, in their order: the merges are those of trying every pair, without the
// square of a long list of start or end nodes.
template <class N, class A>
bool NNetwork<N, A>::mergeEquivalent(std::vector<unsigned int> const& candidates, bool forward,
                                     MergeType const& type, std::vector<char>* pQueued,
                                     std::vector<unsigned int>* pQueue) {
    // A short list is one group: sorting it out would cost more than the pairs it saves.
    constexpr size_t kShort = 8;
    std::vector<std::vector<unsigned int>> groups;
    std::vector<unsigned int> groupOf(candidates.size() <= kShort ? candidates.size() : 0, 0);
    if (candidates.size() <= kShort)
        groups.push_back(candidates);
    for (size_t k = groupOf.size(); k < candidates.size(); ++k) {
        const unsigned int node = candidates[k];
        size_t g = 0;
        while (g < groups.size() && !(m_pNodes[groups[g].front()].content == m_pNodes[node].content))
            ++g;
        if (g == groups.size())
            groups.emplace_back();
        groups[g].push_back(node);
        groupOf.push_back(static_cast<unsigned int>(g));
    }
    bool merged = false;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const unsigned int y = candidates[k];
        for (unsigned int x : groups[groupOf[k]]) {
            if (!mergeable(y, x, forward))
                continue;
            A offset = A();
            if (forward ? !compareInputArcs(y, x, offset, type) : !compareOutputArcs(y, x, offset, type))
                continue;
            if (forward)
                mergeNodes(y, x, offset, type, type, true);
            else
                mergeNodes(y, x, A() - offset, type, type, false);
            merged = true;
            if (pQueued != nullptr) {
                if (pQueued->size() <= y)
                    pQueued->resize(m_nNumNodes, 0);
                if (!(*pQueued)[y]) {
                    (*pQueued)[y] = 1;
                    pQueue->push_back(y);
                }
            }
        }
    }
    return merged;
}

template <class N, class A>
void NNetwork<N, A>::minimize(MergeType const& type) {
    std::vector<unsigned int> starts;
    std::vector<unsigned int> ends;
    const NLinkedList<unsigned int> startList = startNodes();
    const NLinkedList<unsigned int> endList = endNodes();
    for (auto* p = startList.firstElement(); p != nullptr; p = p->m_pNext)
        starts.push_back(p->m_tValue);
    for (auto* p = endList.firstElement(); p != nullptr; p = p->m_pNext)
        ends.push_back(p->m_tValue);
    mergeEquivalent(starts, true, type, nullptr, nullptr);
    mergeEquivalent(ends, false, type, nullptr, nullptr);

    // The queue is a vector read from `head`; a node put back at the head goes just before it.
    std::vector<unsigned int> queue;
    std::vector<char> queued(m_nNumNodes, 0);
    for (unsigned int i = 0; i < m_nNumNodes; ++i)
        if (m_pNodes[i].ok) {
            queue.push_back(i);
            queued[i] = 1;
        }
    size_t head = 0;
    while (head < queue.size()) {
        const unsigned int n = queue[head++];
        if (queued.size() < m_nNumNodes)
            queued.resize(m_nNumNodes, 0);
        queued[n] = 0;
        if (n >= m_nNumNodes || !m_pNodes[n].ok)
            continue;
        for (bool forward : {true, false}) {
            if (!m_pNodes[n].ok)
                break;
            std::vector<unsigned int> neighbours;
            for (Arc const& arc : arcsOf(forward ? outArcs(n) : inArcs(n)))
                neighbours.push_back(forward ? arc.to : arc.from);
            if (neighbours.size() < 2)
                continue;
            if (mergeEquivalent(neighbours, forward, type, &queued, &queue) && m_pNodes[n].ok && !queued[n]) {
                queued[n] = 1;
                if (head > 0)
                    queue[--head] = n;
                else
                    queue.insert(queue.begin(), n);
            }
        }
    }
}

template <class N, class A>
void NNetwork<N, A>::join(NNetwork const& other, bool const& connect, A const&) {
    if (&other == this) {
        const NNetwork copy(other);
        join(copy, connect, A());
        return;
    }
    const NLinkedList<unsigned int> ends = connect ? endNodes() : NLinkedList<unsigned int>();
    const NLinkedList<unsigned int> starts = connect ? other.startNodes() : NLinkedList<unsigned int>();
    const unsigned int offset = m_nNumNodes;
    if (m_nNodeCapacity <= m_nNumNodes + other.m_nNumNodes)
        resizeNodeList(m_nNumNodes + other.m_nNumNodes + 1);
    reserveArcs(m_nNumArcs + other.m_nNumArcs);
    for (unsigned int k = 0; k < other.m_nNumNodes; ++k) {
        if (other.m_pNodes[k].ok) {
            addNode(other.m_pNodes[k].content);
        } else {
            const unsigned int dead = addNode(N());
            deleteNode(dead);
        }
    }
    for (unsigned int a = 0; a < other.m_nNumArcs; ++a) {
        Arc const& arc = other.m_arcs[a];
        if (arc.ok)
            addArc(offset + arc.from, offset + arc.to, arc.content);
    }
    for (auto* e = ends.firstElement(); e != nullptr; e = e->m_pNext)
        for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
            addArc(e->m_tValue, offset + s->m_tValue, A());
}
