#pragma once
// The microphone tone check: the energy that one second of 16 kHz audio holds between 700 Hz and
// 900 Hz, measured in 20 ms windows (10 ms hop) with a 512-point fixed-point FFT. No threshold:
// the caller publishes both measures. One check at a time: the buffers are static.
#include <cstdint>

// The truncated natural logarithm of the smallest window band energy (-2147483648 for a window
// without energy; 21 when no window is measured); *logSum receives the running sum of the
// windows' logarithms. `sizeInBytes` counts the 16-bit samples' bytes.
int32_t QVR_Check_Signal_TONE(const int16_t* pcm, int32_t sizeInBytes, int32_t* logSum);

int32_t Init_Filter();
// Index 0 stores the 160 samples as every window's first half (0); later indexes bring the second
// half and measure the window's band energy into *bandEnergy (1).
int32_t Process_Filter(int32_t frameIndex, const int16_t* half, int32_t lowHz, int32_t highHz,
                       int32_t* bandEnergy);
int32_t Close_Filter();
// In-place forward FFT of `nn` (512) interleaved complex Q values, no scaling between stages.
void QVR_four1_512FFT_FIXED32(int32_t* data, uint32_t nn);

void QVR_preemphasis(int32_t n, float* x, float* memory);
void QVR_bufferreset(float* p, int32_t n);
void QVR_bufferreset_s(int16_t* p, int32_t n);
void QVR_apply_window(float* x, const float* w, int32_t n);
void QVR_hanning_window(float* w, int32_t total, int32_t n);
