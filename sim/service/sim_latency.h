#pragma once
// The latency from each "Sensor" packet to the wheel command that answers it, over a run:
// answered packets give a sample, packets that the next one overtook count as missed.
#include <vector>

class CSimLatency {
public:
    void Add(double ms) { m_adSamples.push_back(ms); }
    void AddMissed() { ++m_nMissed; }

    int Count() const { return static_cast<int>(m_adSamples.size()); }
    int Missed() const { return m_nMissed; }
    // The nearest-rank percentile (0 to 100) of the samples; NaN without samples.
    double Percentile(double percent) const;
    double Max() const;

private:
    std::vector<double> m_adSamples;
    int m_nMissed = 0;
};
