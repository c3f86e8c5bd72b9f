// The whole recogniser over the data set, driven through its function interface as the voice
// service drives it (the driver of vrtool recognise), on one core:
// - the real-time factor of the engine (front end, first pass, lexicon search, rescoring and
//   verification: processor time of the runs over the audio's length) over every utterance of the
//   held-out speakers (OUT/audio/test), from PCM and from feature frames (goal 0.05 or less),
//   model loading timed apart; QVR_GetAnalysis's speed factor and the longest QVR_Advance; the
//   three stage sums of the destructor's line; the resident set after QVR_Initialize and the
//   process's peak;
// - on the held-out speakers and on the TTS set (OUT/audio/tts), per speaker: the share of
//   commands whose first slot is the spoken one, clean and in cleaning noise at 10 dB (goals 97 %
//   and 90 %), the out-of-grammar utterances of audio/oog rejected (goal 90 %) and the word error
//   rate of the sentences through "decode_words" (`vrtool decode`, goal 10 %);
// - 100 whole lives of an engine (creation, initialisation, one recognition, destruction) in one
//   process: the resident set after the 10th and after the 100th.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nstring_std.h"
#include "bench_percentile.h"
#include "frontend/tsacanal.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_recognition.h"
#include "vrdata_am.h"
#include "vrdata_decoded.h"
#include "vrdata_search_figures.h"
#include "vrdata_word_errors.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;
const std::string kConfig = kSet + "/cfg/engine.cfg";

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double ResidentMb() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Everything written on standard error while `run` runs (the engine's stage line).
std::string StandardError(const std::function<void()>& run) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(2);
    if (capture == nullptr || saved < 0) {
        run();
        return "";
    }
    dup2(fileno(capture), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// One utterance of a folder of the set, with what list.txt and the phrase list say of it.
struct SUtterance {
    std::string raw, voice, noise, phrase;  // phrase "" for no command
    double seconds = 0.0;
};

// The utterances of OUT/audio/FOLDER in list order; the speaker is the voice with its pitch
// and rate, the noise as the held-out figures name it.
std::vector<SUtterance> Utterances(const std::string& folder) {
    std::vector<SUtterance> utterances;
    std::vector<SHeldOutCommand> commands;
    std::string list, error;
    if (!ReadText(kSet + "/audio/" + folder + "/list.txt", &list, &error))
        return utterances;
    if (folder != "oog" && !CommandUtterances(kSet, folder, &commands, &error))
        return utterances;
    std::map<std::string, std::string> phrases;
    for (const SHeldOutCommand& command : commands)
        phrases[command.name] = command.phrase;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (f.size() != 8)
            continue;
        SUtterance u;
        u.raw = kSet + "/audio/" + folder + "/" + f[0] + ".raw";
        u.voice = folder == "tts" ? f[1] + "/" + f[3] : f[1];
        u.noise = NoiseName({f[0], "", f[5], f[6]});
        u.phrase = phrases.count(f[0]) != 0 ? phrases[f[0]] : "";
        utterances.push_back(u);
    }
    return utterances;
}

std::string FirstWords(const SVrtoolRecognised& run) {
    std::string text = run.results.empty() ? "" : run.results[0].szResult;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

bool Rejected(const SVrtoolRecognised& run) {
    const int last = run.statuses.empty() ? 0 : run.statuses.back();
    return last == QVR_STATUS_REJECTED || last == QVR_STATUS_RECOGNITION_TIMEOUT || run.results.empty();
}

// The figures of one pass of the engine over utterances.
struct SPass {
    double loadSeconds = 0.0, cpuSeconds = 0.0, audioSeconds = 0.0, residentMb = 0.0;
    std::vector<double> speedFactors;
    unsigned int longestAdvanceMs = 0;
    std::string stageLine, error;
    std::vector<SVrtoolRecognised> runs;
};

// Every utterance through one engine, from PCM or from the front end's frames of it.
SPass RunEngine(const std::vector<SUtterance>& utterances, bool features) {
    SPass pass;
    std::vector<std::vector<std::string>> inputs;
    NConfig engine;
    TSAcAnal analysis;
    try {
        if (features) {
            engine.load(NString(kConfig.c_str()), NString(kSet.c_str()));
            VrtoolInitAnalysis(analysis, engine);
        }
        for (const SUtterance& u : utterances) {
            inputs.emplace_back();
            if (features)
                VrtoolFrames(analysis, u.raw,
                             [&](const NFrame& frame) { inputs.back().push_back(VrtoolFramePiece(frame)); });
            else
                inputs.back() = VrtoolInputPieces(u.raw);
        }
    } catch (NString const& message) {
        pass.error = ToStdString(message);
        return pass;
    }
    for (const SUtterance& u : utterances)
        pass.audioSeconds += static_cast<double>(VrtoolSamples(u.raw.c_str()).size()) / 16000.0;
    CVrtoolRecogniser recogniser;
    const double start = CpuSeconds();
    if (!recogniser.open(kSet, kConfig, features, 2, &pass.error))
        return pass;
    pass.loadSeconds = CpuSeconds() - start;
    pass.residentMb = ResidentMb();
    const auto analyse = [&pass](QVR_Handle handle) {
        _QVR_Analysis analysis{};
        if (QVR_GetAnalysis(handle, &analysis) != 0)
            return;
        pass.speedFactors.push_back(analysis.nWord[8]);
        pass.longestAdvanceMs = std::max(pass.longestAdvanceMs, analysis.nWord[9]);
    };
    const double runs = CpuSeconds();
    for (const std::vector<std::string>& input : inputs)
        pass.runs.push_back(recogniser.recognise(input, analyse));
    pass.cpuSeconds = CpuSeconds() - runs;
    pass.stageLine = StandardError([&] { recogniser.close(); });
    if (!pass.stageLine.empty() && pass.stageLine.back() == '\n')
        pass.stageLine.pop_back();
    return pass;
}

void Report(benchmark::State& state, const SPass& pass) {
    state.counters["utterances"] = static_cast<double>(pass.runs.size());
    state.counters["audio_s"] = pass.audioSeconds;
    state.counters["load_s"] = pass.loadSeconds;
    state.counters["rtf"] = pass.audioSeconds > 0 ? pass.cpuSeconds / pass.audioSeconds : 0.0;
    std::vector<double> factors = pass.speedFactors;
    state.counters["analysis_speed_factor_min"] = BENCH_Percentile(&factors, 0.0);
    state.counters["analysis_speed_factor_median"] = BENCH_Percentile(&factors, 0.5);
    state.counters["longest_advance_ms"] = pass.longestAdvanceMs;
    state.counters["rss_after_init_MB"] = pass.residentMb;
    state.counters["peak_rss_MB"] = PeakMb();
    std::printf("destructor: %s\n", pass.stageLine.c_str());
}

// The real-time factor and the engine's own timing over every held-out utterance.
void BM_HeldOutRealTime(benchmark::State& state) {
    const bool features = state.range(0) == 1;
    SPass pass;
    for (auto _ : state)
        pass = RunEngine(Utterances("test"), features);
    if (!pass.error.empty()) {
        state.SkipWithError(pass.error.c_str());
        return;
    }
    Report(state, pass);
}
BENCHMARK(BM_HeldOutRealTime)->ArgName("features")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// Words of the sentences through "decode_words", per speaker: word errors and reference words.
std::map<std::string, std::pair<unsigned int, unsigned int>> SentenceErrors(
    const std::vector<SUtterance>& all) {
    std::map<std::string, std::pair<unsigned int, unsigned int>> errors;
    std::vector<std::string> arguments = {VRTOOL_PATH, "decode",    "--config",
                                          kConfig,     "--section", "decode_words"};
    std::vector<const SUtterance*> sentences;
    for (const SUtterance& u : all)
        if (u.phrase.empty() && u.noise == "none") {
            arguments.push_back(u.raw);
            sentences.push_back(&u);
        }
    if (sentences.empty())
        return errors;
    int status = -1;
    std::vector<SDecodedFile> decoded;
    std::string error;
    if (!ReadDecodeOutput(ProgramOutput(arguments, status), &decoded, &error) ||
        decoded.size() != sentences.size())
        return errors;
    for (size_t i = 0; i < decoded.size(); ++i) {
        std::string reference;
        const std::string txt = sentences[i]->raw.substr(0, sentences[i]->raw.size() - 4) + ".txt";
        if (!ReadText(txt, &reference, &error))
            continue;
        const std::vector<std::string> words = SplitWords(reference);
        auto& e = errors[sentences[i]->voice];
        e.first += AlignWords(words, SplitWords(decoded[i].words)).errors();
        e.second += static_cast<unsigned int>(words.size());
    }
    return errors;
}

// Per speaker of a folder ("test" the held-out speakers, "tts" the robot's own voice): commands
// right clean and in cleaning noise at 10 dB, sentences' word errors, and (held-out) audio/oog
// rejected.
void BM_PerSpeaker(benchmark::State& state) {
    const std::string folder = state.range(0) == 0 ? "test" : "tts";
    std::vector<SUtterance> utterances = Utterances(folder);
    if (utterances.empty()) {
        state.SkipWithError(("no utterances in " + kSet + "/audio/" + folder).c_str());
        return;
    }
    std::vector<SUtterance> commands, oog = folder == "test" ? Utterances("oog") : std::vector<SUtterance>();
    for (const SUtterance& u : utterances)
        if (!u.phrase.empty() && (u.noise == "none" || u.noise == "cleaning at 10 dB"))
            commands.push_back(u);
    SPass pass, rejection;
    std::map<std::string, std::pair<unsigned int, unsigned int>> wer;
    for (auto _ : state) {
        pass = RunEngine(commands, false);
        rejection = RunEngine(oog, false);
        wer = SentenceErrors(utterances);
    }
    if (!pass.error.empty()) {
        state.SkipWithError(pass.error.c_str());
        return;
    }
    std::map<std::string, std::map<std::string, SShare>> shares;
    for (size_t i = 0; i < pass.runs.size(); ++i) {
        shares[commands[i].voice][commands[i].noise].add(FirstWords(pass.runs[i]) == commands[i].phrase);
        shares["all"][commands[i].noise].add(FirstWords(pass.runs[i]) == commands[i].phrase);
    }
    for (size_t i = 0; i < rejection.runs.size(); ++i) {
        shares[oog[i].voice]["oog"].add(Rejected(rejection.runs[i]));
        shares["all"]["oog"].add(Rejected(rejection.runs[i]));
    }
    std::pair<unsigned int, unsigned int> total;
    for (const auto& [voice, e] : wer) {
        total.first += e.first;
        total.second += e.second;
    }
    wer["all"] = total;
    std::printf("%-16s %14s %18s %14s %14s\n", ("audio/" + folder).c_str(), "clean right", "cleaning 10 dB",
                "oog rejected", "sentence WER");
    for (auto& [voice, byNoise] : shares) {
        const auto cell = [](double percent, unsigned int total) {
            char text[32] = "-";
            if (total > 0)
                std::snprintf(text, sizeof text, "%.1f %% of %u", percent, total);
            return std::string(text);
        };
        const auto& e = wer[voice];
        const auto share = [&](const char* noise) {
            const SShare& s = byNoise[noise];
            return cell(s.percent(), s.total);
        };
        std::printf("%-16s %14s %18s %14s %14s\n", voice.c_str(), share("none").c_str(),
                    share("cleaning at 10 dB").c_str(), share("oog").c_str(),
                    cell(e.second ? 100.0 * e.first / e.second : 0.0, e.second).c_str());
    }
    state.counters["clean_right_%"] = shares["all"]["none"].percent();
    state.counters["cleaning_10dB_right_%"] = shares["all"]["cleaning at 10 dB"].percent();
    state.counters["oog_rejected_%"] = shares["all"]["oog"].percent();
    state.counters["sentence_wer_%"] = wer["all"].second ? 100.0 * wer["all"].first / wer["all"].second : 0;
}
BENCHMARK(BM_PerSpeaker)->ArgName("tts")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// 100 whole lives of an engine, each recognising the first clean held-out command: what the
// process holds after the 10th and after the 100th (a leak grows it cycle by cycle).
void BM_HundredLives(benchmark::State& state) {
    std::vector<std::string> input;
    for (const SUtterance& u : Utterances("test"))
        if (!u.phrase.empty() && u.noise == "none") {
            input = VrtoolInputPieces(u.raw);
            break;
        }
    double after10 = 0.0, after100 = 0.0;
    unsigned int right = 0;
    std::string error;
    for (auto _ : state) {
        for (int cycle = 1; cycle <= 100 && error.empty(); ++cycle) {
            StandardError([&] {
                CVrtoolRecogniser recogniser;
                if (recogniser.open(kSet, kConfig, false, 2, &error))
                    right += recogniser.recognise(input).results.empty() ? 0u : 1u;
            });
            if (cycle == 10)
                after10 = ResidentMb();
        }
        after100 = ResidentMb();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["rss_after_10_MB"] = after10;
    state.counters["rss_after_100_MB"] = after100;
    state.counters["with_result"] = right;
}
BENCHMARK(BM_HundredLives)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// One core, as the robot's recogniser runs.
int main(int argc, char** argv) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
