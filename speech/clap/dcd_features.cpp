/*
 * Turns one frame's samples and spectrum into the decisions of a ret_result. The time half smooths
 * the zero-crossing count and decides at its turning points; the frequency half reduces the
 * spectrum to band powers and derives its decisions from those. Both halves share s_state, and
 * frame 0 seeds several of its trackers. The time half must run first for each frame, because the
 * frequency half advances the frame count that both read.
 */
#include "clap/dcd_features.h"

#include <cmath>

namespace {

// Inclusive spectrum-bin ranges of the bands.
constexpr int32_t s_anBandFirst[DCD_BANDS] = {0,  2,  4,  6,  8,  10, 12, 14, 17, 20, 23,
                                              27, 31, 35, 40, 46, 53, 62, 73, 88, 105};
constexpr int32_t s_anBandLast[DCD_BANDS] = {1,  3,  5,  7,  9,  11, 13, 16, 19,  22, 26,
                                             30, 34, 39, 45, 52, 61, 72, 87, 104, 125};
constexpr int32_t TOP_BAND_A = 19;
constexpr int32_t TOP_BAND_B = 20;
constexpr float POWER_FLOOR = 0.0625f;
constexpr float NOISE_FLOOR = 16.0f;

struct CFeatureState {
    int32_t frameCount;
    int32_t smoothed, prevSmoothed, direction, prevDirection, turning;
    float P[DCD_BANDS];
    float prevP[DCD_BANDS];
    float N[DCD_BANDS];
    float gamma[DCD_BANDS], xi[DCD_BANDS], xiPrev[DCD_BANDS];
    float C[DCD_BANDS];
    double likelihood;
    double score;
    float smooth1, smooth2;
    int32_t prevActivity;
    float highSmooth;
    float riseSmooth;
    float lowSmooth;
    int32_t prevLowSign;
};

CFeatureState s_state;

// Mean power per bin; the gain acts on amplitude, so power scales with its square. Band 20 ends at
// bin 125, so the spectrum needs at least 252 floats.
float BandSum(const float* spectrum, int32_t band, float gain) {
    float sum = 0.0f;
    for (int32_t k = s_anBandFirst[band]; k <= s_anBandLast[band]; ++k) {
        const float re = gain * spectrum[2 * k];
        const float im = gain * spectrum[2 * k + 1];
        sum += re * re + im * im;
    }
    return sum / static_cast<float>(s_anBandLast[band] - s_anBandFirst[band] + 1);
}

// The sum of P over bands first..last folded into `smooth` by the scaled rule of the high- and
// low-band trackers (set to the sum in frame 0).
float SmoothSum(const float* P, int32_t first, int32_t last, float* smooth) {
    float sum = 0.0f;
    for (int32_t b = first; b <= last; ++b)
        sum += P[b];
    // The factor 0.001 below sits inside the feedback, so the old value keeps a weight of only
    // 0.0007. After frame 0 the result is close to 0.0003 times the current sum.
    if (s_state.frameCount == 0)
        *smooth = sum;
    *smooth = 0.001f * (0.7f * *smooth + 0.3f * sum);
    return *smooth;
}

}  // namespace

void resetbuffer(float* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        p[i] = 0.0f;
}

void dcd_clap_feat_init() {
    s_state = CFeatureState{};
    resetbuffer(s_state.P, DCD_BANDS);
    resetbuffer(s_state.prevP, DCD_BANDS);
    resetbuffer(s_state.N, DCD_BANDS);
    resetbuffer(s_state.C, DCD_BANDS);
}

int32_t dcd_feat_FrameCount() {
    return s_state.frameCount;
}

int32_t dcd_feat_SmoothedCrossings() {
    return s_state.smoothed;
}

float dcd_feat_Noise(int32_t band) {
    return s_state.N[band];
}

float CHECK_EXP(float x) {
    if (x < -10.0f)
        x = -10.0f;
    if (x > 10.0f)
        x = 10.0f;
    return std::exp(x);
}

float CHECK_SAP(float p) {
    if (p < 0.0f)
        return 0.0f;
    if (p > 1.0f)
        return 1.0f;
    return p;
}

