// What the time-synchronous search costs per frame against the size of the network (1,000,
// 10,000 and 50,000 states: loops of three-state words) and the beam (natural-log units at the
// models' scale 2^10), with table scores over 129 mixtures so that the search alone is timed;
// the peak number of history records in use is reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "recognizer_word_loop.h"
#include "search/nsearch_test_util.h"
#include "search/nshrtimesyncsearch.h"

namespace {

constexpr unsigned int kMixtures = 129;
constexpr unsigned int kFrames = 200;

void BM_SearchFrame(benchmark::State& state) {
    NStateNetwork network;
    WordLoop(network, static_cast<unsigned int>(state.range(0)), kMixtures);
    const TableModels models(RandomScores(kFrames, kMixtures));
    NSHRTimeSyncSearch search;
    search.configure(&models, &network, static_cast<int>(state.range(1)) * 1024, 0, 65535, false);
    const NCompletionVector none;
    unsigned int peak = 0;
    unsigned int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search.start();
        state.ResumeTiming();
        for (unsigned int t = 0; t < kFrames; ++t) {
            search.processFrame(TableModels::Frame(t), none, 0);
            if (t % 50 == 49)
                search.partialTraceback();
            peak = std::max(peak, search.historyList().entries());
        }
        search.stop();
        frames += kFrames;
    }
    // Seconds per frame, printed with its SI prefix (u = microseconds).
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_histories"] = peak;
    state.counters["states"] = network.numNodes();
}

BENCHMARK(BM_SearchFrame)
    ->ArgsProduct({{1000, 10000, 50000}, {50, 200, 1000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
