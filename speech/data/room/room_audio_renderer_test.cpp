// The room's sound as the capsules hear it: delays and levels from the geometry, the parts of
// the scene, the 16-bit output.
#include "data/room/room_audio_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/room/room_audio_array.h"
#include "data/room/room_audio_test_signal.h"

namespace {

constexpr double kFramesPerMetre = ROOMAUDIO_RATE / ROOMAUDIO_SPEED_OF_SOUND;

RoomAudioParts_t DirectOnly() {
    RoomAudioParts_t parts;
    parts.m_bReflections = parts.m_bTail = parts.m_bRobotNoise = parts.m_bFloor = false;
    return parts;
}

RoomAudioRoom_t Room(double width, double depth) {
    RoomAudioRoom_t room;
    room.m_dWidth = width;
    room.m_dDepth = depth;
    return room;
}

// `seconds` of the four channels (ring order) for a robot going from `from` to `to`.
std::vector<std::vector<double>> Render(CRoomAudioRenderer* renderer, double seconds,
                                        const RoomAudioPose_t& from, const RoomAudioPose_t& to,
                                        const RobotNoiseState_t& state = {}) {
    const int blocks = static_cast<int>(seconds * ROOMAUDIO_RATE / ROOMAUDIO_BLOCK_FRAMES);
    std::vector<std::vector<double>> out(ROOMAUDIO_CHANNELS, std::vector<double>());
    std::vector<double> block[ROOMAUDIO_CHANNELS];
    for (int b = 0; b < blocks; ++b) {
        auto at = [&](int k) {
            const double f = static_cast<double>(k) / blocks;
            return RoomAudioPose_t{from.m_dX + f * (to.m_dX - from.m_dX),
                                   from.m_dY + f * (to.m_dY - from.m_dY),
                                   from.m_dTheta + f * (to.m_dTheta - from.m_dTheta)};
        };
        double* mix[ROOMAUDIO_CHANNELS];
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
            block[c].assign(ROOMAUDIO_BLOCK_FRAMES, 0.0);
            mix[c] = block[c].data();
        }
        renderer->RenderExact(at(b), at(b + 1), state, ROOMAUDIO_BLOCK_FRAMES, mix);
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
            out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), block[c].begin(),
                                               block[c].end());
    }
    return out;
}

// The delay of ring channel `c` behind channel 0 for a source at `place`, in samples.
double GeometryLag(const RoomAudioPoint_t& place, const RoomAudioPose_t& pose, int c) {
    return (ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(c, pose)) -
            ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(0, pose))) *
           kFramesPerMetre;
}

struct SceneCase {
    const char* m_pcName;
    RoomAudioParts_t m_sParts;
    double m_dTolerance;  // samples
};

class RoomAudioBearings : public ::testing::TestWithParam<SceneCase> {};

// At every bearing the delays between the channels are the array's at the robot's pose: exact in
// the direct sound, within a sample with the reflections, the tail and the floor.
TEST_P(RoomAudioBearings, DelaysFollowTheGeometry) {
    const SceneCase& scene = GetParam();
    const RoomAudioPose_t pose = {3.0, 2.5, 37.0};
    for (int bearing = 0; bearing < 360; bearing += 30) {
        CRoomAudioRenderer renderer(Room(6.0, 5.0), 5, scene.m_sParts);
        const RoomAudioPoint_t place = ROOMAUDIO_PlaceFrom(pose, 2.0, bearing);
        ASSERT_TRUE(renderer.AddSource(ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE / 2, 3), 65.0, place, 0));
        const auto ch = Render(&renderer, 0.5, pose, pose);
        for (int c = 1; c < ROOMAUDIO_CHANNELS; ++c) {
            EXPECT_NEAR(ROOMAUDIOTEST_Lag(ch[0], ch[static_cast<size_t>(c)], 15), GeometryLag(place, pose, c),
                        scene.m_dTolerance)
                << scene.m_pcName << ": bearing " << bearing << ", channel " << c;
        }
    }
}

RoomAudioParts_t Everything() {
    return RoomAudioParts_t();
}

INSTANTIATE_TEST_SUITE_P(Scenes, RoomAudioBearings,
                         ::testing::Values(SceneCase{"direct sound", DirectOnly(), 0.25},
                                           SceneCase{"whole room", Everything(), 1.0}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             return std::string(info.index == 0 ? "Direct" : "WholeRoom");
                         });

