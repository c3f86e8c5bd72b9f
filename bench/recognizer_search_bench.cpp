// What the time-synchronous search costs per frame against the size of the network (1,000,
// 10,000 and 50,000 states: loops of three-state words) and the beam (natural-log units at the
// models' scale 2^10), with table scores over 129 mixtures so that the search alone is timed;
// the peak number of history records in use is reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "networks/nstatenetwork_test_util.h"
#include "search/nsearch_test_util.h"
#include "search/nshrtimesyncsearch.h"

namespace {

constexpr unsigned int kMixtures = 129;
constexpr unsigned int kFrames = 200;

// Words of three looping states, each word's last state marked, every word end back to every
// word start through one shared junction state.
void WordLoop(NStateNetwork& network, unsigned int const& states) {
    const unsigned int words = (states - 1) / 3;
    std::mt19937 random(7);
    std::vector<NStateNetNode> nodes{State(0)};
    std::vector<StateArc> arcs{{1, 2, 0}, {2, 2, -300}};
    for (unsigned int w = 0; w < words; ++w) {
        const unsigned int first = 3 + 3 * w;
        for (unsigned int s = 0; s < 3; ++s) {
            nodes.push_back(s == 2 ? State(random() % kMixtures, w) : State(random() % kMixtures));
            arcs.push_back({first + s, first + s, -700});
            arcs.push_back({first + s, s == 2 ? 2u : first + s + 1, -700});
        }
        arcs.push_back({2, first, -2000});
    }
    arcs.push_back({2, 0, 0});
    LayOut(network, nodes, arcs);
}

void BM_SearchFrame(benchmark::State& state) {
    NStateNetwork network;
    WordLoop(network, static_cast<unsigned int>(state.range(0)));
    std::mt19937 random(11);
    std::vector<std::vector<int>> table(kFrames, std::vector<int>(kMixtures));
    for (auto& row : table)
        for (int& score : row)
            score = -static_cast<int>(random() % 200000) - 40000;
    const TableModels models(table);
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
