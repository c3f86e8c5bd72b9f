// The word-end lattice of a lattice search: from the end record backwards, every history that a
// path within the margin of the best reaches becomes a node, expanded once, best first.
#include <vector>

#include "base/nerror.h"
#include "base/nheap.h"
#include "search/nshrtimesyncsearch.h"

NFLogProbNetwork<NHistoryRecord> const& NSHRTimeSyncSearch::multiPath(int const& latticeMargin) {
    if (!m_bComplete)
        Error::chuck("NSHRTimeSyncSearch::multiPath() - recognition not complete");
    if (!lattice())
        Error::chuck("NSHRTimeSyncSearch::multiPath() - lattice computation not done in forward path");
    if (m_lattice.numNodes() > 0 || m_nFrameCount == 0 || m_nFinalHistory == 0)
        return m_lattice;
    NHistoryFreeListBase& list = *m_historyList;
    const long long threshold = static_cast<long long>(m_iFinalScore) - latticeMargin;
    const unsigned int endRecord =
        list.insert(m_nFinalHistory, NHistoryRecord::kNoState, m_nFrameCount, m_iFinalScore);
    const unsigned int none = 0xFFFFFFFFu;
    std::vector<unsigned int> nodeOf(list.size() + 1, none);
    nodeOf[endRecord] = m_lattice.addNode(list[endRecord]);
    NHeap<NReverseLatticeTheory> heap;
    heap.insert({endRecord, m_iFinalScore});
    while (heap.size() > 0) {
        const NReverseLatticeTheory top = heap.pop();
        const unsigned int multi = list.link(top.history) & NFreeListArray<int>::kLinkMask;
        if (multi == 0 || top.score < threshold)
            continue;
        NStateMultiHistoryRecord const& pointers = m_multiHistories[multi];
        const int b = pointers[0].score;
        for (unsigned int k = 0; k < pointers.size(); ++k) {
            const long long s = static_cast<long long>(top.score) + pointers[k].score - b;
            if (s < threshold)
                break;
            const unsigned int q = pointers[k].history;
            if (nodeOf[q] == none) {
                nodeOf[q] = m_lattice.addNode(list[q]);
                heap.insert({q, static_cast<int>(s)});
            }
            m_lattice.addArc(nodeOf[q], nodeOf[top.history],
                             list[top.history].score - list[q].score + (pointers[k].score - b));
        }
    }
    // A lattice search kept its records past the stop for this.
    if (m_bReleaseHistories)
        releaseStorage();
    return m_lattice;
}