// While the robot turns the source stays where it was placed: the delays of the last stretch
// are those of the last pose, not of the first.
TEST(RoomAudioRenderer, DelaysFollowATurningRobot) {
    CRoomAudioRenderer renderer(Room(6.0, 5.0), 5, DirectOnly());
    const RoomAudioPose_t from = {3.0, 2.5, 0.0}, to = {3.2, 2.5, 90.0};
    const RoomAudioPoint_t place = ROOMAUDIO_PlaceFrom(from, 2.0, 0.0);
    ASSERT_TRUE(renderer.AddSource(ROOMAUDIOTEST_Noise(2 * ROOMAUDIO_RATE, 3), 65.0, place, 0));
    auto ch = Render(&renderer, 2.0, from, to);
    // The last 0.1 s: the robot has turned nearly all the way.
    const size_t size = ch[0].size(), tail = ROOMAUDIO_RATE / 10;
    std::vector<double> last[ROOMAUDIO_CHANNELS];
    for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
        last[c].assign(ch[static_cast<size_t>(c)].begin() + static_cast<long>(size - tail),
                       ch[static_cast<size_t>(c)].end());
    const RoomAudioPose_t near = {3.19, 2.5, 85.5};
    for (int c : {2, 3}) {
        EXPECT_NEAR(ROOMAUDIOTEST_Lag(last[0], last[c], 15), GeometryLag(place, near, c), 1.0) << c;
        EXPECT_GT(std::fabs(GeometryLag(place, near, c) - GeometryLag(place, from, c)), 2.0) << c;
    }
}

// The direct sound falls 6 dB for each doubling of the distance; at 1 m it is the source's level.
TEST(RoomAudioRenderer, DirectSoundFallsAsOneOverDistance) {
    const RoomAudioPose_t pose = {5.0, 5.0, 0.0};
    const RoomAudioPoint_t centre = ROOMAUDIO_Capsule(1, pose);
    const struct {
        double m_dDistance;
        double m_dDb;
    } cases[] = {{1.0, 65.0}, {2.0, 58.98}, {4.0, 52.96}};
    for (const auto& c : cases) {
        CRoomAudioRenderer renderer(Room(10.0, 10.0), 1, DirectOnly());
        const RoomAudioPoint_t place = {centre.m_dX, centre.m_dY + c.m_dDistance, centre.m_dZ};
        ASSERT_TRUE(renderer.AddSource(ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE, 4), 65.0, place, 0));
        const auto ch = Render(&renderer, 1.0, pose, pose);
        // From the sound's arrival to its end.
        const size_t from = static_cast<size_t>(c.m_dDistance * kFramesPerMetre) + 4;
        EXPECT_NEAR(ROOMAUDIOTEST_Db(ROOMAUDIOTEST_Rms(ch[1], from, ch[1].size())), c.m_dDb, 0.2)
            << c.m_dDistance;
    }
}

// The parts of the room add their own energy: reflections and the tail make a source louder
// than its direct sound alone, and the tail lasts beyond the source by the room's time.
TEST(RoomAudioRenderer, ReflectionsAndTailAddTheRoom) {
    const RoomAudioPose_t pose = {2.0, 2.0, 0.0};
    const RoomAudioPoint_t place = ROOMAUDIO_PlaceFrom(pose, 1.5, 90.0);
    double db[3] = {0.0, 0.0, 0.0}, after[3] = {0.0, 0.0, 0.0}, later = 0.0;
    for (int k = 0; k < 3; ++k) {
        RoomAudioParts_t parts = DirectOnly();
        parts.m_bReflections = k >= 1;
        parts.m_bTail = k >= 2;
        CRoomAudioRenderer renderer(Room(4.0, 4.0), 1, parts);
        ASSERT_TRUE(renderer.AddSource(ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE / 2, 4), 65.0, place, 0));
        const auto ch = Render(&renderer, 1.0, pose, pose);
        db[k] = ROOMAUDIOTEST_Db(ROOMAUDIOTEST_Rms(ch[0], 400, 8000));
        // 0.1 s to 0.2 s after the source ended, and 0.2 s later.
        after[k] = ROOMAUDIOTEST_Rms(ch[0], 9600, 11200);
        later = ROOMAUDIOTEST_Rms(ch[0], 12800, 14400);
    }
    EXPECT_GT(db[1], db[0] + 0.5);
    EXPECT_GT(db[2], db[1] + 0.5);
    EXPECT_EQ(after[0], 0.0);
    EXPECT_EQ(after[1], 0.0);
    // The tail outlasts the source and falls 60 dB in 0.4 s: 30 dB in 0.2 s.
    EXPECT_GT(ROOMAUDIOTEST_Db(after[2]), db[2] - 25.0);
    EXPECT_NEAR(20.0 * std::log10(after[2] / later), 30.0, 6.0);
}

