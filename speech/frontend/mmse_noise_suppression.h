#pragma once
// Noise-reduction mode 1: per-bin noise tracking with an MMSE gain and speech-presence factor,
// an energy and speech-presence voice activity detector with hangover that also classes the
// noise level, a noise floor learnt over the first 25 frames, and, in loud enough rooms, the
// real parts of the spectrum compressed in pauses and floor-subtracted and boosted in speech.
// The stage runs at 16 kHz only.
#include <cstdint>

// Bins of the 16 kHz spectrum the stage reads: 256 magnitudes, 257 real parts.
constexpr int32_t QVNIT_ISQE_MAX_VAFILTER_SIZE = 256;
constexpr int32_t QVNIT_ISQE_MAX_VAFILTER_SIZE_2x = 257;

// True (and the stage set up) at 16000 Hz; the stage does not run at other rates.
bool MMSESS_Setup(int32_t rate);
// Clears the per-bin estimates and every level and count, except the noise class.
void MMSESS_Init();
// The whole stage on one spectrum (bins 0 to 256, interleaved real and imaginary words; the
// 512-point FFT scaled by 2^-13) at frame number n of the stream (0 first).
void NoiseReduction(int32_t* spectrum, int32_t n);
void PowerTrackingForGainControl(const int32_t* magnitudes, int32_t n);
void VAD(const int32_t* magnitudes, int32_t n);
// 26-frame re-estimation of the noise levels: 1 when a new estimate was completed.
int32_t SteadyMonitoringEnergyMean(int32_t n, int32_t unused);
void NoiseAdapt(const int32_t* spectrum, int32_t n);
void MMSESS_Process(int32_t* spectrum, int32_t n);
// 1 when the frame is speech.
int32_t GetSignalType();
// 1 when the spectrum was modified in the last frame.
int32_t GetHighPassFilter();
// Noise class 0 (quiet) to 3 (loud), -1 while the stage is still learning.
int32_t Get_MMSE_NoiseLevel();
// Consecutive speech frames so far (over 500 switch the stage off for the rest of the stream).
int32_t FE_MMSE_SpeechCount();
