#pragma once
// How closely the spoken pitch of `tts_lp --wav` output follows the pitch targets tts_lp printed
// for it: one correlation a sentence, for the pitch bench and the voice's data test.
#include <cstdint>
#include <string>
#include <vector>

#include "tts_lp_output_testdata.h"

constexpr int kPitchHop = 160;        // one pitch estimate every 10 ms ...
constexpr int kPitchStretch = 800;    // ... over 50 ms
constexpr double kPitchMinRms = 300;  // quieter stretches count as silence

// The 16-bit samples of a WAV file as tts_lp writes it (after the 44-byte header).
std::vector<int16_t> WavSamples(const std::string& path);
// The output's pitch (`periods`, one every kPitchHop samples of `samples`) against the target
// contour: each voiced phone holds its `pit` target over its `ldur` + `rdur`, the targets'
// speech stretched linearly over the output's loud stretch; `pairs` estimates are compared.
double PitchFollow(const std::vector<LpSentence>& sentences, const std::vector<int16_t>& samples,
                   const std::vector<double>& periods, int* pairs);
// The figure of one `tts_lp --wav` run: its WAV's pitch, lone octave errors smoothed out.
double SpokenPitchFollow(const std::vector<LpSentence>& sentences, const std::string& wav);
double MedianFigure(std::vector<double> figures);
