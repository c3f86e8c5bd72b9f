#pragma once
// NMelFilter: triangular filters equally spaced on the mel scale over the magnitude bins, with
// weights of 8 fractional bits.
#include "base/narray.h"

class NMelFilter {
public:
    NMelFilter() : m_nChans(0), m_nBins(0), m_nHalfRate(0), m_bInitialised(false) {}

    // loFreq and hiFreq in Hz, negative for 0 Hz and halfRate.
    void init(unsigned const& numChans, unsigned const& nBins, unsigned const& halfRate, float const& loFreq,
              float const& hiFreq);
    // A filter sum that would leave 32 bits is held at the largest value (with a warning).
    void run(NArray<int> const& magnitudes, NArray<int>& out) const;
    float getScalingFactor() const { return 256.0f; }
    float freq2mel(float const& f) const;
    float mel2freq(float const& mel) const;

    NArray<float> const& pointPositions() const { return m_positions; }
    NArray<unsigned int> const& pointBins() const { return m_pointBins; }
    NArray<int> const& lastTaps() const { return m_lastTap; }
    NArray<NArray<int>> const& weights() const { return m_weights; }

private:
    void setPoints(float const& loFreq, float const& hiFreq);
    void setFilters();

    unsigned int m_nChans;
    unsigned int m_nBins;
    unsigned int m_nHalfRate;
    bool m_bInitialised;
    NArray<float> m_positions;
    NArray<unsigned int> m_pointBins;
    NArray<int> m_lastTap;
    NArray<NArray<int>> m_weights;
};
