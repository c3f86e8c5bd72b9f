/*
 * Reduces noise in a 16 kHz spectrum and decides for each frame whether it is speech.
 * NoiseReduction takes the bin magnitudes, then runs the noise tracker, the voice detector, the
 * noise-floor learner and finally the step that alters the spectrum; each uses what the earlier
 * ones left in the file-level state, so the order matters. The frame number selects the phase:
 * frames before 25 gather sums, frame 25 turns them into levels, and later frames use them. There
 * is one set of state, so two streams cannot be interleaved.
 */
#include "frontend/mmse_noise_suppression.h"

#include <cstring>

#include "frontend/fixed_point.h"

namespace {

constexpr int K = QVNIT_ISQE_MAX_VAFILTER_SIZE;
constexpr int kFloorBins = QVNIT_ISQE_MAX_VAFILTER_SIZE_2x;
constexpr int32_t kLearningFrames = 25;
constexpr int32_t kReestimation = 26;
constexpr int32_t kQuietLevel = 38;
// Past this run NoiseReduction resets the stage. gSpectralMean is then 0, under kQuietLevel, and
// the frame number is too high to learn again, so later spectra pass unchanged.
constexpr int32_t kMaxSpeechRun = 500;
constexpr int32_t kQ10One = 1024;

int32_t g_SamplingRate = 16000;

int32_t g_ePn[K];
int32_t g_Pndv_sub[K];
// Squared gain times magnitude from the last frame; divided by the noise level it gives the next
// frame's prior ratio.
int32_t g_ePsp[K];
int32_t g_N_est[kFloorBins];

// Not a probability: the mean over the bins of magnitude to tracked noise in Q10, so 1024 means
// equal to the noise.
int32_t g_speech_presence_prob = 0;
// A sum while learning; NoiseAdapt turns it into a mean at frame 25.
int32_t g_mean_speech_presence_prob = 0;
int32_t gCurrSpectralMean = 0;
int32_t gCurrSpectralMean2 = 0;
int32_t gSpectralMean = 0;
int32_t gSpectralMean2 = 0;
int32_t gResetSpectralMean = 0;
int32_t gResetSpectralMean2 = 0;
int16_t gResetNoiseType = 0;
int16_t gNoiseType = -1;
int16_t gEPD_start = 0;
int16_t g_SignalType = 0;
int16_t gSpeechCount = 0;
int16_t VAD_hang_over_cnt = 0;
int16_t gHangOverCount = 0;
int16_t g_SS_count = 0;
int16_t g_HighPassFilterFlag = 0;

int32_t Abs32(int32_t x) {
    return x < 0 ? WrapSub(0, x) : x;
}

int32_t Saturate32(int64_t x) {
    return x > INT32_MAX ? INT32_MAX : (x < INT32_MIN ? INT32_MIN : static_cast<int32_t>(x));
}

// Signed division truncating toward zero, 64-bit, with 0 for a zero divisor.
int64_t Divide(int64_t a, int64_t b) {
    return b == 0 ? 0 : a / b;
}

void SetFlags(int16_t flag) {
    gEPD_start = flag;
    g_SignalType = flag;
}

// Completes a band's noise level from the sum of 25 frame means plus the current one, with a
// margin that grows with the level; the low band also gives the noise class.
void CompleteLevels(int32_t* level, int32_t* level2, int16_t* noiseType) {
    // The result is four times the 26-frame mean plus 14. A steady mean of 10 gives 40 + 14 = 54,
    // class 1, and the 40 percent margin lifts the level to about 75. The class is chosen before
    // the margin is added.
    int32_t x = WrapAdd(WrapMul(WrapAdd(gCurrSpectralMean, *level), 4) / 26, 14);
    int32_t nMargin = 0;
    if (x < 38) {
        nMargin = 1229;
        *noiseType = 0;
    } else if (x <= 70) {
        nMargin = 1639;
        *noiseType = 1;
    } else if (x <= 82) {
        nMargin = 2048;
        *noiseType = 2;
    } else {
        nMargin = 2457;
        *noiseType = 3;
    }
    *level = WrapAdd(x, FE_MulShr(x, nMargin, 12));
    int32_t x2 = WrapAdd(WrapMul(WrapAdd(*level2, gCurrSpectralMean2), 4) / 26, 10);
    const int32_t nMargin2 = x2 >= 124 ? 2048 : (x2 > 37 ? 1639 : 1229);
    *level2 = WrapAdd(x2, FE_MulShr(x2, nMargin2, 12));
}

// |R| <= a stays, up to 2a halves, beyond is held at +-a.
int32_t Compress(int32_t r, int32_t a) {
    // With a = 8, 7 stays 7, 12 becomes 6 and 20 becomes 8.
    if (r > 2 * a)
        return a;
    if (r < -2 * a)
        return -a;
    return (r > a || r < -a) ? r >> 1 : r;
}

void CompressRealParts(int32_t* spectrum, int32_t a) {
    for (int i = 0; i < kFloorBins; ++i)
        spectrum[2 * i] = Compress(spectrum[2 * i], a);
}

void ScaleRealParts(int32_t* spectrum, int32_t factor) {
    for (int i = 0; i < kFloorBins; ++i)
        spectrum[2 * i] = FE_MulShr(spectrum[2 * i], factor, 12);
}

}  // namespace

