/*
 * Turns 16 kHz frames into pre-emphasised 12.8 kHz speech and LP filters, and converts such
 * filters to ISFs and back. Analyse first has Decimate move the buffers along, then windows the
 * 384 speech samples, takes their autocorrelations and solves an equalised and a plain set with
 * AmrLevinson. The input tail, the older speech and the pre-emphasis memory carry over between
 * calls, so frames must come in order, with Reset between unrelated signals. The ISF functions
 * hold no state.
 */
#include "amr_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDecTaps = 15;  // one side of the decimation filter, at 16 kHz
constexpr double kPreemph = 0.68;

struct Window {
    double w[kAnaWindow];
    double lag[kAnaOrder + 1];
    Window() {
        // Rising over 344 samples, falling over the last 40: the weight sits on the frame's end,
        // where the last subframe takes the frame's filter whole and the next frame begins.
        constexpr int kRise = 344;
        for (int i = 0; i < kRise; i++)
            w[i] = 0.54 - 0.46 * std::cos(kPi * i / (kRise - 1));
        // The + 1 in both terms keeps the fall clear of zero: the last sample still weighs about
        // 0.04.
        for (int i = kRise; i < kAnaWindow; i++)
            w[i] = std::cos(0.5 * kPi * (i - kRise + 1) / (kAnaWindow - kRise + 1));
        for (int k = 0; k <= kAnaOrder; k++) {
            // A Gaussian over the lags smooths the spectrum by about 60 Hz, which tames very sharp
            // peaks; lag[0] is 1, so the energy stays.
            const double x = 2 * kPi * 60.0 * k / 12800.0;
            lag[k] = std::exp(-0.5 * x * x);
        }
    }
};
const Window kWindow;

double Sinc(double x) {
    return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
}

}  // namespace

double AmrLevinson(const double* r, LpCoefs& a) {
    double err = r[0];
    a.fill(0);
    a[0] = 1;
    // Each pass raises the order by one. With r = 1, 0.5, 0.25 the first gives a[1] = -0.5 and err
    // = 0.75, the second acc = 0 and so a[2] = 0.
    for (int i = 1; i <= kAnaOrder; i++) {
        double acc = r[i];
        for (int j = 1; j < i; j++)
            acc += a[j] * r[i - j];
        // Once no error is left, k stays 0 and the higher coefficients stay zero instead of
        // dividing by zero.
        const double k = err > 0 ? -acc / err : 0;
        // The update reads prev[j] and prev[i - j], so it needs a copy from before either was
        // overwritten.
        LpCoefs prev = a;
        for (int j = 1; j < i; j++)
            a[j] = prev[j] + k * prev[i - j];
        a[i] = k;
        err *= (1 - k * k);
    }
    return err;
}

namespace {

// Re and Im of A(e^jw) e^(j8w): their zeros in (0, pi) are the two interlaced ISP root sets.
double Sym(const LpCoefs& a, double w) {
    double s = 0;
    for (int k = 0; k <= kAnaOrder; k++)
        s += a[k] * std::cos((8 - k) * w);
    return s;
}
double Anti(const LpCoefs& a, double w) {
    double s = 0;
    for (int k = 0; k <= kAnaOrder; k++)
        s += a[k] * std::sin((8 - k) * w);
    return s;
}

void Roots(const LpCoefs& a, double (*f)(const LpCoefs&, double), std::vector<double>& out) {
    constexpr int kGrid = 1600;
    // The scan stops just short of 0 and pi, because Anti is zero at both ends for every filter.
    double w0 = 1e-6, v0 = f(a, w0);
    for (int g = 1; g <= kGrid; g++) {
        const double w1 = g == kGrid ? kPi - 1e-6 : kPi * g / kGrid;
        const double v1 = f(a, w1);
        // A sign change brackets a root, which 40 halvings then refine. Two roots within one grid
        // step, 10.24 ISF units, cancel out and are missed; AmrLpToIsf notices the wrong count.
        if ((v0 < 0) != (v1 < 0)) {
            double lo = w0, hi = w1, vlo = v0;
            for (int it = 0; it < 40; it++) {
                const double mid = 0.5 * (lo + hi);
                const double vm = f(a, mid);
                if ((vm < 0) == (vlo < 0)) {
                    lo = mid;
                    vlo = vm;
                } else {
                    hi = mid;
                }
            }
            out.push_back(0.5 * (lo + hi));
        }
        w0 = w1;
        v0 = v1;
    }
}

}  // namespace

