// Speed of the speech unit decoder: frames decoded per second, and seconds of 16 kHz speech
// decoded per second of processor time ("x real time"), over units of 25 frames each started
// with a decoder initialisation as the waveform generation does it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hsyn_amr.h"

namespace {

constexpr int kUnitFrames = 25;

std::vector<std::array<uint8_t, kAmrFrameBytes>> Frames(int count) {
    std::vector<std::array<uint8_t, kAmrFrameBytes>> frames(count);
    uint32_t seed = 77;
    for (auto& f : frames) {
        for (uint8_t& b : f) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
    }
    return frames;
}

void BM_AmrDecodeFrame(benchmark::State& state) {
    const auto frames = Frames(1000);
    int16_t prm[kAmrPrmCount];
    int16_t pcm[kAmrFrameSamples];
    size_t n = 0;
    for (auto _ : state) {
        if (n % kUnitFrames == 0)
            mTenAW_Init_decoder();
        mTenAW_Bits2prm(frames[n % frames.size()].data(), prm);
        mTenAW_decoder(prm, pcm);
        benchmark::DoNotOptimize(pcm[0]);
        n++;
    }
    state.SetItemsProcessed(state.iterations());
    // Each frame is 20 ms of speech: this rate is the real-time factor.
    state.counters["x_real_time"] =
        benchmark::Counter(0.02 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AmrDecodeFrame);

}  // namespace

BENCHMARK_MAIN();
