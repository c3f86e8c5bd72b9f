// NStateNetwork: reversal with its LM scores, result markers pushed to the ends of their
// stretches, and the markers in front of convergent nodes.
#include "base/nerror.h"
#include "base/nlinkedlist.h"
#include "networks/nstatenetwork.h"

namespace {

bool Marked(NStateNetNode const& node) {
    return node.resultId != NStateNetwork::kNone;
}

}  // namespace

// The LM scores are reordered first, while arc numbers are still those of the forward network;
// pushing comes last, so that it follows the reversed arcs.
void NStateNetwork::reverse(bool const& pushMarkers) {
    reverseLMScores();
    Compact::reverse();
    if (pushMarkers)
        pushForwardAllResultMarkers();
}

// The counting sort of the arc reversal, applied to the LM scores, so that score i belongs to
// arc i again once the arcs are reversed.
void NStateNetwork::reverseLMScores() {
    if (m_lmScores.size() == 0)
        return;
    NArray<unsigned int> position;
    reversalOrder(position);
    NAutoArray<int> reordered;
    reordered.resize(numArcs(), 0);
    // position[a] is the number arc a gets by the reversal. lmScore answers 0 past the end of a
    // short table, so the new table holds a score for every arc.
    for (unsigned int a = 0; a < numArcs(); ++a)
        reordered[position[a]] = lmScore(a);
    m_lmScores = reordered;
}

// Walks from each marked node through unmarked ones and gives the marker to the nodes whose
// successors, self-loops aside, are all marked or the end node. In the chain 2 (result 0) -> 3 ->
// 4 -> end, node 4 gets result 0 and node 2 loses it.
void NStateNetwork::pushForwardAllResultMarkers() {
    const unsigned int n = numNodes();
    // New markers are collected apart because every walk must see the old ones; a marker moved
    // early would cut a later walk short.
    NArray<unsigned int> newMarker(n);
    for (unsigned int i = 0; i < n; ++i)
        newMarker[i] = kNone;
    for (unsigned int start = 0; start < n; ++start) {
        const unsigned int result = node(start).content.resultId;
        if (result == kNone)
            continue;
        NLinkedList<unsigned int> work;
        work.append(start);
        unsigned int steps = 0;
        while (work.size() > 0) {
            const unsigned int m = work.head();
            work.removeHead();
            // Visited nodes are not recorded, so a loop of unmarked nodes would refill the list
            // for ever; this limit ends such a walk with an error.
            if (++steps > n)
                Error::chuck(
                    "NStateNetwork::pushForwardAllResultMarkers() - too many path steps - there must be a "
                    "within-result loop");
            unsigned int total = 0;
            unsigned int marked = 0;
            const NArcRange range = outArcs(m);
            for (unsigned int a = range.first; a < range.end; ++a) {
                const unsigned int d = arc(a).to;
                if (d == m)
                    continue;
                ++total;
                if (d == endNode() || Marked(node(d).content))
                    ++marked;
                else
                    work.prepend(d);
            }
            // Either the walk goes on through the successors just queued, or there are none, and
            // at such a dead end the marker is dropped.
            if (marked == 0)
                continue;
            if (marked != total)
                Error::chuck(
                    "NStateNetwork::pushForwardAllResultMarkers() - point in network where both result and "
                    "non-result occurs");
            if (newMarker[m] != kNone && newMarker[m] != result)
                Error::chuck("NStateNetwork::pushForwardAllResultMarkers() - clashing results");
            newMarker[m] = result;
        }
    }
    for (unsigned int i = 0; i < n; ++i)
        nodeContent(i).resultId = newMarker[i];
}

// Finds the nodes where paths with different last markers meet and gives the unmarked nodes in
// front of them one shared result. A node is normally taken once all its predecessors are;
// label[x] is the marked or convergent node passed last on the way to x.
void NStateNetwork::markConvergentNodes() {
    if (m_bStateResults)
        return;
    const unsigned int n = numNodes();
    NArray<unsigned int> inDegree(n);
    NArray<unsigned int> label(n);
    NArray<bool> convergent(n);
    NArray<bool> seen(n);
    for (unsigned int i = 0; i < n; ++i) {
        label[i] = kNone;
        const NArcRange range = outArcs(i);
        for (unsigned int a = range.first; a < range.end; ++a)
            if (arc(a).to != i && arc(a).to < n)
                inDegree[arc(a).to] += 1;
    }
    NLinkedList<unsigned int> stack;
    stack.prepend(startNode());
    seen[startNode()] = true;
    for (unsigned int taken = 0; taken < n; ++taken) {
        unsigned int c = kNone;
        // Every node left still waits for a predecessor, as at the entry of a loop. The
        // lowest-numbered one already seen is taken early as convergent, so that the walk can go
        // on.
        if (stack.size() == 0) {
            for (unsigned int i = 0; i < n && c == kNone; ++i)
                if (inDegree[i] != 0 && seen[i] && i != endNode())
                    c = i;
            if (c == kNone)
                Error::chuck("internal error - network traversal fail");
            label[c] = c;
            convergent[c] = true;
        } else {
            c = stack.head();
            stack.removeHead();
        }
        if (Marked(node(c).content))
            label[c] = c;
        const NArcRange range = outArcs(c);
        for (unsigned int a = range.first; a < range.end; ++a) {
            const unsigned int d = arc(a).to;
            if (d == c)
                continue;
            seen[d] = true;
            // A node taken as convergent is walked again when its last predecessor is.
            if (inDegree[d] != 0 && --inDegree[d] == 0)
                stack.prepend(d);
            // The first path to reach d hands over its label. A later one with another label makes
            // d convergent and its own label, which the nodes behind it then inherit.
            if (label[d] == kNone)
                label[d] = label[c];
            else if (label[d] != d && label[d] != label[c]) {
                label[d] = d;
                convergent[d] = true;
            }
        }
    }
    // The longest table's size is an index that none of the four uses yet: 2 word ids and 3 texts
    // give 3. Empty tables stay empty.
    unsigned int result = m_wordIds.size();
    for (unsigned int size : {m_resultStrings.size(), m_pronIds.size(), m_phoneIds.size()})
        result = size > result ? size : result;
    for (NAutoArray<unsigned int>* table : {&m_wordIds, &m_pronIds, &m_phoneIds})
        if (table->size() != 0)
            (*table)[result] = kNone;
    if (m_resultStrings.size() != 0) {
        // The old texts are read before build replaces them; the last entry stays unset and is the
        // new result's empty text.
        NArray<NString> texts(result + 1);
        for (unsigned int i = 0; i < result; ++i)
            texts[i] = stringResult(i);
        m_resultStrings.build(texts);
    }
    for (unsigned int i = 0; i < n; ++i) {
        if (Marked(node(i).content))
            continue;
        const NArcRange range = outArcs(i);
        for (unsigned int a = range.first; a < range.end; ++a)
            if (arc(a).to != i && convergent[arc(a).to]) {
                nodeContent(i).resultId = result;
                break;
            }
    }
}
