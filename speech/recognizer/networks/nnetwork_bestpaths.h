/*
 * Finds best paths in two separate ways. bestPath runs a best-first search that tolerates cycles
 * but no positive arc scores. bestPaths and bestPathsDiffContent hand a callback to searchNBest,
 * which accepts any sign but needs every arc to lead to a higher node index; it checks that,
 * computes the best remaining score of each node in a backward sweep, and then extends partial
 * paths from a heap until the callback stops it or the heap is empty. The working state of a
 * search lives in local variables.
 */
#pragma once
// NNetwork: the best path of a network with non-positive arc scores, the N best paths of a
// topologically numbered lattice (all of them, or those whose node contents differ) and the arc
// order those searches need. Scores are compared through arcScore and summed as contents.
// Included by nnetwork.h only.
#include <vector>

#include "base/nheap.h"

// A heap entry of bestPath. A node may be in the heap several times, once for each improvement,
// and the score is the one it had when inserted.
template <class N, class A>
struct NNetwork<N, A>::NScoredNode {
    unsigned int node = 0;
    float score = 0.0f;
    // NHeap takes out what compares less first: the higher score; equals keep their order.
    bool operator<(NScoredNode const& other) const { return score > other.score; }
};

template <class N, class A>
struct NNetwork<N, A>::NAStarNBestTheory {
    unsigned int node = 0;
    // Index of the record for the node before this one; the node itself gets a record only when
    // the theory is extended.
    unsigned int history = 0;
    A score = A();
    // Score so far plus the best completion from the node, so it is the score of the best full
    // path that starts this way.
    float estimate = 0.0f;
    bool operator<(NAStarNBestTheory const& other) const { return estimate > other.estimate; }
};

// Since no arc raises a score, the first time a node is taken out its score is final, and the
// first end node taken out closes the best path. With arcs s>a -1, s>b -3 and a>b -1, b enters at
// -3, is improved to -2 through a, and the path is s, a, b.
template <class N, class A>
NLinkedList<unsigned int> NNetwork<N, A>::bestPath() const {
    for (unsigned int a = 0; a < m_nNumArcs; ++a)
        if (m_arcs[a].ok && arcScore(m_arcs[a].content) > 0.0f)
            Error::chuck("NNetwork::bestPaths() - Network has positive-valued arcs");
    enum Status : char { kUntouched, kWaiting, kDone };
    std::vector<float> best(m_nNumNodes, 0.0f);
    std::vector<unsigned int> back(m_nNumNodes, kNone);
    std::vector<char> status(m_nNumNodes, kUntouched);
    NHeap<NScoredNode> heap;
    const NLinkedList<unsigned int> starts = startNodes();
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext) {
        status[p->m_tValue] = kWaiting;
        heap.insert({p->m_tValue, 0.0f});
    }
    unsigned int last = kNone;
    bool reachedEnd = false;
    while (heap.size() > 0) {
        const unsigned int n = heap.pop().node;
        last = n;
        // A leftover entry from before an improvement; the better one was taken out earlier.
        if (status[n] == kDone)
            continue;
        status[n] = kDone;
        if (outArcs(n).firstElement() == nullptr) {
            reachedEnd = true;
            break;
        }
        for (auto* p = outArcs(n).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int to = m_arcs[p->m_tValue].to;
            if (status[to] == kDone)
                continue;
            const float candidate = best[n] + arcScore(m_arcs[p->m_tValue].content);
            // The untouched test is needed because best starts at 0, which no candidate could
            // exceed. On a tie the earlier predecessor stays.
            if (status[to] == kUntouched || candidate > best[to]) {
                status[to] = kWaiting;
                best[to] = candidate;
                back[to] = n;
                heap.insert({to, candidate});
            }
        }
    }
    NLinkedList<unsigned int> path;
    // Nothing was ever taken from the heap, which means there was no start node.
    if (last == kNone)
        return path;
    // A start node leads only into cycles: no path ends, and a chain to the node taken last would
    // be a path to nowhere.
    if (!reachedEnd)
        Error::chuck("NNetwork::bestPath() - no path from a start node reaches an end node");
    for (unsigned int n = last; n != kNone; n = back[n])
        path.prepend(n);
    return path;
}

// Loops on a single node fail as well, since the destination must be strictly higher. The check
// rules out cycles and makes descending index order valid for completionScores.
template <class N, class A>
void NNetwork<N, A>::checkForwardArcs() const {
    for (unsigned int a = 0; a < m_nNumArcs; ++a)
        if (m_arcs[a].ok && m_arcs[a].to <= m_arcs[a].from)
            Error::chuck("NNetwork::bestPaths() - Network nodes not sorted");
}

// Going down through the indices, a node is reached only after all its successors, so its own
// completion is final when it is passed on to its predecessors. With arcs 0>1 -1, 1>3 -2, 0>2 -2
// and 2>3 -4, node 2 offers node 0 a score of -6, then node 1 offers -3, which wins.
template <class N, class A>
std::vector<A> NNetwork<N, A>::completionScores(std::vector<char>& known) const {
    std::vector<A> completion(m_nNumNodes, A());
    known.assign(m_nNumNodes, 0);
    for (unsigned int n = m_nNumNodes; n-- > 0;) {
        if (!m_pNodes[n].ok)
            continue;
        known[n] = 1;
        for (auto* p = inArcs(n).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int from = m_arcs[p->m_tValue].from;
            const A candidate = completion[n] + m_arcs[p->m_tValue].content;
            // The first candidate is taken without comparing, because the initial A() is no real
            // score and would beat any negative one.
            if (!known[from] || arcScore(candidate) > arcScore(completion[from])) {
                completion[from] = candidate;
                known[from] = 1;
            }
        }
    }
    return completion;
}

