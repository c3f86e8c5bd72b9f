/*
 * Measures a stretch of samples around a centre, either as half a pitch period or as 16 log band
 * energies, and groups such feature vectors into a codebook. KMeans assigns points through
 * Nearest, which ranks centroids by Distance; the index Nearest returns for a finished codebook is
 * a vector's code. Apart from a constant cosine table, nothing is kept between calls.
 */
#include "voice_analysis.h"

#include <cmath>

namespace {

// Samples beyond either end read as silence, so a window may overhang the recording.
float At(const Samples& x, long k) {
    return (k >= 0 && k < static_cast<long>(x.size())) ? x[k] : 0.0f;
}

}  // namespace

int HalfPeriod(const Samples& x, long centre) {
    const int window = 640, shortest = 40, longest = 212;
    const long from = centre - window / 2;
    double energy = 0;
    for (int i = 0; i < window; ++i)
        energy += double(At(x, from + i)) * At(x, from + i);
    // A mean square below 60 squared counts as silence and gives 0 before any lag is tried.
    if (energy / window < 60.0 * 60.0)
        return 0;
    double best = 0;
    int bestLag = 0;
    for (int lag = shortest; lag <= longest; ++lag) {
        double num = 0, e1 = 0, e2 = 0;
        // Stopping 212 short of the window keeps the lagged index inside it: 427 + 212 = 639.
        for (int i = 0; i < window - longest; ++i) {
            const double a = At(x, from + i), b = At(x, from + i + lag);
            num += a * b;
            e1 += a * a;
            e2 += b * b;
        }
        // The added 1 keeps the division defined when a stretch is all zeros.
        const double r = num / std::sqrt(e1 * e2 + 1);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    // Halves the lag rounding up, so 107 gives 54; a peak correlation of 0.5 or less is unvoiced.
    return best > 0.5 ? (bestLag + 1) / 2 : 0;
}

Feature EdgeSpectrum(const Samples& x, long centre) {
    const int size = 512, bands = 16;
    // Starting at 1 keeps the logarithm finite: a silent band ends as 0.
    Feature energy(bands, 1.0f);
    std::vector<double> frame(size);
    for (int i = 0; i < size; ++i)
        frame[i] = At(x, centre - size / 2 + i) * (0.5 - 0.5 * std::cos(2 * M_PI * i / size));
    // One period of the cosine, sampled once: bin x i wraps round it (sine a quarter later).
    static const std::vector<double> cosine = [] {
        std::vector<double> c(size);
        for (int i = 0; i < size; ++i)
            c[i] = std::cos(2 * M_PI * i / size);
        return c;
    }();
    for (int bin = 1; bin < size / 2; ++bin) {
        double re = 0, im = 0;
        for (int i = 0; i < size; ++i) {
            const int turn = (bin * i) % size;
            re += frame[i] * cosine[turn];
            im -= frame[i] * cosine[(turn + 3 * size / 4) % size];
        }
        // Bands equally wide on a logarithmic frequency scale from 31 Hz to 8 kHz.
        const int band = static_cast<int>(bands * std::log(double(bin)) / std::log(size / 2.0));
        // Bin 100 gives 16 x 4.605 / 5.545 = 13.29, hence band 13.
        energy[band < bands ? band : bands - 1] += static_cast<float>(re * re + im * im);
    }
    for (float& e : energy)
        e = std::log10(e);
    return energy;
}

float Distance(const Feature& a, const Feature& b) {
    float sum = 0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(sum);
}

// Ties keep the lowest index, and an empty codebook also gives 0.
int Nearest(const std::vector<Feature>& codes, const Feature& point) {
    int best = 0;
    for (size_t c = 1; c < codes.size(); ++c)
        if (Distance(codes[c], point) < Distance(codes[best], point))
            best = static_cast<int>(c);
    return best;
}

std::vector<Feature> KMeans(const std::vector<Feature>& points, int k, int rounds) {
    std::vector<Feature> codes;
    // Seeds are spread evenly over the input order: 10 points and k = 4 take points 0, 2, 5 and 7.
    // With no points the codebook stays empty.
    for (int c = 0; c < k && !points.empty(); ++c)
        codes.push_back(points[(c * points.size()) / k]);
    for (int r = 0; r < rounds && !points.empty(); ++r) {
        std::vector<Feature> sums(codes.size(), Feature(points[0].size(), 0.0f));
        std::vector<int> counts(codes.size(), 0);
        for (const Feature& p : points) {
            const int c = Nearest(codes, p);
            for (size_t d = 0; d < p.size(); ++d)
                sums[c][d] += p[d];
            ++counts[c];
        }
        // A centroid that drew no points stays where it is, which avoids dividing by zero.
        for (size_t c = 0; c < codes.size(); ++c)
            if (counts[c] > 0)
                for (size_t d = 0; d < sums[c].size(); ++d)
                    codes[c][d] = sums[c][d] / counts[c];
    }
    return codes;
}