void bessel_function(float x, float* i0, float* i1) {
    const float half = x / 2.0f;
    float power = 1.0f;      // (x/2)^(2k)
    float factorial = 1.0f;  // k!
    float sum0 = 0.0f;
    float sum1 = 0.0f;
    // Sums twenty terms of the power series; 19! squared is about 1.5e34, still inside float
    // range.
    for (int32_t k = 0; k < 20; ++k) {
        if (k > 0) {
            power *= half * half;
            factorial *= static_cast<float>(k);
        }
        sum0 += power / (factorial * factorial);
        sum1 += power * half / (factorial * factorial * static_cast<float>(k + 1));
    }
    *i0 = sum0;
    *i1 = sum1;
}

float cal_nsgain(float xi, float gamma) {
    const float v = xi / (1.0f + xi) * (1.0f + gamma);
    float i0 = 0.0f;
    float i1 = 0.0f;
    bessel_function(v / 2.0f, &i0, &i1);
    float g =
        0.886226952f * std::sqrt(v) / (1.0f + gamma) * CHECK_EXP(-v / 2.0f) * ((1.0f + v) * i0 + v * i1);
    // A zero xi makes g 0 and lands on this floor. At huge SNR the series overflows to infinity,
    // which the ceiling below turns into 1.
    if (g < 0.2481510043f)
        g = 0.2481510043f;
    if (g > 1.0f)
        g = 1.0f;
    return g;
}

int32_t zcr_fex(const int16_t* frame, ret_result* r) {
    int32_t count = 0;
    // Zero counts as negative, so digital silence has no crossings.
    int32_t prevSign = frame[0] > 0 ? 1 : -1;
    for (int32_t i = 1; i < 160; ++i) {
        const int32_t sign = frame[i] > 0 ? 1 : -1;
        if (sign != prevSign)
            ++count;
        prevSign = sign;
    }
    r->zcrCount = count;
    CFeatureState& s = s_state;
    if (s.smoothed == 0)
        s.smoothed = count;
    s.smoothed = static_cast<int32_t>(0.7 * s.smoothed + 0.3 * count);
    const int32_t direction = s.smoothed < s.prevSmoothed ? -1 : 1;
    int32_t decision = 0;
    // Decides only when the direction flips, comparing the value now with that at the previous
    // turn. Smoothed counts of 10, 30, 50, 40 turn down at 40, and 40 - 10 = 30 exceeds 15, so the
    // result is 1.
    if (direction != s.prevDirection) {
        decision = s.smoothed - s.turning > 15 ? 1 : 0;
        s.turning = s.smoothed;
    }
    s.prevSmoothed = s.smoothed;
    s.prevDirection = direction;
    // In frame 0 the previous direction and turning value are still 0, so a first count above 15
    // would pass as a rise. The state is updated but the decision is dropped.
    return s.frameCount == 0 ? 0 : decision;
}

int32_t dcd_time_domain_featureEx(const int16_t* frame, ret_result* r) {
    r->zcrDecision = 0;
    r->zcrDecision = zcr_fex(frame, r);
    return r->zcrDecision;
}

void fre_get_band_power(const float* spectrum, float* P) {
    for (int32_t b = 0; b < DCD_BANDS; ++b) {
        P[b] = BandSum(spectrum, b, 1.0f);
        if (P[b] < POWER_FLOOR)
            P[b] = POWER_FLOOR;
    }
}

