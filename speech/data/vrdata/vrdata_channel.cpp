#include "vrdata_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_noise.h"
#include "vrdata_random.h"
#include "vrdata_recorder.h"

namespace OSAC {

const char kBandFolder[] = "train_band";

namespace {

constexpr double kRate = 16000.0;
// Taps on each side of the centre: a Blackman-windowed sinc of 201 taps falls from the pass band
// to -74 dB within about 450 Hz, so nothing of the band above the cut-off is left to learn.
constexpr int kHalfTaps = 100;
// The copies draw from a stream of their own, so that the corpus of a seed stays as it was.
constexpr uint64_t kChannelStream = 0x4368616E6E656C31ull;
// One training utterance in two gets a copy: enough speech of every voice and phone without the
// top band, while the full-band speech still outweighs it.
constexpr int kCopyOneIn = 2;
constexpr int kCutoffStep = 100;

// Mirrored from one half, so that the filter is exactly symmetric and delays nothing.
std::vector<double> LowPassTaps(int cutoffHz) {
    const double fc = cutoffHz / kRate;  // cycles a sample
    std::vector<double> taps(2 * kHalfTaps + 1);
    double sum = 0;
    for (int k = 0; k <= kHalfTaps; ++k) {
        const double sinc = k == 0 ? 2 * fc : std::sin(2 * M_PI * fc * k) / (M_PI * k);
        const double x = M_PI * (kHalfTaps - k) / kHalfTaps;
        const double tap = sinc * (0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
        taps[static_cast<size_t>(kHalfTaps + k)] = taps[static_cast<size_t>(kHalfTaps - k)] = tap;
        sum += k == 0 ? tap : 2 * tap;
    }
    for (double& t : taps)
        t /= sum;  // unit gain at 0 Hz
    return taps;
}

}  // namespace

std::vector<int16_t> LowPass(const std::vector<int16_t>& samples, int cutoffHz) {
    const std::vector<double> taps = LowPassTaps(cutoffHz);
    const long n = static_cast<long>(samples.size());
    std::vector<double> filtered(samples.size(), 0.0);
    for (long t = 0; t < n; ++t) {
        double sum = 0;
        const long first = std::max(-static_cast<long>(kHalfTaps), t - n + 1);
        const long last = std::min(static_cast<long>(kHalfTaps), t);
        for (long k = first; k <= last; ++k)
            sum += taps[static_cast<size_t>(k + kHalfTaps)] * samples[static_cast<size_t>(t - k)];
        filtered[static_cast<size_t>(t)] = sum;
    }
    return SamplesAtPeak(filtered, PeakOf(samples));
}

bool WriteBandLimitedCopies(const std::string& out, uint64_t seed, std::string* error) {
    const std::string train = out + "/audio/train/", band = out + "/audio/" + kBandFolder + "/";
    std::string list;
    if (!ReadText(train + "list.txt", &list, error) || !MakeFolder(band, error))
        return false;
    CRandom random(seed ^ kChannelStream);
    std::string copies;
    int count = 0;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || random.uniform(1, kCopyOneIn) != 1)
            continue;
        const int cutoff =
            kCutoffStep * random.uniform(kLowestCutoff / kCutoffStep, kHighestCutoff / kCutoffStep);
        const std::string name = line.substr(0, line.find('\t'));
        std::vector<int16_t> samples;
        std::string transcript, labels;
        if (!ReadSamples(train + name + ".raw", &samples)) {
            *error = "cannot read " + train + name + ".raw";
            return false;
        }
        if (!ReadText(train + name + ".txt", &transcript, error) ||
            !ReadText(train + name + ".lab", &labels, error) ||
            !WriteFile(band + name + ".raw", SampleBytes(LowPass(samples, cutoff)), error) ||
            !WriteFile(band + name + ".txt", transcript, error) ||
            !WriteFile(band + name + ".lab", labels, error))
            return false;
        copies += line + "\t" + std::to_string(cutoff) + "\n";
        ++count;
    }
    if (!WriteFile(band + "list.txt", copies, error))
        return false;
    std::printf("vrdata: %d training utterances low-passed at %d to %d Hz in %s\n", count, kLowestCutoff,
                kHighestCutoff, band.c_str());
    return true;
}

}  // namespace OSAC
