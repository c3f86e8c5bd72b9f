/*
 * Reduces noise in one 512-point spectrum per call, in place in g_window.
 * QVNIT_ISQE_FE_SSET_Process separates the window from a half-amplitude copy of it, gathers the
 * results into channel energies, decides whether the frame is speech, updates the noise estimate
 * when it is not, and scales the bins channel by channel. The stages hand their results on through
 * one static parameter block and a few static arrays, so they must run in that order and can serve
 * one stream at a time. Init has to come before the first frame of a stream, because the first 26
 * frames settle the speech threshold and the noise status.
 */
#include "frontend/sset_noise_reduction.h"

#include <cmath>
#include <cstring>

#include "frontend/complex_fixed_point.h"
#include "frontend/fixed_point.h"
#include "frontend/frontend.h"
#include "frontend/frontend_state.h"
#include "frontend/sset_tables.h"

namespace {

constexpr int kBins = FE_VAFILTER_SIZE;
constexpr int kChannels = FE_BSS1CH_NCB;
constexpr int kFftSize = 512;
constexpr int kAdaptation = 25;  // FE_ADAPTATION_PERIOD
// The frame counter stops here instead of wrapping, so the tests for frame 25 match once per
// stream.
constexpr int kMaxFrames = 252;
constexpr int kLowChannels = 16;  // channels below take the fixed weights, above the scale table
constexpr int32_t kQ24One = 1 << 24;
// The two energy floors agree after scaling: 1677 >> 8 and 104 >> 4 both give 6, the value
// kFloorTotal adds to a total for a channel at its floor.
constexpr int32_t kEnergyFloor = 1677;
constexpr int32_t kSecondFloor = 104;
constexpr int32_t kFloorTotal = 6;
// Q16 like sSNR_LT, so this is -1.5.
constexpr int32_t kGainFloorLimit = -98304;
constexpr int32_t kGainFloorOffset = -285245;

struct Cplx_t {
    int32_t re;
    int32_t im;
};

// Everything one stream carries from frame to frame, plus the results the stages pass on within a
// frame.
struct SsetParam_t {
    // A 2 x 2 complex matrix per bin, in Q24; Init makes it the identity.
    Cplx_t w11[kBins], w12[kBins], w21[kBins], w22[kBins];
    int32_t frames;  // F, 0 .. 252
    Cplx_t u1[kBins], u2[kBins], y1[kBins], out[kBins];
    int32_t power[kBins];  // P, Q24
    int32_t signalState;   // S
    // Shares of the two noise estimates in nm: w1 is Q24, w2 is Q20.
    int32_t w1, w2;
    // Smoothed channel energies of y1, of gFE_SSE_iScaleout2 and of the first input. The scale of
    // e1 is 16 times that of the other two.
    int32_t e1[kChannels], e2[kChannels], e3[kChannels], logE1[kChannels];
    // n1 is the smoothed noise energy, n2 / nc the ratio of e1 to e2 learnt outside speech, and nm
    // the mix of both that sets the gains.
    int32_t n1[kChannels], n2[kChannels], nc[kChannels], ratio[kChannels], nm[kChannels];
    int32_t longTerm[3], variance[3], covariance13, covariance23;
    int32_t voiceMetric;
    int32_t totals[3];
};

SsetParam_t gQVNIT_ISQE_FE_SSET_Param;
// Holds the power of the first input, re^2 + im^2 without the low 32 bits, and no magnitude.
int32_t gFE_SSE_iMic1_ABS[kBins];
int32_t gFE_SSE_iScaleout2[kBins];
int32_t gFE_window_temp[2 * kBins];

int32_t gSSET_VAD_type = 0;
int32_t gFE_SSE_FreqErgSum = 0;
int32_t gFE_SSE_FreqErgMean = 0;
int32_t gFE_SSE_VAD_LocalTh = 0;
int32_t gFE_SSE_VAD_GlobalTh = 0;
int32_t gFE_SSE_VAD_PrevLocalTh = 0;
int32_t gFE_SSE_VAD_StableEnergyCnt = 0;
int32_t gFE_SSE_VAD_StableEnergyMean = 0;
int32_t gFE_NoiseStatus = 0;
int32_t gFE_Energy = 0;
int32_t g_SSE1CH_NRMode = 0;
int32_t gFE_SSE1CH_NRMode = 0;
int32_t gSpeechDecision = 0;
// Starts true, so Process also runs when Setup was not called.
bool gConfigured = true;

// The upper 32 bits of a 64-bit value.
int32_t Hi(int64_t x) {
    return static_cast<int32_t>(x >> 32);
}

int64_t Mul(int32_t a, int32_t b) {
    // The cast comes before the multiplication, so the product is formed in 64 bits and cannot
    // overflow.
    return static_cast<int64_t>(a) * b;
}

// Wrapping 64-bit sum: the products added here reach 2^63 only for operands near full scale.
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// To 16 bits: a loud bin (from a tone of amplitude about 1200 in the window on) is held at full
// scale rather than wrapped to an arbitrary value.
int16_t Cut16(int64_t x) {
    return static_cast<int16_t>(x > INT16_MAX ? INT16_MAX : (x < INT16_MIN ? INT16_MIN : x));
}

// Complex product with each part the upper 32 bits of its exact 64-bit sum.
Cplx_t MulHi(Cplx_t a, Cplx_t b) {
    // With a Q24 one as factor the result is the other operand >> 8: 100000 comes out as 390.
    return {Hi(Add64(Mul(a.re, b.re), -Mul(a.im, b.im))), Hi(Add64(Mul(a.im, b.re), Mul(a.re, b.im)))};
}

int32_t Max32(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// 0.45 E + the frame's weighted sum.
int32_t SmoothEnergy(int32_t energy, int64_t added) {
    return WrapAdd(FE_MulShr(energy, 29491, 16), FE_Wrap32(added));
}

void FE_SSET_CalcOutputs_NORM_FP32(const int32_t* x, const int32_t* x2) {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    for (int k = 0; k < kBins; ++k) {
        const int32_t p1 = WrapAdd(Hi(Mul(x[2 * k], x[2 * k])), Hi(Mul(x[2 * k + 1], x[2 * k + 1])));
        const int32_t p2 = WrapAdd(Hi(Mul(x2[2 * k], x2[2 * k])), Hi(Mul(x2[2 * k + 1], x2[2 * k + 1])));
        gFE_SSE_iMic1_ABS[k] = p1;
        // P = 0.95 P + 0.05 times the mean power of the two inputs (62259 / 2^16 and 214748364 /
        // 2^32).
        s.power[k] = WrapAdd(FE_MulShr(s.power[k], 62259, 16), Hi(Mul(WrapAdd(p1, p2) >> 1, 214748364)));
    }
}

void FE_SSET_CalcOutputs_SacleFilterUpdate_FP32(const int32_t* x, const int32_t* x2) {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    for (int k = 0; k < kBins; ++k) {
        // Real part of the determinant w11 w22 - w12 w21. For the identity it is 2^48 >> 32 =
        // 65536.
        const int32_t d =
            WrapSub(WrapSub(Hi(Mul(s.w11[k].re, s.w22[k].re)), Hi(Mul(s.w11[k].im, s.w22[k].im))),
                    WrapSub(Hi(Mul(s.w12[k].re, s.w21[k].re)), Hi(Mul(s.w12[k].im, s.w21[k].im))));
        const uint64_t nDivisor = static_cast<uint64_t>(Mul(d, d)) >> 9;
        // A zero divisor gives q = 0, hence g = 0 and a silent bin, instead of a division by zero.
        const int32_t q =
            nDivisor == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(2147483648ULL / nDivisor));
        // g is about 2^32 / d with the sign of d. For d = 65536 the divisor is 2^23, q is 256 and
        // g is 65536 again.
        const int32_t g = FE_MulShr(d, q, 8);
        const Cplx_t xa = {x[2 * k], x[2 * k + 1]};
        const Cplx_t xb = {x2[2 * k], x2[2 * k + 1]};
        const Cplx_t a1 = MulHi(s.w11[k], xa), b1 = MulHi(s.w12[k], xb);
        const Cplx_t a2 = MulHi(s.w21[k], xa), b2 = MulHi(s.w22[k], xb);
        s.u1[k] = {WrapAdd(a1.re, b1.re), WrapAdd(a1.im, b1.im)};
        s.u2[k] = {WrapAdd(a2.re, b2.re), WrapAdd(a2.im, b2.im)};
        const Cplx_t w22 = s.w22[k], u1 = s.u1[k];
        // First row of the inverse matrix applied to u1. An input of 100000 gives u1 = 390, then
        // 390 >> 4 = 24 here and 24 >> 2 = 6 in y1, so y1 is the input / 2^14 for the identity.
        const int16_t aRe = Cut16(Add64(Mul(w22.re, u1.re), -Mul(w22.im, u1.im)) >> 28);
        const int16_t aIm = Cut16(Add64(Mul(w22.im, u1.re), Mul(w22.re, u1.im)) >> 28);
        s.y1[k] = {Cut16(Mul(aRe, g) >> 18), Cut16(Mul(aIm, g) >> 18)};
        // The second input's part of the same row, kept apart as a power. It is zero while w12 is
        // zero.
        const Cplx_t minusW12 = {WrapSub(0, s.w12[k].re), WrapSub(0, s.w12[k].im)};
        const Cplx_t b = MulHi(minusW12, s.u2[k]);
        const int32_t bRe = FE_MulShr(Cut16(b.re), g, 16), bIm = FE_MulShr(Cut16(b.im), g, 16);
        gFE_SSE_iScaleout2[k] = WrapAdd(WrapMul(bRe, bRe), WrapMul(bIm, bIm));
    }
}

}  // namespace

