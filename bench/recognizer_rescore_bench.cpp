// The N-best rescoring over the data set, in process as the engine runs it after its first pass:
// the share of held-out command utterances whose spoken phrase a rescoring of a three-command
// list (the spoken one second or third) brings back first (goals 97 % clean, 90 % in cleaning
// noise at 10 dB); the per-frame score difference between the rescoring decode and the first
// pass for in-grammar and out-of-grammar utterances (the margin a verification works with);
// milliseconds per rescoring of a three-entry list over a 2-second utterance (goal under 10 ms);
// the share of the rescoring's mixture scores answered by the score store after the first pass
// scored the same frames (goal 95 %); and the grammar-list lookups of one rescoring on the disk
// form, without and with its lattice cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "bench_percentile.h"
#include "frontend/nfrmbuff.h"
#include "models/nscache.h"
#include "networks/ndiskgrammararray.h"
#include "networks/nsymbolnetwork.h"
#include "networks/tspattern.h"
#include "search/nrrescorer.h"
#include "search/tsworddecoder.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_phone_loop.h"
#include "vrdata_plan.h"
#include "vrdata_rescore_lists.h"
#include "vrdata_rescore_set.h"
#include "vrdata_search_figures.h"
#include "vrdata_word_errors.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;
// The frame rows of the score store, as the engine sizes it for its longest utterance (10 s).
constexpr unsigned int kStoreFrames = 1000;
// Frames of a 2-second utterance at 100 frames a second.
constexpr unsigned int kTwoSeconds = 200;

// One utterance after the first pass: what the engine keeps for the rescorer.
struct SKept {
    std::string spoken;
    std::vector<std::string> phones;
    NFrameBuffer frames;
    float score = 0.0f;
};

// What the first pass keeps of each utterance, in order, beside its phones.
FirstPassStopped Keep(std::vector<SKept>* kept) {
    return [kept](const TSWordDecoder& decoder, float score) {
        kept->push_back(SKept());
        kept->back().frames = decoder.dataBuffer();
        kept->back().score = score;
    };
}

// The files through the first pass in one run, with what it keeps of each.
bool FirstPass(const std::vector<std::string>& files, const std::vector<std::string>& spoken,
               std::vector<SKept>* kept, std::string* error) {
    std::vector<SRecognisedPhones> recognised;
    kept->clear();
    if (!DecodePhoneLoopFiles(kSet, files, &recognised, error, Keep(kept)))
        return false;
    for (size_t i = 0; i < kept->size() && i < recognised.size(); ++i) {
        (*kept)[i].phones = recognised[i].phones;
        (*kept)[i].spoken = i < spoken.size() ? spoken[i] : std::string();
    }
    return true;
}

// The held-out commands of one noise through the first pass in one run, or every
// out-of-grammar utterance of audio/oog.
bool Utterances(const std::string& noise, std::vector<SKept>* kept, std::string* error) {
    std::vector<std::string> files, spoken;
    if (noise == "oog") {
        std::vector<SRecognisedPhones> names;
        kept->clear();
        if (!DecodePhoneLoop(kSet, "oog", 1, &names, error, Keep(kept)))
            return false;
        for (size_t i = 0; i < kept->size() && i < names.size(); ++i)
            (*kept)[i].phones = names[i].phones;
        return true;
    }
    std::vector<SHeldOutCommand> commands;
    if (!HeldOutCommands(kSet, &commands, error))
        return false;
    for (const SHeldOutCommand& command : commands)
        if (NoiseName(command) == noise) {
            files.push_back(kSet + "/audio/test/" + command.name + ".raw");
            spoken.push_back(command.phrase);
        }
    return FirstPass(files, spoken, kept, error);
}

// The command utterances of audio/train, clean or in cleaning noise at 10 dB: the share the
// pause choice of the data set's keys was made on.
bool TrainingCommands(const std::string& noise, std::vector<SKept>* kept, std::string* error) {
    std::vector<SHeldOutCommand> commands;
    if (!CommandUtterances(kSet, "train", &commands, error))
        return false;
    std::vector<std::string> files, spoken;
    for (const SHeldOutCommand& command : commands) {
        if (command.noise != noise || (noise != "none" && command.snr != "10"))
            continue;
        files.push_back(kSet + "/audio/train/" + command.name + ".raw");
        spoken.push_back(command.phrase);
    }
    return FirstPass(files, spoken, kept, error);
}

std::string Replaced(std::string text, const std::string& find, const std::string& by) {
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + by.size()))
        text.replace(at, find.size(), by);
    return text;
}

// The data set's rescorer with its own grammar list, models shared with the first pass.
struct SRescorer {
    NConfig config;
    NRRescorer rescorer;
    CRescoreLists lists;
    std::string error;
    bool ready = false;

