// A talker rendered by the simulator for a standing robot: whatever the seeded room and the
// distance, the talker is placed inside the room and heard well above the noise floor, the floor
// alone (no robot noise) is heard before the talker starts, and a seed gives the same samples.
#include "rendered_room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/noise/room_audio_scale.h"
#include "keyword_corpus.h"

namespace {

using namespace OSAC;

double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// A second of a vowel-like tone at a speaking level.
std::vector<int16_t> Talk() {
    std::vector<int16_t> samples(16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<int16_t>(4000.0 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 16000.0) *
                                 (1.0 + 0.5 * std::sin(2.0 * M_PI * 3.0 * static_cast<double>(i) / 16000.0)));
    return samples;
}

TEST(RenderedRoom, TheTalkerIsHeardAboveTheFloorInEveryRoom) {
    const std::vector<int16_t> talk = Talk();
    constexpr size_t kStart = 8000, kFrames = 8000 + 16000 + 8000;
    // The floor: 30 dB SPL, white, at the listening capsule.
    const double floorRms = ROOMAUDIO_RmsOfDb(30.0);
    for (double distance : {1.0, 2.0, 3.0})
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            const std::vector<float> heard = RenderedRoomChannel(talk, kStart, kFrames, seed, 0.45, distance);
            ASSERT_EQ(heard.size(), kFrames);
            const double before = Rms(heard, 0, kStart - 200),
                         during = Rms(heard, kStart + 2000, kStart + 14000);
            EXPECT_NEAR(before, floorRms, 0.2 * floorRms) << "seed " << seed << " at " << distance << " m";
            // 60-70 dB at 1 m, 1.2 m above and up to 3 m away: at least 20 dB over the floor.
            EXPECT_GT(during, 10.0 * floorRms) << "seed " << seed << " at " << distance << " m";
        }
}

TEST(RenderedRoom, ASeedGivesTheSameScene) {
    SRecording r;
    r.samples = Talk();
    r.speechFrom = 0;
    r.speechTo = r.samples.size();
    SSceneSettings s;
    s.rendered = true;
    s.snrDb = 20.0;
    s.seed = 7;
    const SScene a = MakeScene(r, s), b = MakeScene(r, s);
    EXPECT_EQ(a.pcm, b.pcm);
    s.seed = 8;
    EXPECT_NE(MakeScene(r, s).pcm, a.pcm);
    // The scene keeps its length and the phrase's place, as the trainer's own room does.
    s.rendered = false;
    const SScene model = MakeScene(r, s);
    EXPECT_EQ(a.pcm.size(), model.pcm.size());
    EXPECT_EQ(a.speechFrom, model.speechFrom);
    EXPECT_EQ(a.speechTo, model.speechTo);
}

}  // namespace
