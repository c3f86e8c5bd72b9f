/*
 * Turns a complex spectrum into one integer per bin: the magnitude through an integer square root,
 * or the power through floats. init() sets the bin count, the mode and a shift that grows with the
 * count, and run() refuses to work before it. getScalingFactor() repeats the scaling of run() from
 * the same shift, so the two must change together.
 */
#include "frontend/npsd.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/nerror.h"

namespace {

// The largest r with r * r <= v, bit by bit.
uint32_t IntegerSqrt(uint32_t v) {
    // For 10 the starting bit is 4; subtracting 4 and then 5 gives 3. For 0 the bit shifts down to
    // 0 and both loops end.
    uint32_t result = 0;
    uint32_t bit = 1u << 30;
    while (bit > v)
        bit >>= 2;
    while (bit != 0) {
        if (v >= result + bit) {
            v -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return result;
}

// Rounded division by 2^k, k >= 1.
int RoundShift(int v, int k) {
    return ((v >> (k - 1)) + 1) >> 1;
}

}  // namespace

void NPSD::init(unsigned int const& nBins, bool const& power) {
    m_nBins = nBins;
    m_bPower = power;
    if (power)
        std::printf(
            "NPSD::init - warning, UsePower option (instead of using amplitude) has not been tested "
            "thoroughly. There may remain scaling/fixed point issues\n");
    // The cast truncates log2(2 * (nBins - 1)): 200 bins give log2(398) = 8.6, so the shift is 8.
    m_nShift =
        static_cast<unsigned int>(std::log(2.0 * (static_cast<double>(nBins) - 1.0)) / 0.6931471805599453);
    m_bInitialised = true;
}

int NPSD::fixp_sqrt(int x) const {
    if (x < 0)
        return 0;
    return static_cast<int>(IntegerSqrt(static_cast<uint32_t>(x)) << 16);
}

// Both inputs are divided by 2^e to keep the sum of squares small, and bias by 2^(2e) because it
// is added to squares; `down` gives the root its 2^e back. For a = 196608, b = 262144, bias =
// 65536, shift = 1: e = 5, root 10240, down = 12, result 163840.
int NPSD::fixp_sqrt_range(int const& a, int const& b, int bias, int shift) const {
    int aa = std::abs(a);
    int bb = std::abs(b);
    const uint32_t ha = static_cast<uint32_t>(aa >> 14);
    const uint32_t hb = static_cast<uint32_t>(bb >> 14);
    uint32_t m = hb * hb + ha * ha;
    int e = 0;
    while (m != 0) {
        m >>= 2;
        ++e;
    }
    if (e > 0) {
        aa = RoundShift(aa, e);
        bb = RoundShift(bb, e);
        bias = RoundShift(bias, 2 * e);
    }
    const uint32_t v = static_cast<uint32_t>(aa) * static_cast<uint32_t>(aa) +
                       static_cast<uint32_t>(bb) * static_cast<uint32_t>(bb) + static_cast<uint32_t>(bias);
    const int64_t scaled = static_cast<int64_t>(IntegerSqrt(v)) << 16;
    const int down = shift + 16 - e;
    return static_cast<int>(down >= 0 ? scaled >> down : scaled << -down);
}

float NPSD::getScalingFactor() const {
    if (m_bPower)
        return static_cast<float>(256.0 / std::pow(2.0, 2.0 * (m_nShift + 8)));
    return static_cast<float>(256.0 / std::pow(2.0, m_nShift));
}

void NPSD::run(NArray<NArray<int>> const& spectrum, NArray<int>& out) const {
    if (!m_bInitialised)
        Error::chuck("NPSD::run() - NPSD::init() has to be called before runing");
    const unsigned int nFound = spectrum.size() < 2 ? 0 : spectrum[0].size();
    if (nFound != m_nBins || (spectrum.size() >= 2 && spectrum[1].size() != m_nBins))
        Error::chuck("NPSD::run() - Segmentation fault, length of input should be %d, not %d", m_nBins,
                     nFound);
    if (out.size() != m_nBins)
        Error::chuck("NPSD::run() - Segmentation fault, lengh of output should be %d, not %d", m_nBins,
                     out.size());
    // Cast before subtracting, so that a shift below 8 gives a negative number instead of
    // wrapping.
    const int shift = static_cast<int>(m_nShift) - 8;
    const float divisor = static_cast<float>(std::pow(2.0, 2.0 * m_nShift + 8));
    for (unsigned int k = 0; k < m_nBins; ++k) {
        const int re = spectrum[0][k];
        const int im = spectrum[1][k];
        if (m_bPower) {
            const float fim = static_cast<float>(im);
            const float fre = static_cast<float>(re);
            out[k] = static_cast<int>((fim * fim + fre * fre + 65536.0f) / divisor);
        } else {
            // 65536 is 256 squared, so a bin of zeros gives 256 / 2^shift, for example 128 when
            // shift is 1.
            out[k] = fixp_sqrt_range(re, im, 65536, shift);
        }
    }
}
