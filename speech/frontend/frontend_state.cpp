/*
 * Gives the shared state its storage, once per process. The configuration starts as 16 kHz,
 * 400-sample windows, a 200-sample shift and 39 values, but the tables and buffers start zeroed,
 * so these defaults alone do not make a stream ready to run.
 */
#include "frontend/frontend_state.h"

int32_t gFrontEnd_SamplingRate = 16000;
int32_t gFrontEnd_WindowLen = 400;
int32_t gFrontEnd_MovingStep = 200;
int32_t gFrontEnd_FFTLen = 512;
// Bins of the 512-point FFT, 512 / 2 + 1 = 257, not the count of mel filters, which is 26.
int32_t gFrontEnd_MFCCFilterNum = 257;
int32_t gFrontEnd_CepstrumNum = 39;
int32_t gFrontEnd_CMS_type = 1;
int32_t gFrontEnd_Fixedpoint_Type = 0;
int32_t gFrontEnd_UseEdgeSmoothing = 0;
int32_t gFrontEnd_UseMultipleFeature = 1;
int16_t g_NRMode = 0;

uint16_t g_HammingWindow[FE_MAX_WINDOW];
int16_t g_melPointsInt[FE_MEL_EDGES];
int16_t g_melDist[FE_MEL_FILTERS];
int16_t g_melFilters[FE_MEL_FILTERS][FE_MEL_TAPS];
int16_t g_dct[FE_CEPSTRA][FE_MEL_FILTERS];
int16_t g_lifter[FE_CEPSTRA];

int16_t g_chunkP[FE_MAX_WINDOW];
int16_t g_chunkP2[FE_MAX_WINDOW];
int16_t g_mem[FE_MAX_WINDOW];
int32_t g_window[FE_WINDOW_WORDS];
int32_t g_smem[FE_STATIC_HISTORY][FE_CEPSTRA];
int32_t g_dmem[FE_DELTA_HISTORY][FE_CEPSTRA];
int32_t g_outframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
int32_t g_out_nocmsframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
float g_outframe_f[FE_RUN_FRAMES][FE_FRAME_VALUES];
float g_out_nocmsframe_f[FE_RUN_FRAMES][FE_FRAME_VALUES];
float g_Imsi_outframe[FE_RUN_FRAMES][FE_FRAME_VALUES];
int32_t gFrontEnd_VAD_Type[FE_RUN_FRAMES];

int16_t g_iStartWin = 0;
int16_t g_iEndWin = 0;
int16_t g_mem_size = 0;
int16_t g_iChkSize = 0;
int16_t g_AvailableFeatureCnt = 0;
int16_t g_AvailableFeaturePos = 0;
int16_t g_AvailableNoCMSFeaturePos = 0;
int16_t g_smem_size = 0;
int16_t g_dmem_size = 0;
int16_t g_iStaticCoef = 0;
int16_t g_iDeltaCoef = 0;
int16_t g_nr_FrameCount = 0;
int32_t g_iFactor = 1;
int32_t g_iPreeSample = 0;
// 2^-24, which turns a Q24 value into a float: 33554432 becomes 2.0.
float g_Out_fRescale = 1.0f / 16777216.0f;
