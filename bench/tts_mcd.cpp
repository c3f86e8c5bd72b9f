// Intelligibility proxy: the mel-cepstral distance between two renderings of a text. Both raw
// 16 kHz mono s16le files are trimmed to their speech (the frames within 40 dB of the loudest),
// scaled to one peak, cut into 25 ms frames every 10 ms, and each frame's mel cepstrum taken from
// 24 triangular mel bands over 100-5600 Hz (the front end's 512-point FFT); the energy term c0 is
// left out, so the level of a rendering does not count. Dynamic time warping pairs the frames, and the
// distance is the weighted mean over the path of (10 / ln 10) sqrt(2 sum (c_a - c_b)^2) over c1 to c12, in
// dB.
//
//   tts_mcd A.raw B.raw             one pair
//   tts_mcd --pairs LIST.txt        "NAME A.raw B.raw" a line: each pair's figure, then the median
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/fft.h"
#include "frontend/wav_file.h"

namespace {

constexpr int kRate = 16000;
constexpr int kFrame = 400;  // 25 ms
constexpr int kHop = 160;    // 10 ms
constexpr int kFft = 512;
constexpr int kBands = 24;
constexpr int kCepstra = 12;  // c1 .. c12
constexpr double kLowHz = 100, kHighHz = 5600;
constexpr double kTrimDb = 40;

using Cepstrum = std::vector<double>;

// The hops from the first to the last whose energy lies within kTrimDb of the loudest.
std::vector<int16_t> Trimmed(const std::vector<int16_t>& x) {
    std::vector<double> energy;
    for (size_t s = 0; s + kHop <= x.size(); s += kHop) {
        double sum = 0;
        for (int i = 0; i < kHop; ++i)
            sum += double(x[s + i]) * x[s + i];
        energy.push_back(10 * std::log10(sum / kHop + 1));
    }
    if (energy.empty())
        return {};
    const double floor = *std::max_element(energy.begin(), energy.end()) - kTrimDb;
    size_t first = 0, last = energy.size();
    while (first < last && energy[first] < floor)
        ++first;
    while (last > first && energy[last - 1] < floor)
        --last;
    return std::vector<int16_t>(x.begin() + first * kHop, x.begin() + last * kHop);
}

double Mel(double hz) {
    return 2595 * std::log10(1 + hz / 700);
}

// Triangular mel bands as weights over the FFT bins 0 .. kFft / 2.
std::vector<std::vector<double>> MelBands() {
    std::vector<double> edges(kBands + 2);
    for (int k = 0; k < kBands + 2; ++k) {
        const double mel = Mel(kLowHz) + (Mel(kHighHz) - Mel(kLowHz)) * k / (kBands + 1);
        edges[k] = 700 * (std::pow(10, mel / 2595) - 1);
    }
    std::vector<std::vector<double>> bands(kBands, std::vector<double>(kFft / 2 + 1, 0));
    for (int b = 0; b < kBands; ++b)
        for (int bin = 0; bin <= kFft / 2; ++bin) {
            const double hz = double(bin) * kRate / kFft;
            if (hz > edges[b] && hz < edges[b + 1])
                bands[b][bin] = (hz - edges[b]) / (edges[b + 1] - edges[b]);
            else if (hz >= edges[b + 1] && hz < edges[b + 2])
                bands[b][bin] = (edges[b + 2] - hz) / (edges[b + 2] - edges[b + 1]);
        }
    return bands;
}

// Every rendering is scaled to one peak before the fixed-point transform, whose rounding would
// otherwise weigh on a quiet one (2^18 leaves the 512-point sums far inside 32 bits).
constexpr double kPeak = 1 << 18;

std::vector<Cepstrum> MelCepstra(const std::vector<int16_t>& x) {
    static const std::vector<std::vector<double>> bands = MelBands();
    double peak = 1;
    for (int16_t v : x)
        peak = std::max(peak, std::fabs(double(v)));
    const double scale = kPeak / peak;
    std::vector<Cepstrum> frames;
    std::vector<int32_t> data(2 * kFft);
    std::vector<double> power(kFft / 2 + 1), logEnergy(kBands);
    for (size_t s = 0; s + kFrame <= x.size(); s += kHop) {
        std::fill(data.begin(), data.end(), 0);
        for (int i = 0; i < kFrame; ++i) {
            const double hamming = 0.54 - 0.46 * std::cos(2 * M_PI * i / (kFrame - 1));
            data[2 * i] = static_cast<int32_t>(std::lround(x[s + i] * scale * hamming));
        }
        four1_FIXED32(data.data(), kFft, 1);
        for (int bin = 0; bin <= kFft / 2; ++bin)
            power[bin] =
                double(data[2 * bin]) * data[2 * bin] + double(data[2 * bin + 1]) * data[2 * bin + 1];
        for (int b = 0; b < kBands; ++b) {
            double e = 0;
            for (int bin = 0; bin <= kFft / 2; ++bin)
                e += bands[b][bin] * power[bin];
            logEnergy[b] = std::log(e + 1);
        }
        Cepstrum c(kCepstra);
        for (int k = 1; k <= kCepstra; ++k) {
            double sum = 0;
            for (int b = 0; b < kBands; ++b)
                sum += logEnergy[b] * std::cos(M_PI * k * (b + 0.5) / kBands);
            c[k - 1] = sum * std::sqrt(2.0 / kBands);
        }
        frames.push_back(c);
    }
    return frames;
}

double FrameDistance(const Cepstrum& a, const Cepstrum& b) {
    double sum = 0;
    for (int k = 0; k < kCepstra; ++k)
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
    const std::vector<Cepstrum> ca = MelCepstra(Trimmed(a)), cb = MelCepstra(Trimmed(b));
    if (ca.empty() || cb.empty()) {
        std::fprintf(stderr, "tts_mcd: no speech in %s\n", (ca.empty() ? pathA : pathB).c_str());
        return -1;
    }
    return WarpedDistance(ca, cb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) != "--pairs") {
        const double d = Distance(argv[1], argv[2]);
        if (d < 0)
            return 1;
        std::printf("%.2f dB\n", d);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: tts_mcd A.raw B.raw | tts_mcd --pairs LIST.txt\n");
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