CAmrAnalysis::CAmrAnalysis() : m_eq(kAmrAnalysisEqualiser) {
    Reset();
}

// The equaliser is left alone, so one given to SetEqualiser outlives a reset.
void CAmrAnalysis::Reset() {
    m_input.fill(0);
    m_speech.fill(0);
    m_preemphMem = 0;
    m_lp.fill(0);
    m_lp[0] = 1;
}

void CAmrAnalysis::Decimate(const int16_t pcm[kAnaFrame16k]) {
    constexpr int kHist = 64;
    for (int i = 0; i < kHist; i++)
        m_input[i] = m_input[kAnaFrame16k + i];
    for (int i = 0; i < kAnaFrame16k; i++)
        m_input[kHist + i] = pcm[i];
    for (int i = 0; i < kAnaWindow - kAnaFrame; i++)
        m_speech[i] = m_speech[i + kAnaFrame];
    // Output m sits at input position 1.25 m - delay; the filter passes up to about 6.1 kHz.
    constexpr double kCut = 0.76;  // of the 16 kHz Nyquist frequency
    for (int m = 0; m < kAnaFrame; m++) {
        // With 64 samples of history, t runs from 48 to 366.75 and the filter reads m_input[33] to
        // m_input[382], inside the 384 held. A longer filter or a shorter delay must keep to these
        // bounds.
        const double t = kHist + 1.25 * m - kAnaDecimatorDelay;
        const int c = static_cast<int>(std::floor(t));
        double acc = 0, norm = 0;
        for (int i = c - kDecTaps; i <= c + kDecTaps + 1; i++) {
            const double d = i - t;
            const double h = kCut * Sinc(kCut * d) * (0.54 + 0.46 * std::cos(kPi * d / (kDecTaps + 1.5)));
            acc += h * m_input[i];
            norm += h;
        }
        // Dividing by the sum of the taps gives a constant input unit gain at each of the four
        // fractional positions.
        const double x = acc / norm;
        m_speech[kAnaWindow - kAnaFrame + m] = x - kPreemph * m_preemphMem;
        m_preemphMem = x;
    }
}

void CAmrAnalysis::Analyse(const int16_t pcm[kAnaFrame16k]) {
    Decimate(pcm);
    double xw[kAnaWindow];
    for (int i = 0; i < kAnaWindow; i++)
        xw[i] = m_speech[i] * kWindow.w[i];
    // The convolution below reaches lag 16 + 24 = 40, so 41 raw lags are needed.
    constexpr int kLags = kAnaOrder + kAnaEqTaps;
    double raw[kLags];
    for (int k = 0; k < kLags; k++) {
        double s = 0;
        for (int i = k; i < kAnaWindow; i++)
            s += xw[i] * xw[i - k];
        raw[k] = s;
    }
    // The equalised spectrum's autocorrelations: the raw ones convolved with the gain's series.
    double r[kAnaOrder + 1], plain[kAnaOrder + 1];
    for (int k = 0; k <= kAnaOrder; k++) {
        double s = 0;
        // Autocorrelations are even in the lag, so the absolute values stand in for negative
        // indices. A gain of 1 followed by zeros makes r equal to plain.
        for (int j = 1 - kAnaEqTaps; j < kAnaEqTaps; j++)
            s += m_eq[std::abs(j)] * raw[std::abs(k - j)];
        r[k] = s * kWindow.lag[k];
        plain[k] = raw[k] * kWindow.lag[k];
    }
    // The small lift acts as a noise floor, and the added 1 keeps r[0] positive in silence, where
    // the filter comes out as 1 followed by zeros.
    r[0] = r[0] * 1.0001 + 1.0;
    plain[0] = plain[0] * 1.0001 + 1.0;
    AmrLevinson(r, m_lp);
    AmrLevinson(plain, m_lpPlain);
}

