// The morphology of the language processor: dictionary load at set-up, lookups, the analysis of
// one word and of the words of a 150-byte sentence, and the shares of the table of robot words
// (printed before the timings).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"

namespace {

// About 150 bytes in CP949: the words of two of the robot's prompts.
const char kSentence[] =
    "부엌 식탁 아래에 과자 부스러기가 많이 떨어져 있네요 청소가 끝나면 휴대폰으로 알림을 보내 드릴게요 "
    "충전대로 "
    "돌아갑니다 배터리가 부족합니다 충전해 주세요 먼지통을 비워야";

std::vector<std::string> SentenceWords() {
    std::vector<std::string> words;
    std::istringstream in(kSentence);
    // The split runs on the UTF-8 text, before the conversion: no byte of a multi-byte UTF-8
    // character can pass for a space.
    for (std::string word; in >> word;)
        words.push_back(Utf8ToCp949(word));
    return words;
}

// Output callback for the timed AnalyseWord calls; it drops what it is handed, so the figures
// include no handling of results.
void NoOutput(const char*, MAContext*, void*) {}

void BM_DictionaryLoad(benchmark::State& state) {
    for (auto _ : state) {
        // Closing is timed together with loading. The first pass closes the dictionary main has
        // loaded, and the last leaves one loaded for the benchmarks that follow.
        CloseDict();
        benchmark::DoNotOptimize(LoadBuiltDictionary());
    }
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond);

void BM_DictionaryLookup(benchmark::State& state) {
    LoadBuiltDictionary();
    std::vector<datum> keys;
    for (const std::string& key : BuiltKeys()) {
        datum d{};
        std::snprintf(d.dptr, sizeof d.dptr, "%s", key.c_str());
        // The size counts the terminating zero: a key of 4 bytes gets 5.
        d.dsize = static_cast<int>(key.size()) + 1;
        keys.push_back(d);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db_fetch(keys[i]));
        // Wraps by comparison, which keeps a division out of the timed loop; with 3 keys i runs 0,
        // 1, 2, 0.
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionaryLookup);

void BM_AnalyseWord(benchmark::State& state) {
    LoadBuiltDictionary();
    // One context serves all iterations, so its allocation stays out of the timing.
    std::unique_ptr<MAContext> context(NewContext());
    const std::vector<std::string> words = SentenceWords();
    size_t i = 0;
    for (auto _ : state) {
        AnalyseWord(words[i].c_str(), context.get(), NoOutput, nullptr);
        i = i + 1 == words.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyseWord)->Unit(benchmark::kMicrosecond);

void BM_AnalyseSentence(benchmark::State& state) {
    LoadBuiltDictionary();
    std::unique_ptr<MAContext> context(NewContext());
    const std::vector<std::string> words = SentenceWords();
    size_t bytes = 0;
    for (const std::string& word : words)
        bytes += word.size() + 1;
    for (auto _ : state)
        for (const std::string& word : words)
            AnalyseWord(word.c_str(), context.get(), NoOutput, nullptr);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AnalyseSentence)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks ignore the result of their own loads, so a failure has to end the run here.
    if (!LoadBuiltDictionary()) {
        std::fprintf(stderr, "tts_morph_bench: %s\n", DictError());
        return 1;
    }
    std::unique_ptr<MAContext> context(NewContext());
    int words = 0, among = 0, best = 0;
    RobotWordShares(TTS_MORPH_WORDS, context.get(), &words, &among, &best);
    // The leading 100.0 makes the division floating point: 45 of 60 words print as 75.0.
    std::printf("robot words: %d; expected morphemes among the analyses: %.1f %%, best: %.1f %%\n", words,
                100.0 * among / words, 100.0 * best / words);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
