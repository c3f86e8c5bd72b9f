#include "tts_pitch_follow_testdata.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "hsyn_pitch_testdata.h"

namespace {

constexpr int kPauseSamples = 1600;     // a pause symbol: half of the back end's 0.2 s pause
constexpr int kDurationStep = 28;       // samples a step of the duration targets
constexpr double kHalfPeriodHz = 8000;  // a pitch target is half the period at 16 kHz
// Vowels and sonorants: selection weighs a pitch target only on voiced phones.
constexpr char kVoicedLetters[] = "aAvVoOuUfieEwyWYIqnmrlNMLQ";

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
    for (size_t s = 0; s + kPitchHop <= x.size(); s += kPitchHop) {
        double e = 0;
        for (int i = 0; i < kPitchHop; ++i)
            e += double(x[s + i]) * x[s + i];
        if (e / kPitchHop >= kPitchMinRms * kPitchMinRms)
            from = std::min(from, s), to = s + kPitchHop;
    }
    return {from, to};
}

}  // namespace

std::vector<int16_t> WavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> x;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        x.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return x;
}

double PitchFollow(const std::vector<LpSentence>& sentences, const std::vector<int16_t>& samples,
                   const std::vector<double>& periods, int* pairs) {
    const TargetContour target = Targets(sentences);
    const auto [from, to] = Loud(samples);
    *pairs = 0;
    if (to <= from || target.speechTo <= target.speechFrom)
        return 0;
    std::vector<double> out, want;
    for (size_t k = 0; k < periods.size(); ++k) {
        const double centre = k * kPitchHop + kPitchStretch / 2.0;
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

double MedianFigure(std::vector<double> figures) {
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

double SpokenPitchFollow(const std::vector<LpSentence>& sentences, const std::string& wav) {
    const std::vector<int16_t> samples = WavSamples(wav);
    int pairs = 0;
    return PitchFollow(sentences, samples, MedianSmoothed(StretchPeriods(samples, kPitchMinRms, kPitchHop)),
                       &pairs);
}
