// The robot's own noise: its levels in each state, where its energy lies, and silence at rest.
#include "data/noise/robot_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/room/room_audio_test_signal.h"
#include "data/room/room_audio_types.h"

namespace {

RobotNoiseState_t State(int suction, int agitator, double left, double right) {
    RobotNoiseState_t s;
    s.m_nSuctionSpeed = suction;
    s.m_nAgitatorSpeed = agitator;
    s.m_adWheelSpeed[0] = left;
    s.m_adWheelSpeed[1] = right;
    return s;
}

// One channel of `seconds` in a state after a second of spinning up, in capture blocks.
std::vector<double> Steady(const RobotNoiseState_t& state, double seconds, uint64_t seed = 1) {
    CRobotNoise noise(seed, 1);
    std::vector<double> block(ROOMAUDIO_BLOCK_FRAMES), out;
    double* channel[1] = {block.data()};
    const int blocks = static_cast<int>((1.0 + seconds) * ROOMAUDIO_RATE / ROOMAUDIO_BLOCK_FRAMES);
    for (int b = 0; b < blocks; ++b) {
        std::fill(block.begin(), block.end(), 0.0);
        noise.Add(state, ROOMAUDIO_BLOCK_FRAMES, channel);
        if (b * ROOMAUDIO_BLOCK_FRAMES >= ROOMAUDIO_RATE)
            out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(RobotNoise, LevelsOfEachState) {
    const struct {
        const char* m_pcName;
        RobotNoiseState_t m_sState;
        double m_dDb;
    } cases[] = {
        {"cleaning", State(ROBOTNOISE_SUCTION_NORMAL, 1000, 250.0, 250.0), 70.0},
        {"cleaning on the spot", State(ROBOTNOISE_SUCTION_NORMAL, 1000, 0.0, 0.0), 69.9},
        {"cleaning at turbo suction", State(ROBOTNOISE_SUCTION_TURBO, 1200, 250.0, 250.0), 74.0},
        {"wheels only", State(0, 0, 200.0, -200.0), 55.0},
        {"one wheel", State(0, 0, 200.0, 0.0), 52.0},
    };
    for (const auto& c : cases) {
        const std::vector<double> x = Steady(c.m_sState, 2.0);
        EXPECT_NEAR(ROOMAUDIOTEST_Db(ROOMAUDIOTEST_Rms(x, 0, x.size())), c.m_dDb, 0.5) << c.m_pcName;
    }
}

// At rest the robot adds nothing, and a robot that stops falls silent within 2.5 s.
TEST(RobotNoise, NothingAtRest) {
    CRobotNoise noise(2, 2);
    std::vector<double> a(ROOMAUDIO_BLOCK_FRAMES), b(ROOMAUDIO_BLOCK_FRAMES);
    double* out[2] = {a.data(), b.data()};
    for (int k = 0; k < 40; ++k)
        noise.Add(State(0, 0, 0.0, 0.0), ROOMAUDIO_BLOCK_FRAMES, out);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i] + b[i], 0.0);
    for (int k = 0; k < 40; ++k)
        noise.Add(State(ROBOTNOISE_SUCTION_NORMAL, 1000, 200.0, 200.0), ROOMAUDIO_BLOCK_FRAMES, out);
    for (int k = 0; k < 100; ++k)
        noise.Add(State(0, 0, 0.0, 0.0), ROOMAUDIO_BLOCK_FRAMES, out);
    std::fill(a.begin(), a.end(), 0.0);
    std::fill(b.begin(), b.end(), 0.0);
    noise.Add(State(0, 0, 0.0, 0.0), ROOMAUDIO_BLOCK_FRAMES, out);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i] + b[i], 0.0) << i;
}

// The fan's energy lies mostly between 300 Hz and 3 kHz; the brush sounds at its harmonics near
// 110 Hz; the wheels' whine rises with their speed.
TEST(RobotNoise, WhereTheEnergyLies) {
    const std::vector<double> fan = Steady(State(ROBOTNOISE_SUCTION_NORMAL, 0, 0.0, 0.0), 1.0);
    double inside = 0.0, outside = 0.0;
    for (double hz = 50.0; hz < 8000.0; hz += 50.0)
        (hz >= 300.0 && hz <= 3000.0 ? inside : outside) += ROOMAUDIOTEST_PowerAt(fan, hz);
    EXPECT_GT(inside, 3.0 * outside);

    const std::vector<double> brush = Steady(State(0, 1000, 0.0, 0.0), 1.0);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 80.0; hz <= 140.0; hz += 0.5) {
        const double p = ROOMAUDIOTEST_PowerAt(brush, hz);
        if (p > best)
            best = p, bestHz = hz;
    }
    EXPECT_NEAR(bestHz, 110.0, 3.0);
    EXPECT_GT(best, 100.0 * ROOMAUDIOTEST_PowerAt(brush, 160.0));

    double pitch[2];
    const double speeds[2] = {100.0, 300.0};
    for (int k = 0; k < 2; ++k) {
        const std::vector<double> whine = Steady(State(0, 0, speeds[k], speeds[k]), 1.0);
        double top = 0.0;
        for (double hz = 200.0; hz < 4000.0; hz += 10.0) {
            const double p = ROOMAUDIOTEST_PowerAt(whine, hz);
            if (p > top)
                top = p, pitch[k] = hz;
        }
    }
    EXPECT_GT(pitch[1], pitch[0] + 500.0);
}

// Two channels of one model are two noises (each capsule hears the fan on its own); the same
// seed repeats them.
TEST(RobotNoise, ChannelsDifferAndSeedsRepeat) {
    auto render = [](uint64_t seed) {
        CRobotNoise noise(seed, 2);
        std::vector<double> a(ROOMAUDIO_BLOCK_FRAMES), b(ROOMAUDIO_BLOCK_FRAMES);
        double* out[2] = {a.data(), b.data()};
        for (int k = 0; k < 10; ++k)
            noise.Add(State(ROBOTNOISE_SUCTION_NORMAL, 0, 0.0, 0.0), ROOMAUDIO_BLOCK_FRAMES, out);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<double> one = render(4);
    EXPECT_EQ(one, render(4));
    EXPECT_NE(one, render(5));
    const std::vector<double> a(one.begin(), one.begin() + ROOMAUDIO_BLOCK_FRAMES),
        b(one.begin() + ROOMAUDIO_BLOCK_FRAMES, one.end());
    EXPECT_NE(a, b);
}

}  // namespace
