// The double-clap detector: CPU per 32 ms input block (target at most 100 us), the double-clap
// detection rate over a grid of spacings and levels in cleaning noise, and false double claps
// per hour of cleaning noise and of espeak-ng speech; the claps are the recorded hand clap.
// The rates are counters, not times.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// Scene k of a grid: 1 to 3 m away, rt60 0.3 to 0.6 s, the first sound 1 s in plus a share of
// a 32 ms block (claps do not keep to the detector's block grid).
ClapAudio::SScene RoomScene(uint32_t k, double level) {
    ClapAudio::SScene scene;
    scene.levelDb = level;
    scene.rt60 = 0.3 + 0.1 * (k % 4);
    scene.distance = 1.0 + (k % 3);
    scene.seed = 500 + k;
    scene.seconds = 4.0;
    scene.claps = {1.0 + 0.032 * ((k * 7919) % 97) / 97.0};
    return scene;
}

// Share of double claps found within 0.3 s of the second clap.
void BM_DoubleClapRate(benchmark::State& state) {
    const double spacing = state.range(0) / 1000.0;
    const double level = static_cast<double>(state.range(1));
    int32_t found = 0;
    int32_t scenes = 0;
    for (auto _ : state) {
        for (uint32_t k = 0; k < 40; ++k, ++scenes) {
            ClapAudio::SScene scene = RoomScene(k, level);
            const double second = scene.claps[0] + spacing;
            scene.claps.push_back(second);
            const std::vector<SClapReport> r = Listen(Pcm8k(scene));
            if (r.size() == 1 && r[0].seconds >= second && r[0].seconds <= second + 0.3)
                ++found;
        }
    }
    state.counters["found_pct"] = 100.0 * found / scenes;
}
BENCHMARK(BM_DoubleClapRate)
    ->ArgsProduct({{200, 300, 400, 500, 700, 1000}, {15, 20, 25}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Share of scenes of sounds that are no double clap which report one anyway, at 20 dB: a single
// clap, triple claps 0.4 and 0.3 s apart, a lone 5 ms noise burst, espeak-ng speech.
void BM_NoDoubleClap(benchmark::State& state) {
    int32_t reported = 0;
    int32_t scenes = 0;
    for (auto _ : state) {
        for (uint32_t k = 0; k < 40; ++k, ++scenes) {
            ClapAudio::SScene scene = RoomScene(k, 20.0);
            const double t0 = scene.claps[0];
            if (state.range(0) == 1 || state.range(0) == 2) {
                const double spacing = state.range(0) == 1 ? 0.4 : 0.3;
                scene.claps = {t0, t0 + spacing, t0 + 2 * spacing};
            } else if (state.range(0) >= 3) {
                scene.claps.clear();
                scene.speech = state.range(0) == 4;
            }
            ClapAudio::Signal mix = ClapAudio::Scene(scene);
            if (state.range(0) == 3)
                ClapAudio::AddAt(&mix, ClapAudio::NoiseBurst(16000, 0.005), t0, 24000.0, 16000);
            if (!Listen(ClapAudio::Decimate(ClapAudio::ToPcm(mix))).empty())
                ++reported;
        }
    }
    state.counters["reported_pct"] = 100.0 * reported / scenes;
}
BENCHMARK(BM_NoDoubleClap)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// An hour of cleaning noise (RMS 2400), alone or with espeak-ng speech as loud as the claps of the
// grid at 20 dB (peaks at 24000): eight voices at two rates read the voice script, about an hour.
void BM_FalseAlarmsPerHour(benchmark::State& state) {
    const bool bSpeech = state.range(0) == 1;
    constexpr size_t HOUR = 3600 * 8000;
    ClapAudio::Signal speech;
    if (bSpeech) {
        for (const char* voice : {"ko", "ko+m1", "ko+m2", "ko+m3", "ko+m4", "ko+f1", "ko+f2", "ko+f3"}) {
            for (int32_t wpm : {130, 150}) {
                // Every second sample of the 16 kHz speech, as the listening job takes it.
                const ClapAudio::Signal spoken = ClapAudio::Speech(16000, voice, wpm);
                for (size_t i = 0; i < spoken.size(); i += 2)
                    speech.push_back(spoken[i]);
            }
        }
        state.counters["speech_minutes"] = static_cast<double>(std::min(speech.size(), HOUR)) / 8000.0 / 60.0;
    }
    size_t reports = 0;
    for (auto _ : state) {
        CClapListener listener;
        listener.Open();
        std::vector<SClapReport> r;
        for (uint32_t minute = 0; minute < 60; ++minute) {
            std::mt19937 rng(7000 + minute);
            ClapAudio::Signal s = ClapAudio::CleaningNoise(8000, 60.0, rng);
            for (size_t i = 0; i < s.size(); ++i) {
                const size_t at = minute * s.size() + i;
                s[i] = 2400.0 * s[i] + (bSpeech && at < speech.size() ? 24000.0 * speech[at] : 0.0);
            }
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
