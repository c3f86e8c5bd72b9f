// The double-clap detector: CPU per 32 ms input block (target at most 100 us), the double-clap
// detection rate over a grid of spacings and levels in cleaning noise, and false double claps
// per hour of cleaning noise and of speech-like sound. The rates are counters, not times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "clap/clap_listener.h"
#include "clap/clap_test_audio.h"

namespace {

std::vector<int16_t> Pcm8k(const ClapAudio::SScene& scene) {
    return ClapAudio::Decimate(ClapAudio::ToPcm(ClapAudio::Scene(scene)));
}

std::vector<SClapReport> Listen(const std::vector<int16_t>& pcm) {
    CClapListener listener;
    std::vector<SClapReport> reports;
    if (!listener.Open())
        return reports;
    for (size_t i = 0; i + CClapListener::BLOCK_SAMPLES <= pcm.size(); i += CClapListener::BLOCK_SAMPLES)
        listener.Listen(&pcm[i], &reports);
    listener.Close();
    return reports;
}

// Blocks of cleaning noise with claps every 1.5 s: the gate on every block, the engine on some.
void BM_DetectorBlock(benchmark::State& state) {
    ClapAudio::SScene scene;
    scene.seconds = 30.0;
    for (double t = 1.0; t < 29.0; t += 1.5)
        scene.claps.push_back(t);
    const std::vector<int16_t> pcm = Pcm8k(scene);
    CClapListener listener;
    listener.Open();
    std::vector<SClapReport> reports;
    size_t at = 0;
    for (auto _ : state) {
        if (at + CClapListener::BLOCK_SAMPLES > pcm.size())
            at = 0;
        listener.Listen(&pcm[at], &reports);
        at += CClapListener::BLOCK_SAMPLES;
    }
    listener.Close();
}
BENCHMARK(BM_DetectorBlock);

// Share of double claps found within 0.3 s of the second clap, 1 to 3 m away, rt60 0.3 to 0.6 s.
void BM_DoubleClapRate(benchmark::State& state) {
    const double spacing = state.range(0) / 1000.0;
    const double level = static_cast<double>(state.range(1));
    int32_t found = 0;
    int32_t scenes = 0;
    for (auto _ : state) {
        for (uint32_t k = 0; k < 40; ++k, ++scenes) {
            ClapAudio::SScene scene;
            scene.claps = {1.0, 1.0 + spacing};
            scene.levelDb = level;
            scene.rt60 = 0.3 + 0.1 * (k % 4);
            scene.distance = 1.0 + (k % 3);
            scene.seed = 500 + k;
            const std::vector<SClapReport> r = Listen(Pcm8k(scene));
            if (r.size() == 1 && r[0].seconds >= 1.0 + spacing && r[0].seconds <= 1.3 + spacing)
                ++found;
        }
    }
    state.counters["found_pct"] = 100.0 * found / scenes;
}
BENCHMARK(BM_DoubleClapRate)
    ->ArgsProduct({{200, 300, 400, 500, 700, 1000}, {15, 20, 25}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_FalseAlarmsPerHour(benchmark::State& state) {
    const bool bSpeech = state.range(0) == 1;
    size_t reports = 0;
    for (auto _ : state) {
        CClapListener listener;
        listener.Open();
        std::vector<SClapReport> r;
        for (uint32_t minute = 0; minute < 60; ++minute) {
            std::mt19937 rng(7000 + minute);
            ClapAudio::Signal s = ClapAudio::CleaningNoise(8000, 60.0, rng);
            const ClapAudio::Signal speech = ClapAudio::SpeechLike(8000, 60.0, rng);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = 2400.0 * s[i] + (bSpeech ? 6000.0 * speech[i] : 0.0);
            const std::vector<int16_t> pcm = ClapAudio::ToPcm(s);
            for (size_t i = 0; i + CClapListener::BLOCK_SAMPLES <= pcm.size();
                 i += CClapListener::BLOCK_SAMPLES)
                listener.Listen(&pcm[i], &r);
        }
        listener.Close();
        reports += r.size();
    }
    state.counters["false_per_hour"] = static_cast<double>(reports);
}
BENCHMARK(BM_FalseAlarmsPerHour)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
