/*
 * Sums spectrum magnitudes into overlapping triangular filters spaced evenly on the mel scale.
 * init() places the corner points and turns them into rows of integer weights; run() then needs
 * only the first bin, the last tap and the weights of each channel.
 */
#include "frontend/nmelfilter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/nerror.h"

float NMelFilter::freq2mel(float const& f) const {
    return static_cast<float>(2595.0 * std::log10(1.0 + static_cast<double>(f) / 700.0));
}

float NMelFilter::mel2freq(float const& mel) const {
    return static_cast<float>(700.0 * (std::pow(10.0, static_cast<double>(mel) / 2595.0) - 1.0));
}

void NMelFilter::init(unsigned const& numChans, unsigned const& nBins, unsigned const& halfRate,
                      float const& loFreq, float const& hiFreq) {
    m_nChans = numChans;
    m_nBins = nBins;
    m_nHalfRate = halfRate;
    // Each filter uses three successive points, so n channels need n + 2.
    m_positions.resize(numChans + 2);
    m_pointBins.resize(numChans + 2);
    m_lastTap.resize(numChans);
    m_weights.resize(numChans);
    // The corners must be set first, since setFilters() reads them.
    setPoints(loFreq, hiFreq);
    setFilters();
    m_bInitialised = true;
}

void NMelFilter::setPoints(float const& loFreq, float const& hiFreq) {
    // A negative limit selects the default: 0 Hz below, half the sampling rate above.
    const float melLo = loFreq < 0.0f ? 0.0f : freq2mel(loFreq);
    const float hiHz = hiFreq < 0.0f ? static_cast<float>(m_nHalfRate) : hiFreq;
    const float melHi = freq2mel(hiHz);
    const float step =
        static_cast<float>(static_cast<double>(melHi - melLo) / (static_cast<float>(m_nChans) + 1.0));
    for (unsigned int i = 0; i < m_nChans + 2; ++i) {
        const float mel = melLo + static_cast<float>(i) * step;
        const float f = mel2freq(mel);
        // Positions are fractional bins: 1000 Hz with a half rate of 4000 and 128 bins lies at 32.
        // The rounded copy picks the bins, the exact one shapes the slopes.
        m_positions[i] = f / static_cast<float>(m_nHalfRate) * static_cast<float>(m_nBins);
        m_pointBins[i] = static_cast<unsigned int>(std::roundf(m_positions[i]));
    }
}

void NMelFilter::setFilters() {
    for (unsigned int c = 0; c < m_nChans; ++c) {
        const float p0 = m_positions[c], p1 = m_positions[c + 1], p2 = m_positions[c + 2];
        const int b0 = static_cast<int>(m_pointBins[c]);
        const int b1 = static_cast<int>(m_pointBins[c + 1]);
        const int b2 = static_cast<int>(m_pointBins[c + 2]);
        NArray<int>& row = m_weights[c];
        // Corners running backwards (a band refused by the converter) leave an empty filter.
        if (b2 < b0) {
            m_lastTap[c] = -1;
            row.resize(0);
            continue;
        }
        m_lastTap[c] = b2 - b0;
        row.resize(static_cast<unsigned int>(b2 - b0 + 1));
        // Rounding can put b1 on either side of the peak. A peak at 10.3 leaves bin 10 on the
        // rising side; a peak at 10.7 puts bin 11 on the falling side, where with p2 at 14.7 it
        // weighs 1 - 0.3 / 4 = 0.925, stored as 236.
        const int lastRising = p1 > static_cast<float>(b1) ? b1 : b1 - 1;
        for (int bin = b0; bin <= b2; ++bin) {
            float w;
            if (bin <= lastRising)
                w = (static_cast<float>(bin) - p0) / (p1 - p0);
            else
                w = (p1 - static_cast<float>(b1) - static_cast<float>(bin - b1)) / (p2 - p1) + 1.0f;
            // Weights have 8 fractional bits, so 1.0 is 256. An edge bin rounded to outside the
            // triangle would weigh less than 0 and gets 0.
            row[static_cast<unsigned int>(bin - b0)] = w < 0.0f ? 0 : static_cast<int>(w * 256.0f);
        }
    }
}

void NMelFilter::run(NArray<int> const& magnitudes, NArray<int>& out) const {
    if (!m_bInitialised)
        Error::chuck("NMelFilter::run - NMelFilter::init() must be called before running");
    if (magnitudes.size() != m_nBins)
        Error::chuck("NMelFilter::run - Segmentation fault, length of input should be %d, not %d", m_nBins,
                     magnitudes.size());
    if (out.size() != m_nChans)
        Error::chuck("NMelFilter::run() - Segmentation fault, lengh of output should be %d, not %d", m_nChans,
                     out.size());
    for (unsigned int c = 0; c < m_nChans; ++c) {
        const unsigned int b0 = m_pointBins[c];
        // A last tap of -1 marks an empty filter.
        if (m_lastTap[c] == -1 || b0 >= m_nBins) {
            out[c] = 0;
            continue;
        }
        int64_t sum = 0;
        // A band reaching half the rate has its last corner at m_nBins, one past the final
        // magnitude, so the taps stop there.
        for (int t = 0; t <= m_lastTap[c] && b0 + static_cast<unsigned int>(t) < m_nBins; ++t) {
            sum += static_cast<int64_t>(magnitudes[b0 + static_cast<unsigned int>(t)]) *
                   m_weights[c][static_cast<unsigned int>(t)];
            // Clamping after every tap keeps the sum within the int it is returned in.
            if (sum > INT32_MAX)
                sum = INT32_MAX;
            else if (sum < INT32_MIN)
                sum = INT32_MIN;
            // The threshold lies just below INT32_MAX, and the warning can repeat for each further
            // tap.
            if (sum > 2147418111)
                std::printf("WARNING - NMelFilter.runMel(). Risk of overflow (channel %d)\n", c);
        }
        out[c] = static_cast<int>(sum);
    }
}