int32_t fre_cad(const float* spectrum, const float* P, float* C) {
    CFeatureState& s = s_state;
    s.likelihood = 1.0;
    for (int32_t b = TOP_BAND_A; b <= TOP_BAND_B; ++b) {
        // In the first four frames the noise is the current power or the floor, whichever is
        // larger. That holds gamma at 1 or less, which keeps the score and the activity decision
        // at 0.
        if (s.frameCount < 4)
            s.N[b] = P[b] > NOISE_FLOOR ? P[b] : NOISE_FLOOR;
        s.gamma[b] = P[b] / s.N[b];
        if (s.frameCount == 0)
            s.xiPrev[b] = s.gamma[b];
        const float ratio = s.gamma[b] * s.xiPrev[b] / (1.0f + s.xiPrev[b]);
        const float llr = static_cast<float>(ratio - std::log(static_cast<double>(1.0f + s.xiPrev[b])));
        s.likelihood *= CHECK_EXP(llr);
        s.xi[b] = 0.99f * s.xiPrev[b] + 0.01f * s.gamma[b];
        const float gain = cal_nsgain(s.xi[b], s.gamma[b]);
        C[b] = BandSum(spectrum, b, gain);
        s.xiPrev[b] = C[b] / s.N[b];
        // Noise adapts only above the floor: one that starts at 16 stays there until the next
        // reset, however loud the band becomes.
        if (s.N[b] > NOISE_FLOOR)
            s.N[b] = 0.99f * s.N[b] + 0.01f * P[b];
    }
    const float threshold = s.frameCount < 2 ? 0.21f : 0.08f;
    if (s.likelihood < 1.0)
        s.likelihood = 1.0;
    // CHECK_EXP caps each band's factor at about 22026, so one band alone cannot reach the million
    // needed for a positive score; both top bands must contribute.
    s.score = std::log10(s.likelihood) - 6.0;
    if (s.score < 0.0)
        s.score = 0.0;
    if (s.frameCount == 0) {
        s.smooth1 = static_cast<float>(s.score);
        s.smooth2 = s.smooth1;
        s.prevActivity = 0;
    } else {
        s.smooth1 = static_cast<float>(0.45f * s.smooth1 + 0.55f * s.score);
        // From rest, a score of 0.5 gives smooth1 0.275 and smooth2 0.6 * 0.275 = 0.165, over the
        // 0.08 threshold. Zero scores after that give about 0.140, 0.090 and 0.051, so the
        // decision holds for two more frames.
        const float alpha = s.smooth1 <= 0.0f ? 0.6f : 0.4f;
        s.smooth2 = alpha * s.smooth2 + (1.0f - alpha) * s.smooth1;
    }
    int32_t decision = s.prevActivity;
    if (s.smooth2 > threshold)
        decision = 1;
    else if (s.smooth2 < threshold)
        decision = 0;
    s.prevActivity = decision;
    return decision;
}

int32_t fre_continue_high_band_energy(const float* P) {
    // After frame 0 this needs a band sum of roughly 1.67 million. The tracker moves even when the
    // result is 0.
    if (!(SmoothSum(P, 14, 19, &s_state.highSmooth) > 500.0f))
        return 0;
    for (int32_t b = 15; b <= 19; ++b) {
        if (!(P[b] > 8000.0f))
            return 0;
    }
    return 1;
}

int32_t fre_diff_high_band_energy(const float* P, ret_result* r) {
    CFeatureState& s = s_state;
    float d = 0.0f;
    for (int32_t b = 14; b <= 19; ++b) {
        d += P[b] - s.prevP[b];
        s.prevP[b] = P[b];
    }
    // In frame 0 prevP is zero, so d is the whole band energy and is reported as no rise. Later
    // the rise is close to d / 100000, so steepRise needs a jump of about 4 million.
    if (s.frameCount == 0)
        s.riseSmooth = d;
    s.riseSmooth = 0.0001f * (0.9f * s.riseSmooth + 0.1f * d);
    r->highBandRise = s.frameCount == 0 ? 0.0f : s.riseSmooth;
    r->steepRise = r->highBandRise > 40.0f ? 1 : 0;
    return r->steepRise;
}

int32_t fre_low_Band_energy(const float* P) {
    CFeatureState& s = s_state;
    const int32_t sign = SmoothSum(P, 3, 20, &s.lowSmooth) > 100.0f ? 1 : -1;
    // A previous sign of 0 marks the first frame, which has nothing to change from.
    const int32_t decision = sign != s.prevLowSign && s.prevLowSign != 0 ? 1 : 0;
    s.prevLowSign = sign;
    return decision;
}

int32_t dcd_frequency_domain_featureEx(const float* spectrum, ret_result* r) {
    CFeatureState& s = s_state;
    fre_get_band_power(spectrum, s.P);
    r->activity = 0;
    r->unused3 = 0;
    r->continuousHigh = 0;
    r->activity = fre_cad(spectrum, s.P, s.C);
    r->continuousHigh = fre_continue_high_band_energy(s.P);
    fre_diff_high_band_energy(s.P, r);
    r->lowBandChange = fre_low_Band_energy(s.P);
    // Moves last because the helpers above test the current frame's number. It stops at 6, beyond
    // every value they test.
    if (s.frameCount != 6)
        ++s.frameCount;
    const int32_t total = r->activity + r->continuousHigh + r->steepRise;
    return total > 0 ? total : 0;
}