bool MMSESS_Setup(int32_t rate) {
    // A rejected rate is stored too, which makes NoiseReduction return at once.
    g_SamplingRate = rate;
    return rate == 16000;
}

void MMSESS_Init() {
    std::memset(g_N_est, 0, sizeof g_N_est);
    std::memset(g_ePn, 0, sizeof g_ePn);
    std::memset(g_ePsp, 0, sizeof g_ePsp);
    std::memset(g_Pndv_sub, 0, sizeof g_Pndv_sub);
    gEPD_start = 0;
    g_speech_presence_prob = 0;
    g_SS_count = 0;
    gHangOverCount = 0;
    g_mean_speech_presence_prob = 0;
    g_SignalType = 0;
    gSpectralMean = 0;
    gCurrSpectralMean = 0;
    gSpectralMean2 = 0;
    gCurrSpectralMean2 = 0;
    gResetSpectralMean = 0;
    gResetSpectralMean2 = 0;
    gResetNoiseType = 0;
    gSpeechCount = 0;
    VAD_hang_over_cnt = 0;
    g_HighPassFilterFlag = 0;
}

void PowerTrackingForGainControl(const int32_t* magnitudes, int32_t n) {
    // The first frame is taken as pure noise and seeds the level; the deviation needs a second
    // frame, so it starts at n = 1.
    if (n == 0) {
        std::memcpy(g_ePn, magnitudes, sizeof g_ePn);
        return;
    }
    if (n == 1)
        for (int k = 0; k < K; ++k)
            g_Pndv_sub[k] = Abs32(WrapSub(magnitudes[k], g_ePn[k]));
    int32_t nGammaSum = 0;
    for (int k = 0; k < K; ++k) {
        const int32_t m = magnitudes[k];
        if (g_ePn[k] == 0)
            g_ePn[k] = 1;
        // Uses the noise level from before this frame's update, to match the frame g_ePsp came
        // from.
        const int32_t nPrior = g_ePsp[k] / g_ePn[k];
        // Only magnitudes within six mean deviations above the noise are learnt, at a weight of
        // about 0.1, so speech does not raise the level. Noise 100, deviation 10 and magnitude 120
        // give noise 101 and deviation 10.
        if (m < WrapAdd(g_ePn[k], WrapMul(6, g_Pndv_sub[k]))) {
            const int64_t nDeviationMemory = static_cast<int64_t>(g_Pndv_sub[k]) * 922;
            g_ePn[k] =
                FE_Wrap32((static_cast<int64_t>(m) * 102 + static_cast<int64_t>(g_ePn[k]) * 922) >> 10);
            g_Pndv_sub[k] =
                FE_Wrap32((static_cast<int64_t>(Abs32(WrapSub(m, g_ePn[k]))) * 102 + nDeviationMemory) >> 10);
        }
        // The Q10 shift is split around the division to leave m more headroom, so the ratio moves
        // in steps of 32: 120 over 101 gives 38 x 32 = 1216.
        const int32_t nGamma = g_ePn[k] == 0 ? 0 : FE_Shl32((m << 5) / g_ePn[k], 5);
        nGammaSum = WrapAdd(nGammaSum, nGamma);

        // A-priori ratio by decision direction: 0.99 P + 0.01 (gamma - 1), Q10.
        const int64_t nXi64 = nGamma < kQ10One
                                  ? (static_cast<int64_t>(nPrior) * 1014) >> 10
                                  : (static_cast<int64_t>(nPrior) * 1014 + 10LL * nGamma - 10240) >> 10;
        // For a gamma under 1 the second term would be negative and is left out. A prior of 500
        // and gamma 1216 give 496.
        const int32_t nXi = FE_Wrap32(nXi64);
        const int64_t nXiPlusOne = static_cast<int64_t>(nXi) + kQ10One;
        int32_t v = FE_Wrap32(Divide(static_cast<int64_t>(nGamma) * nXi, nXiPlusOne));
        const int32_t t =
            nGamma == 0 ? 0 : FE_Wrap32(static_cast<int64_t>(Sqrt_FP32(FE_Shl32(v, 14))) * 907 / nGamma);
        int32_t nGain = FE_MulShr(Sqrt_FP32(WrapAdd(WrapMul(v, 20320), 1 << 24)), t, 14);
        // The limit just under 10 in Q10 bounds the exponential only; the gain above has already
        // used the full v.
        if (v >= 10240)
            v = 10230;
        else if (v <= -10240)
            v = -10230;
        // Likelihood ratio with a speech-absence prior of 0.2, then the presence probability.
        const int64_t nLambda = Divide(static_cast<int64_t>(q10exp64(v)) * 4096, nXiPlusOne);
        // Ratio to probability, L / (1 + L): 4096, which is 4.0, gives 819, about 0.8.
        const int64_t nPresence = Divide(nLambda * 1024, nLambda + kQ10One);
        nGain = Saturate32((static_cast<int64_t>(nGain) * nPresence) >> 10);
        // The floor of about 0.1 keeps the next prior ratio from collapsing. This gain is not
        // applied to the spectrum; it only feeds g_ePsp.
        if (nGain <= 102)
            nGain = 102;
        g_ePsp[k] = Saturate32(((static_cast<int64_t>(nGain) * nGain) >> 10) * m);
    }
    g_speech_presence_prob = nGammaSum / K;
}

