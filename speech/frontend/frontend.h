#pragma once
// The common speech front end: 16-bit mono PCM in, frames of 13, 26 or 39 cepstral features
// out (c1..c12, c0, then deltas and accelerations), optionally after noise reduction and
// dereverberation and after cepstral mean normalisation. One front end per process; not
// re-entrant. Per stream: FrontEnd_Setup, FrontEnd_SetNRMode, FrontEnd_MFCC_Init; then per chunk
// FrontEnd_PutPCMData and FrontEnd_FeatureExtract_run, and one hand-out per completed frame.
#include <cstdint>

// Largest chunk, and most frames a run completes (and hands out per kind).
constexpr int32_t FRONTEND_MAX_CHUNK = 400;
constexpr int32_t FRONTEND_MAX_RUN_FRAMES = 3;

// Only the rates 16000, 11025 and 8000 are taken, with a 400-sample window and a 512-point FFT
// at 16 kHz (at most 256 samples and a 256-point FFT otherwise), 13, 26 or 39 values and a shift
// of at least 134 samples; anything else leaves the configuration as it was.
void FrontEnd_Setup(int32_t rate, int32_t windowLen, int32_t movingStep, int32_t fftLen, int32_t cepstrumNum,
                    int32_t useCutOffFrequency, int32_t cmsType, int32_t fixedpointType,
                    int32_t useEdgeSmoothing, int32_t useMultipleFeature);
// 0 plain, 1 MMSE noise suppression, 2 one-channel SSET noise reduction. The result is the mode
// now in force: a mode this library cannot run (the two-channel modes) is refused and stored as 0.
int32_t FrontEnd_SetNRMode(int32_t mode);
// Sub-mode of mode 2: 0 applies its gains only in noisy rooms, 1 always.
void SetFrontEnd_SSE1CH_NRMode(int32_t mode);
void FrontEnd_MFCC_Init();
// Ends a stream; in modes 1 and 2 its envelope decides the reverberation factor of the next.
void FrontEnd_MFCC_Close();
// 1 when the chunk was taken; 0 for a chunk of more than FRONTEND_MAX_CHUNK samples or a
// negative count (nothing taken, no frame follows).
int32_t FrontEnd_PutPCMData(const int16_t* samples, int32_t count, int32_t twoChannel);
// Analyses every complete window of the chunk: the number of output frames completed (0 to 3).
int32_t FrontEnd_FeatureExtract_run();
// The next frame of this run (which: 1 normalised, 0 un-normalised); null past the frames the
// run completed.
const float* GetFrontEnd_FloatFeatureVector(int32_t which);
const int32_t* GetFrontEnd_FixedpointFeatureVector(int32_t which);
// The first frame of this run; all frames lie 39 values apart.
const float* FrontEnd_FloatFeatureVector(int32_t which);
int32_t FrontEnd_GetAvailableNoFeatureVectors();
int32_t GetFrontEnd_PCMSamplingRate();
int32_t GetFrontEnd_FeatueVectorNum();
int32_t GetFrontEnd_MFCCWindowLen();
int32_t GetFrontEnd_MFCCMovingStep();
int32_t GetFrontEnd_VADInfo(int32_t index);
// Noise class of the MMSE stage, 0 to 3, or -1 while it is still learning.
int32_t GetFrontEnd_NoiseLevel();
// Second-order high-pass filter in place (at most 400 samples).
void High_Pass(int32_t count, int32_t* samples);
