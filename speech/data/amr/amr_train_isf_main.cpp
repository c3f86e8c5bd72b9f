// Trains the decoder's ISF quantiser on speech: the mean ISF vector and the two-stage split
// codebooks (9 + 7 dimensions of 256 entries, then 5, 4 and 7 dimensions of 128, 128 and 64),
// on the residual left by the MA prediction (1/3 of the previous frame's quantised residual),
// every error weighted by the spectral weights the encoder's search uses.
// Usage: amr_train_isf OUT.cpp IN.raw...   (16 kHz mono s16le)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "amr_analysis.h"
#include "amr_vq.h"

namespace {

// One sub-quantiser: size codevectors covering coefficients first to first + dim - 1 of the ISF
// vector.
struct Split {
    const char* name;
    int first;
    int dim;
    int size;
};
// The splits of each stage must tile all 16 coefficients without gap or overlap, because Quantise
// and Train visit the vector only through them: 9 + 7 here, 5 + 4 + 7 in the second stage.
const Split kStage1[2] = {{"mTenAW_dico1_isf", 0, 9, 256}, {"mTenAW_dico2_isf", 9, 7, 256}};
const Split kStage2[3] = {
    {"mTenAW_dico21_isf", 0, 5, 128}, {"mTenAW_dico22_isf", 5, 4, 128}, {"mTenAW_dico23_isf", 9, 7, 64}};

using Sequence = std::vector<IsfVector>;

// Appends one ISF vector per full frame of the file. A trailing partial frame fails the read and
// is dropped.
bool ReadIsfs(const char* path, Sequence& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // One analyser serves the whole file, so frames must be fed in order; each file starts with a
    // fresh one.
    CAmrAnalysis analysis;
    int16_t pcm[kAnaFrame16k];
    IsfVector isf{};
    while (in.read(reinterpret_cast<char*>(pcm), sizeof pcm)) {
        analysis.Analyse(pcm);
        // A frame whose conversion fails is left out, so its successor is later predicted from the
        // last frame that was kept.
        if (AmrLpToIsf(analysis.Lp(), isf))
            out.push_back(isf);
    }
    return true;
}

// Working codebooks, kept as unrounded doubles and stored row by row: entry k of a split starts at
// k * dim.
struct Books {
    IsfVector mean{};
    std::vector<double> stage1[2];
    std::vector<double> stage2[3];
};

// Quantises one residual target with the current books; returns the quantised residual.
IsfVector Quantise(const IsfVector& target, const IsfVector& w, const Books& b) {
    // Both first-stage splits are chosen first, since the second stage quantises what they leave
    // over. The result is the sum of the two stages.
    IsfVector q{};
    for (int s = 0; s < 2; s++) {
        const int k = AmrNearest(&target[kStage1[s].first], b.stage1[s], kStage1[s].dim, &w[kStage1[s].first]);
        for (int i = 0; i < kStage1[s].dim; i++)
            q[kStage1[s].first + i] = b.stage1[s][k * kStage1[s].dim + i];
    }
    IsfVector rest{};
    for (int i = 0; i < kAnaOrder; i++)
        rest[i] = target[i] - q[i];
    for (int s = 0; s < 3; s++) {
        const int k = AmrNearest(&rest[kStage2[s].first], b.stage2[s], kStage2[s].dim, &w[kStage2[s].first]);
        for (int i = 0; i < kStage2[s].dim; i++)
            q[kStage2[s].first + i] += b.stage2[s][k * kStage2[s].dim + i];
    }
    return q;
}

// Residual targets of every frame: ISF - mean - previous residual / 3, the previous residual
// taken quantised when books exist, else as it is; each with the spectral weights of its ISFs.
struct Targets {
    // Parallel arrays: weight[n] belongs to residual[n], and Train relies on equal length and
    // order.
    std::vector<IsfVector> residual;
    std::vector<IsfVector> weight;
};

// With quantised set, the books must already be filled, because Quantise copies entries out of
// them.
Targets MakeTargets(const std::vector<Sequence>& seqs, const Books& b, bool quantised) {
    Targets t;
    for (const Sequence& seq : seqs) {
        // Prediction restarts from zero for each file, so no residual carries over between
        // unrelated recordings.
        IsfVector past{};
        for (const IsfVector& isf : seq) {
            IsfVector r;
            // If the previous residual was 30 in some dimension, 10 is subtracted here along with
            // the mean.
            for (int i = 0; i < kAnaOrder; i++)
                r[i] = isf[i] - b.mean[i] - past[i] / 3.0;
            const IsfVector w = AmrIsfWeights(isf);
            t.residual.push_back(r);
            t.weight.push_back(w);
            // The quantised form makes the prediction start from the value a decoder can
            // reconstruct, so the targets include the effect of earlier quantisation errors.
            past = quantised ? Quantise(r, w, b) : r;
        }
    }
    return t;
}

// The rows of one split: its dimensions of every frame's values.
std::vector<double> Columns(const std::vector<IsfVector>& rows, int first, int dim) {
    std::vector<double> v;
    for (const IsfVector& r : rows) {
        for (int i = 0; i < dim; i++)
            v.push_back(r[first + i]);
    }
    return v;
}

// Replaces all five codebooks but not the mean. The second stage can only be trained after the
// first, on the remainder its entries leave.
void Train(const Targets& t, Books& b) {
    std::vector<IsfVector> rest = t.residual;
    for (int s = 0; s < 2; s++) {
        const Split& sp = kStage1[s];
        const std::vector<double> v = Columns(t.residual, sp.first, sp.dim);
        const std::vector<double> w = Columns(t.weight, sp.first, sp.dim);
        b.stage1[s] = AmrTrainCodebook(v, sp.dim, sp.size, w);
        // The search uses the same weights as the training, so each remainder comes from the entry
        // Quantise would pick for that vector.
        for (size_t n = 0; n < rest.size(); n++) {
            const int k = AmrNearest(&v[n * sp.dim], b.stage1[s], sp.dim, &w[n * sp.dim]);
            for (int i = 0; i < sp.dim; i++)
                rest[n][sp.first + i] -= b.stage1[s][k * sp.dim + i];
        }
    }
    for (int s = 0; s < 3; s++) {
        const Split& sp = kStage2[s];
        b.stage2[s] = AmrTrainCodebook(Columns(rest, sp.first, sp.dim), sp.dim, sp.size,
                                       Columns(t.weight, sp.first, sp.dim));
    }
}

void WriteTable(FILE* out, const char* name, const std::vector<double>& values) {
    std::fprintf(out, "const int16_t %s[%zu] = {", name, values.size());
    for (size_t i = 0; i < values.size(); i++) {
        // Rounding and clamping to 16 bits happen only on output; training never sees the rounded
        // values.
        const long v = std::lround(values[i]);
        std::fprintf(out, "%s%ld%s", i % 12 == 0 ? "\n    " : " ",
                     v < -32768 ? -32768 : (v > 32767 ? 32767 : v), i + 1 < values.size() ? "," : "");
    }
    std::fprintf(out, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: amr_train_isf OUT.cpp IN.raw...\n");
        return 2;
    }
    std::vector<Sequence> seqs;
    size_t frames = 0;
    for (int a = 2; a < argc; a++) {
        seqs.emplace_back();
        if (!ReadIsfs(argv[a], seqs.back())) {
            std::fprintf(stderr, "amr_train_isf: cannot read %s\n", argv[a]);
            return 1;
        }
        frames += seqs.back().size();
    }
    // Also keeps the division by frames below away from zero. Only frames that gave an ISF vector
    // count.
    if (frames < 1000) {
        std::fprintf(stderr, "amr_train_isf: %zu frames are too few to train on\n", frames);
        return 1;
    }
    Books b;
    for (const Sequence& seq : seqs) {
        for (const IsfVector& isf : seq) {
            for (int i = 0; i < kAnaOrder; i++)
                b.mean[i] += isf[i] / static_cast<double>(frames);
        }
    }
    // The first pass has no books yet and predicts from unquantised residuals. The second uses the
    // resulting books to build its targets, then trains new ones from scratch. The targets are
    // complete before Train overwrites b, so reading and replacing the same books does not mix.
    Train(MakeTargets(seqs, b, false), b);
    Train(MakeTargets(seqs, b, true), b);

    // Opened only after training, so unreadable or insufficient input leaves an existing output
    // file untouched.
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by amr_train_isf (speech/data/amr) from %zu frames of the generated voice; do "
                 "not edit.\n",
                 frames);
    std::fprintf(out, "#include \"hsyn_amr_tables.h\"\n\n");
    WriteTable(out, "mTenAW_mean_isf", std::vector<double>(b.mean.begin(), b.mean.end()));
    for (int s = 0; s < 2; s++)
        WriteTable(out, kStage1[s].name, b.stage1[s]);
    for (int s = 0; s < 3; s++)
        WriteTable(out, kStage2[s].name, b.stage2[s]);
    std::fclose(out);
    return 0;
}
