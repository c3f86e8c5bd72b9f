/*
 * Turns one frame of 16 kHz speech into 17 parameters and packs them into bits. EncodeFrame
 * settles the spectrum first, builds four weighting filters and finds one rough lag for the frame;
 * EncodeSubframe then picks lag, code and gain in that order, each against what the choice before
 * it left over. Candidates are built with the decoder's own routines and tables, and m_dec is run
 * on the chosen indices, so frames must come in sequence. Reset begins a new stream, while
 * AmrPackFrame keeps no state.
 */
#include "amr_encoder_core.h"

#include <cmath>

#include "amr_code_search.h"
#include "amr_isf_quant.h"
#include "hsyn_amr.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

constexpr double kGamma = 0.84;  // bandwidth expansion of the perceptual weighting
constexpr double kBeta = 0.68;  // its de-emphasis
constexpr double kMaxPitchGain = 1.2;
// Share of the new frame's ISFs in each subframe: the first takes 0.55 of the old and 0.45 of the
// new, the last the new alone.
const double kIntFrac[4] = {0.45, 0.8, 0.96, 1.0};

using Vec = std::array<double, kAmrSubfr>;

// y = v filtered by the impulse response h (zero state, truncated to the subframe).
Vec Convolve(const double* v, const Vec& h) {
    Vec y{};
    for (int n = 0; n < kAmrSubfr; n++) {
        double s = 0;
        for (int i = 0; i <= n; i++)
            s += v[i] * h[n - i];
        y[n] = s;
    }
    return y;
}

double Dot(const Vec& a, const Vec& b) {
    double s = 0;
    for (int i = 0; i < kAmrSubfr; i++)
        s += a[i] * b[i];
    return s;
}

// All-pole filter 1 / A(z) over n samples; hist holds the 16 outputs before x.
void SynthesisFilter(const double* a, const double* x, double* y, int n, double* hist) {
    for (int i = 0; i < n; i++) {
        double s = x[i];
        // Outputs from before the block come from hist, newest last: i = 0, j = 1 reads hist[15].
        for (int j = 1; j <= kAnaOrder; j++)
            s -= a[j] * (i - j >= 0 ? y[i - j] : hist[kAnaOrder + i - j]);
        y[i] = s;
    }
    // Keeps the last 16 outputs for the next call. For a block shorter than 16 the older ones
    // shift down by n; going upward reads each entry before it is overwritten.
    for (int j = 0; j < kAnaOrder; j++)
        hist[j] = n - kAnaOrder + j >= 0 ? y[n - kAnaOrder + j] : hist[j + n];
}

// Weighting filter W(z) = A(z/gamma) / (1 - beta z^-1); in_hist holds the 16 inputs before x.
void WeightingFilter(const LpCoefs& aw, const double* x, double* y, int n, double* in_hist, double* out_mem) {
    for (int i = 0; i < n; i++) {
        double s = x[i];
        for (int j = 1; j <= kAnaOrder; j++)
            s += aw[j] * (i - j >= 0 ? x[i - j] : in_hist[kAnaOrder + i - j]);
        *out_mem = s + kBeta * *out_mem;
        y[i] = *out_mem;
    }
    // This history is of inputs, so x must still be intact here: y may not share its storage.
    for (int j = 0; j < kAnaOrder; j++)
        in_hist[j] = n - kAnaOrder + j >= 0 ? x[n - kAnaOrder + j] : in_hist[j + n];
}

}  // namespace

CAmrEncoder::CAmrEncoder() {
    Reset();
}

void CAmrEncoder::Reset() {
    m_analysis.Reset();
    for (int16_t& e : m_dec.old_exc)
        e = 0;
    mTenAW_Reset_State(m_dec);
    m_exc.fill(0);
    // Read only after mTenAW_Reset_State has set isfold, so the first frame interpolates from the
    // decoder's own starting point.
    for (int i = 0; i < kAnaOrder; i++)
        m_isfPrev[i] = m_dec.isfold[i];
    m_isfPrevW = m_isfPrev;
    m_wsp.fill(0);
    m_wspMemIn.fill(0);
    m_wspMemOut = 0;
    m_synMem.fill(0);
    m_errMem.fill(0);
    m_errWMem = 0;
    m_prevTop = 64;
}