bool QVNIT_ISQE_FE_SSET_BSS1CH_Setup(int32_t rate, int32_t fftLength) {
    // The result is kept: while it is false, Process returns 1 and leaves g_window as it is.
    gConfigured = rate == 16000 && fftLength == kFftSize;
    return gConfigured;
}

// Clears the state and then sets the values that must not start at zero. The noise-reduction mode
// and the result of Setup are not touched, so they carry over to the next stream.
void QVNIT_ISQE_FE_SSET_Init() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    std::memset(&s, 0, sizeof s);
    for (int k = 0; k < kBins; ++k) {
        s.w11[k] = {kQ24One, 0};
        s.w22[k] = {kQ24One, 0};
        s.power[k] = kQ24One;
    }
    // Stays 1 until frame 25, since FE_SSET_SigPresence_FP32 does not change it earlier; the noise
    // estimate therefore learns from all frames before that.
    s.signalState = 1;
    s.w1 = kQ24One;
    for (int c = 0; c < kChannels; ++c) {
        s.e1[c] = kEnergyFloor;
        s.e3[c] = kEnergyFloor;
        s.e2[c] = 6;
        // 1677 / 6, the quotient of the start values of n2 and nc.
        s.ratio[c] = 279;
        s.n2[c] = kEnergyFloor;
        s.nc[c] = 6;
        s.n1[c] = kEnergyFloor;
        s.nm[c] = 6;
    }
    const int32_t longTerm[3] = {-156337, -123197, -106885};
    const int32_t variance[3] = {319522, 500816, 319790};
    std::memcpy(s.longTerm, longTerm, sizeof longTerm);
    std::memcpy(s.variance, variance, sizeof variance);
    s.covariance13 = 151397;
    s.covariance23 = 220754;
    gFE_Energy = 0;
    gFE_SSE_VAD_LocalTh = 0;
    gFE_SSE_FreqErgMean = 0;
    gFE_SSE_FreqErgSum = 0;
    gFE_SSE_VAD_PrevLocalTh = 0;
    gFE_SSE_VAD_StableEnergyCnt = 0;
    gFE_SSE_VAD_StableEnergyMean = 0;
    gFE_SSE_VAD_GlobalTh = 0;
    gFE_NoiseStatus = 0;
    gSSET_VAD_type = 0;
    gSpeechDecision = 0;
}

