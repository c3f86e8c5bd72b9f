#pragma once
// NWindow: block scaling of one frame of samples to full range, optional removal of its mean and
// the Hamming (or rectangular) window in 16-bit fixed point.
#include "base/narray.h"

class NWindow {
public:
    NWindow()
        : m_nLength(0), m_bInitialised(false), m_bUseHamming(false), m_bRemoveOffset(false), m_iScaling(1) {}

    void init(unsigned int const& n, bool const& useHamming, bool const& removeOffset);
    // rescale, then applyHamming, in place.
    void apply(NArray<int>& frame);
    // Gain towards a peak of 32767, or clipping to +-32766 when the frame is already at full scale.
    void rescale(NArray<int>& frame);
    int getOffset(NArray<int>& frame) const;
    void applyHamming(NArray<int>& frame) const;
    void initHamming();
    NArray<int> const& getHamming() const { return m_weights; }
    int getScalingFactor() const { return m_iScaling; }

private:
    unsigned int m_nLength;
    bool m_bInitialised;
    bool m_bUseHamming;
    bool m_bRemoveOffset;
    NArray<int> m_weights;
    int m_iScaling;
};
