// What the recogniser's front end costs: 60 s of espeak-ng speech (the voice's recordings, one
// after the other) through the acoustic analysis in chunks of 160 samples, as real-time factor
// (seconds of work per second of audio) and frames per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/tsacanal.h"

namespace {

std::vector<short> Speech(size_t nSamples) {
    std::vector<short> samples;
    for (unsigned int n = 0; samples.size() < nSamples && n < 1000; ++n) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "/%03u.raw", n);
        FILE* pFile = std::fopen((std::string(SPEECH_RECORDINGS) + acName).c_str(), "rb");
        if (pFile == nullptr)
            break;
        short s;
        while (samples.size() < nSamples && std::fread(&s, sizeof(s), 1, pFile) == 1)
            samples.push_back(s);
        std::fclose(pFile);
    }
    return samples;
}

void BM_AnalysisOf60Seconds(benchmark::State& state) {
    const std::vector<short> speech = Speech(60 * 16000);
    if (speech.size() < 60 * 16000) {
        state.SkipWithError("no recordings");
        return;
    }
    const std::string sConfig = "/tmp/recognizer_frontend_bench.cfg";
    FILE* pFile = std::fopen(sConfig.c_str(), "w");
    std::fputs("WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\n", pFile);
    std::fclose(pFile);
    TSAcAnal analysis;
    analysis.init(sConfig.c_str(), 16000, "S16_LE", false);
    std::remove(sConfig.c_str());
    size_t nFrames = 0;
    for (auto _ : state) {
        analysis.reset();
        for (size_t start = 0; start < speech.size(); start += 160) {
            analysis.feedFromInt(speech.data() + start, 160);
            while (analysis.framesAvailable()) {
                benchmark::DoNotOptimize(analysis.getframe());
                ++nFrames;
            }
        }
        analysis.endfeed();
        while (analysis.framesAvailable()) {
            benchmark::DoNotOptimize(analysis.getframe());
            ++nFrames;
        }
    }
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * 60.0,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisOf60Seconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
