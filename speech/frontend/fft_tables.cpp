/*
 * Builds the FFT constants from their trigonometric definitions on the first call of FE_FftTables;
 * later calls return the same read-only object.
 */
#include "frontend/fft_tables.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

int BitReverse(int value, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((value >> b) & 1) << (bits - 1 - b);
    return r;
}

// A Q31 value with 16-bit precision: the Q15 value times 65536.
int32_t Q31From16Bits(double value) {
    // The shift is done unsigned because 1.0 becomes 32768, which would land on the sign bit and
    // read as -1. The twiddle tables hold no angle of 0, where this would happen.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 32768.0)))
                                << 16);
}

void SetTwiddle(int32_t* pair, double angle) {
    pair[0] = Q31From16Bits(std::cos(angle));
    pair[1] = Q31From16Bits(-std::sin(angle));
}

FftTables_t MakeTables() {
    FftTables_t t{};
    for (int i = 0; i < 511; ++i)
        t.s_Swapindexs[i] = static_cast<int16_t>(2 * BitReverse(i + 1, 9) + 1);
    t.s_Swapindexs[511] = 2;
    for (int s = 0; s < 9; ++s) {
        const double m = 2 << s;
        t.SIN_THETA[s] = static_cast<int32_t>(std::sin(-2.0 * kPi / m) * 16777216.0);
        const double dHalf = std::sin(kPi / m);
        t.SIN_THETA_BY2_MUL[s] = static_cast<int32_t>(-2.0 * dHalf * dHalf * 16777216.0);
    }
    // Stage 0 has a single twiddle, so the step computed from this entry is discarded before any
    // butterfly uses it.
    t.SIN_THETA[0] = 1;
    for (int j = 0; j < 128; ++j)
        t.br_256[j] = static_cast<int16_t>(2 * BitReverse(j, 7));
    // The loops must nest as in fftr_fx_256, whose running counter reads these entries in
    // sequence: 32 + 48 + 56 + 60 + 62 + 63 = 321.
    int nNext = 0;
    for (int span = 2; span <= 64; span <<= 1)
        for (int group = 0; group < 128 / (2 * span); ++group)
            for (int j = 1; j < span; ++j)
                SetTwiddle(t.Wb_New_NEW[nNext++], 2.0 * kPi * j / (2 * span));
    for (int k = 1; k <= 63; ++k)
        SetTwiddle(t.Wb_New_FFT2[k - 1], 2.0 * kPi * k / 256.0);
    return t;
}

}  // namespace

const FftTables_t& FE_FftTables() {
    static const FftTables_t s_stTables = MakeTables();
    return s_stTables;
}
