// The simulated room's sound: rendering cost per 400-frame block of the four microphone channels
// (three sounds, the robot cleaning and moving, the reflections, the tail and the floor; a block
// is 25 ms of robot time), and the
// delays between the channels against the array geometry over all bearings (cross-correlation,
// the whole room rendered), as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/room/room_audio_array.h"
#include "data/room/room_audio_renderer.h"
#include "data/room/room_audio_test_signal.h"

namespace {

RobotNoiseState_t Cleaning() {
    RobotNoiseState_t state;
    state.m_nSuctionSpeed = ROBOTNOISE_SUCTION_NORMAL;
    state.m_nAgitatorSpeed = 1000;
    state.m_adWheelSpeed[0] = 250.0;
    state.m_adWheelSpeed[1] = 280.0;
    return state;
}

void BM_RenderBlock(benchmark::State& state) {
    RoomAudioRoom_t room;
    room.m_dWidth = 5.0;
    room.m_dDepth = 4.0;
    CRoomAudioRenderer renderer(room, 1);
    RoomAudioPose_t pose = {2.5, 2.0, 0.0};
    // Long enough to play throughout.
    const std::vector<int16_t> sound = ROOMAUDIOTEST_Noise(60 * ROOMAUDIO_RATE, 2);
    for (int k = 0; k < 3; ++k)
        renderer.AddSource(sound, 65.0, ROOMAUDIO_PlaceFrom(pose, 1.0 + 0.5 * k, 120.0 * k), 0);
    std::vector<int16_t> out(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS);
    const RobotNoiseState_t cleaning = Cleaning();
    long blocks = 0;
    for (auto _ : state) {
        // The robot drives and turns: 7.5 mm and 1 degree per block, back and forth.
        const double step = (blocks / 200) % 2 == 0 ? 1.0 : -1.0;
        const RoomAudioPose_t next = {pose.m_dX + 0.0075 * step, pose.m_dY, pose.m_dTheta + step};
        renderer.Render(pose, next, cleaning, ROOMAUDIO_BLOCK_FRAMES, out.data());
        benchmark::DoNotOptimize(out.data());
        pose = next;
        ++blocks;
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_RenderBlock)->Unit(benchmark::kMicrosecond);

// Delay error (samples) of ring channels 1 to 3 behind channel 0 at each whole degree of bearing,
// a sound 2 m away in the whole room with the robot's cleaning noise.
void BM_DelayErrorOverBearings(benchmark::State& state) {
    std::vector<double> errors;
    for (auto _ : state) {
        errors.clear();
        const RoomAudioPose_t pose = {3.0, 2.5, 20.0};
        for (int bearing = 0; bearing < 360; ++bearing) {
            RoomAudioRoom_t room;
            room.m_dWidth = 6.0;
            room.m_dDepth = 5.0;
            CRoomAudioRenderer renderer(room, static_cast<uint64_t>(bearing + 1));
            const RoomAudioPoint_t place = ROOMAUDIO_PlaceFrom(pose, 2.0, bearing);
            renderer.AddSource(ROOMAUDIOTEST_Noise(ROOMAUDIO_RATE / 4, bearing + 7), 75.0, place, 0);
            std::vector<std::vector<double>> ch(ROOMAUDIO_CHANNELS, std::vector<double>(ROOMAUDIO_RATE / 4));
            double* out[ROOMAUDIO_CHANNELS];
            for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
                out[c] = ch[static_cast<size_t>(c)].data();
            renderer.RenderExact(pose, pose, Cleaning(), ROOMAUDIO_RATE / 4, out);
            for (int c = 1; c < ROOMAUDIO_CHANNELS; ++c) {
                const double geometry = (ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(c, pose)) -
                                         ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(0, pose))) *
                                        ROOMAUDIO_RATE / ROOMAUDIO_SPEED_OF_SOUND;
                errors.push_back(
                    std::fabs(ROOMAUDIOTEST_Lag(ch[0], ch[static_cast<size_t>(c)], 15) - geometry));
            }
        }
    }
    std::sort(errors.begin(), errors.end());
    state.counters["median_error_samples"] = errors[errors.size() / 2];
    state.counters["p95_error_samples"] = errors[errors.size() * 95 / 100];
    state.counters["max_error_samples"] = errors.back();
}
BENCHMARK(BM_DelayErrorOverBearings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
