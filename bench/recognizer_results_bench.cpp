// What the decoder results cost after the search of a 2 s utterance (200 frames over a loop of
// 333 three-state words, table scores over 129 mixtures, a lattice search keeping 4 histories per
// state): taking the best path and the lattice, the word segmentation and string, and a 10-best
// list. Random scores make a path of many short words, so the figure errs on the high side. The
// lattice's density (arcs per word of the best path) is reported beside it; the share of word
// boundaries near the alignment is printed by vrdata_results_test on the data set.
#include <benchmark/benchmark.h>

#include <vector>

#include "recognizer_word_loop.h"
#include "results/ndecoderresults.h"
#include "search/nsearch_test_util.h"
#include "search/nshrtimesyncsearch.h"

namespace {

constexpr unsigned int kMixtures = 129;
constexpr unsigned int kFrames = 200;
constexpr unsigned int kWords = 333;

// The bench loop of words, each word's marker naming its text.
void TextWordLoop(NStateNetwork& network) {
    WordLoop(network, 3 * kWords + 1, kMixtures);
    NArray<NString> texts(kWords);
    for (unsigned int w = 0; w < kWords; ++w)
        texts[w].printf("w%u", w);
    network.resultStrings().build(texts);
}

void BM_ResultsAndTenBest(benchmark::State& state) {
    NStateNetwork network;
    TextWordLoop(network);
    const TableModels models(RandomScores(kFrames, kMixtures));
    const int margin = 200 * 1024;
    NSHRTimeSyncSearch search;
    search.configure(&models, &network, margin, 0, 65535, false);
    search.configureHistories(true, true);
    search.enableLatticeDecoding(4);
    search.start();
    for (unsigned int t = 0; t < kFrames; ++t)
        search.processFrame(TableModels::Frame(t), NCompletionVector(), 0);
    search.stop();
    NFLogProbNetwork<NHistoryRecord> const& lattice = search.multiPath(margin);
    NDecoderResults results;
    unsigned int words = 0, hypotheses = 0;
    for (auto _ : state) {
        results.configure(nullptr, nullptr, &network, &models, nullptr);
        results.setFrameLen(0.01f);
        results.setStateResults(search.bestPath());
        results.setStateResultsLattice(lattice);
        words = results.getWordSegmentation().size();
        benchmark::DoNotOptimize(results.getWordList().length());
        hypotheses = results.getNBestList(10, 0).size();
    }
    state.counters["words"] = words;
    state.counters["hypotheses"] = hypotheses;
    state.counters["arcs_per_word"] = words == 0 ? 0.0 : static_cast<double>(lattice.numArcs()) / words;
}

BENCHMARK(BM_ResultsAndTenBest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
