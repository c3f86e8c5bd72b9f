#include "frontend/dereverberation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int32_t> Window(double amplitude, double growthPerSample) {
    std::vector<int32_t> w(400);
    for (int n = 0; n < 400; ++n)
        w[n] = static_cast<int32_t>(amplitude * std::pow(growthPerSample, n) * ((n & 1) ? -1 : 1));
    return w;
}

struct RecordFixture : ::testing::Test {
    std::vector<int32_t> record = std::vector<int32_t>(DEREVER_WORDS, 0);
};

TEST_F(RecordFixture, FlatOrRisingEnvelopesRecordNoSlope) {
    struct Case {
        const char* name;
        double amplitude, growth;
    } cases[] = {{"silence", 0, 1}, {"flat", 3000, 1}, {"rising", 300, 1.004}, {"loud flat", 32767, 1}};
    for (const Case& c : cases) {
        std::fill(record.begin(), record.end(), 0);
        const std::vector<int32_t> w = Window(c.amplitude, c.growth);
        for (int frame = 0; frame < 50; ++frame)
            RTE_Gradient_Process(w.data(), record.data());
        EXPECT_EQ(0, record[DEREVER_POSITION]) << c.name;
        EXPECT_EQ(0, record[DEREVER_SUM]) << c.name;
        RTE_Var(record.data());
        EXPECT_EQ(819, record[DEREVER_FACTOR]) << c.name;  // an empty record decides the strongest factor
        EXPECT_EQ(1, IsDereverberationApply());
    }
}

TEST_F(RecordFixture, FallingEnvelopesRecordSlopesAndTheRingWraps) {
    // A decay of about 60 dB over 0.3 s: each frame falls against the one before.
    // The first frame rises out of the empty carry-over; the next ones fall.
    const std::vector<int32_t> w = Window(2500, 0.9995);
    RTE_Gradient_Process(w.data(), record.data());
    EXPECT_EQ(0, record[DEREVER_POSITION]);
    RTE_Gradient_Process(w.data(), record.data());
    EXPECT_EQ(1, record[DEREVER_POSITION]);
    EXPECT_LT(record[DEREVER_SLOPES], 0);
    for (int frame = 1; frame < 601; ++frame)
        RTE_Gradient_Process(w.data(), record.data());
    EXPECT_EQ(1, record[DEREVER_POSITION]);  // 601 slopes: wrapped once
    // Identical slopes have no spread: v = 0, the strongest factor.
    RTE_Var(record.data());
    EXPECT_EQ(819, record[DEREVER_FACTOR]);
}

TEST(DereverberationTest, LogMeanIsLnInQ15AndSaturatesAboveFullScale) {
    struct Case {
        int32_t value;
        double expected;  // ln(mean) x 2^15
        double tolerance;
    } cases[] = {{1, 0.0, 30},
                 {100, std::log(100.0) * 32768, 30},
                 {30000, std::log(30000.0) * 32768, 30},
                 {32767, std::log(32767.0) * 32768, 30},
                 {40000, std::log(32768.0) * 32768, 30},  // held just below 32768, not wrapped
                 {1 << 30, std::log(32768.0) * 32768, 30}};
    for (const Case& c : cases) {
        const std::vector<int32_t> words(400, c.value);
        EXPECT_NEAR(c.expected, Log_Mean(words.data(), 0, 400), c.tolerance) << c.value;
    }
}

TEST_F(RecordFixture, SubtractionKeepsSilentBinsAndFloorsTheGain) {
    struct Case {
        int32_t value;
        int32_t gain;
    } floors[] = {{-5, 41}, {0, 41}, {40, 41}, {41, 41}, {4096, 4096}};
    for (const Case& c : floors)
        EXPECT_EQ(c.gain, Bigger(c.value)) << c.value;

    // A bin with zero power gets the gain 1: the smoothed gain rises towards 4096.
    record[DEREVER_FACTOR] = 819;
    std::vector<int32_t> spectrum(514, 0);
    for (int frame = 0; frame < 100; ++frame)
        SS_Lebart_Process(spectrum.data(), record.data());
    for (int k = 0; k < DEREVER_BINS; ++k) {
        ASSERT_GT(record[DEREVER_GAIN + k], 4000) << k;
        ASSERT_EQ(0, spectrum[2 * k]);
    }
    // Loud frames, then faint ones: the late reverberation outweighs the bin and its gain stays
    // at the floor (the smoothing settles just below 41).
    std::vector<int32_t> loud(514, 1 << 20);
    for (int frame = 0; frame < 10; ++frame) {
        std::vector<int32_t> s = loud;
        SS_Lebart_Process(s.data(), record.data());
    }
    for (int frame = 0; frame < 60; ++frame) {
        std::vector<int32_t> faint(514, 1 << 13);
        SS_Lebart_Process(faint.data(), record.data());
        EXPECT_EQ(1 << 13, faint[1]);  // imaginary parts pass
    }
    for (int k = 0; k < DEREVER_BINS; ++k) {
        EXPECT_GE(record[DEREVER_GAIN + k], 39) << k;
        EXPECT_LE(record[DEREVER_GAIN + k], 45) << k;
    }
}

}  // namespace
