// Whether the spoken pitch follows the pitch targets: each held-out sentence (sentences that no
// step of the voice's making or training saw) goes through `tts_lp --wav`; the output's pitch
// every 10 ms (our own autocorrelation estimate) is correlated with the target contour, each
// voiced phone holding its pitch target over its two duration targets, the targets' speech
// stretched linearly over the output's. Prints each sentence's figure and the median.
//
//   tts_pitch_follow [SENTENCES.txt]     (default: the voice's held-out sentences)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hsyn_pitch_testdata.h"
#include "testing/temp_folder.h"
#include "tts_lp_output_testdata.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHop = 160;               // one pitch estimate every 10 ms ...
constexpr int kStretch = 800;           // ... over 50 ms
constexpr double kMinRms = 300;         // quieter stretches count as silence
constexpr int kPauseSamples = 1600;     // a pause symbol: half of the back end's 0.2 s pause
constexpr int kDurationStep = 28;       // samples a step of the duration targets
constexpr double kHalfPeriodHz = 8000;  // a pitch target is half the period at 16 kHz
// Vowels and sonorants: selection weighs a pitch target only on voiced phones.
constexpr char kVoicedLetters[] = "aAvVoOuUfieEwyWYIqnmrlNMLQ";

std::vector<int16_t> WavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> x;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        x.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return x;
}

// The target in hertz per sample of the sentences' own time line (0 on pauses and unvoiced
// phones), and the stretch from the first to the end of the last phone that is no pause.
struct TargetContour {
    std::vector<double> hertz;
    size_t speechFrom = 0, speechTo = 0;
};

TargetContour Targets(const std::vector<LpSentence>& sentences) {
    TargetContour c;
    bool speech = false;
    for (const LpSentence& s : sentences) {
        const std::vector<int>&pit = s.arrays[1], &ldur = s.arrays[2], &rdur = s.arrays[3];
        for (size_t i = 0; i < s.phones.size(); ++i) {
            const bool pause = s.phones[i] == '#';
            const bool voiced = std::string(kVoicedLetters).find(s.phones[i]) != std::string::npos;
            const size_t length =
                pause ? kPauseSamples : static_cast<size_t>(kDurationStep * (ldur[i] + rdur[i]));
            if (!pause && !speech)
                c.speechFrom = c.hertz.size(), speech = true;
            c.hertz.insert(c.hertz.end(), length, voiced && pit[i] > 0 ? kHalfPeriodHz / pit[i] : 0.0);
            if (!pause)
                c.speechTo = c.hertz.size();
        }
    }
    return c;
}

// The first and one past the last sample of the output's loud stretches.
std::pair<size_t, size_t> Loud(const std::vector<int16_t>& x) {
    size_t from = x.size(), to = 0;
    for (size_t s = 0; s + kHop <= x.size(); s += kHop) {
        double e = 0;
        for (int i = 0; i < kHop; ++i)
            e += double(x[s + i]) * x[s + i];
        if (e / kHop >= kMinRms * kMinRms)
            from = std::min(from, s), to = s + kHop;
    }
    return {from, to};
}

double PitchCorrelation(const TargetContour& target, const std::vector<int16_t>& spoken, int* pairs) {
    const std::vector<double> periods = StretchPeriods(spoken, kMinRms, kHop);
    const auto [from, to] = Loud(spoken);
    *pairs = 0;
    if (to <= from || target.speechTo <= target.speechFrom)
        return 0;
    std::vector<double> out, want;
    for (size_t k = 0; k < periods.size(); ++k) {
        const double centre = k * kHop + kStretch / 2.0;
        if (periods[k] <= 0 || centre < from || centre >= to)
            continue;
        const size_t t = target.speechFrom + static_cast<size_t>((centre - from) / (to - from) *
                                                                 (target.speechTo - target.speechFrom));
        if (t < target.hertz.size() && target.hertz[t] > 0) {
            out.push_back(16000.0 / periods[k]);
            want.push_back(target.hertz[t]);
        }
    }
    *pairs = static_cast<int>(out.size());
    return PearsonCorrelation(out, want);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string texts = argc > 1 ? argv[1] : HELDOUT_SENTENCES;
    std::ifstream in(texts);
    if (!in) {
        std::fprintf(stderr, "tts_pitch_follow: cannot read %s\n", texts.c_str());
        return 1;
    }
    // The voice, the dictionary and the class file side by side.
    const test_support::CTempFolder data("tts_pitch_follow");
    for (const auto& entry : fs::directory_iterator(VOICE_DB_DIR))
        fs::create_symlink(entry.path(), data.File(entry.path().filename().string()));
    for (const char* name : {"DICT.dat", "DICTIDXP.dat", "DICTCONTP.dat"})
        fs::create_symlink(fs::path(DICT_DIR) / name, data.File(name));
    fs::create_symlink(fs::path(TEXTCLASS_DIR) / "textclass_red.dat", data.File("textclass_red.dat"));
    const std::string wav = data.File("out.wav");

    std::vector<double> figures;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        const ToolOutcome run = RunTool(TTS_LP, line + "\n", "--utf8 --wav " + wav, data.Path());
        std::vector<LpSentence> sentences = LpSentences(run);
        const bool complete = std::all_of(sentences.begin(), sentences.end(),
                                          [](const LpSentence& s) { return s.arrays.size() == 4; });
        if (run.status != 0 || sentences.empty() || !complete) {
            std::fprintf(stderr, "tts_pitch_follow: tts_lp failed on %s: %s\n", line.c_str(),
                         run.errors.c_str());
            return 1;
        }
        int pairs = 0;
        figures.push_back(PitchCorrelation(Targets(sentences), WavSamples(wav), &pairs));
        std::printf("%.3f\t%d\t%s\n", figures.back(), pairs, line.c_str());
    }
    if (figures.empty())
        return 1;
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    const double median = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
    std::printf(
        "pitch correlation over %zu sentences: median %.3f, quartiles %.3f %.3f, %zu at 0.6 or more\n", n,
        median, figures[n / 4], figures[3 * n / 4],
        static_cast<size_t>(figures.end() - std::lower_bound(figures.begin(), figures.end(), 0.6)));
    return 0;
}
