/*
 * Checks the tempo change from outside, on synthetic pulse trains, silence and noise. Output
 * lengths are compared with the share of periods that the speed should remove or repeat, and
 * MedianPeriod, which shares no code with the tempo change, confirms that the pitch has stayed.
 * Tolerances are needed because the end of each block is copied unchanged and marks can move or
 * vanish at class changes.
 */
#include "hsyn_dur_ctrl.h"

#include "hsyn_pitch_testdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A voiced signal: a pulse train through a decaying resonance, `period` samples a period.
std::vector<int16_t> Voiced(int samples, double period) {
    std::vector<int16_t> x(samples);
    for (int n = 0; n < samples; ++n) {
        const double phase = std::fmod(n, period) / period;
        // The two amplitudes add up to at most 12000, so the cast to 16 bits cannot overflow.
        const double v =
            9000 * std::exp(-4 * phase) * std::sin(2 * M_PI * 3 * phase) + 3000 * std::sin(2 * M_PI * phase);
        x[n] = static_cast<int16_t>(v);
    }
    return x;
}

}  // namespace

TEST(TempoChange, SpeedZeroLeavesSamplesUntouched) {
    std::vector<int16_t> x = Voiced(20000, 90);
    const std::vector<int16_t> copy = x;
    EXPECT_EQ(Duration_Control_for_TTS(x.data(), 20000, 0, 20000), 20000);
    EXPECT_EQ(x, copy);
}

// Faster speech removes the table's share of the voiced periods and keeps the pitch.
TEST(TempoChange, FasterSpeedsRemoveTheirShareOfPeriods) {
    // Speeds -4 and -5 share one pattern, and -9 is limited to -5, hence three cases with 6. For
    // -3 the expected length is 48000 * 8 / 12 = 32000.
    struct Case {
        int speed;
        int removedPer12;
    } cases[] = {{-1, 1}, {-2, 2}, {-3, 4}, {-4, 6}, {-5, 6}, {-9, 6}};
    for (const Case& c : cases) {
        const int len = 48000;
        std::vector<int16_t> x = Voiced(len, 90);
        const double before = MedianPeriod(x, 100);
        const int out = Duration_Control_for_TTS(x.data(), len, c.speed, len);
        const double expected = len * (12.0 - c.removedPer12) / 12.0;
        EXPECT_NEAR(out, expected, len * 0.03) << "speed " << c.speed;
        x.resize(out);
        EXPECT_NEAR(MedianPeriod(x, 100), before, before * 0.03) << "speed " << c.speed;
    }
}

TEST(TempoChange, SlowerSpeechGrowsAndNeedsItsRoom) {
    const int len = 32000;
    std::vector<int16_t> x = Voiced(len, 100);
    x.resize(len + TTS_SLOWER_HEADROOM);
    // Two of 12 periods are repeated at speed 2, so 32000 samples should become about 37333.
    const int out = Duration_Control_for_TTS(x.data(), len, 2, static_cast<int>(x.size()));
    EXPECT_NEAR(out, len * 14.0 / 12.0, len * 0.03);
    x.resize(out);
    EXPECT_NEAR(MedianPeriod(x, 100), 100, 3);

    // Without the room the samples are left as they are and nothing is written past the buffer.
    std::vector<int16_t> tight = Voiced(len, 100);
    const std::vector<int16_t> copy = tight;
    // One sample short of the required room is enough for the call to be declined.
    EXPECT_EQ(Duration_Control_for_TTS(tight.data(), len, 2, len + TTS_SLOWER_HEADROOM - 1), len);
    EXPECT_EQ(tight, copy);
}

TEST(TempoChange, ShortBlocksSilenceAndBlockEdges) {
    // 207 is p_max + av_pitch, the longest input in which no period is analysed; all of it is
    // copied as the rest of the block.
    std::vector<int16_t> tiny = Voiced(207, 90);
    const std::vector<int16_t> copy = tiny;
    EXPECT_EQ(Duration_Control_for_TTS(tiny.data(), 207, -3, 207), 207);
    EXPECT_EQ(tiny, copy);

    // Silence is cut into 80-sample pieces: a third of them go at speed -3.
    std::vector<int16_t> silence(16000, 0);
    // 198 pieces are found and 66 of them removed, which leaves 132 * 80 samples plus a rest of
    // 160: 10720 against the expected 10666.
    const int out = Duration_Control_for_TTS(silence.data(), 16000, -3, 16000);
    EXPECT_NEAR(out, 16000 * 8 / 12, 200);

    // Exactly two blocks: each shrinks by itself.
    std::vector<int16_t> two = Voiced(32000, 90);
    // The second block starts 70 samples into a period of 90, so its cuts fall elsewhere and the
    // total is only close to twice the single result.
    const int both = Duration_Control_for_TTS(two.data(), 32000, -4, 32000);
    std::vector<int16_t> one = Voiced(16000, 90);
    const int single = Duration_Control_for_TTS(one.data(), 16000, -4, 16000);
    EXPECT_NEAR(both, 2 * single, 200);
}

TEST(TempoChange, NoiseAndPeriodDetection) {
    // The fixed seed repeats the same noise on each run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-8000, 8000);
    std::vector<int16_t> x(16000);
    for (auto& s : x)
        s = static_cast<int16_t>(noise(random));
    const int out = Duration_Control_for_TTS(x.data(), 16000, -2, 16000);
    // Two of 12 periods would leave about 13333 samples; the bounds only ask for some removal, but
    // less than a quarter.
    EXPECT_GT(out, 16000 * 9 / 12);
    EXPECT_LT(out, 16000);

    st_Buf st;
    Initialization(&st, 0, 0);
    EXPECT_EQ(st.av_pitch, 80);
    EXPECT_EQ(st.p_max, 127);
    EXPECT_EQ(st.p_min, 30);
}
