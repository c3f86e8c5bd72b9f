#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "amr_analysis.h"
#include "amr_code_search.h"
#include "amr_encoder_core.h"
#include "amr_isf_quant.h"
#include "amr_vq.h"
#include "hsyn_amr.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

// ISF vectors around the trained mean: as they are, pulled together and spread apart.
std::vector<IsfVector> SampleIsfs() {
    std::vector<IsfVector> out;
    for (double scale : {1.0, 0.8, 1.1}) {
        for (double wobble : {0.0, 150.0, -200.0}) {
            IsfVector isf;
            for (int i = 0; i < kAnaOrder; i++) {
                const double base = i == kAnaOrder - 1 ? mTenAW_mean_isf[i] * 2.0 : mTenAW_mean_isf[i];
                double v = base * scale + wobble * std::sin(1.7 * i);
                v = std::fmin(std::fmax(v, 200.0 + 600.0 * i), 15800.0);
                isf[i] = i == kAnaOrder - 1 ? v / 2 : v;
            }
            out.push_back(isf);
        }
    }
    return out;
}

TEST(AmrCodec, IsfAndLpConvertBothWays) {
    for (const IsfVector& isf : SampleIsfs()) {
        IsfVector back;
        ASSERT_TRUE(AmrLpToIsf(AmrIsfToLp(isf), back));
        for (int i = 0; i < kAnaOrder; i++)
            EXPECT_NEAR(back[i], isf[i], 0.5) << i;
    }
}

TEST(AmrCodec, FixedPointLpConversionMatchesFloatingPoint) {
    // ISF vectors as the decoder makes them from a spread of codebook indices.
    int checked = 0;
    for (int n = 0; n < 64; n++) {
        const int16_t indices[5] = {static_cast<int16_t>(n * 4), static_cast<int16_t>(255 - n * 3),
                                    static_cast<int16_t>(n * 2), static_cast<int16_t>(127 - n),
                                    static_cast<int16_t>(n)};
        int16_t past[kAmrOrder] = {}, isf16[kAmrOrder], isf_buf[3 * kAmrOrder], isp[kAmrOrder],
                a[kAmrOrder + 1];
        mTenAW_Dcod_ISF(indices, past, isf16, isf_buf);
        mTenAW_Isf2Isp(isf16, isp);
        mTenAW_Isp_Az(isp, a);
        IsfVector isf;
        for (int i = 0; i < kAmrOrder; i++)
            isf[i] = isf16[i];
        const LpCoefs ref = AmrIsfToLp(isf);
        double peak = 0;
        for (double c : ref)
            peak = std::fmax(peak, std::fabs(c));
        if (peak >= 7.9)
            continue;  // beyond what Q12 holds
        checked++;
        for (int i = 0; i <= kAmrOrder; i++)
            EXPECT_NEAR(a[i] / 4096.0, ref[i], 0.01) << n << " " << i;
    }
    EXPECT_GE(checked, 48);
}

// Power response of an LP synthesis filter 1 / A at w, in dB.
double SynthesisDb(const LpCoefs& a, double w) {
    double re = 0, im = 0;
    for (int k = 0; k <= kAnaOrder; k++) {
        re += a[k] * std::cos(k * w);
        im -= a[k] * std::sin(k * w);
    }
    return -10 * std::log10(re * re + im * im);
}

double EqualiserDb(const AnaEqualiser& eq, double w) {
    double g = eq[0];
    for (int j = 1; j < kAnaEqTaps; j++)
        g += 2 * eq[j] * std::cos(j * w);
    return 10 * std::log10(g);
}

