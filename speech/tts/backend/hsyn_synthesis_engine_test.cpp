/*
 * Checks the gain and limiter, the limits on speed step and play time, and the bytes of the wave
 * header. The cases lie on both sides of the limits, where an error in rounding or clamping would
 * show. The engine variables are shared by the whole process.
 */
#include "hsyn_synthesis_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hsyn_dur_ctrl.h"

TEST(GainAndLimiter, SamplesAfterGain) {
    // -9001 doubles to -18002, which is 2 beyond the bend; half of that stays, giving -18001.
    struct Case {
        short in, out;
    } cases[] = {{10000, 19000}, {-20000, -29000}, {30000, 32000}, {5000, 10000},    {0, 0},
                 {9000, 18000},  {-9001, -18001},  {32767, 32000}, {-32768, -32000}, {-5000, -10000}};
    std::vector<short> buffer;
    for (const Case& c : cases)
        buffer.push_back(c.in);
    EXPECT_EQ(Adjust_HTS_Volume(buffer.data(), static_cast<int>(buffer.size())), 1);
    for (size_t k = 0; k < buffer.size(); ++k)
        EXPECT_EQ(buffer[k], cases[k].out) << cases[k].in;
    // Counts of 0 and below must leave the sample alone.
    short untouched = 1234;
    EXPECT_EQ(Adjust_HTS_Volume(&untouched, 0), 1);
    EXPECT_EQ(Adjust_HTS_Volume(&untouched, -3), 1);
    EXPECT_EQ(untouched, 1234);
}

TEST(EngineState, SpeedStepAndPlayTime) {
    struct Speed {
        short in, out;
    } speeds[] = {{3, 0}, {-7, -5}, {-2, -2}, {0, 0}, {-5, -5}, {1, 0}};
    for (const Speed& s : speeds) {
        SET_TTS_SPEED(s.in);
        EXPECT_EQ(PLAY_SPEED, s.out) << s.in;
    }
    struct Time {
        int estimate, seconds;
    } times[] = {{0, 1000}, {300000, 20000}, {22000, 2000}, {11010, 1000}, {11022, 1002}};
    for (const Time& t : times) {
        TOTAL_PLAY_LEN_EST = t.estimate;
        EXPECT_EQ(GET_TTS_TIME(), t.seconds) << t.estimate;
    }
    // These are the start values, so the checks hold only while nothing earlier in the process has
    // changed them.
    EXPECT_EQ(mTextType, 3);
    EXPECT_EQ(mTextProb, 50);
    EXPECT_EQ(TTS_VOL_LEVEL_AMR, 40);
}

TEST(WaveHeader, FieldsAndDataLength) {
    short buffer[22];
    MakeWavHeader(buffer, 2 * 12345, 16000);
    const auto* b = reinterpret_cast<const uint8_t*>(buffer);
    // Reads byte by byte, so the check does not depend on the byte order of the host.
    auto u32 = [&](int at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    };
    auto u16 = [&](int at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(std::memcmp(b, "RIFF", 4), 0);
    EXPECT_EQ(u32(4), 2u * 12345 + 36);
    EXPECT_EQ(std::memcmp(b + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 16000u);
    EXPECT_EQ(u32(28), 32000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::memcmp(b + 36, "data", 4), 0);
    EXPECT_EQ(u32(40), 2u * 12345);
}
