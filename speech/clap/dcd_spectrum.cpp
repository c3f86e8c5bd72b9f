/*
 * Turns 160 samples into an interleaved complex spectrum, in integer arithmetic until the final
 * conversion to float. A frame is scaled by its own gain, freed of its mean, pre-emphasised,
 * windowed and zero-padded to 256 values. These are transformed as 128 complex numbers, split into
 * the bins of the real signal, and scaled back. dcd_FeatureExt carries the last sample from frame
 * to frame, so frames must arrive in order, with dcd_feat_init before a new signal.
 */
#include "clap/dcd_spectrum.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t FFT_WORDS = 256;
// 1 + 2 + 4 + ... + 64 factors, one run for each of the seven stages.
constexpr int32_t TWIDDLES = 127;
constexpr int32_t SPLIT_TWIDDLES = 63;

struct CTables {
    int16_t ham[DCD_FRAME_LEN];
    int32_t wr[TWIDDLES];
    int32_t wi[TWIDDLES];
    int16_t y[SPLIT_TWIDDLES];

    CTables() {
        const double pi = 3.14159265358979323846;
        for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
            ham[i] = static_cast<int16_t>(32768.0 * (0.54 - 0.46 * std::cos(2.0 * pi * i / 159.0)));
        int32_t n = 0;
        for (int32_t mmax = 2; mmax <= 128; mmax *= 2) {
            for (int32_t j = 0; j < mmax / 2; ++j, ++n) {
                // The cast truncates toward zero, so negative values end nearer zero than positive
                // ones: 45 degrees gives 181 and 135 degrees gives -180.
                wr[n] = static_cast<int32_t>(256.0 * std::cos(2.0 * pi * j / mmax) + 0.5);
                wi[n] = static_cast<int32_t>(256.0 * std::sin(2.0 * pi * j / mmax) + 0.5);
            }
        }
        for (int32_t j = 0; j < SPLIT_TWIDDLES; ++j)
            y[j] = static_cast<int16_t>(256.0 * std::cos((j + 1) * pi / 128.0) + 0.5);
    }
};

const CTables& Tables() {
    static const CTables tables;
    return tables;
}

int16_t s_nPrevious = 0;

int16_t Saturate16(int64_t v) {
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return static_cast<int16_t>(v);
}

// In-place transform of 128 complex values (real part first), Σ z[m]·e^(+2πi·mk/128), with Q8
// twiddles and no scaling between stages. `d` addresses the words 1-based as the classic routine.
void ComplexTransform(int32_t* data) {
    const auto d = [data](int32_t i) -> int32_t& { return data[i - 1]; };
    int32_t j = 1;
    // Bit-reversal reordering: j is the reversed partner of i, and the test j > i swaps each pair
    // only once.
    for (int32_t i = 1; i < FFT_WORDS; i += 2) {
        if (j > i) {
            const int32_t tr = d(j);
            const int32_t ti = d(j + 1);
            d(j) = d(i);
            d(j + 1) = d(i + 1);
            d(i) = tr;
            d(i + 1) = ti;
        }
        int32_t m = FFT_WORDS >> 1;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    const CTables& t = Tables();
    int32_t nTwiddle = 0;
    // mmax is the distance in words between the two halves of a butterfly. Twiddles are read in
    // the order CTables stores them, so both loops must change together.
    for (int32_t mmax = 2; FFT_WORDS > mmax; mmax *= 2) {
        const int32_t istep = 2 * mmax;
        for (int32_t m = 1; m < mmax; m += 2, ++nTwiddle) {
            const int64_t wr = t.wr[nTwiddle];
            const int64_t wi = t.wi[nTwiddle];
            for (int32_t i = m; i <= FFT_WORDS; i += istep) {
                const int32_t k = i + mmax;
                const int32_t tempr = static_cast<int32_t>((wr * d(k) - wi * d(k + 1)) >> 8);
                const int32_t tempi = static_cast<int32_t>((wi * d(k) + wr * d(k + 1)) >> 8);
                d(k) = d(i) - tempr;
                d(k + 1) = d(i + 1) - tempi;
                d(i) += tempr;
                d(i + 1) += tempi;
            }
        }
    }
}

int32_t MulQ8(int32_t w, int32_t v) {
    return static_cast<int32_t>((static_cast<int64_t>(w) * v) >> 8);
}

// The forward split step that turns the half-size transform into the real one's bins 1..63
// and 65..127; bins 0 and 64 keep the half-size values.
void SplitStep(int32_t* data) {
    const auto d = [data](int32_t i) -> int32_t& { return data[i - 1]; };
    const int16_t* y = Tables().y;
    // Pairs bin k = i - 1 with bin 128 - k, for example 1 with 127. The table holds only cosines,
    // so the sine comes from the mirrored entry 64 - i. All four sums are taken before any word is
    // overwritten.
    for (int32_t i = 2; i <= 64; ++i) {
        const int32_t i1 = 2 * i - 1;
        const int32_t i2 = 2 * i;
        const int32_t i3 = 259 - 2 * i;
        const int32_t i4 = 260 - 2 * i;
        const int32_t wr = y[i - 2];
        const int32_t wi = y[64 - i];
        const int32_t sumEven = d(i1) + d(i3);
        const int32_t diffOdd = d(i2) - d(i4);
        const int32_t sumOdd = d(i2) + d(i4);
        const int32_t diffEven = d(i3) - d(i1);
        d(i1) = (sumEven + MulQ8(wr, sumOdd) - MulQ8(wi, diffEven)) >> 1;
        d(i2) = (diffOdd + MulQ8(wr, diffEven) + MulQ8(wi, sumOdd)) >> 1;
        d(i3) = (sumEven - MulQ8(wr, sumOdd) + MulQ8(wi, diffEven)) >> 1;
        d(i4) = (MulQ8(wr, diffEven) - diffOdd + MulQ8(wi, sumOdd)) >> 1;
    }
}

}  // namespace