// Reads the second input from gFE_window_temp, which the caller must have filled from the same
// frame, as Process does.
void FE_SSET_CalcOutputs_FP32() {
    FE_SSET_CalcOutputs_NORM_FP32(g_window, gFE_window_temp);
    FE_SSET_CalcOutputs_SacleFilterUpdate_FP32(g_window, gFE_window_temp);
}

// Sums the bin powers per channel, smooths them over time and adds up the totals for
// FE_SSET_SigPresence_FP32. Each energy is held at a floor, which keeps the logarithms and the
// divisions by noise away from zero.
void FE_SSET_ChanEnergy_FP32() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    const SsetTables_t& t = FE_SsetTables();
    s.totals[0] = s.totals[1] = s.totals[2] = 0;
    int nBin = 0;
    for (int c = 0; c < kChannels; ++c) {
        int64_t a1 = 0, a2 = 0, a3 = 0;
        for (int i = 0; i < t.channelWidth[c]; ++i, ++nBin) {
            if (nBin >= kBins)
                continue;  // the widths cover one bin past the spectrum: it counts as zero
            a1 = Add64(a1, Add64(Mul(s.y1[nBin].re, s.y1[nBin].re), Mul(s.y1[nBin].im, s.y1[nBin].im)));
            a2 += gFE_SSE_iScaleout2[nBin];
            a3 += gFE_SSE_iMic1_ABS[nBin];
        }
        if (c >= kLowChannels) {
            const int32_t nScale = t.channelScale[c - kLowChannels];
            // The weight is 0.55 x 16 / width, and the 0.55 balances the 0.45 kept from the old
            // energy. Three bins of power 100 add 300 x 3075823 >> 20 = 880, and a steady input
            // settles at 880 / 0.55 = 1600, 16 times the mean power.
            s.e1[c] = SmoothEnergy(s.e1[c], static_cast<int64_t>(static_cast<uint64_t>(a1) * nScale) >> 20);
            s.e2[c] = SmoothEnergy(s.e2[c], static_cast<int64_t>(static_cast<uint64_t>(a2) * nScale) >> 20);
            s.e3[c] = SmoothEnergy(s.e3[c], static_cast<int64_t>(static_cast<uint64_t>(a3) * nScale) >> 20);
        } else {
            // These channels have two bins, so the same rule asks for 4.4. That is 8.8 (36044 /
            // 4096) on the halved a1, and 16 x 17990 / 65536 on a2 and a3. Channels 0 to 3 skip
            // the halving and shift one bit further, which doubles all three energies alike.
            const int nUp = c < 4 ? 5 : 4;
            a3 = static_cast<int64_t>(static_cast<uint64_t>(a3) << nUp);
            a2 = static_cast<int64_t>(static_cast<uint64_t>(a2) << nUp);
            if (c >= 4)
                a1 >>= 1;
            s.e1[c] = SmoothEnergy(s.e1[c], static_cast<int64_t>(static_cast<uint64_t>(a1) * 36044) >> 12);
            s.e2[c] = SmoothEnergy(s.e2[c], static_cast<int64_t>(static_cast<uint64_t>(a2) * 17990) >> 16);
            s.e3[c] = SmoothEnergy(s.e3[c], static_cast<int64_t>(static_cast<uint64_t>(a3) * 17990) >> 16);
        }
        if (s.e1[c] < kEnergyFloor) {
            s.e1[c] = kEnergyFloor;
            s.totals[0] = WrapAdd(s.totals[0], kFloorTotal);
            s.logE1[c] = Logfixed(kFloorTotal);
        } else {
            s.totals[0] = WrapAdd(s.totals[0], s.e1[c] >> 8);
            s.logE1[c] = Logfixed(s.e1[c] >> 8);
        }
        // Shifted by 4 where e1 is shifted by 8: y1 squared is input^2 / 2^28, the other powers
        // are input^2 / 2^32, so this brings the three totals to one scale.
        int32_t* energies[2] = {&s.e2[c], &s.e3[c]};
        for (int j = 0; j < 2; ++j) {
            int32_t& e = *energies[j];
            if (e < kSecondFloor) {
                e = kSecondFloor;
                s.totals[j + 1] = WrapAdd(s.totals[j + 1], kFloorTotal);
            } else {
                s.totals[j + 1] = WrapAdd(s.totals[j + 1], e >> 4);
            }
        }
    }
}

