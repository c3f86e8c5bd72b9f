// Intelligibility proxy: the mel-cepstral distance between the spectral envelopes of two renderings
// of a text. Each raw 16 kHz mono s16le file gives one envelope cepstrum c1 .. c12 per speech frame
// (tts_envelope.h: the harmonics smoothed away, so the figure follows the vocal tract more than the
// pitch, and the level left out); dynamic time warping pairs the frames, and the distance is the
// weighted mean over the path of (10 / ln 10) sqrt(2 sum (c_a - c_b)^2), in dB.
//
//   tts_mcd A.raw B.raw             one pair
//   tts_mcd --pairs LIST.txt        "NAME A.raw B.raw" a line: each pair's figure, then the median
//   tts_mcd --pitch A.raw           the median F0 of A's voiced speech frames, in Hz
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/wav_file.h"
#include "tts_envelope.h"

namespace {

double FrameDistance(const Cepstrum& a, const Cepstrum& b) {
    double sum = 0;
    for (int k = 0; k < kEnvelopeCepstra; ++k)
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    return 10 / std::log(10.0) * std::sqrt(2 * sum);
}

// Symmetric dynamic time warping: a diagonal step weighs its frame distance twice, a step in
// one sequence once, so every path weighs n + m; the figure is the cheapest path's cost over that.
double WarpedDistance(const std::vector<Cepstrum>& a, const std::vector<Cepstrum>& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<double> previous(m), current(m);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            const double d = FrameDistance(a[i], b[j]);
            if (i == 0 && j == 0)
                current[j] = 2 * d;
            else if (i == 0)
                current[j] = current[j - 1] + d;
            else if (j == 0)
                current[j] = previous[j] + d;
            else
                current[j] = std::min({previous[j - 1] + 2 * d, previous[j] + d, current[j - 1] + d});
        }
        std::swap(previous, current);
    }
    return previous[m - 1] / double(n + m);
}

// The figure of one pair, or a negative value with the reason on standard error.
double Distance(const std::string& pathA, const std::string& pathB) {
    std::vector<int16_t> a, b;
    if (!FE_ReadRaw16(pathA.c_str(), &a) || !FE_ReadRaw16(pathB.c_str(), &b)) {
        std::fprintf(stderr, "tts_mcd: cannot read %s or %s\n", pathA.c_str(), pathB.c_str());
        return -1;
    }
    const std::vector<Cepstrum> ca = EnvelopeCepstra(a), cb = EnvelopeCepstra(b);
    if (ca.empty() || cb.empty()) {
        std::fprintf(stderr, "tts_mcd: no speech in %s\n", (ca.empty() ? pathA : pathB).c_str());
        return -1;
    }
    return WarpedDistance(ca, cb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--pitch") {
        std::vector<int16_t> x;
        if (!FE_ReadRaw16(argv[2], &x)) {
            std::fprintf(stderr, "tts_mcd: cannot read %s\n", argv[2]);
            return 1;
        }
        std::printf("%.1f Hz\n", MedianPitchHz(x));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) != "--pairs") {
        const double d = Distance(argv[1], argv[2]);
        if (d < 0)
            return 1;
        std::printf("%.2f dB\n", d);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: tts_mcd A.raw B.raw | tts_mcd --pairs LIST.txt | tts_mcd --pitch A.raw\n");
        return 2;
    }
    std::ifstream list(argv[2]);
    if (!list) {
        std::fprintf(stderr, "tts_mcd: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<double> figures;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string name, a, b;
        if (!(fields >> name >> a >> b))
            continue;
        const double d = Distance(a, b);
        if (d < 0)
            return 1;
        std::printf("%-44s %6.2f dB\n", name.c_str(), d);
        figures.push_back(d);
    }
    if (figures.empty()) {
        std::fprintf(stderr, "tts_mcd: no pair in %s\n", argv[2]);
        return 1;
    }
    std::sort(figures.begin(), figures.end());
    std::printf("median %.2f dB over %zu pairs (from %.2f to %.2f)\n", figures[figures.size() / 2],
                figures.size(), figures.front(), figures.back());
    return 0;
}
