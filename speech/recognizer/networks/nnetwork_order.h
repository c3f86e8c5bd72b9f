/*
 * Renumbers a network's nodes and arcs while keeping which live nodes its live arcs join; reversal
 * only turns the arcs round. The sorts and the compaction work out a vector of old indices in
 * their new sequence, from which placeNodes or placeArcs rebuilds the store. Node indices held by
 * a caller are stale once placeNodes has run, and arc indices once placeArcs has. A full sort
 * orders nodes first, because arc order depends on node indices.
 */
#pragma once
// NNetwork: topological node order, arc order, reversal and compaction; the only operations
// that renumber. Included by nnetwork.h only.
#include <vector>

// `order` must hold both ends of each live arc, or that end becomes kNone, and no more entries
// than the node capacity, which stays as it was.
template <class N, class A>
void NNetwork<N, A>::placeNodes(std::vector<unsigned int> const& order) {
    // Fresh slots take the survivors in their new order; arc indices do not change, so the
    // lists stay valid and only the arcs' ends are renumbered.
    std::vector<unsigned int> newIndex(m_nNumNodes, kNone);
    Node* pNew = m_nNodeCapacity > 0 ? new Node[m_nNodeCapacity] : nullptr;
    for (unsigned int k = 0; k < order.size(); ++k) {
        copyNode(pNew[k], m_pNodes[order[k]]);
        newIndex[order[k]] = k;
    }
    delete[] m_pNodes;
    m_pNodes = pNew;
    m_nNumNodes = static_cast<unsigned int>(order.size());
    for (unsigned int a = 0; a < m_nNumArcs; ++a) {
        Arc& arc = m_arcs[a];
        if (!arc.ok)
            continue;
        arc.from = newIndex[arc.from];
        arc.to = newIndex[arc.to];
    }
}

template <class N, class A>
bool NNetwork<N, A>::sortNodes() {
    if (m_nNumArcs == 0)
        return true;
    bool ordered = true;
    // Stops at the first live arc that does not go to a higher index; a self-loop counts as one.
    for (unsigned int a = 0; a < m_nNumArcs && ordered; ++a)
        ordered = !m_arcs[a].ok || m_arcs[a].to > m_arcs[a].from;
    if (ordered)
        return true;
    std::vector<unsigned int> remaining(m_nNumNodes, 0);
    std::vector<unsigned int> stack;
    unsigned int live = 0;
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok)
            continue;
        ++live;
        // Parallel arcs each count here and are each taken off below, so a node is released only
        // after its last entering arc.
        remaining[i] = inArcs(i).size();
        if (remaining[i] == 0)
            stack.push_back(i);
    }
    std::vector<unsigned int> order;
    while (!stack.empty()) {
        const unsigned int node = stack.back();
        stack.pop_back();
        order.push_back(node);
        for (auto* p = outArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
            if (--remaining[m_arcs[p->m_tValue].to] == 0)
                stack.push_back(m_arcs[p->m_tValue].to);
    }
    // Nodes on a cycle or behind one never reach zero. With 0>1, 1>2 and 2>1 only node 0 is
    // placed, 1 of 3, and the network is left as it was.
    if (order.size() < live)
        return false;
    placeNodes(order);
    return true;
}

// `order` holds the old indices of the arcs to keep. With keepListOrder the lists are relabelled
// in place, so each arc on a live node's list must be in `order`; without it they are rebuilt in
// the new arc order.
template <class N, class A>
void NNetwork<N, A>::placeArcs(std::vector<unsigned int> const& order, bool keepListOrder) {
    std::vector<unsigned int> newIndex(m_nNumArcs, kNone);
    NAutoArray<Arc> placed;
    const unsigned int count = static_cast<unsigned int>(order.size());
    placed.resize(count, count);
    for (unsigned int j = 0; j < count; ++j) {
        placed[j] = m_arcs[order[j]];
        newIndex[order[j]] = j;
    }
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok)
            continue;
        if (keepListOrder) {
            for (auto* p = m_pNodes[i].inArcs.firstElement(); p != nullptr; p = p->m_pNext)
                p->m_tValue = newIndex[p->m_tValue];
            for (auto* p = m_pNodes[i].outArcs.firstElement(); p != nullptr; p = p->m_pNext)
                p->m_tValue = newIndex[p->m_tValue];
        } else {
            m_pNodes[i].inArcs.reset();
            m_pNodes[i].outArcs.reset();
        }
    }
    if (!keepListOrder)
        for (unsigned int j = 0; j < count; ++j) {
            m_pNodes[placed[j].from].outArcs.append(j);
            m_pNodes[placed[j].to].inArcs.append(j);
        }
    m_arcs = placed;
    m_arcs.resize(count, count);
    m_nNumArcs = count;
}

template <class N, class A>
bool NNetwork<N, A>::sortArcs() {
    if (m_nNumArcs == 0)
        return true;
    if (checkSortedArcs())
        return true;
    std::vector<unsigned int> order;
    std::vector<std::pair<unsigned int, unsigned int>> pairs;
    // Walking the sources by index groups the arcs by source; an arc on no live node's leaving
    // list is dropped.
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok)
            continue;
        pairs.clear();
        // Each goes before the first pair whose destination is not smaller, so parallel arcs
        // come out in the reverse of their list order.
        for (auto* p = outArcs(i).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int to = m_arcs[p->m_tValue].to;
            auto at = pairs.begin();
            while (at != pairs.end() && at->first < to)
                ++at;
            pairs.insert(at, {to, p->m_tValue});
        }
        for (auto const& pair : pairs)
            order.push_back(pair.second);
    }
    placeArcs(order, false);
    return true;
}

template <class N, class A>
bool NNetwork<N, A>::sort() {
    // On a cycle sortNodes fails and the arcs are not sorted.
    return sortNodes() && sortArcs();
}

template <class N, class A>
void NNetwork<N, A>::reverse() {
    // Lists and arc ends are turned together so that they keep agreeing. Indices and list order
    // stay, so a second call undoes the first.
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        NLinkedList<unsigned int> entering(m_pNodes[i].inArcs);
        m_pNodes[i].inArcs = m_pNodes[i].outArcs;
        m_pNodes[i].outArcs = entering;
    }
    for (unsigned int a = 0; a < m_nNumArcs; ++a) {
        Arc& arc = m_arcs[a];
        const unsigned int from = arc.from;
        arc.from = arc.to;
        arc.to = from;
    }
}

template <class N, class A>
void NNetwork<N, A>::compact() {
    std::vector<unsigned int> nodes;
    for (unsigned int i = 0; i < m_nNumNodes; ++i)
        if (m_pNodes[i].ok)
            nodes.push_back(i);
    const unsigned int live = static_cast<unsigned int>(nodes.size());
    // Worked out before placeNodes, which sets m_nNumNodes to the live count.
    const bool shrink = static_cast<float>(m_nNumNodes) > static_cast<float>(live) * m_fNodeGrowthFactor;
    placeNodes(nodes);
    if (shrink)
        resizeNodeList(live);
    std::vector<unsigned int> arcs;
    for (unsigned int a = 0; a < m_nNumArcs; ++a)
        if (m_arcs[a].ok)
            arcs.push_back(a);
    placeArcs(arcs, true);
}
