#pragma once
// Deltas and accelerations by five-frame regression, assembly of the output frame, and the
// three cepstral mean normalisations with the optional edge-preserving smoothing.
#include <cstdint>

void DynamicMFCC_Init();
void Delta_d_init();
void Delta_a_init();
// 1 and a new delta frame at g_dmem[g_dmem_size] once three static frames are held.
int Delta_d_isFrame();
// 1 and the accelerations in `out` once three delta frames are held.
int Delta_a_isFrame(int32_t* out);
// Drops the oldest static and delta frames once the histories are full.
void FE_TrimHistories();
void DynamicMFCC_makeFrame(const int32_t* accelerations);
// The whole dynamic step after a new static frame; 1 when an output frame was assembled.
int DynamicMFCC_isFrame();

// Restarts the means and the smoothing for a new stream.
void FE_NormalisationInit();
void OnlineLocalCMS_apply();
void OnlineCMSMarlo_apply();
void newFrame();
void CMS_updateOffset();
void OnlineGlobalCMS_apply();
void calcES();

// Weights (old, new) in Q16 of the local online mean at frame number n (1 .. 500).
void FE_CMSWeights(int n, uint32_t* oldWeight, uint32_t* newWeight);
