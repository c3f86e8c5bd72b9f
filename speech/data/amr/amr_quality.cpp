/*
 * Lines the decoded speech up with the input by cross-correlation, then walks both in 20 ms steps
 * and compares them through smooth LP envelopes. ForEachSpeechFrame does the walk and leaves out
 * pauses; AmrCompare and AmrEnvelopeBias hand it a callback that gathers their figures, so both
 * judge the same frames. The high-band share is measured separately, on the decoded speech alone.
 */
#include "amr_quality.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "amr_analysis.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrame = 320;
constexpr int kFft = 512;
constexpr int kMaxDelay = 96;
constexpr double kSpeechRms = 200.0;  // frames quieter than this are pauses

// In-place radix-2 transform; the length must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the entries in bit-reversed order by counting j from the top bit down: for n = 8, i =
    // 1, 2, 3 meet j = 4, 2, 6. The test i < j swaps each pair once, not back again.
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * kPi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn = 1;
            for (size_t k = 0; k < len / 2; k++, wn *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Spectral envelope of a frame: the power response of its order-16 LP model.
std::vector<double> Envelope(const int16_t* x) {
    // Reads 512 samples from x, more than the 320 of a step, so the caller must ensure that many
    // remain.
    double w[kFft];
    for (int i = 0; i < kFft; i++)
        w[i] = x[i] * (0.5 - 0.5 * std::cos(2 * kPi * i / (kFft - 1)));
    double r[kAnaOrder + 1];
    for (int k = 0; k <= kAnaOrder; k++) {
        double s = 0;
        for (int i = k; i < kFft; i++)
            s += w[i] * w[i - k];
        r[k] = s;
    }
    // A small noise floor: r[0] stays positive even for digital silence, where it becomes 1.
    r[0] = r[0] * 1.0001 + 1.0;
    LpCoefs a;
    const double err = AmrLevinson(r, a);
    // Padding the 17 coefficients with zeros to 512 puts the envelope on the same 31.25 Hz bins as
    // the power spectrum.
    std::vector<std::complex<double>> A(kFft, 0.0);
    for (int k = 0; k <= kAnaOrder; k++)
        A[k] = a[k];
    Fft(A);
    std::vector<double> p(kFft / 2 + 1);
    for (int k = 0; k <= kFft / 2; k++)
        p[k] = err / (std::norm(A[k]) + 1e-12);
    return p;
}

std::vector<double> PowerSpectrum(const int16_t* x) {
    std::vector<std::complex<double>> a(kFft, 0.0);
    for (int i = 0; i < kFft; i++)
        a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * kPi * i / (kFft - 1)));
    Fft(a);
    std::vector<double> p(kFft / 2 + 1);
    for (int k = 0; k <= kFft / 2; k++)
        p[k] = std::norm(a[k]) + 1e-3;
    return p;
}

// Tries lags of 0 to 96 samples, with the decoded speech later than the input; a click at input
// sample 100 and output sample 130 gives 30. Equal scores keep the shorter delay, and empty input
// gives 0.
int BestDelay(const std::vector<int16_t>& in, const std::vector<int16_t>& out) {
    int best = 0;
    double bestC = -1e300;
    const size_t n = std::min(in.size(), out.size());
    for (int d = 0; d <= kMaxDelay; d++) {
        double c = 0;
        for (size_t i = 0; i + d < n; i++)
            c += static_cast<double>(in[i]) * out[i + d];
        if (c > bestC) {
            bestC = c;
            best = d;
        }
    }
    return best;
}

}  // namespace

