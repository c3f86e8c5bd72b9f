/*
 * Computes a percentile and the maximum from the stored samples afresh on each call.
 */
#include "service/sim_latency.h"

#include <algorithm>
#include <cmath>
#include <limits>

double CSimLatency::Percentile(double percent) const {
    if (m_adSamples.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // nth_element reorders its input, so it works on a copy.
    std::vector<double> sorted = m_adSamples;
    // With 100 samples, 99 percent gives rank 99 and index 98; rank 0 is raised to the first
    // sample.
    const double rank =
        std::ceil(std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + index, sorted.end());
    return sorted[index];
}

double CSimLatency::Max() const {
    if (m_adSamples.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return *std::max_element(m_adSamples.begin(), m_adSamples.end());
}
