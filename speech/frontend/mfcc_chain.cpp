/*
 * Turns one window of speech samples into cepstral coefficients in fixed point, with the stages up
 * to the logarithm overwriting the buffer they read. Pre-emphasis and the Hamming step work on
 * g_window, and the spectrum step leaves interleaved real and imaginary words there. PSD_apply,
 * Mel_apply and loga_apply shrink such a buffer to magnitudes, filter sums and logarithms, from
 * which cosTrans_apply fills a separate array. Each stage counts on the scale left by the one
 * before, so the order is fixed.
 */
#include "frontend/mfcc_chain.h"

#include <cstdlib>

#include "frontend/dereverberation.h"
#include "frontend/fft.h"
#include "frontend/fixed_point.h"
#include "frontend/frontend_state.h"
#include "frontend/mmse_noise_suppression.h"
#include "frontend/sset_noise_reduction.h"

namespace {

constexpr int32_t kPreEmphasisQ16 = 63569;  // 0.97, truncated
constexpr int32_t kClampLimit = 32766;
constexpr int32_t kLnScale = 5909;  // 2^28 / (65536 ln 2): Q27 log2 to Q16 ln, halved

// round(v / 2^k) on a 64-bit value.
int32_t RoundShift(int64_t v, int k) {
    // Halves round upward: with k = 1, 3 gives 2 and -3 gives -1. k must be at least 1.
    return FE_Wrap32(((v >> (k - 1)) + 1) >> 1);
}

int32_t Magnitude(int32_t value) {
    const int64_t n = value < 0 ? -static_cast<int64_t>(value) : value;
    return n > 2147483647 ? 2147483647 : static_cast<int32_t>(n);
}

}  // namespace

void PreEmphasis_apply() {
    const int n = gFrontEnd_WindowLen;
    // Going upward keeps g_window[i + 1] unfiltered until it is read. Two equal samples of 1000
    // give 1000 - 970 = 30.
    for (int i = 0; i + 1 < n; ++i)
        g_window[i] =
            WrapSub(g_window[i + 1], RoundShift(static_cast<int64_t>(g_window[i]) * kPreEmphasisQ16, 16));
    // The last position has no successor in the window, so g_iPreeSample must hold the sample that
    // follows it.
    if (n > 0)
        g_window[n - 1] =
            WrapSub(g_iPreeSample, RoundShift(static_cast<int64_t>(g_window[n - 1]) * kPreEmphasisQ16, 16));
}

int32_t getOffset(const int32_t* window) {
    int64_t nSum = 0;
    for (int i = 0; i < gFrontEnd_WindowLen; ++i)
        nSum += window[i];
    return gFrontEnd_WindowLen > 0 ? FE_Wrap32(nSum / gFrontEnd_WindowLen) : 0;
}

void HammingWindow_rescale(int32_t* window) {
    const int n = gFrontEnd_WindowLen;
    int32_t nLargest = 0;
    bool bClamp = false;
    for (int i = 0; i < n && !bClamp; ++i) {
        if (window[i] < -kClampLimit || window[i] > kClampLimit)
            bClamp = true;
        else if (std::abs(window[i]) > nLargest)
            nLargest = std::abs(window[i]);
    }
    if (bClamp || nLargest >= kClampLimit) {
        g_iFactor = 1;
        for (int i = 0; i < n; ++i)
            window[i] =
                window[i] < -kClampLimit ? -kClampLimit : (window[i] > kClampLimit ? kClampLimit : window[i]);
        return;
    }
    // Truncation keeps the peak within 32767: a peak of 1000 gives 32 and becomes 32000. Silence
    // has no peak to divide by and stays zero.
    g_iFactor = nLargest == 0 ? 32767 : 32767 / nLargest;
    for (int i = 0; i < n; ++i)
        window[i] = WrapMul(window[i], g_iFactor);
}

void HammingWindow_apply() {
    const int n = gFrontEnd_WindowLen;
    int nShift = 16;
    if (g_NRMode == 0)
        HammingWindow_rescale(g_window);
    else if (g_NRMode == 1)
        nShift = 8;
    else
        nShift = gFrontEnd_SamplingRate == 16000 ? 6 : 7;
    const int32_t nMean = getOffset(g_window);
    for (int i = 0; i < n; ++i)
        g_window[i] =
            RoundShift(static_cast<int64_t>(WrapSub(g_window[i], nMean)) * g_HammingWindow[i], nShift);
}

namespace {

// The real window as complex values with zero imaginary parts, zero-padded, through the
// 512-point FFT (unscaled).
void ComplexSpectrum512() {
    const int n = gFrontEnd_WindowLen;
    const int nFft = gFrontEnd_FFTLen;
    // Runs backward because slot 2 * i lies at or above i: going upward would overwrite samples
    // not yet spread.
    for (int i = n - 1; i >= 0; --i) {
        g_window[2 * i] = g_window[i];
        g_window[2 * i + 1] = 0;
    }
    for (int i = 2 * n; i < 2 * nFft; ++i)
        g_window[i] = 0;
    QVNIT_ISQE_FFT_512(g_window, nFft);
}

}  // namespace

void FE_PlainSpectrum() {
    const int n = gFrontEnd_WindowLen;
    const int nFft = gFrontEnd_FFTLen;
    if (gFrontEnd_SamplingRate == 16000) {
        ComplexSpectrum512();
        for (int i = 0; i < nFft + 2; ++i)
            g_window[i] >>= 2;
        return;
    }
    for (int i = n; i < nFft + 2; ++i)
        g_window[i] = 0;
    QVNIT_ISQE_FFT_256(g_window);
    for (int i = 0; i < nFft + 2; ++i)
        g_window[i] >>= 6;
}

