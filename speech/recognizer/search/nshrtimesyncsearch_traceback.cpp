// Tracebacks: the records every active theory shares are moved onto the best path while the
// recognition runs, and records no theory can reach are given back to the free list. In a lattice
// search a record's link names a multi-history record, read as its best pointer's history.
#include <vector>

#include "base/nerror.h"
#include "search/nshrtimesyncsearch.h"

unsigned int NSHRTimeSyncSearch::resolve(unsigned int const& history) const {
    return lattice() && history != 0 ? m_multiHistories[history][0].history : history;
}

bool NSHRTimeSyncSearch::partialTraceback() {
    return partialTracebackFromSHR(0);
}

bool NSHRTimeSyncSearch::partialTracebackFromSHR(unsigned int const& history) {
    if (!m_bRunning)
        Error::chuck("NSHRTimeSyncSearch::partialTracebackFromSHR() - recognition not running");
    if (m_nFrameCount == 0)
        return false;
    unsigned int h = history;
    if (h == 0) {
        NArray<NTSTheory> const& current = *m_pCurrent;
        unsigned int i = 0;
        while (i < m_nStateCount && !current[i].active())
            ++i;
        if (i == m_nStateCount)
            return false;
        h = current[i].history;
    }
    return traceback(h, history == 0);
}

bool NSHRTimeSyncSearch::traceback(unsigned int history, bool const& partial) {
    NHistoryFreeListBase& list = *m_historyList;
    const unsigned int none = 0xFFFFFFFFu;
    std::vector<char> marked;
    std::vector<unsigned int> position;
    if (partial) {
        marked.assign(list.size() + 1, 0);
        position.assign(list.size() + 1, none);
    }
    // The chain, newest first, down to the root (or, in a lattice, the last record output).
    std::vector<unsigned int> chain;
    for (unsigned int h = resolve(history);;) {
        chain.push_back(h);
        const unsigned int link = list.link(h) & NFreeListArray<int>::kLinkMask;
        if (link == 0 || (lattice() && h == m_nLastOutputHistory))
            break;
        h = resolve(link);
    }
    const std::vector<unsigned int> path(chain.rbegin(), chain.rend());
    const unsigned int n = static_cast<unsigned int>(path.size());
    unsigned int k = n - 1;
    if (partial) {
        for (unsigned int j = 0; j < n; ++j) {
            marked[path[j]] = 1;
            position[path[j]] = j;
        }
        std::vector<unsigned int> joins(n, 0);
        NArray<NTSTheory> const& current = *m_pCurrent;
        for (unsigned int i = 0; i < m_nStateCount; ++i) {
            if (!current[i].active())
                continue;
            unsigned int h = resolve(current[i].history);
            while (h != 0 && !marked[h]) {
                marked[h] = 1;
                h = resolve(list.link(h) & NFreeListArray<int>::kLinkMask);
            }
            if (h != 0 && position[h] != none)
                joins[position[h]] += 1;
        }
        if (!lattice())
            for (unsigned int h = 1; h <= list.size(); ++h)
                if (!marked[h])
                    list.removeIfUsed(h);
        if (joins[0] != 0)
            return false;
        k = n - 1;
        for (unsigned int j = 1; j < n; ++j)
            if (joins[j] != 0) {
                k = j;
                break;
            }
    }
    for (unsigned int j = 1; j <= k && j < n; ++j) {
        m_bestPath.append(list[path[j]]);
        if (lattice()) {
            m_nLastOutputHistory = path[j];
        } else {
            list.remove(path[j - 1]);
            list.setlink(path[j], 0);
        }
    }
    return k >= 1 && n > 1;
}
