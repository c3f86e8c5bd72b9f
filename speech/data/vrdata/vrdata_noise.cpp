/*
 * Synthesises background noise, mixes it into speech at a chosen ratio and converts audio to
 * 16-bit samples. MakeNoise builds separate sources, brings each to unit mean power, then adds
 * them by power shares and normalises the sum. MixAtSnr can therefore scale any noise from its
 * measured mean power against the speech's active power. Work stays in doubles until SamplesAtPeak
 * rounds. The sources draw from one shared generator, so adding or reordering draws changes the
 * noise that follows.
 */
#include "vrdata_noise.h"

#include <algorithm>
#include <cmath>

namespace OSAC {

namespace {

constexpr double kRate = 16000.0;
constexpr size_t kFrame = 320;  // 20 ms

void Normalise(std::vector<double>* x) {
    // Zero power, from silence or an empty vector, is left alone, which avoids a division by zero.
    const double power = MeanPower(*x);
    if (power > 0)
        for (double& v : *x)
            v /= std::sqrt(power);
}

// Harmonics 1 .. count of a fundamental that wanders by `wobble` (relative) at `wobbleHz`, the
// k-th at amplitude k^-tilt; sines of the multiples by the Chebyshev recurrence.
std::vector<double> Hum(size_t samples, double fundamental, int count, double tilt, double wobble,
                        double wobbleHz, CRandom* random) {
    std::vector<double> amplitude(count + 1, 0.0);
    for (int k = 1; k <= count; ++k)
        amplitude[k] = std::pow(k, -tilt) * (0.5 + random->real());
    const double wobblePhase = 2 * M_PI * random->real();
    std::vector<double> x(samples);
    double phase = 2 * M_PI * random->real();
    for (size_t n = 0; n < samples; ++n) {
        const double f = fundamental * (1 + wobble * std::sin(2 * M_PI * wobbleHz * n / kRate + wobblePhase));
        // Accumulating the phase keeps the wave continuous while f wanders; wrapping it keeps the
        // argument small and precise.
        phase = std::fmod(phase + 2 * M_PI * f / kRate, 2 * M_PI);
        const double c = 2 * std::cos(phase);
        // Starts from sin(0) and sin(phase), then uses sin((k+1)p) = 2cos(p)sin(kp) - sin((k-1)p).
        // At p = pi/2, c is 0 and the terms run 1, 0, -1.
        double previous = 0, current = std::sin(phase), sum = 0;
        for (int k = 1; k <= count; ++k) {
            sum += amplitude[k] * current;
            const double next = c * current - previous;
            previous = current;
            current = next;
        }
        x[n] = sum;
    }
    Normalise(&x);
    return x;
}

// Pink-like broadband noise: white noise through a first-order low pass of corner `cornerHz`,
// with a share of the white noise kept.
std::vector<double> Broadband(size_t samples, double cornerHz, double white, CRandom* random) {
    const double a = std::exp(-2 * M_PI * cornerHz / kRate);
    std::vector<double> x(samples);
    double low = 0;
    for (size_t n = 0; n < samples; ++n) {
        const double w = random->gaussian();
        // The factor 8 sets the low-passed part against the white share; the final normalisation
        // cannot replace it, as that scales both alike.
        low = a * low + (1 - a) * w * 8;
        x[n] = low + white * w;
    }
    Normalise(&x);
    return x;
}

// Airflow: white noise high-passed by a first difference and softened above 6 kHz.
std::vector<double> Airflow(size_t samples, CRandom* random) {
    const double a = std::exp(-2 * M_PI * 6000.0 / kRate);
    std::vector<double> x(samples);
    double before = 0, smooth = 0;
    for (size_t n = 0; n < samples; ++n) {
        const double w = random->gaussian();
        // Must read `before` ahead of its update. The difference passes 0.3 of the amplitude at 0
        // Hz and 1.7 at 8 kHz.
        smooth = a * smooth + (1 - a) * (w - 0.7 * before);
        before = w;
        x[n] = smooth;
    }
    Normalise(&x);
    return x;
}

// The brush's rattle: clicks at the bristles' rate, each ringing a damped resonance.
std::vector<double> Rattle(size_t samples, CRandom* random) {
    const double rate = 15 + 15 * random->real();
    const double resonance = 1500 + 2000 * random->real();
    // A 3 ms time constant is 48 samples, so decay is about 0.979; staying below 1 is what makes
    // the ringing die away.
    const double decay = std::exp(-1.0 / (0.003 * kRate));
    const double c = 2 * decay * std::cos(2 * M_PI * resonance / kRate);
    std::vector<double> x(samples);
    double next = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < samples; ++n) {
        double in = 0.02 * random->gaussian();
        if (n >= next) {
            in += 0.3 + random->real();
            next = n + kRate / rate * (0.7 + 0.6 * random->real());
        }
        const double y = in + c * y1 - decay * decay * y2;
        y2 = y1;
        y1 = y;
        x[n] = y;
    }
    Normalise(&x);
    return x;
}

// Weights are shares of power, hence the square root: 0.25 gives amplitude 0.5. Parts must be
// non-empty, equally long and matched by non-negative weights.
std::vector<double> Sum(const std::vector<std::vector<double>>& parts, const std::vector<double>& weights) {
    std::vector<double> x(parts.front().size(), 0.0);
    for (size_t p = 0; p < parts.size(); ++p)
        for (size_t n = 0; n < x.size(); ++n)
            x[n] += std::sqrt(weights[p]) * parts[p][n];
    Normalise(&x);
    return x;
}

}  // namespace