int32_t SteadyMonitoringEnergyMean(int32_t n, int32_t) {
    // VAD starts calling at frame 26, so sums of 25 frames are completed at 51, 77 and so on. The
    // caller must clear them afterwards.
    if (n % kReestimation == kReestimation - 1) {
        CompleteLevels(&gResetSpectralMean, &gResetSpectralMean2, &gResetNoiseType);
        return 1;
    }
    gResetSpectralMean = WrapAdd(gResetSpectralMean, gCurrSpectralMean);
    gResetSpectralMean2 = WrapAdd(gResetSpectralMean2, gCurrSpectralMean2);
    return 0;
}

void VAD(const int32_t* magnitudes, int32_t n) {
    int32_t nLow = 0, nHigh = 0;
    // At 16 kHz and 512 points a bin is 31.25 Hz wide, so the bands are 0 to 4 kHz and 6 to 8 kHz.
    for (int k = 0; k < 128; ++k)
        nLow = WrapAdd(nLow, magnitudes[k]);
    for (int k = 192; k < K; ++k)
        nHigh = WrapAdd(nHigh, magnitudes[k]);
    gCurrSpectralMean = nLow >> 7;
    gCurrSpectralMean2 = nHigh >> 6;
    if (n < kLearningFrames) {
        gSpectralMean = WrapAdd(gSpectralMean, gCurrSpectralMean);
        gSpectralMean2 = WrapAdd(gSpectralMean2, gCurrSpectralMean2);
        gNoiseType = -1;
        return;
    }
    if (n == kLearningFrames) {
        CompleteLevels(&gSpectralMean, &gSpectralMean2, &gNoiseType);
        return;
    }
    if (SteadyMonitoringEnergyMean(n, 0) == 1) {
        // A quieter room than the one learnt at the start takes over.
        if (WrapAdd(gResetSpectralMean, 15) < gSpectralMean) {
            // The gap of 15 prevents switching on small differences: a learnt level of 75 gives
            // way only to one below 60.
            gSpectralMean = gResetSpectralMean;
            gSpectralMean2 = gResetSpectralMean2;
            gNoiseType = gResetNoiseType;
        }
        gResetSpectralMean = 0;
        gResetSpectralMean2 = 0;
    }
    const int32_t nFactor = gSpectralMean < 71 ? 8602 : 9421;
    // Brings the means to the four-times scale of the learnt levels. It must come after
    // SteadyMonitoringEnergyMean, which sums the unscaled means.
    gCurrSpectralMean = WrapMul(gCurrSpectralMean, 4);
    gCurrSpectralMean2 = WrapMul(gCurrSpectralMean2, 4);
    const bool bLoud = gCurrSpectralMean > gSpectralMean || gCurrSpectralMean2 > gSpectralMean2;
    if (!bLoud) {
        // A run of under 4 speech frames ends at once. A longer one keeps its flags while the
        // hangover lasts: from 9, eight quiet frames still count as speech and the ninth ends it.
        if (gSpeechCount < 4) {
            SetFlags(0);
            gSpeechCount = 0;
        } else if (--VAD_hang_over_cnt <= 0) {
            SetFlags(0);
            gSpeechCount = 0;
            VAD_hang_over_cnt = 0;
        }
        return;
    }
    // Loudness alone is not enough: the presence measure must also reach about 2.1 times its
    // learnt mean, or 2.3 times in louder noise.
    if (FE_MulShr(g_mean_speech_presence_prob, nFactor, 12) <= g_speech_presence_prob) {
        SetFlags(1);
        if (gSpeechCount < INT16_MAX)
            ++gSpeechCount;
        if (gSpeechCount >= 5)
            VAD_hang_over_cnt = 9;
    } else if (VAD_hang_over_cnt > 0) {
        // Loud but not speech-like: the hangover bridges such frames, and they still lengthen the
        // run.
        --VAD_hang_over_cnt;
        SetFlags(1);
        if (gSpeechCount < INT16_MAX)
            ++gSpeechCount;
    } else {
        SetFlags(0);
        gSpeechCount = 0;
        VAD_hang_over_cnt = 0;
    }
}

