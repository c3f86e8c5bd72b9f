#pragma once
// NNetwork: the stringy topological sort that the search-lattice encoder relies on, the score
// migration and normalisation done with it. Included by nnetwork.h only.
#include <algorithm>
#include <limits>
#include <vector>

template <class N, class A>
bool NNetwork<N, A>::stringySort(NNetwork const& source) {
    const unsigned int nSlots = source.numNodes();
    std::vector<unsigned int> waiting(nSlots, 0);
    unsigned int nLive = 0;
    for (unsigned int n = 0; n < nSlots; ++n) {
        if (!source.node(n).ok)
            continue;
        ++nLive;
        for (auto* p = source.node(n).inArcs.firstElement(); p != nullptr; p = p->m_pNext)
            ++waiting[n];
    }
    std::vector<unsigned int> stack;
    for (unsigned int n = 0; n < nSlots; ++n)
        if (source.node(n).ok && waiting[n] == 0)
            stack.push_back(n);
    std::vector<unsigned int> newIndex(nSlots, kNone);
    std::vector<unsigned int> order;
    order.reserve(nLive);
    while (!stack.empty()) {
        const unsigned int n = stack.back();
        stack.pop_back();
        newIndex[n] = static_cast<unsigned int>(order.size());
        order.push_back(n);
        for (auto* p = source.node(n).outArcs.firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int to = source.arc(p->m_tValue).to;
            if (--waiting[to] == 0)
                stack.push_back(to);
        }
    }
    if (order.size() < nLive)
        return false;
    reset();
    for (unsigned int n : order)
        addNode(source.node(n).content);
    for (unsigned int n : order) {
        // Arcs to one destination come out in the reverse of their list order.
        std::vector<unsigned int> leaving;
        for (auto* p = source.node(n).outArcs.firstElement(); p != nullptr; p = p->m_pNext)
            leaving.insert(leaving.begin(), p->m_tValue);
        std::stable_sort(leaving.begin(), leaving.end(), [&](unsigned int a, unsigned int b) {
            return newIndex[source.arc(a).to] < newIndex[source.arc(b).to];
        });
        for (unsigned int a : leaving)
            addArc(newIndex[n], newIndex[source.arc(a).to], source.arc(a).content);
    }
    return true;
}

template <class N, class A>
bool NNetwork<N, A>::stringySortAndMigrateScores(NNetwork const& source, A& offset) {
    offset = A();
    if (!stringySort(source))
        return false;
    std::vector<unsigned int> collected;
    bool bFirstRun = true;
    bool bPreviousInRun = false;
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        NPoolLinkedList<unsigned int> const& leaving = m_pNodes[i].outArcs;
        const bool bInRun = leaving.firstElement() != nullptr && leaving.firstElement()->m_pNext == nullptr &&
                            m_arcs[leaving.firstElement()->m_tValue].to == i + 1;
        if (!bInRun) {
            collected.clear();
            bFirstRun = false;
            bPreviousInRun = false;
            continue;
        }
        for (auto* p = m_pNodes[i].inArcs.firstElement(); p != nullptr; p = p->m_pNext)
            if (!(bPreviousInRun && m_arcs[p->m_tValue].from == i - 1))
                collected.push_back(p->m_tValue);
        const unsigned int leavingArc = leaving.firstElement()->m_tValue;
        const A score = m_arcs[leavingArc].content;
        for (unsigned int a : collected)
            m_arcs[a].content = m_arcs[a].content + score;
        if (bFirstRun)
            offset = offset + score;
        m_arcs[leavingArc].content = A();
        bPreviousInRun = true;
    }
    normaliseArcScores(offset);
    return true;
}

// Potentials are the best score from a node to the end, counted from the best path's total, so
// that shifting every arc by the difference of its ends keeps each path's order and makes the
// best path score 0.
template <class N, class A>
void NNetwork<N, A>::normaliseArcScores(A& offset) {
    const NLinkedList<unsigned int> path = bestPath();
    if (path.size() == 0)
        return;
    A total = A();
    for (auto* p = path.firstElement(); p != nullptr && p->m_pNext != nullptr; p = p->m_pNext) {
        // The best of parallel arcs: the path's score as bestPath counted it.
        A best = std::numeric_limits<A>::lowest();
        for (auto* q = m_pNodes[p->m_tValue].outArcs.firstElement(); q != nullptr; q = q->m_pNext)
            if (m_arcs[q->m_tValue].to == p->m_pNext->m_tValue)
                best = std::max(best, m_arcs[q->m_tValue].content);
        total = total + best;
    }
    std::vector<A> potential(m_nNumNodes, total);
    for (unsigned int n = m_nNumNodes; n-- > 0;) {
        if (!m_pNodes[n].ok || m_pNodes[n].outArcs.firstElement() == nullptr)
            continue;
        // Clamped at 0, so that a start node whose paths all fall short of the best path keeps
        // that shortfall: every complete path then loses the same amount.
        A p = std::numeric_limits<A>::max();
        for (auto* q = m_pNodes[n].outArcs.firstElement(); q != nullptr; q = q->m_pNext)
            p = std::min(p, std::min(A(), potential[m_arcs[q->m_tValue].to] - m_arcs[q->m_tValue].content));
        potential[n] = p;
    }
    for (unsigned int n = 0; n < m_nNumNodes; ++n) {
        if (!m_pNodes[n].ok)
            continue;
        for (auto* q = m_pNodes[n].outArcs.firstElement(); q != nullptr; q = q->m_pNext)
            m_arcs[q->m_tValue].content =
                m_arcs[q->m_tValue].content - (potential[m_arcs[q->m_tValue].to] - potential[n]);
    }
    offset = offset + total;
}
