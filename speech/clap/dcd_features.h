#pragma once
// The clap features of one analysed frame: a zero-crossing rise decision from the time signal,
// and from 21 band powers of the frame's spectrum a clap-activity decision on the two top bands
// (likelihood-ratio test with decision-directed SNR and the MMSE amplitude gain), a
// continuous-high-band decision and a steep-rise decision. One instance per process; not
// re-entrant. Float arithmetic keeps the order of the rules: the decisions sit on thresholds.
#include <cstdint>

constexpr int32_t DCD_BANDS = 21;

// The feature record of a frame; the engine writes the two totals.
struct ret_result {
    int32_t zcrDecision;     // zero-crossing rise decision, 0 or 1
    int32_t zcrCount;        // zero crossings of the frame
    int32_t activity;        // clap-activity decision
    int32_t unused3;         // 0 every frame
    int32_t continuousHigh;  // continuous-high-band decision
    int32_t lowBandChange;   // low-band change decision (no decision reads it)
    int32_t steepRise;       // steep-rise decision
    float highBandRise;      // smoothed rise of bands 14 to 19
    int32_t timeTotal;       // time-domain total
    int32_t frequencyTotal;  // frequency-domain total
    int32_t unused10;
};
static_assert(sizeof(ret_result) == 44, "eleven 32-bit words");

void dcd_clap_feat_init();
int32_t dcd_time_domain_featureEx(const int16_t* frame, ret_result* r);
int32_t zcr_fex(const int16_t* frame, ret_result* r);
// The sum of the activity, continuous-high-band and steep-rise decisions; moves the frame count.
int32_t dcd_frequency_domain_featureEx(const float* spectrum, ret_result* r);

void fre_get_band_power(const float* spectrum, float* P);
int32_t fre_cad(const float* spectrum, const float* P, float* C);
int32_t fre_continue_high_band_energy(const float* P);
int32_t fre_low_Band_energy(const float* P);
int32_t fre_diff_high_band_energy(const float* P, ret_result* r);

float cal_nsgain(float xi, float gamma);
float CHECK_EXP(float x);
float CHECK_SAP(float p);
void bessel_function(float x, float* i0, float* i1);
void resetbuffer(float* p, int32_t n);

// Inspection for tests: the frame count, the smoothed crossings and the two top-band noises.
int32_t dcd_feat_FrameCount();
int32_t dcd_feat_SmoothedCrossings();
float dcd_feat_Noise(int32_t band);
