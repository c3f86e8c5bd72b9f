/*
 * Checks the integer frame spectrum against values worked out by formula and against a direct
 * floating-point transform of the same frame. The Spectrum helper passes the previous sample
 * explicitly, so its result does not depend on the sample kept between frames; the last test goes
 * through the stateful calls and resets that state first. Comparisons with the float transform
 * allow 2 % for integer rounding, while tables, gains and zero spectra must match exactly.
 */
#include "clap/dcd_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using Frame = std::vector<int16_t>;

Frame Tone(double hz, double amplitude, double phase = 0.3) {
    Frame f(DCD_FRAME_LEN);
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
        f[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / 8000.0 + phase)));
    return f;
}

std::vector<float> Spectrum(const Frame& f, int16_t previous = 0) {
    std::vector<float> s(DCD_SPECTRUM_LEN);
    dcd_fe_fu_GetFeature(f.data(), previous, s.data());
    return s;
}

// Bin k of the pre-emphasised, Hamming-windowed frame, scaled as the detector scales it.
std::complex<double> ReferenceBin(const Frame& f, int32_t k) {
    double mean = 0;
    for (int16_t v : f)
        mean += v;
    mean /= DCD_FRAME_LEN;
    std::complex<double> sum;
    // The sample before the frame counts as 0, which is -mean once the mean is removed. The
    // reference therefore matches Spectrum only with its default previous of 0.
    double before = -mean;
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i) {
        const double c = f[i] - mean;
        const double w = 0.54 - 0.46 * std::cos(2.0 * M_PI * i / 159.0);
        // The exponent is positive, which flips the imaginary part against the usual forward
        // transform. Summing 160 samples over a period of 256 amounts to zero padding.
        sum += (c - 0.953125 * before) * w * std::polar(1.0, 2.0 * M_PI * k * i / 256.0);
        before = c;
    }
    return sum * (250.0 / 32768.0);
}

TEST(ClapSpectrum, TablesFollowTheirRules) {
    const int16_t* ham = dcd_fe_HammingTable();
    EXPECT_EQ(ham[0], 2621);
    EXPECT_EQ(ham[79], 32765);
    EXPECT_EQ(ham[159], 2621);
    // Stages of 1, 2 and 4 factors follow one another. 256 cos 135° is -181.02, yet the entry is
    // -180: what adding one half and truncating toward zero gives, not the nearest integer.
    const int32_t wr[] = {256, 256, 0, 256, 181, 0, -180};
    const int32_t wi[] = {0, 0, 256, 0, 181, 256, 181};
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(dcd_fe_TwiddleCosTable()[i], wr[i]) << i;
        EXPECT_EQ(dcd_fe_TwiddleSinTable()[i], wi[i]) << i;
    }
    const int16_t* y = dcd_fe_SplitTable();
    // Entry i is 256 cos(π(i + 1) / 128), rounded: 255.69 gives 256, 255.31 gives 255, and entry
    // 61 is 12.56, so 13.
    const int16_t ends[] = {256, 256, 255, 255};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(y[i], ends[i]) << i;
    EXPECT_EQ(y[61], 13);
    EXPECT_EQ(y[62], 6);
}

TEST(ClapSpectrum, FrameGainCases) {
    struct Case {
        const char* name;
        Frame frame;
        int32_t gain;
    };
    Frame square(DCD_FRAME_LEN);
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
        square[i] = (i / 4) % 2 ? -32767 : 32767;
    // The gain is the whole part of sqrt(2^30 / (energy / 64 + 1)). A constant 8 has energy 160 ×
    // 64 = 10240, so the divisor is 161 and the gain 2582; a constant 1000 gives 20. Silence would
    // give 32768 and is held to 32767.
    const Case cases[] = {
        {"silence", Frame(DCD_FRAME_LEN, 0), 32767},
        {"full-scale square leaves 32 bits", square, 1},
        {"constant 8", Frame(DCD_FRAME_LEN, 8), static_cast<int32_t>(std::sqrt((1 << 30) / 161.0))},
        {"constant 1000", Frame(DCD_FRAME_LEN, 1000), static_cast<int32_t>(std::sqrt((1 << 30) / 2500001.0))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dcd_fe_FrameGain(c.frame.data()), c.gain) << c.name;
}

TEST(ClapSpectrum, QuietFramesGiveAZeroSpectrum) {
    const Frame frames[] = {Frame(DCD_FRAME_LEN, 0), Tone(1000.0, 3.0), Frame(DCD_FRAME_LEN, 2)};
    for (const Frame& f : frames) {
        // Confirms that the frame really is a high-gain one: a constant 2 has energy 640, divisor
        // 11 and gain 9879.
        ASSERT_GT(dcd_fe_FrameGain(f.data()), 4000);
        for (float v : Spectrum(f))
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(ClapSpectrum, BinsMatchAFloatTransformOfTheWindowedFrame) {
    struct Case {
        double hz;
        double amplitude;
    };
    // Each tone sits on a bin centre, for example 437.5 / 31.25 = bin 14.
    const Case cases[] = {{1000.0, 3000.0}, {2500.0, 12000.0}, {437.5, 300.0}, {3500.0, 30000.0}};
    for (const Case& c : cases) {
        const Frame f = Tone(c.hz, c.amplitude);
        const std::vector<float> s = Spectrum(f);
        double peak = 0;
        for (int32_t k = 1; k < 128; ++k)
            peak = std::max(peak, std::abs(ReferenceBin(f, k)));
        for (int32_t k = 1; k < 128; ++k) {
            if (k == 64)
                continue;
            const std::complex<double> want = ReferenceBin(f, k);
            // The tolerance is taken from the strongest bin, because bins far from the tone are
            // close to zero and a tolerance relative to themselves would leave no room for
            // rounding.
            EXPECT_NEAR(s[2 * k], want.real(), 0.02 * peak) << c.hz << " Hz bin " << k;
            EXPECT_NEAR(s[2 * k + 1], want.imag(), 0.02 * peak) << c.hz << " Hz bin " << k;
        }
    }
}

TEST(ClapSpectrum, NearFullScaleFramesKeepTheirLevel) {
    Frame square(DCD_FRAME_LEN);
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
        square[i] = (i / 8) % 2 ? -32767 : 32767;
    const std::vector<float> s = Spectrum(square);
    // A 500 Hz square: bin 16 is its fundamental and must keep the sign and size of the
    // float transform (a 32-bit product would wrap here).
    const std::complex<double> want = ReferenceBin(square, 16);
    EXPECT_NEAR(std::abs(std::complex<double>(s[32], s[33])), std::abs(want), 0.02 * std::abs(want));
}

TEST(ClapSpectrum, ThePreviousSampleCarriesAcrossFrames) {
    const Frame first = Tone(700.0, 5000.0);
    const Frame second = Tone(1300.0, 5000.0, 1.1);
    dcd_feat_init();
    std::vector<float> a(DCD_SPECTRUM_LEN), b(DCD_SPECTRUM_LEN);
    dcd_FeatureExt(first.data(), a.data());
    EXPECT_EQ(a, Spectrum(first, 0));
    dcd_FeatureExt(second.data(), b.data());
    EXPECT_EQ(b, Spectrum(second, first.back()));
    // Without this check a build that ignored the carried sample could pass, if the sample made no
    // difference to this frame.
    EXPECT_NE(b, Spectrum(second, 0));
    dcd_feat_init();
    dcd_feat_FeatExtAndPacking(second.data(), b.data());
    EXPECT_EQ(b, Spectrum(second, 0));
}

}  // namespace
