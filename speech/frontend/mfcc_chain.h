#pragma once
// The stages the frame analysis runs on one window in `g_window`: pre-emphasis, mean removal
// and window (with auto-gain when no noise reduction runs), magnitude, mel filterbank,
// logarithm, cosine transform with lifter, and c0 moved last.
#include <cstdint>

void PreEmphasis_apply();
void HammingWindow_apply();
// Frame auto-gain (no noise reduction): sets `g_iFactor`.
void HammingWindow_rescale(int32_t* window);
// Sum of the window's samples / window length, truncated toward zero.
int32_t getOffset(const int32_t* window);
// The spectrum of mode 0: FFT of the windowed samples, scaled as the later stages expect.
void FE_PlainSpectrum();
// The spectrum of modes 1 and 2: FFT, noise reduction and dereverberation (16 kHz); the frame's
// speech flag is the result.
int32_t FFT_NR1CH_apply();
// Half-magnitude of bins 0 .. gFrontEnd_MFCCFilterNum - 1, in place.
void PSD_apply(int32_t* spectrum);
// One bin's magnitude with the given floor and output shift (PSD_apply: 65535 and 1).
int32_t fixp_sqrt_range(int32_t re, int32_t im, int32_t floor, int32_t shift);
// The largest m with m^2 < v, times 65536.
int32_t fixp_sqrt(int32_t v);
void Mel_apply(int32_t* magnitudes);
void loga_apply(int32_t* melSums);
// 13 lifted coefficients in Q24 into `out`.
void cosTrans_apply(const int32_t* logEnergies, int32_t* out);
// [c0, c1 .. c12] -> [c1 .. c12, c0].
void c0Invert(int32_t* frame);
void PSD_Init();
void FFT_Init();