std::vector<double> MakeNoise(NoiseKind kind, size_t samples, CRandom* random) {
    if (kind == NoiseKind::None || samples == 0)
        return std::vector<double>(samples, 0.0);
    if (kind == NoiseKind::Room) {
        const double hum = 0.3 + 0.4 * random->real();
        // Braces fix left-to-right evaluation, so the hum draws before the broadband noise;
        // ordinary function arguments would leave that order open.
        return Sum({Hum(samples, 45 + 30 * random->real(), 8, 1.2, 0.002, 0.3, random),
                    Broadband(samples, 200 + 400 * random->real(), 0.3, random)},
                   {hum, 1 - hum});
    }
    const double motor = 0.25 + 0.2 * random->real(), rattle = 0.1 + 0.15 * random->real();
    // With draws from 0 to 1, the airflow share stays between 0.3 and 0.65, and the 24th harmonic
    // peaks near 7.7 kHz, below the 8 kHz limit.
    return Sum({Hum(samples, 180 + 140 * random->real(), 24, 0.8, 0.004, 0.5, random),
                Airflow(samples, random), Rattle(samples, random)},
               {motor, 1 - motor - rattle, rattle});
}

double MeanPower(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0 : sum / static_cast<double>(x.size());
}

// A trailing partial frame is ignored; speech shorter than one frame falls back to its plain mean.
double ActiveSpeechPower(const std::vector<double>& speech) {
    std::vector<double> frames;
    for (size_t start = 0; start + kFrame <= speech.size(); start += kFrame) {
        double sum = 0;
        for (size_t n = start; n < start + kFrame; ++n)
            sum += speech[n] * speech[n];
        frames.push_back(sum / kFrame);
    }
    if (frames.empty())
        return MeanPower(speech);
    // The loudest frame always passes the threshold, even at zero, so count is never 0. Powers
    // 1000, 10 and 0.5 give a threshold of 1 and a mean of 505.
    const double loudest = *std::max_element(frames.begin(), frames.end());
    double sum = 0;
    int count = 0;
    for (double p : frames)
        if (p >= loudest * 1e-3) {
            sum += p;
            ++count;
        }
    return sum / count;
}

std::vector<double> MixAtSnr(const std::vector<double>& speech, const std::vector<double>& noise,
                             double snrDb) {
    const double noisePower = MeanPower(noise);
    // For active power 4000000, unit noise and 10 dB, the gain is sqrt(400000), about 632.
    const double gain =
        noisePower > 0 ? std::sqrt(ActiveSpeechPower(speech) / noisePower * std::pow(10.0, -snrDb / 10)) : 0;
    // The result keeps the speech's length: extra noise is dropped, and a shorter noise leaves the
    // tail unmixed.
    std::vector<double> mix(speech);
    for (size_t n = 0; n < mix.size() && n < noise.size(); ++n)
        mix[n] += gain * noise[n];
    return mix;
}

// Widening before abs lets -32768 yield 32768.
int PeakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

std::vector<int16_t> SamplesAtPeak(const std::vector<double>& audio, double peak) {
    double largest = 0;
    for (double v : audio)
        largest = std::max(largest, std::fabs(v));
    // Clamping comes before the cast because a peak of 32768 would not fit a positive sample.
    const double gain = largest > 0 ? peak / largest : 0;
    std::vector<int16_t> samples(audio.size());
    for (size_t n = 0; n < audio.size(); ++n)
        samples[n] = static_cast<int16_t>(std::lround(std::clamp(audio[n] * gain, -32768.0, 32767.0)));
    return samples;
}

}  // namespace OSAC