TEST(AmrCodec, AnalysisEqualiserRaisesTheLpEnvelopeByItsGain) {
    // The same noise analysed flat and through a tilt and a bump: the mean envelope moves by the
    // equaliser's gain at every frequency, and the plain filter does not move at all.
    AnaEqualiser flat{}, shaped{};
    flat[0] = shaped[0] = 1;
    shaped[1] = 0.25;   // +3 dB at the bottom, -6 dB at the top
    shaped[8] = -0.15;  // and a ripple of eight periods across the band
    CAmrAnalysis a, b;
    a.SetEqualiser(flat);
    b.SetEqualiser(shaped);
    constexpr int kPoints = 32;
    double moved[kPoints] = {};
    uint32_t seed = 3;
    constexpr int kFrames = 60;
    for (int f = 0; f < kFrames; f++) {
        int16_t pcm[kAnaFrame16k];
        for (int16_t& x : pcm) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<int16_t>(static_cast<int>(seed >> 20) - 2048);
        }
        a.Analyse(pcm);
        b.Analyse(pcm);
        ASSERT_EQ(a.Lp(), a.LpPlain());
        ASSERT_EQ(b.LpPlain(), a.LpPlain());
        for (int i = 0; i < kPoints; i++) {
            const double w = 3.14159265358979 * (i + 0.5) / kPoints;
            moved[i] += (SynthesisDb(b.Lp(), w) - SynthesisDb(a.Lp(), w)) / kFrames;
        }
    }
    // Up to 6 kHz: the decimator leaves nothing for the filter to follow above.
    for (int i = 0; i < kPoints * 15 / 16; i++) {
        const double w = 3.14159265358979 * (i + 0.5) / kPoints;
        EXPECT_NEAR(moved[i], EqualiserDb(shaped, w), 1.0) << i;
    }
    // The trained equaliser is a gain: positive over the whole band.
    for (int i = 0; i < 256; i++)
        EXPECT_GT(EqualiserDb(kAmrAnalysisEqualiser, 3.14159265358979 * (i + 0.5) / 256), -10.0) << i;
}

TEST(AmrCodec, PackingIsTheInverseOfUnpacking) {
    uint32_t seed = 5;
    for (int n = 0; n < 50; n++) {
        int16_t prm[kAmrPrmCount], back[kAmrPrmCount];
        for (int i = 0; i < kAmrPrmCount; i++) {
            seed = seed * 1664525u + 1013904223u;
            prm[i] = static_cast<int16_t>((seed >> 8) & ((1u << mTenAW_Bits_size[i]) - 1));
        }
        uint8_t frame[kAmrFrameBytes];
        AmrPackFrame(prm, frame);
        EXPECT_EQ(frame[16] >> 3, 0);  // the 5 unused bits stay clear
        mTenAW_Bits2prm(frame, back);
        for (int i = 0; i < kAmrPrmCount; i++)
            EXPECT_EQ(back[i], prm[i]) << i;
    }
}

TEST(AmrCodec, CodeSearchFindsThePulsesOfItsTarget) {
    struct Case {
        int16_t index;
        int16_t tilt;
        int16_t T0;
    };
    const Case cases[] = {{0, 0, 80},
                          {(5 | 32) | (17 << 6), 0, 40},
                          {31 | ((2 | 32) << 6), 16384, 40},
                          {9 | (31 << 6), 24576, 70}};
    double h[kAmrSubfr];
    for (int i = 0; i < kAmrSubfr; i++)
        h[i] = std::pow(0.8, i) * std::cos(0.5 * i);
    for (const Case& c : cases) {
        int16_t code[kAmrSubfr];
        mTenAW_Dec_Acelp(c.index, code);
        mTenAW_Code_Shape(code, c.tilt, c.T0, 0);
        double x[kAmrSubfr];
        for (int n = 0; n < kAmrSubfr; n++) {
            double s = 0;
            for (int i = 0; i <= n; i++)
                s += code[i] / 512.0 * h[n - i];
            x[n] = 3.0 * s;
        }
        EXPECT_EQ(AmrSearchCode(x, h, c.tilt, c.T0, 0), c.index) << c.index;
    }
}

