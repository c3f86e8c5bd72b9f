#pragma once
// The double-clap detector's frame spectrum: one 160-sample frame (20 ms at 8 kHz) in, a
// 256-value spectrum out that keeps the frame's own level. Level normalisation by an integer
// gain, mean removal, pre-emphasis, a Hamming window and a 256-point fixed-point real FFT
// (a 128-point complex transform and its split step); integer arithmetic up to the final scale.
// One instance per process (the previous sample); not re-entrant.
#include <cstdint>

constexpr int32_t DCD_FRAME_LEN = 160;
constexpr int32_t DCD_SPECTRUM_LEN = 256;

// Words 2k, 2k + 1 are bin k (k × 31.25 Hz) for k = 1..127 other than 64; words 0 and 1 the sums
// of the even and odd windowed samples; words 128 and 129 the half-size transform's bin 64.
void dcd_frontend_feature_init();
void dcd_feat_init();
// The spectrum of `frame` after the previous frame's last sample; keeps this frame's last one.
void dcd_FeatureExt(const int16_t* frame, float* spectrum);
void dcd_feat_FeatExtAndPacking(const int16_t* frame, float* spectrum);
void dcd_fe_fu_GetFeature(const int16_t* frame, int16_t previous, float* spectrum);

// The frame gain of the level normalisation (1 for a frame whose energy sum leaves 32 bits).
int32_t dcd_fe_FrameGain(const int16_t* frame);

// The constant tables, built once by their rules.
const int16_t* dcd_fe_HammingTable();     // 160 Q15 values
const int32_t* dcd_fe_TwiddleCosTable();  // 127 Q8 values, stage after stage
const int32_t* dcd_fe_TwiddleSinTable();  // 127 Q8 values
const int16_t* dcd_fe_SplitTable();       // 63 Q8 values
