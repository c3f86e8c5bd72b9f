#include "frontend/mmse_noise_suppression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWords = 514;

// A spectrum with every bin's real part `low` in bins 0..127 and `high` above, imaginary parts 0.
std::vector<int32_t> Spectrum(int32_t low, int32_t high) {
    std::vector<int32_t> s(kWords, 0);
    for (int k = 0; k < 257; ++k)
        s[2 * k] = k < 128 ? low : high;
    return s;
}

struct MmseFixture : ::testing::Test {
    int32_t n = 0;
    void SetUp() override {
        ASSERT_TRUE(MMSESS_Setup(16000));
        MMSESS_Init();
    }
    // Runs one frame; true when the spectrum came out modified.
    bool Frame(std::vector<int32_t> s) {
        const std::vector<int32_t> in = s;
        NoiseReduction(s.data(), n++);
        return s != in;
    }
    // The 26 learning frames (0 to 25) on a steady noise of magnitude `level`.
    void Learn(int32_t level) {
        while (n <= 25)
            Frame(Spectrum(level, level));
    }
    // Speech flags of a sequence of frames: 'S' speech (all bins x10), 'L' loud low band with
    // little speech presence, 'q' the learnt noise.
    std::string Flags(const std::string& frames, int32_t level) {
        std::string flags;
        for (char c : frames) {
            Frame(c == 'S' ? Spectrum(10 * level, 10 * level)
                           : (c == 'L' ? Spectrum(level * 19 / 10, level) : Spectrum(level, level)));
            flags += GetSignalType() ? '1' : '0';
        }
        return flags;
    }
};

TEST_F(MmseFixture, SilenceIsNeverModifiedAndClassesAsQuiet) {
    for (int frame = 0; frame < 80; ++frame) {
        EXPECT_FALSE(Frame(Spectrum(0, 0))) << frame;
        EXPECT_EQ(0, GetSignalType());
        EXPECT_EQ(0, GetHighPassFilter());
        EXPECT_EQ(frame < 25 ? -1 : 0, Get_MMSE_NoiseLevel()) << frame;
    }
}

TEST_F(MmseFixture, NoiseClassFollowsTheLearntLevel) {
    // Level 4m + 14 after 26 frames of magnitude m: below 38, 38..70, 71..82, 83 and more.
    struct Case {
        int32_t magnitude;
        int32_t noiseClass;
    } cases[] = {{5, 0}, {6, 1}, {14, 1}, {15, 2}, {17, 2}, {18, 3}, {100, 3}};
    for (const Case& c : cases) {
        MMSESS_Init();
        n = 0;
        Learn(c.magnitude);
        EXPECT_EQ(c.noiseClass, Get_MMSE_NoiseLevel()) << c.magnitude;
    }
    // A bin too loud for a 32-bit power still reads as loud, not as silence.
    MMSESS_Init();
    n = 0;
    while (n <= 25) {
        std::vector<int32_t> s = Spectrum(40000, 40000);
        for (int k = 0; k < 257; ++k)
            s[2 * k + 1] = 40000;
        Frame(s);
    }
    EXPECT_EQ(3, Get_MMSE_NoiseLevel());
}

TEST_F(MmseFixture, SpeechFlagFollowsTheHoldRules) {
    struct Case {
        const char* name;
        const char* frames;
        const char* flags;
    } cases[] = {
        // Fewer than four speech frames: the flag drops at the first quiet frame.
        {"short burst", "qqSSSqq", "0011100"},
        // From the fifth speech frame on: eight more quiet frames hold it.
        {"held by quiet", "SSSSSqqqqqqqqqq", "111111111111100"},
        // ... or nine more loud frames without enough speech presence.
        {"held by loud", "SSSSSLLLLLLLLLLL", "1111111111111100"},
        // Loud frames without speech presence never raise it.
        {"loud only", "LLLLqq", "000000"},
    };
    for (const Case& c : cases) {
        MMSESS_Init();
        n = 0;
        Learn(100);
        EXPECT_EQ(c.flags, Flags(c.frames, 100)) << c.name;
    }
}

TEST_F(MmseFixture, SpectrumCompressionInPausesAndLearning) {
    struct Case {
        int32_t in, mild, strong;
    } cases[] = {{0, 0, 0},       {8, 8, 8},       {9, 9, 4},      {16, 16, 8},  {17, 17, 8},
                 {-17, -17, -8},  {64, 64, 8},     {65, 32, 8},    {128, 64, 8}, {129, 64, 8},
                 {-100, -50, -8}, {-129, -64, -8}, {100000, 64, 8}};
    for (const Case& c : cases) {
        std::vector<int32_t> s = Spectrum(c.in, c.in);
        MMSESS_Process(s.data(), 5);  // learning frames: mild
        EXPECT_EQ(c.mild, s[0]) << c.in;
        EXPECT_EQ(0, s[1]);
    }
    // A quiet class after learning, in a pause: strong.
    Learn(5);
    for (const Case& c : cases) {
        std::vector<int32_t> s = Spectrum(c.in, c.in);
        MMSESS_Process(s.data(), 30);
        EXPECT_EQ(c.strong, s[2 * 256]) << c.in;
    }
}

TEST_F(MmseFixture, FiveHundredAndOneSpeechFramesSwitchTheStageOffForTheStream) {
    Learn(100);
    int nSwitchedAt = -1;
    for (int frame = 0; frame < 700; ++frame) {
        const bool bModified = Frame(Spectrum(1000, 1000));
        if (nSwitchedAt < 0 && FE_MMSE_SpeechCount() == 0 && frame > 0)
            nSwitchedAt = frame;
        if (nSwitchedAt < 0) {
            ASSERT_TRUE(bModified) << frame;
        } else if (frame > nSwitchedAt) {
            ASSERT_FALSE(bModified) << frame;
        }
    }
    EXPECT_EQ(500, nSwitchedAt);  // the 501st consecutive speech frame resets the stage
    // Nothing brings it back within the stream: neither pauses nor more speech.
    for (int frame = 0; frame < 300; ++frame) {
        ASSERT_FALSE(Frame(frame % 50 < 25 ? Spectrum(100, 100) : Spectrum(1000, 1000))) << frame;
        ASSERT_EQ(0, GetHighPassFilter());
    }
    // A new stream learns again.
    MMSESS_Init();
    n = 0;
    Learn(100);
    EXPECT_TRUE(Frame(Spectrum(1000, 1000)));
}

}  // namespace