void NoiseAdapt(const int32_t* spectrum, int32_t n) {
    if (n == 0) {
        g_mean_speech_presence_prob = 0;
    } else if (n < kLearningFrames) {
        for (int i = 0; i < kFloorBins; ++i)
            g_N_est[i] = WrapAdd(g_N_est[i], Abs32(spectrum[2 * i]));
        ++g_SS_count;
        g_mean_speech_presence_prob = WrapAdd(g_mean_speech_presence_prob, g_speech_presence_prob);
    } else if (n == kLearningFrames && g_SS_count > 0) {
        g_mean_speech_presence_prob /= g_SS_count;
        // The floor is a quarter of the mean absolute real part: a sum of 2400 over 24 frames
        // gives 100, then 25.
        for (int i = 0; i < kFloorBins; ++i)
            g_N_est[i] = (g_N_est[i] / g_SS_count) >> 2;
    }
}

void MMSESS_Process(int32_t* spectrum, int32_t n) {
    if (n == 0)
        return;
    if (n < kLearningFrames) {
        g_SignalType = 0;
        CompressRealParts(spectrum, 64);
        return;
    }
    if (gEPD_start == 0) {
        g_SignalType = 0;
        CompressRealParts(spectrum, gNoiseType < 2 ? 8 : 64);
        return;
    }
    g_SignalType = 1;
    // Values within the floor are kept, not zeroed: with a floor of 25, 100 becomes 75, -100
    // becomes -75 and 20 stays 20.
    for (int i = 0; i < kFloorBins; ++i) {
        const int32_t r = spectrum[2 * i];
        const int32_t nFloor = g_N_est[i];
        if (r > nFloor)
            spectrum[2 * i] = WrapSub(r, nFloor);
        else if (r < -nFloor)
            spectrum[2 * i] = WrapAdd(r, nFloor);
    }
    const int32_t nThreeHalves = 6144;  // (R x 3) >> 1 as a Q12 factor
    if (gSpectralMean < 71) {
        if (g_speech_presence_prob > 5120)
            ScaleRealParts(spectrum, nThreeHalves);
        return;
    }
    // Thresholds of 1.5 and 1.2 times the learnt levels.
    const int32_t t1 = FE_MulShr(gSpectralMean, 6144, 12);
    const int32_t t2 = FE_MulShr(gSpectralMean2, 4916, 12);
    if ((g_speech_presence_prob > 2048 && gCurrSpectralMean > t1) ||
        (gCurrSpectralMean2 > t2 && g_speech_presence_prob > 1024))
        ScaleRealParts(spectrum, nThreeHalves);
    // This condition implies the one above, so the gains combine to about 1.5 x 1.2 = 1.8.
    if (g_speech_presence_prob > 5120 && gCurrSpectralMean > t1)
        ScaleRealParts(spectrum, 4916);
}

