#include "tts_envelope.h"

#include <algorithm>
#include <cmath>

#include "frontend/fft.h"
#include "voice_analysis.h"

namespace {

constexpr int kRate = 16000;
constexpr int kFrame = 400;  // 25 ms
constexpr int kHop = 160;    // 10 ms
constexpr int kFft = 512;
constexpr int kBins = kFft / 2 + 1;
constexpr int kBands = 24;
constexpr double kLowHz = 100, kHighHz = 5600;
constexpr double kSpeechDb = 40;  // speech frames: within this of the loudest frame
// Bands further under the frame's strongest one hold the synthesiser's floor between formants,
// which swings by 10 dB from one window position to the next; they count as this far down.
constexpr double kFloorDb = 30;
// Unvoiced frames are smoothed as if spoken at this F0 (noise has no harmonics to remove).
constexpr double kUnvoicedHz = 300;
// Every rendering is scaled to one peak before the fixed-point transform, whose rounding would
// otherwise weigh on a quiet one (2^18 leaves the 512-point sums far inside 32 bits).
constexpr double kPeak = 1 << 18;

double Mel(double hz) {
    return 2595 * std::log10(1 + hz / 700);
}

// Triangular mel bands as weights over the FFT bins, each summing to 1 (a band's mean power).
std::vector<std::vector<double>> MelBands() {
    std::vector<double> edges(kBands + 2);
    for (int k = 0; k < kBands + 2; ++k) {
        const double mel = Mel(kLowHz) + (Mel(kHighHz) - Mel(kLowHz)) * k / (kBands + 1);
        edges[k] = 700 * (std::pow(10, mel / 2595) - 1);
    }
    std::vector<std::vector<double>> bands(kBands, std::vector<double>(kBins, 0));
    for (int b = 0; b < kBands; ++b)
        for (int bin = 0; bin < kBins; ++bin) {
            const double hz = double(bin) * kRate / kFft;
            if (hz > edges[b] && hz < edges[b + 1])
                bands[b][bin] = (hz - edges[b]) / (edges[b + 1] - edges[b]);
            else if (hz >= edges[b + 1] && hz < edges[b + 2])
                bands[b][bin] = (edges[b + 2] - hz) / (edges[b + 2] - edges[b + 1]);
        }
    for (std::vector<double>& band : bands) {
        double sum = 0;
        for (double w : band)
            sum += w;
        for (double& w : band)
            w /= sum;
    }
    return bands;
}

// The log spectrum (bins DC .. Nyquist) kept to its quefrencies below `order` samples.
std::vector<double> Liftered(const std::vector<double>& logSpectrum, int order) {
    static const std::vector<std::vector<double>> cosines = [] {
        std::vector<std::vector<double>> table(kFft / 2, std::vector<double>(kBins));
        for (int n = 0; n < kFft / 2; ++n)
            for (int k = 0; k < kBins; ++k)
                table[n][k] = std::cos(2 * M_PI * k * n / kFft);
        return table;
    }();
    std::vector<double> cepstrum(order);
    for (int n = 0; n < order; ++n) {
        double sum = logSpectrum[0] + logSpectrum[kBins - 1] * cosines[n][kBins - 1];
        for (int k = 1; k < kBins - 1; ++k)
            sum += 2 * logSpectrum[k] * cosines[n][k];
        cepstrum[n] = sum / kFft;
    }
    std::vector<double> out(kBins);
    for (int k = 0; k < kBins; ++k) {
        double sum = cepstrum[0];
        for (int n = 1; n < order; ++n)
            sum += 2 * cepstrum[n] * cosines[n][k];
        out[k] = sum;
    }
    return out;
}

// The frame's envelope as a natural-log power over the bins: the power averaged over one F0
// width around each bin (which fills the gaps between harmonics), then liftered below one period.
std::vector<double> Envelope(const std::vector<double>& power, double f0) {
    const int half = static_cast<int>(f0 * kFft / kRate / 2);
    const double peak = *std::max_element(power.begin(), power.end());
    std::vector<double> logSpectrum(kBins);
    for (int k = 0; k < kBins; ++k) {
        double sum = 0;
        for (int j = -half; j <= half; ++j) {
            int bin = std::abs(k + j);  // mirrored at DC and Nyquist
            if (bin >= kBins)
                bin = kFft - bin;
            sum += power[bin];
        }
        logSpectrum[k] = std::log(sum / (2 * half + 1) + peak * 1e-8 + 1);
    }
    const int order = std::clamp(static_cast<int>(kRate / f0), 4, kFft / 2 - 1);
    return Liftered(logSpectrum, order);
}

struct Frame {
    size_t start;
    double f0;  // 0: unvoiced
};

// The speech frames of `x` with their F0.
std::vector<Frame> SpeechFrames(const std::vector<int16_t>& x) {
    std::vector<Frame> frames;
    std::vector<double> energy;
    for (size_t s = 0; s + kFrame <= x.size(); s += kHop) {
        double sum = 0;
        for (int i = 0; i < kFrame; ++i)
            sum += double(x[s + i]) * x[s + i];
        energy.push_back(10 * std::log10(sum / kFrame + 1));
    }
    if (energy.empty())
        return frames;
    const double floor = *std::max_element(energy.begin(), energy.end()) - kSpeechDb;
    for (size_t i = 0; i < energy.size(); ++i) {
        if (energy[i] < floor)
            continue;
        const size_t start = i * kHop;
        const int half = HalfPeriod(x, static_cast<long>(start + kFrame / 2));
        frames.push_back(Frame{start, half > 0 ? kRate / (2.0 * half) : 0});
    }
    return frames;
}

}  // namespace