    SRescorer() {
        try {
            config.load(NString((kSet + "/cfg/engine.cfg").c_str()), NString(kSet.c_str()));
            rescorer.initialize(config.section(NString(kRescoreSection)), config, true, nullptr);
            ready = lists.init(kSet, &error);
        } catch (NString const& message) {
            error = ToStdString(message);
        }
    }
    NString rescore(const std::string& list, const NFrameBuffer& frames) {
        bool rescored = false;
        return rescorer.rescore(NString(list.c_str()), frames, frames.size(), rescored);
    }
};

void BM_HeldOutShares(benchmark::State& state) {
    SRescorer r;
    if (!r.ready) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::map<std::string, SShare> shares;
    std::string error;
    for (auto _ : state) {
        for (const char* noise : {"none", "cleaning at 10 dB"}) {
            std::vector<SKept> kept;
            if (!Utterances(noise, &kept, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            SShare& share = shares[noise];
            for (size_t i = 0; i < kept.size(); ++i) {
                std::string list;
                if (!r.lists.threeCommands(kept[i].phones, kept[i].spoken, 1 + i % 2, &list, &error)) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                share.add(FirstPhrase(ToStdString(r.rescore(list, kept[i].frames))) == kept[i].spoken);
            }
        }
    }
    state.counters["clean_first_%"] = shares["none"].percent();
    state.counters["cleaning_10dB_first_%"] = shares["cleaning at 10 dB"].percent();
    state.counters["clean_utterances"] = shares["none"].total;
    state.counters["noisy_utterances"] = shares["cleaning at 10 dB"].total;
}
BENCHMARK(BM_HeldOutShares)->Unit(benchmark::kSecond)->Iterations(1);

// The pauses a rescored entry allows, tried on audio/train's commands (clean and in cleaning
// noise at 10 dB): 0 an optional pause at each end and between the words (the data set's keys),
// 1 none, 2 a pause required at each end and optional between the words.
void BM_PauseChoice(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    SRescorer r;
    if (!r.ready) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::map<std::string, SShare> shares;
    std::vector<double> margins;
    std::string error;
    for (auto _ : state) {
        for (const char* noise : {"none", "cleaning"}) {
            std::vector<SKept> kept;
            if (!TrainingCommands(noise, &kept, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            for (size_t i = 0; i < kept.size(); ++i) {
                std::string list;
                if (!r.lists.threeCommands(kept[i].phones, kept[i].spoken, 1 + i % 2, &list, &error)) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                if (variant == 1)
                    list = Replaced(list, "[ sil ] ", "");
                if (variant == 2)
                    list = Replaced(Replaced(list, "!ENTER [ sil ] ", "!ENTER sil "), " [ sil ] !EXIT",
                                    " sil !EXIT");
                shares[noise].add(FirstPhrase(ToStdString(r.rescore(list, kept[i].frames))) ==
                                  kept[i].spoken);
                margins.push_back((r.rescorer.lastScore() - kept[i].score) / kept[i].frames.size());
            }
        }
    }
    state.counters["clean_first_%"] = shares["none"].percent();
    state.counters["cleaning_10dB_first_%"] = shares["cleaning"].percent();
    state.counters["utterances"] = shares["none"].total + shares["cleaning"].total;
    // How far the rescoring decode falls below the free phone loop per frame: the closer the
    // entries fit the speech, the nearer 0.
    state.counters["p10_per_frame"] = BENCH_Percentile(&margins, 0.1);
    state.counters["p50_per_frame"] = BENCH_Percentile(&margins, 0.5);
}
BENCHMARK(BM_PauseChoice)->ArgName("pauses")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

// (rescoring score - first-pass score) / frames over the first pass's own list of each utterance:
// the clean held-out commands (in grammar) and the out-of-grammar sentences of audio/oog.
void BM_ScoreMargin(benchmark::State& state) {
    const bool inGrammar = state.range(0) == 1;
    SRescorer r;
    if (!r.ready) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::vector<double> margins;
    unsigned int pathless = 0;
    std::string error;
    CCommandSearch search;
    for (auto _ : state) {
        std::vector<SKept> kept;
        if (!Utterances(inGrammar ? "none" : "oog", &kept, &error) || !search.init(kSet, "search", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const SKept& k : kept) {
            std::string list;
            if (!search.firstPass(k.phones, &list, &error) || list.find(" :: ") == std::string::npos ||
                k.frames.size() == 0)
                continue;
            r.rescore(list, k.frames);
            // A decode that ends without a complete path over the list has no margin: it reports
            // 0 or the search's log zero, far below what any path scores per frame.
            const float score = r.rescorer.lastScore();
            if (score == 0.0f || score / k.frames.size() < -1000.0f) {
                ++pathless;
                continue;
            }
            margins.push_back((score - k.score) / k.frames.size());
        }
    }
    double sum = 0.0;
    for (double m : margins)
        sum += m;
    state.counters["utterances"] = static_cast<double>(margins.size());
    state.counters["no_path"] = pathless;
    state.counters["mean_per_frame"] = margins.empty() ? 0.0 : sum / margins.size();
    state.counters["p10_per_frame"] = BENCH_Percentile(&margins, 0.1);
    state.counters["p50_per_frame"] = BENCH_Percentile(&margins, 0.5);
    state.counters["p90_per_frame"] = BENCH_Percentile(&margins, 0.9);
}
BENCHMARK(BM_ScoreMargin)->ArgName("in_grammar")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

// The first clean held-out command through the first pass alone, so that its frames are the
// last the score store remembers, and its kept frames made exactly 2 s long (the last one
// repeated, or cut).
bool TwoSecondUtterance(SKept* utterance, std::string* error) {
    std::vector<SHeldOutCommand> commands;
    std::vector<SKept> kept;
    if (!HeldOutCommands(kSet, &commands, error))
        return false;
    for (const SHeldOutCommand& command : commands)
        if (NoiseName(command) == "none") {
            if (!FirstPass({kSet + "/audio/test/" + command.name + ".raw"}, {command.phrase}, &kept, error))
                return false;
            break;
        }
    if (kept.empty() || kept.front().frames.size() == 0) {
        *error = "no clean held-out command";
        return false;
    }
    *utterance = kept.front();
    NFrameBuffer& frames = utterance->frames;
    const NFrame last = frames[frames.size() - 1];
    while (frames.size() < kTwoSeconds)
        frames[frames.size()] = last;
    frames.resize(kTwoSeconds);
    return true;
}

// One rescoring of a three-command list over a 2-second utterance. With the store sized as the
// engine sizes it, the first pass's mixture scores of the same frames are remembered: the first
// rescoring's share of its mixture scores found there is the hit rate (later ones find their own).
void BM_RescoreThreeOverTwoSeconds(benchmark::State& state) {
    NFrameScoreStore::initialize(kStoreFrames);
    SRescorer r;
    SKept utterance;
    std::string list;
    if (!r.ready || !TwoSecondUtterance(&utterance, &r.error) ||
        !r.lists.threeCommands(utterance.phones, utterance.spoken, 2, &list, &r.error)) {
        state.SkipWithError(r.error.c_str());
        NFrameScoreStore::destroy();
        return;
    }
    std::string result = ToStdString(r.rescore(list, utterance.frames));
    const double hits = static_cast<double>(r.rescorer.lastCacheHits());
    const double scored = static_cast<double>(r.rescorer.lastScoredMixtures());
    for (auto _ : state)
        result = ToStdString(r.rescore(list, utterance.frames));
    state.counters["frames"] = utterance.frames.size();
    state.counters["spoken_first"] = FirstPhrase(result) == utterance.spoken ? 1 : 0;
    state.counters["store_hit_%"] = hits + scored > 0 ? 100.0 * hits / (hits + scored) : 0.0;
    state.counters["mixture_scores"] = hits + scored;
    NFrameScoreStore::destroy();
}
BENCHMARK(BM_RescoreThreeOverTwoSeconds)->Unit(benchmark::kMillisecond);

// The lattices of one three-command rescoring looked up on the disk form (names, then records),
// with the rescorer's cache (100) or none (every name and record read from the file each time).
void BM_DiskLookup(benchmark::State& state) {
    const unsigned int cache = static_cast<unsigned int>(state.range(0));
    TSPattern gml;
    gml.setCacheSize(cache);
    gml.open(NString((kSet + "/" + kDiskGml).c_str()));
    std::vector<NString> names = {NString("sil")};
    for (const std::vector<std::string>& phrase : CommandPhrases())
        for (const std::string& word : phrase) {
            std::string euckr, error;
            if (ToEucKr(word, &euckr, &error) && names.size() < 6 &&
                std::find(names.begin(), names.end(), NString(euckr.c_str())) == names.end())
                names.push_back(NString(euckr.c_str()));
        }
    NSymbolNetwork lattice(nullptr);
    lattice.setScale(static_cast<float>(gml.logProbScale()));
    unsigned int reads = 0;
    for (auto _ : state) {
        const NGrammarArrayProxy& proxy = gml.getProxy();
        for (const NString& name : names) {
            const unsigned int index = proxy(name);
            proxy.setNetwork(index, lattice);
            benchmark::DoNotOptimize(lattice.numNodes());
        }
        reads = gml.diskList().recordReads();
    }
    state.counters["lattices"] = static_cast<double>(names.size());
    state.counters["record_reads"] = reads;
}
BENCHMARK(BM_DiskLookup)->ArgName("cache")->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
