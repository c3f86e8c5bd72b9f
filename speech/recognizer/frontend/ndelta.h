#pragma once
// NDelta: the regression d = sum_k k (c[t+k] - c[t-k]) / (2 sum_k k^2) over a window of W frames
// on each side, centred W places back in a newest-first history; missing older frames are
// replaced by the oldest one.
#include "base/narray.h"
#include "base/nlinkedlist.h"

class NDelta {
public:
    NDelta() : m_bInitialised(false), m_nWindow(0), m_nDimension(0), m_iDenominator(0), m_bReady(false) {}

    void init(unsigned const& window, unsigned const& dimension);
    // False, changing nothing, while the history holds fewer than W + 1 frames.
    bool isFrame(NLinkedList<NArray<int>> const& history);
    NArray<int> const& getFrame() const;

private:
    bool m_bInitialised;
    unsigned int m_nWindow;
    unsigned int m_nDimension;
    int m_iDenominator;
    bool m_bReady;
    NArray<int> m_result;
};