// Compares the summed voice metric of the channels with an adaptive threshold, both as Q10 means
// per channel. It runs before the noise update, so the energies of this frame meet the noise of
// the previous ones.
int32_t FE_SSET_Voice_Activity_FP32() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    const SsetTables_t& t = FE_SsetTables();
    int32_t v = 0;
    for (int c = 0; c < kChannels; ++c) {
        int q = 0;
        if (s.n1[c] != 0) {
            // The division is an integer one, so a ratio below 2 gives index 0. A ratio of 10
            // gives 26.67, index 26 and metric 7. A ratio of 0 gives minus infinity, which the
            // range test turns into 0 before the cast.
            const double dIndex = std::log10(static_cast<double>(s.e1[c] / s.n1[c])) * 10.0 * 2.6666667;
            q = dIndex >= 89.0 ? 89 : (dIndex > 0.0 ? static_cast<int>(dIndex) : 0);
        }
        v += t.voiceMetric[q];
    }
    s.voiceMetric = v;
    // Distance of the threshold above the mean level in Q10: half a metric unit per channel, or a
    // tenth in the other mode.
    const int32_t nMargin = g_SSE1CH_NRMode == 0 ? 512 : 102;
    gSSET_VAD_type = 1;
    if (s.frames < kAdaptation) {
        // Frames 8 to 24 are 17 values, and frame 25 adds the eighteenth, hence the division by
        // 18. In silence each channel counts 2, so the mean is 94 and the threshold 94 x 1024 / 47
        // + 512 = 2560.
        if (s.frames >= 8)
            gFE_SSE_FreqErgSum += v;
        gSSET_VAD_type = 0;
    } else if (s.frames == kAdaptation) {
        gFE_SSE_FreqErgSum += v;
        gFE_SSE_FreqErgMean = gFE_SSE_FreqErgSum / 18;
        gFE_SSE_VAD_GlobalTh = (gFE_SSE_FreqErgMean << 10) / kChannels + nMargin;
    } else {
        // Stays 0 up to frame 25, which keeps the flag down while the threshold is being learnt.
        gFE_SSE_VAD_LocalTh = (v << 10) / kChannels;
    }
    if (gFE_SSE_VAD_LocalTh <= gFE_SSE_VAD_GlobalTh)
        gSSET_VAD_type = 0;
    // A level that holds for 25 frames becomes the new reference.
    const int32_t nJump = gFE_SSE_VAD_PrevLocalTh - gFE_SSE_VAD_LocalTh;
    if (nJump <= 512 && nJump >= -512) {
        ++gFE_SSE_VAD_StableEnergyCnt;
        gFE_SSE_VAD_StableEnergyMean = (gFE_SSE_VAD_PrevLocalTh + gFE_SSE_VAD_LocalTh) / 2;
        if (gFE_SSE_VAD_StableEnergyCnt == 25) {
            gFE_SSE_VAD_StableEnergyCnt = 0;
            // A steady sound thus ends up below the threshold and stops counting as speech. The
            // lower limit 2560 is the silent level 2048 plus the larger margin.
            gFE_SSE_VAD_GlobalTh = Max32(gFE_SSE_VAD_StableEnergyMean + nMargin, 2560);
        }
    } else {
        gFE_SSE_VAD_StableEnergyCnt = 0;
    }
    gFE_SSE_VAD_PrevLocalTh = gFE_SSE_VAD_LocalTh;
    // Uses the threshold as just updated, while gSSET_VAD_type was set against the one before, so
    // the two can differ on the frame of an update.
    return gFE_SSE_VAD_GlobalTh < gFE_SSE_VAD_LocalTh ? 1 : 0;
}

