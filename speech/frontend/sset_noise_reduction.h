#pragma once
// Noise-reduction mode 2: a two-input separation run with one microphone (the second input is
// the first at half amplitude), 47 channel energies, per-channel SNR indexes in 3/8 dB steps, a
// voice metric with adaptive thresholds for the speech flag, and in noisy rooms a per-channel
// gain that falls with the channel SNR down to a floor set by the total noise. Works in place on
// the front end's window buffer (the unscaled 512-point spectrum, bins 0 to 256); 16 kHz only.
#include <cstdint>

constexpr int32_t FE_BSS1CH_NCB = 47;
constexpr int32_t FE_VAFILTER_SIZE = 257;

// True (and the stage set up) for 16000 Hz with a 512-point FFT; the stage runs at no other rate.
bool QVNIT_ISQE_FE_SSET_BSS1CH_Setup(int32_t rate, int32_t fftLength);
void QVNIT_ISQE_FE_SSET_Init();
// One frame on g_window; returns 1.
int32_t QVNIT_ISQE_FE_SSET_Process();
// 1 when the last frame was speech.
int32_t QVNIT_ISQE_FE_SSET_GetVADType();
// Sub-mode: 0 gains only in noisy rooms (quiet rooms pass, pauses attenuated by 12 dB), 1 always.
void QVNIT_ISQE_FE_SSET_SetNRMode(int32_t mode);

void FE_SSET_CalcOutputs_FP32();
void FE_SSET_ChanEnergy_FP32();
void FE_SSET_SigPresence_FP32();
int32_t FE_SSET_Voice_Activity_FP32();
void FE_SSET_NoiseEstimation_FP32();
void FE_SSET_NoiseReduction_FP32();

// What the tests look at: the frame counter, the signal state (0 quiet, 1 signal, 2 speech),
// the global threshold and the quiet-or-noisy status of the room.
struct SsetProbe_t {
    int32_t frames;
    int32_t signalState;
    int32_t globalThreshold;
    int32_t noisyRoom;
    int32_t voiceMetric;
};
SsetProbe_t FE_SSET_Probe();
