// Trains the decoder's 6-bit gain table (pitch gain, code gain factor) on speech: the encoder
// runs with the table it was built with and reports each subframe's correlations; a generalised
// Lloyd iteration then moves every entry to the least-squares gains of the subframes it serves,
// each subframe weighted by the inverse of its energy. Run, rebuild, run again to converge.
// Usage: amr_train_gain OUT.cpp IN.raw...   (16 kHz mono s16le)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "amr_encoder_core.h"
#include "hsyn_amr_tables.h"

namespace {

constexpr int kEntries = 64;
constexpr int kIterations = 40;

struct Entry {
    double p, g;  // pitch gain, code gain factor
};

// The cells are those of the waveform error alone, whose centroids have a closed form; the
// encoder's search adds its energy penalty on top.
double Error(AmrGainStats s, const Entry& e) {
    s.energyWeight = 0;
    return AmrGainError(s, e.p, e.g);
}

bool Collect(const char* path, std::vector<AmrGainStats>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    CAmrEncoder encoder;
    encoder.m_gainObserver = [&out](const AmrGainStats& s) {
        if (s.xx > 1.0)
            out.push_back(s);
    };
    int16_t pcm[kAnaFrame16k];
    int16_t prm[17];
    while (in.read(reinterpret_cast<char*>(pcm), sizeof pcm))
        encoder.EncodeFrame(pcm, prm);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: amr_train_gain OUT.cpp IN.raw...\n");
        return 2;
    }
    std::vector<AmrGainStats> stats;
    for (int a = 2; a < argc; a++) {
        if (!Collect(argv[a], stats)) {
            std::fprintf(stderr, "amr_train_gain: cannot read %s\n", argv[a]);
            return 1;
        }
    }
    if (stats.size() < 2000) {
        std::fprintf(stderr, "amr_train_gain: %zu subframes are too few to train on\n", stats.size());
        return 1;
    }
    std::vector<Entry> table(kEntries);
    for (int i = 0; i < kEntries; i++) {
        table[i] = {mTenAW_TB_Gain6b[2 * i] / 16384.0, mTenAW_TB_Gain6b[2 * i + 1] / 2048.0};
    }
    double total = 0;
    for (int iter = 0; iter < kIterations; iter++) {
        // Normal equations of each cell: [yy, g0 yz; g0 yz, g0^2 zz] [p; g] = [xy; g0 xz].
        std::vector<double> a(kEntries), b(kEntries), c(kEntries), u(kEntries), v(kEntries);
        total = 0;
        for (const AmrGainStats& s : stats) {
            int best = 0;
            double bestErr = Error(s, table[0]);
            for (int i = 1; i < kEntries; i++) {
                const double e = Error(s, table[i]);
                if (e < bestErr) {
                    bestErr = e;
                    best = i;
                }
            }
            const double w = 1.0 / s.xx;
            total += bestErr * w;
            a[best] += w * s.yy;
            b[best] += w * s.g0 * s.yz;
            c[best] += w * s.g0 * s.g0 * s.zz;
            u[best] += w * s.xy;
            v[best] += w * s.g0 * s.xz;
        }
        for (int i = 0; i < kEntries; i++) {
            const double det = a[i] * c[i] - b[i] * b[i];
            if (a[i] <= 0 || c[i] <= 0 || std::fabs(det) < 1e-9 * a[i] * c[i])
                continue;
            const double p = (u[i] * c[i] - b[i] * v[i]) / det;
            const double g = (a[i] * v[i] - b[i] * u[i]) / det;
            table[i].p = p < 0 ? 0 : (p > 1.25 ? 1.25 : p);
            table[i].g = g < 0.02 ? 0.02 : (g > 15.9 ? 15.9 : g);
        }
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by amr_train_gain (speech/data/amr) from %zu subframes of the generated voice; "
                 "do not edit.\n",
                 stats.size());
    std::fprintf(out, "#include \"hsyn_amr_tables.h\"\n\nconst int16_t mTenAW_TB_Gain6b[%d] = {",
                 2 * kEntries);
    for (int i = 0; i < kEntries; i++) {
        std::fprintf(out, "%s%ld, %ld%s", i % 6 == 0 ? "\n    " : " ", std::lround(table[i].p * 16384),
                     std::lround(table[i].g * 2048), i + 1 < kEntries ? "," : "");
    }
    std::fprintf(out, "\n};\n");
    std::fclose(out);
    std::fprintf(stderr, "amr_train_gain: %zu subframes, mean normalised error %.4f\n", stats.size(),
                 total / static_cast<double>(stats.size()));
    return 0;
}