// Tracks how the log totals vary together, takes the speech decision, and derives the noise shares
// w1 and w2 and the signal state from them.
void FE_SSET_SigPresence_FP32() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    int32_t deviation[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t l = Hi(Mul(Logfixed(s.totals[i]), 1453635));
        // Keeps 154 / 256, about 0.6, of the old mean. The deviation is taken from the updated
        // mean, so it is about 0.6 of the distance to the old one.
        s.longTerm[i] = WrapAdd(l, FE_MulShr(WrapSub(s.longTerm[i], l), 154, 8));
        deviation[i] = WrapSub(l, s.longTerm[i]);
        s.variance[i] = WrapAdd(FE_MulShr(s.variance[i], 39321, 16),
                                FE_Wrap32((Mul(deviation[i], deviation[i]) * 102) >> 16));
    }
    s.covariance13 = WrapAdd(FE_MulShr(s.covariance13, 39321, 16),
                             FE_Wrap32((Mul(deviation[0], deviation[2]) * 102) >> 16));
    s.covariance23 = WrapAdd(FE_MulShr(s.covariance23, 39321, 16),
                             FE_Wrap32((Mul(deviation[1], deviation[2]) * 102) >> 16));
    gSpeechDecision = FE_SSET_Voice_Activity_FP32();
    const int32_t r13 = Sqrt_FP32(FE_MulShr(s.variance[0], s.variance[2], 24));
    const int32_t r23 = Sqrt_FP32(FE_MulShr(s.variance[1], s.variance[2], 24));
    // Correlation coefficient in Q24: the root has lost 12 bits through the shift by 24, and the
    // factor 4096 adds 12 more. A zero root is replaced by 1.
    const int32_t rho13 = FE_Wrap32((static_cast<int64_t>(s.covariance13) * 4096) / (r13 == 0 ? 1 : r13));
    const int32_t rho23 = FE_Wrap32((static_cast<int64_t>(s.covariance23) * 4096) / (r23 == 0 ? 1 : r23));
    // Zero when both correlations are -1; z is then 0 and so are both shares.
    const uint32_t nDivisor = static_cast<uint32_t>(WrapAdd(WrapAdd(rho13, rho23), 1 << 25));
    const int32_t z = nDivisor == 0 ? 0 : static_cast<int32_t>(2147483648U / nDivisor);
    // w1 = (1 + rho13) / (2 + rho13 + rho23), and w2 likewise with rho23. With both correlations
    // 0, z is 64, w1 is 2^23 and w2 is 2^19, one half each in Q24 and Q20.
    s.w1 = FE_MulShr(WrapAdd(rho13, kQ24One), z, 7);
    s.w2 = FE_MulShr(WrapAdd(rho23, kQ24One), z, 11);
    if (s.frames >= kAdaptation) {
        if (gSpeechDecision == 1) {
            s.signalState = 2;
        } else {
            int32_t nPower = 0;
            for (int k = 0; k < kBins; ++k)
                nPower = WrapAdd(nPower, s.power[k]);
            // States 0 and 1 have the same effect on the later stages, which test for 2 alone.
            s.signalState = nPower >= 3276 ? 1 : 0;
        }
    }
}

