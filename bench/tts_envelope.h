#pragma once
// Spectral-envelope mel cepstra of a rendering, for the intelligibility proxy (tts_mcd): what a
// frame says about the vocal tract, with the voice's harmonics smoothed away.
#include <cstdint>
#include <vector>

using Cepstrum = std::vector<double>;

constexpr int kEnvelopeCepstra = 12;  // c1 .. c12

// One cepstrum per speech frame (25 ms every 10 ms, frames within 40 dB of the loudest one):
// the power spectrum smoothed over one F0 width and cepstrally liftered below one period,
// 24 mel bands over 100-5600 Hz, each band floored 30 dB under the frame's strongest one.
std::vector<Cepstrum> EnvelopeCepstra(const std::vector<int16_t>& samples);

// The median F0 in Hz of the voiced speech frames (0 when none is voiced).
double MedianPitchHz(const std::vector<int16_t>& samples);
