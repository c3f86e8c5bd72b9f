#pragma once
// The project's encoder for the speech unit frames: 320 samples of 16 kHz speech to one 17-byte
// frame in the unit-file packing. State is kept across frames; reset it before every unit.
#include <cstdint>

void AmrEncoderReset();
void AmrEncodeFrame(const int16_t pcm[320], uint8_t frame[17]);