// Because the completions are exact, extending a theory never gives a better estimate than its
// own, so full paths come out best first. Nodes are not marked as done: a node is extended once
// for each partial path taken out at it, which is how the second and later paths are found.
template <class N, class A>
template <class Complete>
void NNetwork<N, A>::searchNBest(Complete const& complete) const {
    checkForwardArcs();
    std::vector<char> known;
    const std::vector<A> completion = completionScores(known);
    NHeap<NAStarNBestTheory> heap;
    const NLinkedList<unsigned int> starts = startNodes();
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
        heap.insert({p->m_tValue, 0, A(), arcScore(completion[p->m_tValue])});
    // Slot 0 is never used: a parent index of 0 means none.
    std::vector<NAStarNBestHistoryRecord> histories(1);
    while (heap.size() > 0) {
        const NAStarNBestTheory theory = heap.pop();
        if (outArcs(theory.node).firstElement() == nullptr) {
            NLinkedList<unsigned int> nodes;
            nodes.prepend(theory.node);
            for (unsigned int h = theory.history; h != 0; h = histories[h].parent)
                nodes.prepend(histories[h].node);
            if (!complete(nodes, theory.score))
                return;
        }
        // All extensions of this theory share one record, so common beginnings are stored once. An
        // end node also gets a record when the search goes on, but has no arcs to follow.
        histories.push_back({theory.node, theory.history});
        const unsigned int index = static_cast<unsigned int>(histories.size() - 1);
        for (auto* p = outArcs(theory.node).firstElement(); p != nullptr; p = p->m_pNext) {
            Arc const& arc = m_arcs[p->m_tValue];
            const A score = arc.content + theory.score;
            heap.insert({arc.to, index, score, arcScore(score + completion[arc.to])});
        }
    }
}

template <class N, class A>
NLinkedList<typename NNetwork<N, A>::NSinglePath> NNetwork<N, A>::bestPaths(unsigned const& maxPaths) const {
    NLinkedList<NSinglePath> result;
    // The callback appends before it compares sizes, so a limit of 0 would still return one path.
    // The arc order is checked here all the same.
    if (maxPaths == 0) {
        checkForwardArcs();
        return result;
    }
    searchNBest([&](NLinkedList<unsigned int> const& nodes, A const& score) {
        result.append({nodes, score});
        return result.size() < maxPaths;
    });
    return result;
}

template <class N, class A>
NLinkedList<typename NNetwork<N, A>::NSinglePathContent> NNetwork<N, A>::bestPathsDiffContent(
    unsigned const& maxPaths, unsigned const& maxComplete) const {
    NLinkedList<NSinglePathContent> result;
    unsigned int examined = 0;
    searchNBest([&](NLinkedList<unsigned int> const& nodes, A const& score) {
        NLinkedList<N> contents;
        for (auto* p = nodes.firstElement(); p != nullptr; p = p->m_pNext)
            contents.append(m_pNodes[p->m_tValue].content);
        bool duplicate = false;
        // Paths arrive best first, so the copy already in the result has the better or an equal
        // score and the later one can be dropped.
        for (auto* q = result.firstElement(); q != nullptr && !duplicate; q = q->m_pNext)
            duplicate = SameContents(q->m_tValue.contents, contents);
        if (!duplicate)
            result.append({contents, score});
        if (result.size() >= maxPaths)
            return false;
        // Duplicates count too. With maxComplete 3 and contents X, X, Y the result is X and Y, and
        // a fourth path is not looked at.
        ++examined;
        return maxComplete == 0 || examined < maxComplete;
    });
    return result;
}

template <class N, class A>
bool NNetwork<N, A>::SameContents(NLinkedList<N> const& a, NLinkedList<N> const& b) {
    // Equal sizes let the loop below step both lists while testing only one pointer for the end.
    if (a.size() != b.size())
        return false;
    for (auto *p = a.firstElement(), *q = b.firstElement(); p != nullptr; p = p->m_pNext, q = q->m_pNext)
        if (!(p->m_tValue == q->m_tValue))
            return false;
    return true;
}

// Two live arcs between the same nodes make it false: 0>1, 0>2, 1>2 passes, but 0>1, 0>1 does not.
// Dead slots are skipped and do not disturb the order.
template <class N, class A>
bool NNetwork<N, A>::checkSortedArcs() const {
    // A signed type wider than the indices lets -1 stand below node 0, so the first live arc
    // passes.
    long long previousFrom = -1;
    long long previousTo = -1;
    for (unsigned int a = 0; a < m_nNumArcs; ++a) {
        if (!m_arcs[a].ok)
            continue;
        const long long from = m_arcs[a].from;
        const long long to = m_arcs[a].to;
        if (from < previousFrom || (from == previousFrom && to <= previousTo))
            return false;
        previousFrom = from;
        previousTo = to;
    }
    return true;
}