namespace {

// Calls f(start, d) for every speech frame of the input at sample start, d holding the per-bin
// dB distances of the input's LP envelope over the decoded one's below 5.6 kHz, bin k at
// k x 31.25 Hz from bin 1; the decoded speech is taken at the given delay.
template <typename F>
int ForEachSpeechFrame(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded, int delay, F f) {
    // The inner min stops the unsigned subtraction from wrapping: 10 decoded samples at delay 20
    // leave 0, hence no frames.
    const size_t n = std::min(input.size(), decoded.size() - std::min<size_t>(decoded.size(), delay));
    std::vector<double> d;
    int frames = 0;
    for (size_t s = 0; s + kFft <= n; s += kFrame) {
        double sig = 0;
        // The level is judged on the 320 samples of the step, not on the whole analysis window.
        for (int i = 0; i < kFrame; i++)
            sig += static_cast<double>(input[s + i]) * input[s + i];
        if (std::sqrt(sig / kFrame) < kSpeechRms)
            continue;
        const std::vector<double> pi = Envelope(&input[s]);
        const std::vector<double> po = Envelope(&decoded[s + delay]);
        d.clear();
        // Stops at k = 179, the last bin below 5600 Hz (5593.75), so d has 179 values. It is
        // reused for the next frame, so f must copy what it wants to keep.
        for (int k = 1; k * 16000.0 / kFft < 5600.0; k++)
            d.push_back(10 * std::log10(pi[k] / po[k]));
        f(s, d);
        frames++;
    }
    return frames;
}

}  // namespace

AmrQuality AmrCompare(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded) {
    AmrQuality q{};
    q.delay = BestDelay(input, decoded);
    std::vector<double> lsd;
    double snrSum = 0;
    q.speechFrames = ForEachSpeechFrame(input, decoded, q.delay, [&](size_t s, const std::vector<double>& d) {
        double sig = 0, err = 0;
        for (int i = 0; i < kFrame; i++) {
            const double x = input[s + i], y = decoded[s + i + q.delay];
            sig += x * x;
            err += (x - y) * (x - y);
        }
        // The limits keep one perfect or one ruined frame from ruling the mean; an exact copy
        // counts as 35 dB.
        snrSum += std::clamp(10 * std::log10(sig / (err + 1e-9)), -10.0, 35.0);
        double d2 = 0;
        for (double v : d)
            d2 += v * v;
        lsd.push_back(std::sqrt(d2 / static_cast<double>(d.size())));
    });
    // Without speech frames the SNR and distance stay 0, so look at speechFrames before trusting
    // them.
    if (q.speechFrames > 0) {
        q.segmentalSnrDb = snrSum / q.speechFrames;
        // Only the middle element has to be in place, so no full sort; of four values this takes
        // the third smallest.
        std::nth_element(lsd.begin(), lsd.begin() + lsd.size() / 2, lsd.end());
        q.medianLsdDb = lsd[lsd.size() / 2];
    }
    double total = 1e-9, band = 0;
    // Whole windows side by side, pauses included. The band covers bins 205 to 224, and the small
    // constants hold the result at -120 dB when there is no full window.
    for (size_t s = 0; s + kFft <= decoded.size(); s += kFft) {
        const std::vector<double> p = PowerSpectrum(&decoded[s]);
        for (int k = 1; k < kFft / 2; k++) {
            const double f = k * 16000.0 / kFft;
            total += p[k];
            if (f >= 6400.0 && f <= 7000.0)
                band += p[k];
        }
    }
    q.highBandShareDb = 10 * std::log10(band / total + 1e-12);
    return q;
}

std::vector<double> AmrEnvelopeBias(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded) {
    std::vector<double> sum;
    // The sums get their size from the first speech frame. If there is none, sum stays empty, the
    // division below never runs and the caller gets an empty vector. Positive values mean the
    // decoded envelope is too low.
    const int frames =
        ForEachSpeechFrame(input, decoded, BestDelay(input, decoded), [&sum](size_t, const std::vector<double>& d) {
            sum.resize(d.size(), 0.0);
            for (size_t k = 0; k < d.size(); k++)
                sum[k] += d[k];
        });
    for (double& v : sum)
        v /= frames;
    return sum;
}
