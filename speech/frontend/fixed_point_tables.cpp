#include "frontend/fixed_point_tables.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr double kQ27 = 134217728.0;

// Segment i of the logarithm covers mantissas 1 + i/128 to 1 + (i + 1)/128 in 512 steps. Its
// base is the chord offset that halves the worst error over the segment, moved to the nearest
// value whose low eight bits repeat the slope's high eight bits (the two fields of the entry
// overlap there).
uint32_t LogSegment(int i) {
    const int32_t nSlope =
        static_cast<int32_t>(std::lround(kQ27 * std::log2((129.0 + i) / (128.0 + i)) / 512.0));
    const double dBase = (15.0 + std::log2(1.0 + i / 128.0)) * kQ27;
    double dLow = 0.0, dHigh = 0.0;
    for (int f = 0; f < 512; ++f) {
        const double dTrue = (15.0 + std::log2(1.0 + i / 128.0 + f / 65536.0)) * kQ27;
        const double dError = dTrue - (dBase + static_cast<double>(nSlope) * f);
        if (f == 0 || dError < dLow)
            dLow = dError;
        if (f == 0 || dError > dHigh)
            dHigh = dError;
    }
    const double dTarget = dBase + (dLow + dHigh) / 2.0;
    const int64_t nOverlap = (nSlope >> 4) & 0xFF;
    const int64_t nAligned = (static_cast<int64_t>(dTarget) & ~int64_t{0xFF}) | nOverlap;
    int64_t nBest = nAligned;
    for (int64_t nCandidate : {nAligned - 256, nAligned + 256})
        if (std::fabs(static_cast<double>(nCandidate) - dTarget) <
            std::fabs(static_cast<double>(nBest) - dTarget))
            nBest = nCandidate;
    return static_cast<uint32_t>(static_cast<uint64_t>(nBest) << 4) | static_cast<uint32_t>(nSlope & 0xFFF);
}

FixedPointTables_t MakeTables() {
    FixedPointTables_t t{};
    for (int i = 0; i < 128; ++i)
        t.gLOG_LT[i] = LogSegment(i);
    for (int i = 0; i < 1024; ++i)
        t.q10exp_table[i] = static_cast<int16_t>(std::floor(1024.0 * std::exp(i / 1024.0)));
    for (int i = 0; i <= 256; ++i)
        t.pow10Mantissa[i] = static_cast<int16_t>(std::lround(2048.0 * std::pow(10.0, i / 256.0)));
    t.pow10Mantissa[257] = 0;
    const int16_t anScale[9] = {26844, 16777, 20972, 26214, 1, 10, 100, 1000, 10000};
    const int16_t anShift[4] = {28, 24, 21, 18};
    for (int i = 0; i < 9; ++i)
        t.pow10Scale[i] = anScale[i];
    for (int i = 0; i < 4; ++i)
        t.pow10Shift[i] = anShift[i];
    return t;
}

}  // namespace

const FixedPointTables_t& FE_FixedPointTables() {
    static const FixedPointTables_t s_stTables = MakeTables();
    return s_stTables;
}
