// What the speech front end costs per 400-sample chunk (25 ms of 16 kHz audio, two frames) as
// the keyword service drives it, without noise reduction and with modes 1 and 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "frontend/frontend.h"

namespace {

constexpr int kChunk = 400;

// Ten seconds of a voiced-like signal (a 150 Hz pulse train through its harmonics, switched on
// and off every 0.6 s) in steady noise.
std::vector<int16_t> Signal() {
    std::mt19937 stRandom(1);
    std::normal_distribution<double> stNoise(0.0, 150.0);
    std::vector<int16_t> s(160000);
    for (size_t i = 0; i < s.size(); ++i) {
        double v = stNoise(stRandom);
        if ((i / 9600) % 2 == 1)
            for (int h = 1; h <= 20; ++h)
                v += 120.0 * std::sin(2.0 * 3.14159265358979 * 150.0 * h * i / 16000.0) / h;
        s[i] = static_cast<int16_t>(std::lround(v));
    }
    return s;
}

void BM_FrontEndChunk(benchmark::State& state) {
    const std::vector<int16_t> signal = Signal();
    FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
    if (FrontEnd_SetNRMode(static_cast<int32_t>(state.range(0))) != state.range(0)) {
        state.SkipWithError("noise-reduction mode not available");
        return;
    }
    FrontEnd_MFCC_Init();
    size_t nStart = 0;
    for (auto _ : state) {
        FrontEnd_PutPCMData(signal.data() + nStart, kChunk, 0);
        const int32_t nFrames = FrontEnd_FeatureExtract_run();
        for (int32_t f = 0; f < nFrames; ++f) {
            benchmark::DoNotOptimize(GetFrontEnd_FloatFeatureVector(1));
            benchmark::DoNotOptimize(GetFrontEnd_FloatFeatureVector(0));
        }
        nStart = nStart + 2 * kChunk <= signal.size() ? nStart + kChunk : 0;
    }
    FrontEnd_MFCC_Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrontEndChunk)->ArgName("nr")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
