/*
 * Scales a frame of samples up by a whole-number gain, optionally subtracts its mean and
 * multiplies it by a fixed-point window, all in place. The weights are built once in init, while
 * the gain is chosen per frame and stays readable until the next apply.
 */
#include "frontend/nwindow.h"

#include <cmath>
#include <cstdint>

#include "base/nerror.h"

void NWindow::init(unsigned int const& n, bool const& useHamming, bool const& removeOffset) {
    m_nLength = n;
    m_bUseHamming = useHamming;
    m_weights.resize(n);
    m_bRemoveOffset = removeOffset;
    m_iScaling = 1;
    initHamming();
    m_bInitialised = true;
}

void NWindow::initHamming() {
    for (unsigned int i = 0; i < m_nLength; ++i) {
        // One sample has no window shape (the formula divides 0 by 0).
        if (!m_bUseHamming || m_nLength == 1) {
            // 65536 stands for 1.0.
            m_weights[i] = 65536;
            continue;
        }
        const float angle = (static_cast<float>(i) * 6.28318f) / (static_cast<float>(m_nLength) - 1.0f);
        m_weights[i] = static_cast<int>((0.54 - 0.46 * std::cos(static_cast<double>(angle))) * 65536.0);
    }
}

void NWindow::apply(NArray<int>& frame) {
    if (!m_bInitialised)
        Error::chuck("NWindow::apply() - NWindow::init() has to be called before running");
    if (frame.size() != m_nLength)
        Error::chuck("NWindow::apply() - Segmentation fault, lenght of input array should be %d, not %d",
                     m_nLength, frame.size());
    rescale(frame);
    applyHamming(frame);
}

void NWindow::rescale(NArray<int>& frame) {
    int peak = 0;
    bool clip = false;
    for (unsigned int i = 0; i < frame.size() && !clip; ++i) {
        const int x = frame[i];
        if (x >= -peak && x <= peak)
            continue;
        if (x > 32766 || x < -32766)
            clip = true;
        else
            peak = x < 0 ? -x : x;
    }
    // The scan stops at the first value beyond the limit, so peak may be incomplete here and is
    // not used.
    if (clip || peak > 32765) {
        m_iScaling = 1;
        for (unsigned int i = 0; i < frame.size(); ++i)
            frame[i] = frame[i] > 32766 ? 32766 : (frame[i] < -32766 ? -32766 : frame[i]);
        return;
    }
    // Integer division keeps the scaled peak at or below 32767: a peak of 100 gives 327 and 32700.
    // Silence is handled apart to avoid dividing by zero.
    m_iScaling = peak == 0 ? 32767 : 32767 / peak;
    for (unsigned int i = 0; i < frame.size(); ++i)
        frame[i] *= m_iScaling;
}

int NWindow::getOffset(NArray<int>& frame) const {
    int sum = 0;
    // With samples scaled to at most 32767, the sum fits an int up to 65538 samples.
    for (unsigned int i = 0; i < m_nLength; ++i)
        sum += frame[i];
    return m_nLength == 0 ? 0 : sum / static_cast<int>(m_nLength);
}

void NWindow::applyHamming(NArray<int>& frame) const {
    const int offset = m_bRemoveOffset ? getOffset(frame) : 0;
    for (unsigned int i = 0; i < m_nLength; ++i) {
        // A 64-bit product: after offset removal a difference can reach twice full scale.
        const int64_t product = static_cast<int64_t>(m_weights[i]) * (frame[i] - offset);
        // Rounds to nearest: weight 32768 and sample 3 give 98304, then 3, then 4 >> 1 = 2.
        frame[i] = static_cast<int>(((product >> 15) + 1) >> 1);
    }
}
