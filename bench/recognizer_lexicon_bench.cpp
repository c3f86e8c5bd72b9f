// What loading the lexicon search's database costs: a dictionary of 1,000 words with a template of
// 100 phrases over them, as a text template and as its XML twin (goal: 200 ms or less each), over
// the data set's phone map; and the converter's rate for words that the dictionary lacks (goal:
// 10,000 a second or more), the converter alone and as the lexicon adds such a word (converter,
// lattice and grammar list).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "g2p/g2p_interface.h"
#include "recognizer_lexicon_data.h"
#include "search/accepted_phrases.h"
#include "search/tsvmm2.h"
#include "testing/temp_folder.h"

namespace {

constexpr size_t kWords = 1000;
constexpr size_t kPhrases = 100;
constexpr size_t kMissing = 1000;

struct Database {
    test_support::CTempFolder folder{"recognizer_lexicon_bench"};
    SBenchLexicon lexicon;
    std::string error;
    bool written = WriteBenchLexicon(folder.Path(), kWords, kPhrases, kMissing, &lexicon, &error);
};

const Database& Files() {
    static const Database database;
    return database;
}

// Runs `timed` once an iteration on a new, initialised loader that holds the text database first
// when `withDatabase` is set; making, loading, looking at (`after`) and tearing down the loader
// are not timed. `timed` answers false for a failure, which ends the run.
void EachIteration(benchmark::State& state, bool withDatabase, const std::function<bool(TSVMM2&)>& timed,
                   const std::function<void(TSVMM2&)>& after) {
    if (!Files().written) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<TSVMM2>();
        if (!database->init(NString(VRDATA_SET "/lex/phones.map"), NString("KR"), NString("")) ||
            (withDatabase && !database->loadDatabase(NString(Files().lexicon.textTemplate.c_str())))) {
            state.SkipWithError("the phone map, the converter or the database does not load");
            break;
        }
        state.ResumeTiming();
        if (!timed(*database)) {
            state.SkipWithError("the database does not load");
            break;
        }
        state.PauseTiming();
        after(*database);
        database.reset();
        state.ResumeTiming();
    }
}

void Load(benchmark::State& state, const std::string& file) {
    size_t phrases = 0;
    EachIteration(
        state, false, [&](TSVMM2& database) { return database.loadDatabase(NString(file.c_str())); },
        [&](TSVMM2& database) { phrases = acceptedPhrases(*database.network(), 2 * kPhrases).size(); });
    state.counters["phrases"] = static_cast<double>(phrases);
}

void BM_LoadTextTemplate(benchmark::State& state) {
    Load(state, Files().lexicon.textTemplate);
}
BENCHMARK(BM_LoadTextTemplate)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadXmlTemplate(benchmark::State& state) {
    Load(state, Files().lexicon.xmlTemplate);
}
BENCHMARK(BM_LoadXmlTemplate)->Unit(benchmark::kMillisecond)->Iterations(10);

// The converter on each missing word, with the lexicon search's 15 records.
void BM_ConverterOnMissingWords(benchmark::State& state) {
    _ZPH_G2P_Param param = {};
    param.language = ZPH_G2P_LANG_KR;
    if (ZPH_G2P_Open(&param) > ZPH_G2P_SUCCESS_LIMIT) {
        state.SkipWithError("the converter does not open");
        return;
    }
    static char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    static char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER];
    _Word records[ZPH_G2P_MAX_WORDS];
    for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i)
        records[i] = {word[i], phones[i], 0, 0};
    int64_t calls = 0;
    for (auto _ : state)
        for (const std::string& missing : Files().lexicon.missing) {
            int count = ZPH_G2P_MAX_WORDS;
            calls += ZPH_G2P_Run(missing.c_str(), records, &count) <= ZPH_G2P_SUCCESS_LIMIT ? 1 : 0;
            benchmark::DoNotOptimize(phones[0][0]);
        }
    ZPH_G2P_Close();
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConverterOnMissingWords)->Unit(benchmark::kMillisecond);

// The lexicon adding every missing word once, into a loader that holds the database.
void BM_LexiconAddsMissingWords(benchmark::State& state) {
    int64_t added = 0;
    EachIteration(
        state, true,
        [&](TSVMM2& database) {
            for (const std::string& missing : Files().lexicon.missing)
                added += database.dictionary()->add(missing.c_str()) != nullptr ? 1 : 0;
            return true;
        },
        [](TSVMM2&) {});
    state.counters["words/s"] = benchmark::Counter(static_cast<double>(added), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LexiconAddsMissingWords)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