int32_t FFT_NR1CH_apply() {
    // The stages are set up for 16 kHz only; other rates run without noise reduction.
    if (gFrontEnd_SamplingRate != 16000 || (g_NRMode != 1 && g_NRMode != 2)) {
        FE_PlainSpectrum();
        return 0;
    }
    ComplexSpectrum512();
    int32_t nSpeech = 0;
    if (g_NRMode == 1) {
        for (int i = 0; i < 2 * gFrontEnd_FFTLen; ++i)
            g_window[i] >>= 13;
        NoiseReduction(g_window, g_nr_FrameCount);
        nSpeech = GetSignalType();
        for (int i = 0; i < gFrontEnd_FFTLen + 2; ++i)
            g_window[i] = FE_Shl32(g_window[i], 8);
    } else {
        QVNIT_ISQE_FE_SSET_Process();
        nSpeech = QVNIT_ISQE_FE_SSET_GetVADType();
    }
    // The count stops at 2501, so a long stream never returns to the learning frames that
    // NoiseReduction knows by number.
    if (g_nr_FrameCount < 2501)
        ++g_nr_FrameCount;
    SS_Lebart_Process(g_window, zDeRever_Param);
    return nSpeech;
}

int32_t fixp_sqrt_range(int32_t re, int32_t im, int32_t floor, int32_t shift) {
    int32_t a = Magnitude(re);
    int32_t c = Magnitude(im);
    int32_t t = WrapAdd(WrapMul(a >> 14, a >> 14), WrapMul(c >> 14, c >> 14));
    int s = 0;
    // s counts the base-4 digits of t; a and c are shifted by s and floor by 2 * s, so the squares
    // keep their proportion. Parts 65536 and 0 give t = 16, s = 3 and a = 8192.
    for (uint32_t u = static_cast<uint32_t>(t); u != 0; u >>= 2)
        ++s;
    if (s > 0) {
        a = ((a >> (s - 1)) + 1) >> 1;
        c = ((c >> (s - 1)) + 1) >> 1;
        floor = ((floor >> (2 * s - 1)) + 1) >> 1;
    }
    int32_t v = WrapAdd(WrapAdd(WrapMul(a, a), WrapMul(c, c)), floor);
    int32_t r = 0;
    for (int j = 15; j >= 0; --j) {
        const int32_t nTrial = FE_Shl32(r + (1 << j), j);
        if (nTrial < v) {
            v -= nTrial;
            r |= 1 << (j + 1);
        }
    }
    // r is twice the root, and s undoes the scaling. For 3000, 4000, 65535 and 1, v is 25065535,
    // the root 5006 and the result 2503.
    return FE_Shl32(r, 15) >> (16 + shift - s);
}

void PSD_apply(int32_t* spectrum) {
    // Slot b is never above 2 * b, so no pair is overwritten before it is read. The floor makes a
    // silent bin 127, not 0.
    for (int b = 0; b < gFrontEnd_MFCCFilterNum; ++b)
        spectrum[b] = fixp_sqrt_range(spectrum[2 * b], spectrum[2 * b + 1], 65535, 1);
}

int32_t fixp_sqrt(int32_t v) {
    int32_t r = 0;
    for (int j = 15; j >= 0; --j) {
        const int32_t nTrial = FE_Shl32(r + (1 << j), j);
        if (nTrial < v) {
            v -= nTrial;
            r |= 1 << (j + 1);
        }
    }
    return FE_Shl32(r >> 1, 16);
}

void Mel_apply(int32_t* magnitudes) {
    for (int k = 0; k < FE_MEL_FILTERS; ++k) {
        int32_t nSum = 0;
        // g_melDist holds the offset of the last tap, hence the inclusive bound. Writing in place
        // needs filter k to start at bin k or later.
        for (int i = 0; i <= g_melDist[k] && g_melPointsInt[k] + i < gFrontEnd_MFCCFilterNum; ++i)
            nSum = WrapAdd(nSum, WrapMul(magnitudes[g_melPointsInt[k] + i], g_melFilters[k][i]));
        magnitudes[k] = nSum;
    }
}

void loga_apply(int32_t* melSums) {
    // The inner doubling makes up for the half magnitudes of PSD_apply, the outer one for the
    // halving in kLnScale.
    for (int k = 0; k < FE_MEL_FILTERS; ++k)
        melSums[k] = WrapMul(Logfixed(WrapMul(melSums[k], 2)) / kLnScale, 2);
}

void cosTrans_apply(const int32_t* logEnergies, int32_t* out) {
    for (int i = 0; i < FE_CEPSTRA; ++i) {
        int32_t nAcc = 0;
        // Q16 logarithms times Q12 cosines, shifted by 12, stay Q16. out must not overlap
        // logEnergies, which is read again for each coefficient.
        for (int k = 0; k < FE_MEL_FILTERS; ++k)
            nAcc = WrapAdd(nAcc, RoundShift(static_cast<int64_t>(logEnergies[k]) * g_dct[i][k], 12));
        out[i] = WrapMul(nAcc, g_lifter[i]);
    }
}

void c0Invert(int32_t* frame) {
    const int32_t c0 = frame[0];
    for (int i = 0; i + 1 < FE_CEPSTRA; ++i)
        frame[i] = frame[i + 1];
    frame[FE_CEPSTRA - 1] = c0;
}

void PSD_Init() {}

void FFT_Init() {}
