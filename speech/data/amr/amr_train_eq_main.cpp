// Trains the encoder's analysis equaliser on speech: encodes and decodes the speech with the
// current equaliser, measures the mean difference of the input's and the decoded LP envelopes per
// frequency, adds it to the equaliser's gain in dB and brings the gain back to the equaliser's
// few cosine terms; a few rounds. Only the encoder changes: the decoder and its tables stay.
// Train on training speech only and judge the result on other speech.
// Usage: amr_train_eq OUT.cpp IN.raw...   (16 kHz mono s16le)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "amr_analysis.h"
#include "amr_encoder_core.h"
#include "amr_quality.h"
#include "hsyn_amr.h"
#include "hsyn_amr_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRounds = 3;
// The decoded envelope follows the equaliser by a half or less: each round adds more than the
// error it measured.
constexpr double kStep = 1.0;
// Below this the error is the decoder's 50 Hz high-pass, which the analysis cannot move: the
// closed-loop search matches the waveform there whatever the filter; the gain stays as it is.
constexpr double kLowestHz = 300.0;
constexpr int kGrid = 256;  // gain points over 0-6.4 kHz, at the middle of each 25 Hz step
constexpr double kBinHz = 31.25;  // of the bias measure

using Speech = std::vector<int16_t>;

bool ReadSpeech(const char* path, Speech& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    out.resize(bytes.size() / 2 / kAnaFrame16k * kAnaFrame16k);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return true;
}

Speech RoundTrip(const Speech& in, const AnaEqualiser& eq) {
    CAmrEncoder encoder;
    encoder.SetAnalysisEqualiser(eq);
    for (int16_t& e : AW_dst.old_exc)
        e = 0;
    mTenAW_Init_decoder();
    Speech out(in.size());
    int16_t prm[kAmrPrmCount];
    for (size_t s = 0; s < in.size(); s += kAnaFrame16k) {
        encoder.EncodeFrame(&in[s], prm);
        mTenAW_decoder(prm, &out[s]);
    }
    return out;
}

double GridOmega(int i) {
    return kPi * (i + 0.5) / kGrid;
}

// The equaliser's power gain at w.
double Gain(const AnaEqualiser& eq, double w) {
    double g = eq[0];
    for (int j = 1; j < kAnaEqTaps; j++)
        g += 2 * eq[j] * std::cos(j * w);
    return g;
}

// The cosine terms of a gain given in dB on the grid, scaled to c[0] = 1.
AnaEqualiser Fit(const std::vector<double>& db) {
    AnaEqualiser eq{};
    for (int j = 0; j < kAnaEqTaps; j++) {
        double s = 0;
        for (int i = 0; i < kGrid; i++)
            s += std::pow(10.0, db[i] / 10) * std::cos(j * GridOmega(i));
        eq[j] = s / kGrid;
    }
    const double c0 = eq[0];
    for (double& c : eq)
        c /= c0;
    return eq;
}

// The bias, measured in bins of 31.25 Hz from the first, at a grid frequency: linear between
// bins, held beyond the first and the last.
double BiasAt(const std::vector<double>& bias, double hz) {
    const double x = hz / kBinHz - 1;
    if (x <= 0)
        return bias.front();
    const size_t k = static_cast<size_t>(x);
    if (k + 1 >= bias.size())
        return bias.back();
    const double t = x - static_cast<double>(k);
    return (1 - t) * bias[k] + t * bias[k + 1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: amr_train_eq OUT.cpp IN.raw...\n");
        return 2;
    }
    std::vector<Speech> speech;
    size_t frames = 0;
    for (int a = 2; a < argc; a++) {
        speech.emplace_back();
        if (!ReadSpeech(argv[a], speech.back())) {
            std::fprintf(stderr, "amr_train_eq: cannot read %s\n", argv[a]);
            return 1;
        }
        frames += speech.back().size() / kAnaFrame16k;
    }
    if (frames < 1000) {
        std::fprintf(stderr, "amr_train_eq: %zu frames are too few to train on\n", frames);
        return 1;
    }
    std::vector<double> db(kGrid, 0.0);
    AnaEqualiser eq = Fit(db);
    for (int round = 0; round <= kRounds; round++) {
        std::vector<double> bias;
        double lsd = 0;
        for (const Speech& s : speech) {
            const Speech decoded = RoundTrip(s, eq);
            const std::vector<double> b = AmrEnvelopeBias(s, decoded);
            bias.resize(b.size(), 0.0);
            for (size_t k = 0; k < b.size(); k++)
                bias[k] += b[k] / static_cast<double>(speech.size());
            lsd += AmrCompare(s, decoded).medianLsdDb / static_cast<double>(speech.size());
        }
        double ms = 0;
        for (double v : bias)
            ms += v * v;
        std::fprintf(stderr, "amr_train_eq: round %d, median distance %.3f dB, bias %.3f dB rms\n", round, lsd,
                     std::sqrt(ms / static_cast<double>(bias.size())));
        if (round == kRounds)
            break;
        for (int i = 0; i < kGrid; i++) {
            const double w = GridOmega(i);
            const double hz = w / kPi * 6400.0;
            db[i] = 10 * std::log10(Gain(eq, w)) + (hz < kLowestHz ? 0.0 : kStep * BiasAt(bias, hz));
        }
        eq = Fit(db);
        for (int i = 0; i < kGrid; i++) {
            if (!(Gain(eq, GridOmega(i)) > 0)) {
                std::fprintf(stderr, "amr_train_eq: the gain left the positive range\n");
                return 1;
            }
        }
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by amr_train_eq (speech/data/amr) from %zu frames of the generated voice; do not "
                 "edit.\n#include \"amr_analysis.h\"\n\nconst AnaEqualiser kAmrAnalysisEqualiser = {{",
                 frames);
    for (int j = 0; j < kAnaEqTaps; j++)
        std::fprintf(out, "%s%.9g%s", j % 6 == 0 ? "\n    " : " ", eq[j], j + 1 < kAnaEqTaps ? "," : "");
    std::fprintf(out, "\n}};\n");
    std::fclose(out);
    return 0;
}
