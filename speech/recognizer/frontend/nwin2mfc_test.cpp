// The per-window stages: the integer square root and magnitudes, the window's block scaling, the
// mel filterbank's corners and sums, the logarithm and the cosine tables, and the chain they make.
#include "frontend/nwin2mfc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "base/nerror_test_util.h"

namespace {

NArray<int> Filled(unsigned int n, int value) {
    NArray<int> a(n);
    for (unsigned int i = 0; i < n; ++i)
        a[i] = value;
    return a;
}

// Both 0 and 1 give 1, and an exact power of two maps to itself instead of the next one up.
TEST(MfccStages, NextPowerOf2) {
    const struct { int n, expected; } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {400, 512}, {512, 512}};
    for (auto const& c : cases)
        EXPECT_EQ(nextPowerOf2(c.n), c.expected) << c.n;
}

// The bias is added under the root, so zeros with 65536 give 256, and a shift of 1 halves that to
// 128. The squares of 300000 and 400000 sum to 2.5e11, which does not fit in 32 bits.
TEST(MfccStages, FixedPointSquareRoots) {
    NPSD psd;
    const struct {
        int a, b, bias, shift, expected;
    } cases[] = {{3, 4, 0, 0, 5},
                 {0, 0, 65536, 0, 256},
                 {300000, 400000, 0, 0, 500000},
                 {0, 0, 65536, 1, 128},
                 {-3, -4, 0, 0, 5}};
    for (auto const& c : cases)
        EXPECT_EQ(psd.fixp_sqrt_range(c.a, c.b, c.bias, c.shift), c.expected) << c.a << " " << c.b;
    // This variant returns 16 fractional bits: the root of 16 is 4, and 4 * 65536 is 262144.
    // Negative input yields 0.
    EXPECT_EQ(psd.fixp_sqrt(16), 262144);
    EXPECT_EQ(psd.fixp_sqrt(-1), 0);
}

TEST(MfccStages, MagnitudesPerBin) {
    NPSD psd;
    psd.init(129, false);
    NArray<NArray<int>> spectrum(2);
    spectrum[0] = Filled(129, 0);
    spectrum[1] = Filled(129, 0);
    spectrum[0][1] = 3000;
    spectrum[1][1] = 4000;
    NArray<int> out(129);
    psd.run(spectrum, out);
    // An empty bin still reads 256, the root of the 65536 bias. The other bin is the root of
    // 9000000 + 16000000 + 65536, about 5006.5, cut to 5006.
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(out[1], 5006);
    EXPECT_FLOAT_EQ(psd.getScalingFactor(), 1.0f);
    // Going from 129 to 257 bins halves the reported gain, which the chain has to take out of c0
    // again.
    NPSD wide;
    wide.init(257, false);
    EXPECT_FLOAT_EQ(wide.getScalingFactor(), 0.5f);
    NArray<int> shortOut(128);
    EXPECT_EQ(ThrownText([&] { psd.run(spectrum, shortOut); }),
              "NPSD::run() - Segmentation fault, lengh of output should be 129, not 128");
    NPSD fresh;
    EXPECT_EQ(ThrownText([&] { fresh.run(spectrum, out); }),
              "NPSD::run() - NPSD::init() has to be called before runing");
}

// The rectangular window keeps values unchanged, so only the block scaling shows. A peak of 100
// gets 32767 / 100 = 327 and becomes 32700. 32767 is clipped to 32766 with gain 1, while 32766 and
// 32765 pass unchanged. Silence takes gain 32767 and stays 0.
TEST(MfccStages, WindowScaling) {
    NWindow window;
    window.init(4, false, false);
    const struct {
        int peak;
        int scaling;
        int after;
    } cases[] = {{0, 32767, 0},       {100, 327, 32700}, {32767, 1, 32766},
                 {-32767, 1, -32766}, {32766, 1, 32766}, {32765, 1, 32765}};
    for (auto const& c : cases) {
        NArray<int> frame = Filled(4, 0);
        frame[2] = c.peak;
        window.apply(frame);
        EXPECT_EQ(window.getScalingFactor(), c.scaling) << c.peak;
        EXPECT_EQ(frame[2], c.after) << c.peak;
    }
    NWindow zeroMean;
    zeroMean.init(4, true, true);
    // The gain is 32767 / 7 = 4681, so every sample becomes 32767, equals the mean and leaves
    // exactly 0.
    NArray<int> constant = Filled(4, 7);
    zeroMean.apply(constant);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(constant[i], 0);
    NArray<int> wrong(5);
    EXPECT_EQ(ThrownText([&] { window.apply(wrong); }),
              "NWindow::apply() - Segmentation fault, lenght of input array should be 4, not 5");
}

TEST(MfccStages, HammingOf400) {
    NWindow window;
    window.init(400, true, false);
    NArray<int> const& w = window.getHamming();
    // The edge weight is 0.08 * 65536 = 5242.88, truncated. With 400 points the peak falls between
    // samples 199 and 200, so neither reaches 65536.
    EXPECT_EQ(w[0], 5242);
    EXPECT_EQ(w[1], 5246);
    EXPECT_EQ(w[399], 5242);
    EXPECT_EQ(w[199], 65535);
    EXPECT_EQ(w[200], 65535);
}

