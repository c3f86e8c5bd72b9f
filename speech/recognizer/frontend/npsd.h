#pragma once
// NPSD: the magnitude (or, as an option, the power) of every spectral bin in integer arithmetic,
// with an integer square root, and the factor by which its output is scaled.
#include "base/narray.h"

class NPSD {
public:
    NPSD() : m_nShift(0), m_bInitialised(false), m_nBins(0), m_bPower(false) {}

    void init(unsigned int const& nBins, bool const& power);
    // spectrum[0] the real parts, spectrum[1] the imaginary parts; out one value per bin.
    void run(NArray<NArray<int>> const& spectrum, NArray<int>& out) const;
    // isqrt(x) with 16 fractional bits; 0 for negative x.
    int fixp_sqrt(int x) const;
    // sqrt(a^2 + b^2 + bias) / 2^shift without a 64-bit product.
    int fixp_sqrt_range(int const& a, int const& b, int bias, int shift) const;
    float getScalingFactor() const;

private:
    unsigned int m_nShift;
    bool m_bInitialised;
    unsigned int m_nBins;
    bool m_bPower;
};
