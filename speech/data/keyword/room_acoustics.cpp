/*
 * Makes simulated far-field recordings at 16 kHz: a random room response, its convolution with a
 * signal, a background of noise and hum, a mix at a chosen ratio and the rounding to 16 bits. The
 * functions share no state, and each one that draws random numbers seeds its own generator, so the
 * order of draws inside it decides what a seed yields. Signals stay float until ToPcm, so a mix
 * may pass the 16-bit range before then.
 */
#include "room_acoustics.h"

#include <cmath>
#include <complex>
#include <random>

namespace OSAC {

namespace {

constexpr double RATE = 16000.0;

using Complex = std::complex<double>;

// Works in place and needs a power-of-two size, which Convolve provides. Only the inverse divides
// by n, so a forward and an inverse pass restore the input.
void Fft(std::vector<Complex>* a, bool inverse) {
    std::vector<Complex>& x = *a;
    const size_t n = x.size();
    // j counts with its bits reversed: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7. Swapping only when i
    // < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const Complex u = x[i + k];
                const Complex v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (Complex& c : x)
            c /= static_cast<double>(n);
}

// One-pole low-pass of white noise: the broadband part of the home's noise.
std::vector<float> ColouredNoise(std::mt19937* random, size_t samples, double pole) {
    std::normal_distribution<double> white(0.0, 1.0);
    std::vector<float> out(samples);
    double y = 0;
    for (size_t i = 0; i < samples; ++i) {
        y = pole * y + (1 - pole) * white(*random);
        out[i] = static_cast<float>(y);
    }
    return out;
}

double Power(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

}  // namespace

std::vector<float> RoomImpulseResponse(uint32_t seed, double rt60Seconds, double distanceMetres,
                                       const SRoomShape& shape) {
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    const size_t length = static_cast<size_t>(rt60Seconds * RATE);
    std::vector<float> response(length, 0.0f);
    // Direct sound falls with distance; the diffuse tail does not. 6.9 = ln(1000): -60 dB at RT60.
    const size_t delay = static_cast<size_t>(distanceMetres / 343.0 * RATE);
    // At 2 m the delay is 93 samples and the direct sound 0.5; a delay beyond the response puts it
    // at sample 0.
    response[delay < length ? delay : 0] = static_cast<float>(1.0 / distanceMetres);
    const double decay = 6.9 / (rt60Seconds * RATE);
    const size_t gap = static_cast<size_t>(shape.tailGapSeconds * RATE);
    for (size_t i = delay + gap; i < length; ++i)
        response[i] += static_cast<float>(shape.tailLevel * white(random) *
                                          std::exp(-decay * static_cast<double>(i - delay)));
    // The early reflections' own draws come after the tail's, so that a default room stays as it was.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int32_t k = 0; k < shape.reflections && gap > 2; ++k) {
        // With the default gap of 16 samples this lands 1 to 15 samples after the direct sound,
        // ahead of the tail.
        const size_t at = delay + 1 + static_cast<size_t>(unit(random) * static_cast<double>(gap - 1));
        const double sign = unit(random) < 0.5 ? -1.0 : 1.0;
        // A reflection past the end is dropped before its strength is drawn, which shifts the
        // draws of those after it.
        if (at < length)
            response[at] += static_cast<float>(sign * (0.3 + 0.5 * unit(random)) / distanceMetres);
    }
    return response;
}

std::vector<float> Convolve(const std::vector<float>& signal, const std::vector<float>& response) {
    const size_t out = signal.size() + response.size() - 1;
    // The size must hold the full result, or the tail would wrap round onto the start: 16000 and
    // 7200 samples give 23199, so n is 32768.
    size_t n = 1;
    while (n < out)
        n <<= 1;
    std::vector<Complex> a(n), b(n);
    for (size_t i = 0; i < signal.size(); ++i)
        a[i] = signal[i];
    for (size_t i = 0; i < response.size(); ++i)
        b[i] = response[i];
    Fft(&a, false);
    Fft(&b, false);
    for (size_t i = 0; i < n; ++i)
        a[i] *= b[i];
    Fft(&a, true);
    std::vector<float> y(out);
    for (size_t i = 0; i < out; ++i)
        y[i] = static_cast<float>(a[i].real());
    return y;
}

std::vector<float> HomeNoise(uint32_t seed, size_t samples) {
    std::mt19937 random(seed);
    std::vector<float> noise = ColouredNoise(&random, samples, 0.9);
    const std::vector<float> hiss = ColouredNoise(&random, samples, 0.2);
    for (size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The low-passes shrink the noise to an RMS of about 0.23 (pole 0.9) and 0.82 (pole 0.2),
        // so the three parts come to about 0.69, 0.24 and 0.21.
        noise[i] = static_cast<float>(noise[i] * 3.0 + 0.3 * hiss[i] + 0.3 * std::sin(2 * M_PI * 60.0 * t));
    }
    return noise;
}

std::vector<float> MixAtSnr(const std::vector<float>& speech, size_t from, size_t to,
                            const std::vector<float>& noise, double snrDb) {
    const double speechPower = Power(speech, from, to);
    const double noisePower = Power(noise, 0, noise.size());
    // Equal powers at 20 dB give a gain of 0.1; silent noise gives 0, leaving the speech as it
    // was.
    const double gain =
        noisePower > 0 ? std::sqrt(speechPower / noisePower / std::pow(10.0, snrDb / 10)) : 0.0;
    std::vector<float> out(speech);
    for (size_t i = 0; i < out.size() && i < noise.size(); ++i)
        out[i] += static_cast<float>(gain * noise[i]);
    return out;
}

std::vector<int16_t> ToPcm(const std::vector<float>& signal) {
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const float v = std::nearbyint(signal[i]);
        // Limited before the cast, since converting a float outside the range of int16_t is
        // undefined.
        pcm[i] = static_cast<int16_t>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
    }
    return pcm;
}

}  // namespace OSAC
