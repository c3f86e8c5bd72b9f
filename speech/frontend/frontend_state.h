/*
 * Lets the analysis stages pass data through globals. A window is pre-emphasised, scaled,
 * transformed and summed into mel bands in place in g_window; static cepstra collect in g_smem,
 * their deltas in g_dmem, and accelerations come from those. Each stage overwrites its input, so
 * the order matters.
 */
#pragma once
// The front end's state: one instance per process in file-level variables, shared by the
// stages of the library and reached by no one else (callers use frontend.h).
#include <cstdint>

constexpr int FE_MAX_WINDOW = 400;
constexpr int FE_WINDOW_WORDS = 1024;
constexpr int FE_MEL_FILTERS = 26;
constexpr int FE_MEL_EDGES = 28;
constexpr int FE_MEL_TAPS = 50;
constexpr int FE_CEPSTRA = 13;
constexpr int FE_FRAME_VALUES = 39;
// A 400-sample chunk at the smallest shift, 134, starts at most three windows; a shift of 133
// could start four.
constexpr int FE_RUN_FRAMES = 3;
constexpr int FE_STATIC_HISTORY = 8;
constexpr int FE_DELTA_HISTORY = 6;

// Configuration (FrontEnd_Setup).
extern int32_t gFrontEnd_SamplingRate;
extern int32_t gFrontEnd_WindowLen;
extern int32_t gFrontEnd_MovingStep;
extern int32_t gFrontEnd_FFTLen;
extern int32_t gFrontEnd_MFCCFilterNum;
extern int32_t gFrontEnd_CepstrumNum;
extern int32_t gFrontEnd_CMS_type;
extern int32_t gFrontEnd_Fixedpoint_Type;
extern int32_t gFrontEnd_UseEdgeSmoothing;
extern int32_t gFrontEnd_UseMultipleFeature;
extern int16_t g_NRMode;

// Working tables selected for the rate.
extern uint16_t g_HammingWindow[FE_MAX_WINDOW];
extern int16_t g_melPointsInt[FE_MEL_EDGES];
extern int16_t g_melDist[FE_MEL_FILTERS];
// Weight i of filter k belongs to bin g_melPointsInt[k] + i, with i running from 0 to g_melDist[k]
// inclusive.
extern int16_t g_melFilters[FE_MEL_FILTERS][FE_MEL_TAPS];
extern int16_t g_dct[FE_CEPSTRA][FE_MEL_FILTERS];
extern int16_t g_lifter[FE_CEPSTRA];

// Buffers.
extern int16_t g_chunkP[FE_MAX_WINDOW];
extern int16_t g_chunkP2[FE_MAX_WINDOW];
extern int16_t g_mem[FE_MAX_WINDOW];
extern int32_t g_window[FE_WINDOW_WORDS];
extern int32_t g_smem[FE_STATIC_HISTORY][FE_CEPSTRA];
extern int32_t g_dmem[FE_DELTA_HISTORY][FE_CEPSTRA];
extern int32_t g_outframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
extern int32_t g_out_nocmsframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
extern float g_outframe_f[FE_RUN_FRAMES][FE_FRAME_VALUES];
extern float g_out_nocmsframe_f[FE_RUN_FRAMES][FE_FRAME_VALUES];
extern float g_Imsi_outframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
// The flag beside output frame k describes window k + 4, because the features wait for two
// regressions of two frames' look-ahead each.
extern int32_t gFrontEnd_VAD_Type[FE_RUN_FRAMES];

// Counters.
extern int16_t g_iStartWin;
extern int16_t g_iEndWin;
extern int16_t g_mem_size;
extern int16_t g_iChkSize;
extern int16_t g_AvailableFeatureCnt;
extern int16_t g_AvailableFeaturePos;
extern int16_t g_AvailableNoCMSFeaturePos;
extern int16_t g_smem_size;
extern int16_t g_dmem_size;
extern int16_t g_iStaticCoef;
extern int16_t g_iDeltaCoef;
extern int16_t g_nr_FrameCount;
extern int32_t g_iFactor;
// The sample just after the window, needed for the last pre-emphasised value: s[400] - 0.97 *
// s[399].
extern int32_t g_iPreeSample;
extern float g_Out_fRescale;