// A place outside the room's outline, or below its floor, is refused.
TEST(RoomAudioRenderer, RefusesPlacesOutsideTheRoom) {
    CRoomAudioRenderer renderer(Room(4.0, 3.0), 1);
    const std::vector<int16_t> sound = ROOMAUDIOTEST_Noise(100, 1);
    const struct {
        RoomAudioPoint_t m_sPlace;
        bool m_bInside;
    } cases[] = {{{2.0, 1.0, 1.3}, true},  {{4.0, 3.0, 0.0}, true},  {{-0.1, 1.0, 1.3}, false},
                 {{4.1, 1.0, 1.3}, false}, {{2.0, 3.2, 1.3}, false}, {{2.0, 1.0, -0.5}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(renderer.AddSource(sound, 65.0, c.m_sPlace, 0), c.m_bInside) << c.m_sPlace.m_dX;
}

// A sound too loud for the capture saturates at the 16-bit limits: nothing wraps.
TEST(RoomAudioRenderer, SaturatesRatherThanWraps) {
    const RoomAudioPose_t pose = {2.0, 2.0, 0.0};
    CRoomAudioRenderer exact(Room(4.0, 4.0), 1), rounded(Room(4.0, 4.0), 1);
    const std::vector<int16_t> sound = ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE / 4, 9);
    const RoomAudioPoint_t place = ROOMAUDIO_PlaceFrom(pose, 0.2, 0.0);
    ASSERT_TRUE(exact.AddSource(sound, 120.0, place, 0));
    ASSERT_TRUE(rounded.AddSource(sound, 120.0, place, 0));
    std::vector<double> mix[ROOMAUDIO_CHANNELS];
    double* out[ROOMAUDIO_CHANNELS];
    for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
        mix[c].assign(ROOMAUDIO_BLOCK_FRAMES, 0.0);
        out[c] = mix[c].data();
    }
    std::vector<int16_t> pcm(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS);
    int clipped = 0;
    for (int b = 0; b < 8; ++b) {
        exact.RenderExact(pose, pose, {}, ROOMAUDIO_BLOCK_FRAMES, out);
        rounded.Render(pose, pose, {}, ROOMAUDIO_BLOCK_FRAMES, pcm.data());
        for (int n = 0; n < ROOMAUDIO_BLOCK_FRAMES; ++n) {
            for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
                const double v = mix[c][static_cast<size_t>(n)];
                const int16_t s = pcm[static_cast<size_t>(n * ROOMAUDIO_CHANNELS + c)];
                const double expected = std::fmax(-32768.0, std::fmin(32767.0, std::nearbyint(v)));
                ASSERT_EQ(s, static_cast<int16_t>(expected)) << v;
                clipped += std::fabs(v) > 32767.0;
            }
        }
    }
    EXPECT_GT(clipped, 100);
}

// The same seed gives the same samples; another seed other noise.
TEST(RoomAudioRenderer, TheSeedFixesEveryNoise) {
    const RoomAudioPose_t pose = {2.0, 2.0, 10.0};
    RobotNoiseState_t cleaning;
    cleaning.m_nSuctionSpeed = ROBOTNOISE_SUCTION_NORMAL;
    cleaning.m_nAgitatorSpeed = 1000;
    cleaning.m_adWheelSpeed[0] = cleaning.m_adWheelSpeed[1] = 200.0;
    auto render = [&](uint64_t seed) {
        CRoomAudioRenderer renderer(Room(4.0, 4.0), seed);
        renderer.AddSource(ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE / 4, 2), 65.0,
                           ROOMAUDIO_PlaceFrom(pose, 1.0, 45.0), 100);
        std::vector<int16_t> pcm(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS * 20);
        for (int b = 0; b < 20; ++b)
            renderer.Render(pose, pose, cleaning, ROOMAUDIO_BLOCK_FRAMES,
                            &pcm[static_cast<size_t>(b * ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS)]);
        return pcm;
    };
    EXPECT_EQ(render(7), render(7));
    EXPECT_NE(render(7), render(8));
}

// The robot cleaning is at least 10 dB louder at its microphones than the robot standing, and
// the floor alone is never digital silence in any block of any channel.
TEST(RoomAudioRenderer, CleaningDrownsTheFloorWhichNeverFallsSilent) {
    const RoomAudioPose_t pose = {2.0, 2.0, 0.0};
    RobotNoiseState_t cleaning;
    cleaning.m_nSuctionSpeed = ROBOTNOISE_SUCTION_NORMAL;
    cleaning.m_nAgitatorSpeed = 1000;
    double db[2];
    for (int k = 0; k < 2; ++k) {
        CRoomAudioRenderer renderer(Room(4.0, 4.0), 3);
        std::vector<int16_t> pcm(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS);
        double energy = 0.0;
        long count = 0;
        for (int b = 0; b < 80; ++b) {
            renderer.Render(pose, pose, k == 0 ? RobotNoiseState_t() : cleaning, ROOMAUDIO_BLOCK_FRAMES,
                            pcm.data());
            int nonzero[ROOMAUDIO_CHANNELS] = {0, 0, 0, 0};
            for (size_t i = 0; i < pcm.size(); ++i) {
                nonzero[i % ROOMAUDIO_CHANNELS] += pcm[i] != 0;
                if (b >= 40) {
                    energy += static_cast<double>(pcm[i]) * pcm[i];
                    ++count;
                }
            }
            for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
                ASSERT_GT(nonzero[c], ROOMAUDIO_BLOCK_FRAMES / 2) << "block " << b << " channel " << c;
        }
        db[k] = ROOMAUDIOTEST_Db(std::sqrt(energy / count));
    }
    EXPECT_NEAR(db[0], ROOMAUDIO_FLOOR_DB, 0.5);
    EXPECT_GE(db[1] - db[0], 10.0);
    EXPECT_NEAR(db[1], 70.0, 1.0);
}

}  // namespace