void FE_SSET_NoiseEstimation_FP32() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    // Speech must not leak into the noise, so the estimates, nm included, keep their last values.
    if (s.signalState == 2)
        return;
    for (int c = 0; c < kChannels; ++c) {
        // 0.32 of e2, the step size for the cross product in n2 and the square in nc.
        const int32_t e = Hi(Mul(s.e2[c], 1374389534));
        s.n1[c] = Max32(WrapAdd(FE_MulShr(s.n1[c], 62259, 16), FE_MulShr(s.e1[c], 3276, 16)), kEnergyFloor);
        // Both n2 and nc keep 0.98 of the old value. The shift here is 24 against 28 for nc, so
        // the ratio carries a factor of 16, which makes up for w2 being Q20.
        s.n2[c] = Max32(FE_Wrap32(Add64(Mul(s.e1[c], e), Mul(s.n2[c], 16441600)) >> 24), kEnergyFloor);
        s.nc[c] = WrapAdd(FE_MulShr(s.nc[c], 64225, 16), FE_MulShr(e, s.e2[c], 28));
        // The floor keeps the divisor above zero, and 10922 / 65536 is the matching division by 6.
        if (s.nc[c] < 6) {
            s.nc[c] = 6;
            s.ratio[c] = FE_MulShr(s.n2[c], 10922, 16);
        } else {
            s.ratio[c] = s.n2[c] / s.nc[c];
        }
        // Unsigned arithmetic lets the sum wrap without undefined behaviour. The upper half has
        // the scale of e1 >> 8, as in logE1: with the start values 1677 x 2^24 >> 32 = 6.
        const uint64_t nNoise = static_cast<uint64_t>(Mul(s.n1[c], s.w1)) +
                                static_cast<uint64_t>(Mul(s.w2, s.ratio[c])) *
                                    static_cast<uint64_t>(static_cast<int64_t>(s.e2[c]));
        s.nm[c] = Hi(static_cast<int64_t>(nNoise));
    }
}

