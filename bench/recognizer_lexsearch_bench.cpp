// What one phonetic lexicon search costs against the lexicon's size: templates of 10, 100 and
// 1,000 phrases over a dictionary of 1,000 generated words and the data set's phone map, each
// search of the phone string of one of its phrases (goal: under 5 ms at 1,000 phrases); and the
// held-out shares of the commands of audio/test whose phrase comes first: by the reference phone
// strings of the alignments (goal 99 %), with one phone confused (goal 90 %) and by the first
// pass's phone strings of the clean audio (goal 85 %; the share in cleaning noise at 10 dB too).
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/nstring_std.h"
#include "recognizer_lexicon_data.h"
#include "search/tsvmm2.h"
#include "testing/temp_folder.h"
#include "vrdata_corpus.h"
#include "vrdata_search_figures.h"
#include "vrdata_word_errors.h"

namespace {

constexpr size_t kWords = 1000;
constexpr int kNBest = 5;

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A lexicon of `phrases` phrases loaded over the data set's map, with the phone string of each
// phrase as the first pass would give it for clean speech: a pause at both ends and between words.
struct Lexicon {
    explicit Lexicon(size_t phrases) : folder("recognizer_lexsearch_bench") {
        SBenchLexicon files;
        if (!WriteBenchLexicon(folder.Path(), kWords, phrases, 0, &files, &error))
            return;
        std::map<std::string, std::string> pronunciations;
        for (const std::string& line : FileLines(folder.Path() + "/bench.dic"))
            pronunciations.emplace(line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1));
        for (const std::string& phrase : FileLines(files.textTemplate)) {
            std::string phones = "sil";
            for (const std::string& word : OSAC::SplitWords(phrase))
                phones += " " + pronunciations[word] + " sil";
            strings.push_back(phones);
            texts.push_back(OSAC::Joined(OSAC::SplitWords(phrase), ""));
        }
        if (!search.init(NString(VRDATA_SET "/lex/phones.map"), NString("KR"), NString("")) ||
            !search.loadDatabase(NString(files.textTemplate.c_str())))
            error = "the phone map or the database does not load";
        else
            loaded = true;
    }
    test_support::CTempFolder folder;
    std::string error;
    std::vector<std::string> strings, texts;
    TSVMM2 search;
    bool loaded = false;
};

void BM_Search(benchmark::State& state) {
    const size_t phrases = static_cast<size_t>(state.range(0));
    Lexicon lexicon(phrases);
    if (!lexicon.loaded) {
        state.SkipWithError(lexicon.error.c_str());
        return;
    }
    size_t at = 0, right = 0, searched = 0;
    for (auto _ : state) {
        const size_t i = at++ % lexicon.strings.size();
        lexicon.search.setRecognitionString(NString(lexicon.strings[i].c_str()));
        lexicon.search.match(kNBest);
        const NString result = lexicon.search.getResult();
        state.PauseTiming();
        right += OSAC::FirstPhrase(ToStdString(result)) == lexicon.texts[i] ? 1 : 0;
        ++searched;
        state.ResumeTiming();
    }
    state.counters["phrases"] = static_cast<double>(phrases);
    state.counters["right_first_%"] = searched == 0 ? 0.0 : 100.0 * static_cast<double>(right) / searched;
}
BENCHMARK(BM_Search)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The figures of the data set's own configuration, once (the first pass over the clean and the
// 10 dB commands takes a few seconds).
void BM_HeldOutShares(benchmark::State& state) {
    OSAC::SSearchFigures figures;
    std::string error;
    for (auto _ : state) {
        figures = OSAC::SSearchFigures();
        if (!OSAC::SearchFigures(VRDATA_SET, {"none", "cleaning at 10 dB"}, &figures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["reference_%"] = figures.reference.percent();
    state.counters["confused_%"] = figures.confused.percent();
    state.counters["end_to_end_%"] = figures.endToEnd["none"].percent();
    state.counters["cleaning_10dB_%"] = figures.endToEnd["cleaning at 10 dB"].percent();
    state.counters["utterances"] = figures.reference.total;
}
BENCHMARK(BM_HeldOutShares)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