// Scores each lag by the normalised correlation of the weighted frame with itself T samples
// earlier; the lag weight falls from 1.0 at the shortest to 0.8 at the longest. As bestScore
// starts at 0, silence or a frame without positive correlation keeps the previous lag.
int CAmrEncoder::OpenLoopPitch() {
    const double* w = &m_wsp[kAmrPitMax];
    int best = m_prevTop;
    double bestScore = 0;
    for (int T = kAmrPitMin; T <= kAmrPitMax; T++) {
        double num = 0, den = 1e-3;
        for (int n = 0; n < kAmrFrame12k8; n++) {
            num += w[n] * w[n - T];
            den += w[n - T] * w[n - T];
        }
        // Short lags are favoured a little, against picking a multiple of the period.
        const double score =
            num / std::sqrt(den) * (1.0 - 0.2 * (T - kAmrPitMin) / (kAmrPitMax - kAmrPitMin));
        if (score > bestScore) {
            bestScore = score;
            best = T;
        }
    }
    m_prevTop = best;
    return best;
}

void CAmrEncoder::EncodeFrame(const int16_t pcm[kAnaFrame16k], int16_t prm[17]) {
    m_analysis.Analyse(pcm);
    // If the conversion fails, the last frame's ISFs are repeated.
    IsfVector isf;
    if (!AmrLpToIsf(m_analysis.Lp(), isf))
        isf = m_isfPrev;
    // Needs past_isfq as the previous frame left it, so it comes before mTenAW_Dec_Lpc runs m_dec
    // on the new indices.
    AmrQuantiseIsf(isf, m_dec.past_isfq, prm);
    int16_t Aq[4][kAmrOrder + 1];
    mTenAW_Dec_Lpc(m_dec, prm, Aq);

    // Weighting filters from the ISFs of the speech as it is, not equalised: the error is weighed
    // by the input's own formants. Interpolated as the decoder does.
    IsfVector isfW;
    if (!AmrLpToIsf(m_analysis.LpPlain(), isfW))
        isfW = m_isfPrevW;
    LpCoefs aw[4];
    for (int k = 0; k < 4; k++) {
        IsfVector mid;
        for (int i = 0; i < kAnaOrder; i++)
            mid[i] = (1 - kIntFrac[k]) * m_isfPrevW[i] + kIntFrac[k] * isfW[i];
        aw[k] = AmrIsfToLp(mid);
        // Coefficient i is scaled by 0.84 to the power i (1, 0.84, 0.7056 and so on), which
        // flattens the formant peaks.
        double g = 1;
        for (int i = 0; i <= kAnaOrder; i++, g *= kGamma)
            aw[k][i] *= g;
    }
    m_isfPrev = isf;
    m_isfPrevW = isfW;

    const double* speech = m_analysis.Frame();
    for (int i = 0; i < kAmrPitMax; i++)
        m_wsp[i] = m_wsp[i + kAmrFrame12k8];
    for (int k = 0; k < 4; k++) {
        WeightingFilter(aw[k], speech + k * kAmrSubfr, &m_wsp[kAmrPitMax + k * kAmrSubfr], kAmrSubfr,
                        m_wspMemIn.data(), &m_wspMemOut);
    }
    const int T_op = OpenLoopPitch();

    // The subframes work in m_exc with the decoder's past in front; the newest part goes back to
    // old_exc after the fourth.
    for (int i = 0; i < kAmrPastExc; i++)
        m_exc[i] = m_dec.old_exc[i];
    int16_t T0_min = kAmrPitMin;
    // T0_min carries over from subframe to subframe. Slots 0 to 4 hold the ISF indices and each
    // subframe takes three more, so k = 2 writes 11 to 13.
    for (int k = 0; k < 4; k++) {
        EncodeSubframe(k, speech + k * kAmrSubfr, aw[k], Aq[k], T_op, &T0_min, &prm[5 + 3 * k]);
    }
    for (int i = 0; i < kAmrPastExc; i++)
        m_dec.old_exc[i] = m_exc[kAmrFrame12k8 + i];
}

