// Whether the spoken pitch follows the pitch targets: each held-out sentence (sentences that no
// step of the voice's making or training saw) goes through `tts_lp --wav`; the output's pitch
// every 10 ms (our own autocorrelation estimate, lone octave errors smoothed out by a median of
// five) is correlated with the target contour, each voiced phone holding its pitch target over
// its two duration targets, the targets' speech stretched linearly over the output's: one
// figure a sentence. The same speech made in this process tells which units selection chose and
// where the back end placed them, which splits the figure into (selection) the targets against
// the recorded pitch of the chosen units, per half unit, and (placement) the chosen units' pitch
// where they are spoken against the output's; and gives the target contour as spoken (each half
// unit holding the target selection weighed for it), also without the smoothing.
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
#include "tts_pitch_follow_testdata.h"
#include "tts_pitch_layout.h"

namespace {

namespace fs = std::filesystem;

// The pitch of the output every 10 ms against the value `of` each placed half holds there.
double PlacedCorrelation(const PlacedSpeech& speech, const std::vector<double>& periods,
                         double PlacedHalf::*of) {
    std::vector<double> out, want;
    size_t h = 0;
    for (size_t k = 0; k < periods.size(); ++k) {
        const size_t centre = k * kPitchHop + kPitchStretch / 2;
        while (h < speech.halves.size() && speech.halves[h].to <= centre)
            ++h;
        if (h == speech.halves.size())
            break;
        const PlacedHalf& half = speech.halves[h];
        if (periods[k] > 0 && centre >= half.from && half.*of > 0) {
            out.push_back(16000.0 / periods[k]);
            want.push_back(half.*of);
        }
    }
    return PearsonCorrelation(out, want);
}

// The targets against the chosen units' recorded pitch, over the halves that have both.
double SelectionCorrelation(const PlacedSpeech& speech) {
    std::vector<double> target, unit;
    for (const PlacedHalf& h : speech.halves)
        if (h.targetHz > 0 && h.unitHz > 0)
            target.push_back(h.targetHz), unit.push_back(h.unitHz);
    return PearsonCorrelation(target, unit);
}

struct Figures {
    std::vector<double> linear, selection, units, spoken, unsmoothed;
};

void PrintSummary(const char* what, std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    const double median = MedianFigure(figures);
    std::printf("%s over %zu sentences: median %.3f, quartiles %.3f %.3f, %zu at 0.6 or more\n", what, n,
                median, figures[n / 4], figures[3 * n / 4],
                static_cast<size_t>(figures.end() - std::lower_bound(figures.begin(), figures.end(), 0.6)));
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
    std::string error;
    if (!OpenSpeechEngine(data.Path(), &error)) {
        std::fprintf(stderr, "tts_pitch_follow: %s\n", error.c_str());
        return 1;
    }

    Figures figures;
    size_t differing = 0;
    std::printf("linear\tselect\tunits\tspoken\traw\tpairs\tsentence\n");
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
        // The output's pitch, with the tracker's lone octave errors smoothed out.
        const std::vector<int16_t> spoken = WavSamples(wav);
        const std::vector<double> tracked = StretchPeriods(spoken, kPitchMinRms, kPitchHop);
        const std::vector<double> periods = MedianSmoothed(tracked);
        int pairs = 0;
        figures.linear.push_back(PitchFollow(sentences, spoken, periods, &pairs));
        PlacedSpeech placed;
        if (!SpeakPlaced(line, &placed)) {
            std::fprintf(stderr, "tts_pitch_follow: the engine made nothing of %s\n", line.c_str());
            return 1;
        }
        // The places are those of this process's speech; where it differs from tts_lp's, its own pitch.
        const bool same = placed.samples == spoken;
        differing += !same;
        const std::vector<double> placedTracked =
            same ? tracked : StretchPeriods(placed.samples, kPitchMinRms, kPitchHop);
        const std::vector<double> placedPeriods = MedianSmoothed(placedTracked);
        figures.selection.push_back(SelectionCorrelation(placed));
        figures.units.push_back(PlacedCorrelation(placed, placedPeriods, &PlacedHalf::unitHz));
        figures.spoken.push_back(PlacedCorrelation(placed, placedPeriods, &PlacedHalf::targetHz));
        figures.unsmoothed.push_back(PlacedCorrelation(placed, placedTracked, &PlacedHalf::targetHz));
        std::printf("%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%d\t%s\n", figures.linear.back(), figures.selection.back(),
                    figures.units.back(), figures.spoken.back(), figures.unsmoothed.back(), pairs,
                    line.c_str());
    }
    CloseSpeechEngine();
    if (figures.linear.empty())
        return 1;
    if (differing > 0)
        std::printf("%zu sentences spoken differently in this process than by tts_lp\n", differing);
    PrintSummary("selection: targets against the chosen units' pitch", figures.selection);
    PrintSummary("placement: the chosen units' pitch where they are spoken against the output's",
                 figures.units);
    PrintSummary("the targets where they are spoken against the output's pitch", figures.spoken);
    PrintSummary("the same as tracked, without the smoothing", figures.unsmoothed);
    PrintSummary("pitch correlation (the targets stretched linearly over the output)", figures.linear);
    return 0;
}