TEST(MfccStages, MelPointsOfTheUsualBank) {
    NMelFilter mel;
    mel.init(26, 257, 8000, -1.0f, -1.0f);
    // 26 channels need 28 corner points, numbered 0 to 27. The last lies at 257, one past the
    // highest bin index of 256.
    EXPECT_EQ(mel.pointBins()[0], 0u);
    EXPECT_EQ(mel.pointBins()[27], 257u);
    EXPECT_EQ(mel.pointBins()[0] + 0u, 0u);
    for (unsigned int c = 0; c < 26; ++c) {
        EXPECT_EQ(mel.weights()[c].size(), static_cast<unsigned int>(mel.lastTaps()[c] + 1));
        for (unsigned int t = 0; t < mel.weights()[c].size(); ++t) {
            EXPECT_GE(mel.weights()[c][t], 0);
            EXPECT_LE(mel.weights()[c][t], 256);
        }
    }
    // Magnitudes of 1 everywhere: each sum is the filter's weights on the existing bins.
    NArray<int> ones = Filled(257, 1), out(26);
    mel.run(ones, out);
    int expected = 0;
    for (unsigned int t = 0; t < mel.weights()[0].size(); ++t)
        expected += mel.weights()[0][t];
    EXPECT_EQ(out[0], expected);
}

TEST(MfccStages, LoudFilterSumsSaturate) {
    NMelFilter mel;
    mel.init(26, 257, 8000, -1.0f, -1.0f);
    // A bin of INT_MAX / 64 exceeds the int range as soon as its weight passes 64 of a possible
    // 256, so sums must be held at INT_MAX instead of wrapping to negative values.
    NArray<int> loud = Filled(257, INT_MAX / 64), out(26);
    // The overflow warning goes to standard output, so it is captured around the run.
    testing::internal::CaptureStdout();
    mel.run(loud, out);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("WARNING - NMelFilter.runMel(). Risk of overflow (channel 25)"),
              std::string::npos);
    for (unsigned int c = 0; c < 26; ++c)
        EXPECT_GT(out[c], 0) << c;
    EXPECT_EQ(out[25], INT_MAX);
}

TEST(MfccStages, LogarithmAndCosines) {
    NLoga log;
    log.init(4, 0.0f);
    NArray<int> zeros = Filled(4, 0), out(4);
    log.run(zeros, out, 1.0f);
    // With a floor of 0, a zero channel has no finite logarithm and is reported as INT_MIN.
    for (unsigned int c = 0; c < 4; ++c)
        EXPECT_EQ(out[c], INT_MIN);
    NArray<int> in = Filled(4, 1000);
    log.run(in, out, 1.0f);
    EXPECT_NEAR(out[0], 65536, 2);

    NCosine cosine;
    cosine.init(26, 13, 22);
    // Row 0 is constant: sqrt(2 / 26) * 4096 = 1136.03, truncated. This is the factor behind the
    // sqrt(2N) correction of c0 in NWin2MFCC::run.
    for (unsigned int j = 0; j < 26; ++j)
        EXPECT_EQ(cosine.cosines()[0][j], 1136);
    EXPECT_EQ(cosine.cosines()[1][0], 1133);
    EXPECT_EQ(cosine.cosines()[1][1], 1117);
    EXPECT_EQ(cosine.cosines()[1][2], 1084);
    // The lifter is 1 + 11 * sin(pi * k / 22) with 256 standing for 1.0, so it peaks at k = 11
    // with 12 * 256 = 3072.
    EXPECT_EQ(cosine.lifter()[0], 256);
    EXPECT_EQ(cosine.lifter()[1], 656);
    EXPECT_EQ(cosine.lifter()[2], 1049);
    EXPECT_EQ(cosine.lifter()[11], 3072);
    EXPECT_EQ(cosine.lifter()[12], 3043);
    NCosine flat;
    // A lifter length of 0 turns liftering off, leaving every factor at 1.0.
    flat.init(26, 13, 0);
    for (unsigned int k = 0; k < 13; ++k)
        EXPECT_EQ(flat.lifter()[k], 256);
    EXPECT_EQ(
        ThrownText([&] { flat.init(0, 13, 22); }),
        "NCosine::init() - those arguments must be strictly positive : a_iNumChans (=0), a_iNumCep (=13)");
}

// A window's cepstra do not depend on its level: the stages' gains come out of c0.
TEST(MfccStages, CepstraIndependentOfLevel) {
    NWin2MFCC chain;
    chain.init(16000, 400, true, false, 26, -1.0f, -1.0f, 22, 13, 0.0f, 1.0f);
    NArray<int> quiet(400), loud(400);
    unsigned int seed = 12345;
    for (unsigned int i = 0; i < 400; ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same samples on each run. Ten
        // bits are kept, so x lies between -512 and 511, and 16 * x stays inside the 16-bit range.
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 16) & 0x3FF) - 512;
        quiet[i] = x;
        loud[i] = 16 * x;
    }
    // Held by value, because run returns a reference to a member array that the second call
    // rewrites. The window gains differ too: a peak of 512 would get 63 and one of 8192 only 3.
    const NArray<int> a = chain.run(quiet);
    const NArray<int> b = chain.run(loud);
    // 16 times the amplitude: every log channel grows by ln 16, c0 by sqrt(2 * 26) ln 16.
    EXPECT_NEAR((b[0] - a[0]) / 16777216.0, std::sqrt(52.0) * std::log(16.0), 0.05);
    // A constant added to all channels cancels in the higher cosine rows, so these coefficients
    // must agree.
    for (unsigned int k = 1; k < 13; ++k)
        EXPECT_NEAR(a[k] / 16777216.0, b[k] / 16777216.0, 0.05) << k;
}

}  // namespace