std::vector<Cepstrum> EnvelopeCepstra(const std::vector<int16_t>& x) {
    static const std::vector<std::vector<double>> bands = MelBands();
    double peak = 1;
    for (int16_t v : x)
        peak = std::max(peak, std::fabs(double(v)));
    const double scale = kPeak / peak;
    std::vector<Cepstrum> cepstra;
    std::vector<int32_t> data(2 * kFft);
    std::vector<double> power(kBins), logBand(kBands);
    for (const Frame& frame : SpeechFrames(x)) {
        std::fill(data.begin(), data.end(), 0);
        for (int i = 0; i < kFrame; ++i) {
            const double hamming = 0.54 - 0.46 * std::cos(2 * M_PI * i / (kFrame - 1));
            data[2 * i] = static_cast<int32_t>(std::lround(x[frame.start + i] * scale * hamming));
        }
        four1_FIXED32(data.data(), kFft, 1);
        for (int bin = 0; bin < kBins; ++bin)
            power[bin] =
                double(data[2 * bin]) * data[2 * bin] + double(data[2 * bin + 1]) * data[2 * bin + 1];
        const std::vector<double> envelope = Envelope(power, frame.f0 > 0 ? frame.f0 : kUnvoicedHz);
        std::vector<double> band(kBands, 0);
        for (int b = 0; b < kBands; ++b)
            for (int bin = 0; bin < kBins; ++bin)
                band[b] += bands[b][bin] * std::exp(envelope[bin]);
        const double floor = *std::max_element(band.begin(), band.end()) * std::pow(10, -kFloorDb / 10);
        for (int b = 0; b < kBands; ++b)
            logBand[b] = std::log(band[b] + floor);
        Cepstrum c(kEnvelopeCepstra);
        for (int k = 1; k <= kEnvelopeCepstra; ++k) {
            double sum = 0;
            for (int b = 0; b < kBands; ++b)
                sum += logBand[b] * std::cos(M_PI * k * (b + 0.5) / kBands);
            c[k - 1] = sum * std::sqrt(2.0 / kBands);
        }
        cepstra.push_back(c);
    }
    return cepstra;
}

double MedianPitchHz(const std::vector<int16_t>& x) {
    std::vector<double> voiced;
    for (const Frame& frame : SpeechFrames(x))
        if (frame.f0 > 0)
            voiced.push_back(frame.f0);
    if (voiced.empty())
        return 0;
    std::nth_element(voiced.begin(), voiced.begin() + voiced.size() / 2, voiced.end());
    return voiced[voiced.size() / 2];
}
