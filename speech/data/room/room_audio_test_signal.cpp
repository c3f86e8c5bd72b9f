/*
 * Makes noise recordings and measures signals for the sound tests: level, delay between two
 * channels, power at one frequency, plus a helper that runs a command and captures what it prints.
 * The functions share no state and can be called in any order.
 */
#include "data/room/room_audio_test_signal.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>

#include "data/noise/room_audio_biquad.h"
#include "data/noise/room_audio_random.h"
#include "data/room/room_audio_types.h"

std::vector<int16_t> ROOMAUDIOTEST_Noise(int frames, uint64_t seed) {
    CRoomAudioRandom random(seed, 7);
    CRoomAudioBiquad low = CRoomAudioBiquad::LowPass(5000.0, ROOMAUDIO_RATE);
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int16_t& s : samples)
        s = static_cast<int16_t>(10000.0 * low.Filter(random.Symmetric()));
    return samples;
}

// Covers the half-open range [from, to), which must not be empty: the mean divides by its length.
double ROOMAUDIOTEST_Rms(const std::vector<double>& x, size_t from, size_t to) {
    double energy = 0.0;
    for (size_t i = from; i < to; ++i)
        energy += x[i] * x[i];
    return std::sqrt(energy / static_cast<double>(to - from));
}

// An RMS equal to the reference gives 60, ten times that gives 80, and zero gives minus infinity.
double ROOMAUDIOTEST_Db(double rms) {
    return 60.0 + 20.0 * std::log10(rms / ROOMAUDIO_RMS_AT_60DB);
}

double ROOMAUDIOTEST_Lag(const std::vector<double>& a, const std::vector<double>& b, int maxLag) {
    const int size = static_cast<int>(a.size());
    std::vector<double> r(static_cast<size_t>(2 * maxLag + 1), 0.0);
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        // The margin of maxLag at both ends keeps n + lag inside the signal and gives each lag the
        // same number of products; `b` must be at least as long as `a`.
        for (int n = maxLag; n < size - maxLag; ++n)
            sum += a[static_cast<size_t>(n)] * b[static_cast<size_t>(n + lag)];
        r[static_cast<size_t>(lag + maxLag)] = sum;
    }
    int best = 0;
    for (int i = 1; i < static_cast<int>(r.size()); ++i) {
        if (r[static_cast<size_t>(i)] > r[static_cast<size_t>(best)])
            best = i;
    }
    double offset = 0.0;
    // A peak at either end of the lag range lacks a neighbour and stays a whole number.
    if (best > 0 && best + 1 < static_cast<int>(r.size())) {
        const double left = r[static_cast<size_t>(best - 1)], mid = r[static_cast<size_t>(best)],
                     right = r[static_cast<size_t>(best + 1)];
        const double curve = left - 2.0 * mid + right;
        // Only a downward curve has a peak: neighbours 6 and 8 around 10 give curve -6 and offset
        // 0.5 * (6 - 8) / -6, about +0.17, towards the larger neighbour.
        if (curve < 0.0)
            offset = 0.5 * (left - right) / curve;
    }
    return best - maxLag + offset;
}

double ROOMAUDIOTEST_PowerAt(const std::vector<double>& x, double hz) {
    const double w = 2.0 * M_PI * hz / ROOMAUDIO_RATE, k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = static_cast<double>(x.size());
    // Dividing by n squared makes the result independent of length: a sine of amplitude A at `hz`
    // gives about A * A / 4.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

int ROOMAUDIOTEST_Shell(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    // Reading to the end of the output before pclose keeps the command from blocking on a full
    // pipe.
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        *output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