void CAmrEncoder::EncodeSubframe(int k, const double* speech, const LpCoefs& aw, const int16_t* aq, int T_op,
                                 int16_t* T0_min, int16_t* prm) {
    double a[kAnaOrder + 1];
    for (int i = 0; i <= kAnaOrder; i++)
        a[i] = aq[i] / 4096.0;

    // Target: the weighted error left if the excitation were zero.
    const double zeros[kAmrSubfr] = {};
    double zir[kAmrSubfr], e0[kAmrSubfr];
    // Filters run on copies of the memories here; the real ones advance once, at the end, with the
    // excitation really chosen.
    std::array<double, kAnaOrder> synHist = m_synMem;
    SynthesisFilter(a, zeros, zir, kAmrSubfr, synHist.data());
    for (int n = 0; n < kAmrSubfr; n++)
        e0[n] = speech[n] - zir[n];
    Vec x;
    std::array<double, kAnaOrder> errHist = m_errMem;
    double errW = m_errWMem;
    WeightingFilter(aw, e0, x.data(), kAmrSubfr, errHist.data(), &errW);

    // Impulse response of W(z) / Aq(z).
    double delta[kAmrSubfr] = {1.0};
    double hs[kAmrSubfr];
    std::array<double, kAnaOrder> zeroHist{};
    SynthesisFilter(a, delta, hs, kAmrSubfr, zeroHist.data());
    Vec h;
    // The synthesis filter left its outputs in zeroHist, and the weighting must start from rest
    // too.
    zeroHist.fill(0);
    double hMem = 0;
    WeightingFilter(aw, hs, h.data(), kAmrSubfr, zeroHist.data(), &hMem);

    // Closed-loop pitch over the lag indices the subframe can send.
    const int off = kAmrPastExc + k * kAmrSubfr;
    int16_t first = 0, last = 31;
    if (k == 0) {
        // The first subframe tries the open-loop lag plus or minus 7, cut to the legal range.
        // Below 92 a whole lag has two indices, hence the + 1 for the last; from 92 on it has one,
        // so lag 95 gives 119.
        const int lo = T_op - 7 < kAmrPitMin ? kAmrPitMin : T_op - 7;
        const int hi = T_op + 7 > kAmrPitMax ? kAmrPitMax : T_op + 7;
        first = static_cast<int16_t>(lo < 92 ? (lo - kAmrPitMin) * 2 : lo - 92 + 116);
        last = static_cast<int16_t>(hi < 92 ? (hi - kAmrPitMin) * 2 + 1 : hi - 92 + 116);
    }
    int16_t bestIndex = first;
    double bestScore = -1e300;
    Vec y{};
    int16_t tmp[kAmrPastExc + kAmrSubfr + 1];
    int16_t v16[kAmrSubfr];
    for (int16_t index = first; index <= last; index++) {
        // A fresh copy for each trial, so that T0_min stays as it was until the choice is made.
        int16_t T0, frac, tmin = *T0_min;
        mTenAW_Dec_Lag(index, static_cast<int16_t>(k), &T0, &frac, &tmin);
        for (int i = 0; i < kAmrPastExc; i++)
            tmp[i] = m_exc[off - kAmrPastExc + i];
        mTenAW_Pred_lt4(tmp + kAmrPastExc, T0, frac, kAmrSubfr + 1);
        mTenAW_Lp_Filt(tmp + kAmrPastExc, v16, kAmrSubfr);
        double v[kAmrSubfr];
        for (int i = 0; i < kAmrSubfr; i++)
            v[i] = v16[i];
        const Vec yc = Convolve(v, h);
        const double xy = Dot(x, yc), yy = Dot(yc, yc) + 1e-6;
        // For positive xy this is the error energy the best gain would remove: xy = 6, yy = 9
        // gives 4. Otherwise the score is a tiny negative number, so one positive match beats them
        // all, and without one the weakest vector wins.
        const double score = xy > 0 ? xy * xy / yy : -yy * 1e-12;
        if (score > bestScore) {
            bestScore = score;
            bestIndex = index;
            y = yc;
        }
    }
    int16_t T0, frac;
    {
        int16_t tmin = *T0_min;
        // Decoded again because the loop's T0 and frac went with each trial; the code search and
        // shaping need the winner's.
        mTenAW_Dec_Lag(bestIndex, static_cast<int16_t>(k), &T0, &frac, &tmin);
    }
    const double yy = Dot(y, y) + 1e-6;
    // This unquantised gain serves the code target and the energy weight only; the gain sent comes
    // from the table.
    double gp = Dot(x, y) / yy;
    gp = gp < 0 ? 0 : (gp > kMaxPitchGain ? kMaxPitchGain : gp);

    Vec x2;
    for (int n = 0; n < kAmrSubfr; n++)
        x2[n] = x[n] - gp * y[n];
    const int16_t code_index = AmrSearchCode(x2.data(), h.data(), m_dec.tilt_code, T0, frac);

    int16_t code[kAmrSubfr];
    mTenAW_Dec_Acelp(code_index, code);
    mTenAW_Code_Shape(code, m_dec.tilt_code, T0, frac);
    double c[kAmrSubfr];
    for (int i = 0; i < kAmrSubfr; i++)
        c[i] = code[i] / 512.0;
    const Vec z = Convolve(c, h);

    int32_t g_frac;
    int16_t g_exp;
    mTenAW_Gain_Pred(code, m_dec.dec_gain, &g_frac, &g_exp);
    // The less the subframe is voiced, the more its energy counts against its waveform.
    const double energyWeight = 0.3 + 1.2 * (1.0 - std::fmin(gp, 1.0));
    // The prediction is a fraction and an exponent: g_frac = 1073741824 with g_exp = 5 gives 0.5 *
    // 32 = 16. The energy weight runs from 1.5 at gp = 0 through 0.9 at 0.5 to 0.3 from gp = 1 up.
    const AmrGainStats st{Dot(x, x),
                          Dot(x, y),
                          Dot(y, y),
                          Dot(x, z),
                          Dot(z, z),
                          Dot(y, z),
                          std::ldexp(g_frac / 2147483648.0, g_exp),
                          energyWeight};
    if (m_gainObserver)
        m_gainObserver(st);
    int16_t gain_index = 0;
    double bestErr = 1e300;
    // Each entry pairs a pitch gain (16384 is 1.0) with a code gain factor (2048 is 1.0), so the
    // two are judged together. A tie keeps the lower index.
    for (int i = 0; i < 64; i++) {
        const double err =
            AmrGainError(st, mTenAW_TB_Gain6b[2 * i] / 16384.0, mTenAW_TB_Gain6b[2 * i + 1] / 2048.0);
        if (err < bestErr) {
            bestErr = err;
            gain_index = static_cast<int16_t>(i);
        }
    }

    prm[0] = bestIndex;
    prm[1] = code_index;
    prm[2] = gain_index;
    AmrSubframe sub;
    // Takes m_dec and T0_min themselves, not copies, so it follows all the searches that read
    // them.
    mTenAW_Dec_Excitation(m_dec, &m_exc[off], static_cast<int16_t>(k), prm, T0_min, &sub);

    // Bring the synthesis and weighting memories up to the excitation both ends now hold.
    double ex[kAmrSubfr], syn[kAmrSubfr], err[kAmrSubfr], errw[kAmrSubfr];
    for (int i = 0; i < kAmrSubfr; i++)
        ex[i] = m_exc[off + i];
    SynthesisFilter(a, ex, syn, kAmrSubfr, m_synMem.data());
    for (int i = 0; i < kAmrSubfr; i++)
        err[i] = speech[i] - syn[i];
    WeightingFilter(aw, err, errw, kAmrSubfr, m_errMem.data(), &m_errWMem);
}