void NoiseReduction(int32_t* spectrum, int32_t n) {
    if (g_SamplingRate != 16000)
        return;
    int32_t magnitudes[K];
    for (int k = 0; k < K; ++k) {
        // A loud bin's power passes 31 bits: it saturates rather than wrapping to a silent bin.
        const int64_t nPower = static_cast<int64_t>(spectrum[2 * k]) * spectrum[2 * k] +
                               static_cast<int64_t>(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
        magnitudes[k] = Sqrt_FP32(nPower > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nPower));
    }
    PowerTrackingForGainControl(magnitudes, n);
    VAD(magnitudes, n);
    NoiseAdapt(spectrum, n);
    // While learning, gSpectralMean is still a sum, so the running mean is put on the same
    // four-times scale: a sum of 100 at n = 9 gives 40.
    const int32_t nLevel = n < kLearningFrames ? WrapMul(gSpectralMean, 4) / (n + 1) : gSpectralMean;
    // Skips only the change to the spectrum; tracking, detection and learning have already run for
    // this frame.
    if (nLevel < kQuietLevel) {
        g_HighPassFilterFlag = 0;
        return;
    }
    MMSESS_Process(spectrum, n);
    // The stage's own behaviour: a long run of speech resets it, and with the frame number past
    // the learning phase it stays off until the next stream.
    if (gSpeechCount > kMaxSpeechRun)
        MMSESS_Init();
    // Set after the possible MMSESS_Init, which clears it, so this frame still reports 1.
    g_HighPassFilterFlag = 1;
}

int32_t GetSignalType() {
    // On frames under the quiet level this is the decision of VAD alone, since MMSESS_Process did
    // not run.
    return g_SignalType;
}

int32_t GetHighPassFilter() {
    return g_HighPassFilterFlag;
}

int32_t Get_MMSE_NoiseLevel() {
    return gNoiseType;
}

int32_t FE_MMSE_SpeechCount() {
    return gSpeechCount;
}