bool AmrLpToIsf(const LpCoefs& a, IsfVector& isf) {
    std::vector<double> r1, r2;
    Roots(a, Sym, r1);
    Roots(a, Anti, r2);
    // The interlaced root sets and a last coefficient below 1 in size are what a stable filter
    // gives; otherwise isf is left untouched.
    if (r1.size() != 8 || r2.size() != 7 || std::fabs(a[kAnaOrder]) >= 1)
        return false;
    for (int i = 0; i < 7; i++) {
        if (!(r1[i] < r2[i] && r2[i] < r1[i + 1]))
            return false;
    }
    for (int i = 0; i < 8; i++)
        isf[2 * i] = r1[i] / kPi * 16384.0;
    for (int i = 0; i < 7; i++)
        isf[2 * i + 1] = r2[i] / kPi * 16384.0;
    // Half scale: a last coefficient of 0 gives 4096, which AmrIsfToLp doubles before its cosine
    // to get 0 back.
    isf[kAnaOrder - 1] = std::acos(a[kAnaOrder]) / kPi * 8192.0;
    return true;
}

LpCoefs AmrIsfToLp(const IsfVector& isf) {
    // Multiplies out n factors 1 - 2 q z^-1 + z^-2, taking every stride-th cosine, into 2n + 1
    // coefficients.
    auto poly = [](const double* q, int n, int stride) {
        std::vector<double> f{1.0};
        for (int i = 0; i < n; i++) {
            std::vector<double> g(f.size() + 2, 0.0);
            for (size_t j = 0; j < f.size(); j++) {
                g[j] += f[j];
                g[j + 1] -= 2 * q[i * stride] * f[j];
                g[j + 2] += f[j];
            }
            f = g;
        }
        return f;
    };
    double isp[kAnaOrder];
    for (int i = 0; i < kAnaOrder; i++)
        isp[i] = std::cos((i == kAnaOrder - 1 ? 2 : 1) * isf[i] * kPi / 16384.0);
    std::vector<double> f1 = poly(isp, 8, 2);
    std::vector<double> f2 = poly(isp + 1, 7, 2);
    // The seven odd roots give 15 coefficients; the factor 1 - z^-2 supplies the fixed roots at 0
    // and pi and brings them to 17.
    std::vector<double> g(17, 0.0);
    for (size_t j = 0; j < f2.size(); j++) {
        g[j] += f2[j];
        g[j + 2] -= f2[j];
    }
    const double q = isp[kAnaOrder - 1];
    LpCoefs a;
    // The sum keeps a[0] at 1 and returns q as a[16], since f1 ends in 1 and g in -1.
    for (int i = 0; i <= kAnaOrder; i++)
        a[i] = 0.5 * ((1 + q) * f1[i] + (1 - q) * g[i]);
    return a;
}

IsfVector AmrIsfWeights(const IsfVector& isf) {
    IsfVector w{};
    constexpr double kMinGap = 64.0;
    double sum = 0;
    for (int i = 0; i < kAnaOrder - 1; i++) {
        const double below = i == 0 ? isf[0] : isf[i] - isf[i - 1];
        const double above = i == kAnaOrder - 2 ? 16384.0 - isf[i] : isf[i + 1] - isf[i];
        // The floor on the gaps caps a weight at 2 / 64, even for ISFs that coincide or are out of
        // order.
        w[i] = 1.0 / std::max(below, kMinGap) + 1.0 / std::max(above, kMinGap);
        sum += w[i];
    }
    // The last ISF (the filter's last coefficient) weighs as an average one.
    w[kAnaOrder - 1] = sum / (kAnaOrder - 1);
    return w;
}
