/*
 * Computes the regression slope of the frame that lies m_nWindow places behind the newest one in a
 * history whose head is the newest. isFrame both decides whether that frame exists and computes
 * its result, and getFrame then hands the result out; init must come before either.
 */
#include "frontend/ndelta.h"

#include <cstdint>
#include <vector>

#include "base/nerror.h"

void NDelta::init(unsigned const& window, unsigned const& dimension) {
    m_nWindow = window;
    m_nDimension = dimension;
    // Twice the sum of the squares 1 to window: for a window of 2, 2 * (1 + 4) = 10.
    m_iDenominator = static_cast<int>(2.0 * window * (window + 1) * (2 * window + 1) / 6.0);
    m_result.resize(dimension);
    m_bInitialised = true;
    m_bReady = false;
}

bool NDelta::isFrame(NLinkedList<NArray<int>> const& history) {
    if (!m_bInitialised)
        Error::chuck("NDelta::isFrame - NDelta::init() has to be called before computing the first frame");
    const unsigned int n = history.size();
    // The centre frame needs its m_nWindow successors, but not its predecessors.
    if (n < m_nWindow + 1)
        return false;
    if (history.head().size() != m_nDimension)
        Error::chuck("NDelta::isFrame - head of the list should have %d elements, not %d", m_nDimension,
                     history.head().size());
    // The frames the regression reads, newest first, in one walk of the list.
    std::vector<NArray<int> const*> frames;
    for (auto* p = history.firstElement(); p != nullptr && frames.size() <= 2 * m_nWindow; p = p->m_pNext)
        frames.push_back(&p->m_tValue);
    NArray<int> const& oldest = history.tail();
    for (unsigned int i = 0; i < m_nDimension; ++i) {
        // 64-bit sums: differences of large c0 values leave 32 bits and would wrap.
        long long sum = 0;
        for (unsigned int k = 0; k < m_nWindow; ++k) {
            const unsigned int j = 2 * m_nWindow - k;
            // Past frames that do not exist yet are replaced by the oldest one. With a window of 2
            // and three frames, both j = 4 and j = 3 fall back to it.
            NArray<int> const& past = j >= n ? oldest : *frames[j];
            sum +=
                static_cast<long long>(m_nWindow - k) * (static_cast<long long>((*frames[k])[i]) - past[i]);
        }
        // The division truncates towards zero; a window of 0 has no slope and gives 0.
        const long long delta = m_iDenominator == 0 ? 0 : sum / m_iDenominator;
        m_result[i] =
            static_cast<int>(delta > INT32_MAX ? INT32_MAX : (delta < INT32_MIN ? INT32_MIN : delta));
    }
    m_bReady = true;
    return true;
}

// The reference is to the one result buffer, which the next successful isFrame overwrites.
NArray<int> const& NDelta::getFrame() const {
    if (!m_bReady)
        Error::chuck("NDelta::getFrame - called NDelta::getFrame while no available frame");
    return m_result;
}