void FE_SSET_NoiseReduction_FP32() {
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    const SsetTables_t& t = FE_SsetTables();
    int32_t nNoiseTotal = 0;
    for (int c = 0; c < kChannels; ++c)
        nNoiseTotal = WrapAdd(nNoiseTotal, s.nm[c]);
    // More total noise lowers the floor, down to the limit of -1.5.
    const int32_t nGainFloor =
        Max32(kGainFloorLimit, WrapAdd(Hi(Mul(Logfixed(nNoiseTotal), -789132)), kGainFloorOffset));
    bool bNoisyGain = g_SSE1CH_NRMode != 0;
    int nPassShift = 8;
    if (g_SSE1CH_NRMode == 0) {
        if (s.frames < kAdaptation) {
            // Mean size of the real parts over bins 0 to 255, added up over frames 0 to 24. Bins
            // of 100000 give 6 per frame and count as quiet, bins of 1000000 give 61 and count as
            // noisy from 11 on. The verdict holds until the next Init.
            int32_t nSum = 0;
            for (int k = 0; k < kFftSize / 2; ++k)
                nSum = WrapAdd(nSum, s.y1[k].re < 0 ? -s.y1[k].re : s.y1[k].re);
            gFE_Energy = WrapAdd(gFE_Energy, nSum / (kFftSize / 2));
        } else if (s.frames == kAdaptation) {
            gFE_NoiseStatus = gFE_Energy / kAdaptation >= 11 ? 1 : 0;
            gFE_Energy = 0;
        }
        bNoisyGain = gFE_NoiseStatus == 1;
        // A quiet room: pauses after the adaptation lose 12 dB, the rest passes.
        if (!bNoisyGain && !(s.signalState == 2 || s.frames <= kAdaptation))
            nPassShift = 6;
    }
    int nBin = 0;
    for (int c = 0; c < kChannels; ++c) {
        const int64_t nDifference = static_cast<int64_t>(s.logE1[c]) - Logfixed(s.nm[c]);
        // A channel below its noise gets index 0, one equal to it index 1; the top is held at the
        // last table entry.
        int nIndex = nDifference < 0 ? 0 : static_cast<int>((nDifference + kQ24One) >> 24);
        nIndex = nIndex > 89 ? 89 : nIndex;
        const int32_t nSnr = WrapAdd(t.sSNR_LT[nIndex], nGainFloor);
        // -1 marks a channel that passes with the plain shift.
        int32_t nGain = -1;
        if (bNoisyGain && nSnr < 1) {
            // Maps the negative Q16 value to a table index. The lowest value, -98304 - 19660 =
            // -117964, gives 2948, a gain of about 0.19.
            int nPow = FE_MulShr(nSnr, -1638, 16);
            nPow = nPow < 0 ? 0 : (nPow > SSET_POW_ENTRIES - 1 ? SSET_POW_ENTRIES - 1 : nPow);
            nGain = t.sPOW_LT[nPow];
        }
        for (int i = 0; i < t.channelWidth[c] && nBin < kBins; ++i, ++nBin) {
            const Cplx_t y = s.y1[nBin];
            // Gains are Q12, so 4096 >> 4 is a factor of 256, the same as the shift by 8 of a
            // passed channel.
            if (nGain >= 0)
                s.out[nBin] = {FE_MulShr(y.re, nGain, 4), FE_MulShr(y.im, nGain, 4)};
            else
                s.out[nBin] = {FE_Shl32(y.re, nPassShift), FE_Shl32(y.im, nPassShift)};
        }
    }
}

int32_t QVNIT_ISQE_FE_SSET_Process() {
    if (!gConfigured)
        return 1;
    SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    // Has to be done before the stages run, and anew for each frame, since g_window is overwritten
    // at the end.
    for (int i = 0; i < 2 * kBins; ++i)
        gFE_window_temp[i] = g_window[i] >> 1;
    FE_SSET_CalcOutputs_FP32();
    FE_SSET_ChanEnergy_FP32();
    FE_SSET_SigPresence_FP32();
    FE_SSET_NoiseEstimation_FP32();
    FE_SSET_NoiseReduction_FP32();
    // Counted after the stages, so they see 0 on the first frame.
    if (s.frames < kMaxFrames)
        ++s.frames;
    for (int k = 0; k < kBins; ++k)
        Complex_FP32(g_window + 2 * k, s.out[k].re, s.out[k].im);
    return 1;
}

int32_t QVNIT_ISQE_FE_SSET_GetVADType() {
    return gSSET_VAD_type;
}

// Changes the mode the stages read and leaves gFE_SSE1CH_NRMode alone; SetFrontEnd_SSE1CH_NRMode
// sets both.
void QVNIT_ISQE_FE_SSET_SetNRMode(int32_t mode) {
    g_SSE1CH_NRMode = mode;
}

void SetFrontEnd_SSE1CH_NRMode(int32_t mode) {
    gFE_SSE1CH_NRMode = mode;
    g_SSE1CH_NRMode = mode;
}

SsetProbe_t FE_SSET_Probe() {
    const SsetParam_t& s = gQVNIT_ISQE_FE_SSET_Param;
    // The counter has already moved on: after 80 frames it reads 80, and it stops at 252.
    return {s.frames, s.signalState, gFE_SSE_VAD_GlobalTh, gFE_NoiseStatus, s.voiceMetric};
}