TEST(AmrCodec, IsfSearchRecoversWhatTheDecoderBuilds) {
    // Frames the decoder builds from known indices (no prediction, no reordering needed) come back
    // as the same ISFs.
    int checked = 0;
    uint32_t seed = 11;
    for (int n = 0; n < 200; n++) {
        int16_t indices[5];
        for (int i = 0; i < 5; i++) {
            seed = seed * 1664525u + 1013904223u;
            indices[i] = static_cast<int16_t>((seed >> 8) & ((1u << mTenAW_Bits_size[i]) - 1));
        }
        int16_t past[kAmrOrder] = {}, isf16[kAmrOrder], buf[3 * kAmrOrder];
        mTenAW_Dcod_ISF(indices, past, isf16, buf);
        if (std::memcmp(buf, isf16, sizeof isf16) != 0)
            continue;  // reordered: not a point of the codebooks
        checked++;
        IsfVector isf;
        for (int i = 0; i < kAmrOrder; i++)
            isf[i] = isf16[i];
        const int16_t none[kAmrOrder] = {};
        int16_t found[5], back[kAmrOrder];
        AmrQuantiseIsf(isf, none, found);
        int16_t past2[kAmrOrder] = {};
        mTenAW_Dcod_ISF(found, past2, back, buf);
        for (int i = 0; i < kAmrOrder; i++)
            EXPECT_NEAR(back[i], isf16[i], 2) << indices[0] << " " << i;
    }
    EXPECT_GE(checked, 20);
}

TEST(AmrCodec, WeightedTrainingMovesCentresToTheWeightedMeans) {
    // Two far clusters, each of a light and a heavy point: each centre lands at 3/4 of the way to
    // its heavy point in the weighted dimension and midway in the unweighted one.
    const std::vector<double> vectors = {0, 0, 4, 4, 100, 100, 104, 104};
    const std::vector<double> weights = {1, 1, 3, 1, 1, 1, 3, 1};
    std::vector<double> book = AmrTrainCodebook(vectors, 2, 2, weights);
    ASSERT_EQ(book.size(), 4u);
    if (book[0] > book[2])
        std::swap_ranges(book.begin(), book.begin() + 2, book.begin() + 2);
    const double expected[4] = {3, 2, 103, 102};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(book[i], expected[i], 1e-9) << i;
    // One entry: the weighted mean of all.
    const std::vector<double> one = AmrTrainCodebook(vectors, 2, 1, weights);
    EXPECT_NEAR(one[0], (0 + 12 + 100 + 312) / 8.0, 1e-9);
    EXPECT_NEAR(one[1], 52.0, 1e-9);
}

}  // namespace

namespace {

// A voiced sound with a gliding pitch and a little noise: frames the encoder works hard on.
std::vector<int16_t> GlidingVowel(int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * kAnaFrame16k);
    double phase = 0.0;
    uint32_t noise = 12345;
    for (size_t i = 0; i < pcm.size(); i++) {
        const double f0 = 110.0 + 90.0 * std::sin(2.0 * M_PI * i / 24000.0);
        phase += 2.0 * M_PI * f0 / 16000.0;
        double v = 0.0;
        for (int h = 1; h <= 12; h++)
            v += std::sin(h * phase) / h;
        noise = noise * 1664525u + 1013904223u;
        v = 4000.0 * v + static_cast<int32_t>(noise >> 20) - 2048;
        pcm[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v)));
    }
    return pcm;
}

std::vector<int16_t> EncodeAllFrames(const std::vector<int16_t>& pcm) {
    CAmrEncoder encoder;
    std::vector<int16_t> prms;
    int16_t prm[17];
    for (size_t at = 0; at + kAnaFrame16k <= pcm.size(); at += kAnaFrame16k) {
        encoder.EncodeFrame(&pcm[at], prm);
        prms.insert(prms.end(), prm, prm + 17);
    }
    return prms;
}

}  // namespace

// The voice builder encodes its units on several threads, an encoder each: encoders side by side
// must give the parameters of one alone (the decoder inside each shared no work vectors).
TEST(AmrCodec, EncodersOnSeveralThreadsGiveWhatOneGivesAlone) {
    const std::vector<int16_t> pcm = GlidingVowel(120);
    const std::vector<int16_t> alone = EncodeAllFrames(pcm);
    std::vector<std::vector<int16_t>> together(3);
    std::vector<std::thread> threads;
    for (std::vector<int16_t>& out : together)
        threads.emplace_back([&pcm, &out] { out = EncodeAllFrames(pcm); });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<int16_t>& out : together)
        EXPECT_EQ(alone, out);
}