const int16_t* dcd_fe_HammingTable() {
    return Tables().ham;
}

const int32_t* dcd_fe_TwiddleCosTable() {
    return Tables().wr;
}

const int32_t* dcd_fe_TwiddleSinTable() {
    return Tables().wi;
}

const int16_t* dcd_fe_SplitTable() {
    return Tables().y;
}

void dcd_frontend_feature_init() {
    s_nPrevious = 0;
}

void dcd_feat_init() {
    dcd_frontend_feature_init();
}

int32_t dcd_fe_FrameGain(const int16_t* frame) {
    // Starting at 1 keeps the division below defined for silence.
    int64_t energy = 1;
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
        energy += (static_cast<int32_t>(frame[i]) * frame[i]) >> 6;
    if (energy > INT32_MAX)
        return 1;
    const int64_t q = (int64_t{1} << 30) / energy;
    // Finds the integer square root of q bit by bit. A constant amplitude of 1000 gives energy
    // 2500001, q = 429 and a gain of 20; silence reaches the cap of 32767.
    int64_t g = 0;
    for (int32_t bit = 14; bit >= 0; --bit) {
        const int64_t trial = g | (int64_t{1} << bit);
        if (trial * trial <= q)
            g = trial;
    }
    // Energy above 2^30 makes q zero, yet the caller divides by the gain, so it must be at least
    // 1.
    return g == 0 ? 1 : static_cast<int32_t>(g);
}

void dcd_fe_fu_GetFeature(const int16_t* frame, int16_t previous, float* spectrum) {
    const int32_t g = dcd_fe_FrameGain(frame);
    int16_t scaled[DCD_FRAME_LEN];
    int64_t sum = 0;
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i) {
        scaled[i] = Saturate16((static_cast<int32_t>(frame[i]) * g) >> 4);
        sum += scaled[i];
    }
    // 410 / 65536 approximates 1 / 160: a sum of 160000 gives 1000.
    const int32_t mean = static_cast<int32_t>((sum * 410) >> 16);
    const int16_t* ham = Tables().ham;
    int32_t data[FFT_WORDS] = {};
    // The carried sample gets this frame's gain and mean, so the pre-emphasis sees no change of
    // scale at the frame boundary.
    int64_t before = Saturate16((static_cast<int32_t>(previous) * g) >> 4) - mean;
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i) {
        const int64_t centred = scaled[i] - mean;
        const int64_t emphasised = (1024 * centred - 976 * before) >> 10;
        data[i] = static_cast<int32_t>(((emphasised * ham[i]) >> 15) + 1);
        before = centred;
    }
    ComplexTransform(data);
    SplitStep(data);
    // Formed in 64 bits: near full scale the gain ends at 1 or 2 and the product leaves 32 bits.
    const int64_t k = 4000 / g;
    // k undoes the frame gain so that loudness survives into the band powers; a gain of 20 gives
    // 200. A gain above 4000, from an energy of 67 or less, gives 0 and so an all-zero spectrum.
    for (int32_t j = 0; j < DCD_SPECTRUM_LEN; ++j)
        spectrum[j] = static_cast<float>(k * data[j]) * (1.0f / 32768.0f);
}

void dcd_FeatureExt(const int16_t* frame, float* spectrum) {
    int16_t copy[DCD_FRAME_LEN];
    std::memcpy(copy, frame, sizeof(copy));
    dcd_fe_fu_GetFeature(copy, s_nPrevious, spectrum);
    // Stored unscaled because the next frame applies its own gain, and only after the call above
    // has used the old value.
    s_nPrevious = copy[DCD_FRAME_LEN - 1];
}

void dcd_feat_FeatExtAndPacking(const int16_t* frame, float* spectrum) {
    dcd_FeatureExt(frame, spectrum);
}
