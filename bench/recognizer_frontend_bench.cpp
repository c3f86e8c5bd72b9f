// What the recogniser's front end costs: 60 s of espeak-ng speech (the voice's recordings, one
// after the other) through the acoustic analysis in chunks of 160 samples, as real-time factor
// (seconds of work per second of audio) and frames per second; and the speech detector's time
// per frame over the recordings' frames, one utterance per recording, as the recogniser feeds
// and drains it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/frontend_recordings.h"
#include "frontend/tsacanal.h"
#include "frontend/tssdetec.h"

namespace {

// Analysis settings shared by both benchmarks, in HTK's style and its 100 ns units: a window of
// 250000 is 25 ms and a step of 100000 is 10 ms, or 160 samples at 16 kHz. MFCC_D_A_0 with 12
// cepstra plus c0 makes 13 values, tripled by deltas and accelerations to the 39 the detector
// benchmark relies on.
constexpr char kFrontEnd[] = "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\n";

std::string WriteConfig(char const* pcName, char const* pcText) {
    const std::string sPath = std::string("/tmp/") + pcName;
    FILE* pFile = std::fopen(sPath.c_str(), "w");
    std::fputs(pcText, pFile);
    std::fclose(pFile);
    return sPath;
}

// An empty result marks the end of the recordings; both callers stop at the first one.
std::vector<short> Recording(unsigned int n) {
    return ReadRecording(SPEECH_RECORDINGS, n);
}

// Joins whole recordings until at least nSamples are held, then cuts the last one short. The
// result is shorter than asked when the recordings run out first, so the caller has to check its
// size.
std::vector<short> Speech(size_t nSamples) {
    std::vector<short> samples;
    for (unsigned int n = 0; samples.size() < nSamples && n < 1000; ++n) {
        const std::vector<short> recording = Recording(n);
        if (recording.empty())
            break;
        samples.insert(samples.end(), recording.begin(), recording.end());
    }
    // Without the min, resize would pad a short result with zeros, and the caller's size check
    // could no longer notice the shortage.
    samples.resize(std::min(samples.size(), nSamples));
    return samples;
}

void BM_AnalysisOf60Seconds(benchmark::State& state) {
    const std::vector<short> speech = Speech(60 * 16000);
    if (speech.size() < 60 * 16000) {
        state.SkipWithError("no recordings");
        return;
    }
    const std::string sConfig = WriteConfig("recognizer_frontend_bench.cfg", kFrontEnd);
    TSAcAnal analysis;
    analysis.init(sConfig.c_str(), 16000, "S16_LE", false);
    std::remove(sConfig.c_str());
    size_t nFrames = 0;
    for (auto _ : state) {
        analysis.reset();
        // 960,000 samples make exactly 6,000 chunks of 160, so the last chunk ends at the end of
        // the buffer. Another length or chunk size must keep this division exact, or the last feed
        // reads past it.
        for (size_t start = 0; start < speech.size(); start += 160) {
            analysis.feedFromInt(speech.data() + start, 160);
            while (analysis.framesAvailable()) {
                benchmark::DoNotOptimize(analysis.getframe());
                ++nFrames;
            }
        }
        analysis.endfeed();
        // A second drain after endfeed counts the frames that become available only once the input
        // is closed.
        while (analysis.framesAvailable()) {
            benchmark::DoNotOptimize(analysis.getframe());
            ++nFrames;
        }
    }
    // Audio seconds per second of work, inverted. Ten iterations taking 3 s give 600 / 3 = 200,
    // shown as an rtf of 0.005.
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * 60.0,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisOf60Seconds)->Unit(benchmark::kMillisecond);

// The analysis of all recordings runs before the timed loop and its frames are kept in memory, so
// the detector alone is measured.
void BM_DetectorPerFrame(benchmark::State& state) {
    const std::string sConfig = WriteConfig("recognizer_detector_bench.cfg", kFrontEnd);
    TSAcAnal analysis;
    analysis.init(sConfig.c_str(), 16000, "S16_LE", false);
    std::remove(sConfig.c_str());
    std::vector<std::vector<NFrame>> utterances;
    size_t nFrames = 0;
    for (unsigned int n = 0; n < 1000; ++n) {
        const std::vector<short> samples = Recording(n);
        if (samples.empty())
            break;
        analysis.reset();
        analysis.feedFromInt(samples.data(), static_cast<unsigned int>(samples.size()));
        analysis.endfeed();
        utterances.emplace_back();
        while (analysis.framesAvailable())
            utterances.back().push_back(analysis.getframe());
        nFrames += utterances.back().size();
    }
    // Stops the run both when there are no recordings and when they yield no frames, since the
    // frame count is the basis of the time per frame.
    if (nFrames == 0) {
        state.SkipWithError("no recordings");
        return;
    }
    TSSpeechDetector detector;
    // c0 of the 39-value frames, with the data set's shorter least speech.
    detector.init("LABEL_MINSPEECH = 0.3\n", 100, 12, true, false, true, false, analysis.frameSize());
    unsigned long released = 0;
    // Polls both speech flags before taking frames, and takes as many as are ready: one feed may
    // release none or several.
    auto drain = [&] {
        benchmark::DoNotOptimize(detector.isSOS());
        benchmark::DoNotOptimize(detector.isEOS());
        while (detector.isAvailable()) {
            benchmark::DoNotOptimize(detector.getframe());
            ++released;
        }
    };
    for (auto _ : state) {
        for (std::vector<NFrame> const& frames : utterances) {
            // One detector serves all utterances, so each starts with a reset and ends with
            // endfeed and a last drain.
            detector.reset();
            for (NFrame const& frame : frames) {
                detector.feed(frame);
                drain();
            }
            detector.endfeed();
            drain();
        }
    }
    benchmark::DoNotOptimize(released);
    // Here nFrames covers one pass, hence the product with the iterations. Millions of frames per
    // second, inverted, are microseconds per frame: 1,000,000 frames in 2 s give 0.5, shown as 2.
    state.counters["us/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * nFrames) / 1.0e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = static_cast<double>(nFrames);
}
BENCHMARK(BM_DetectorPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