// Expands |x - p*y - c*z|^2 into the stored correlations, so no vector is touched per table entry.
// With xx = 100, xy = 50, yy = 64, p = 1, c = 0 and weight 0.3, the waveform error is 64 and the
// penalty 0.3 * 36 * 36 / 101, about 3.8. The + 1 keeps a silent target from dividing by zero.
double AmrGainError(const AmrGainStats& s, double p, double f) {
    const double c = f * s.g0;
    const double energy = p * p * s.yy + c * c * s.zz + 2 * p * c * s.yz;
    const double missed = energy - s.xx;
    return s.xx - 2 * p * s.xy - 2 * c * s.xz + energy + s.energyWeight * missed * missed / (s.xx + 1);
}

void AmrPackFrame(const int16_t prm[17], uint8_t frame[17]) {
    for (int i = 0; i < 17; i++)
        frame[i] = 0;
    // The bit position runs on across parameters without padding, so the sizes may add up to 136
    // at most. Bit 10 lands in byte 1 under mask 4.
    int bit = 0;
    for (int p = 0; p < 17; p++) {
        for (int j = 0; j < mTenAW_Bits_size[p]; j++, bit++) {
            if ((prm[p] >> j) & 1)
                frame[bit >> 3] = static_cast<uint8_t>(frame[bit >> 3] | (1u << (bit & 7)));
        }
    }
}
