#pragma once
// The front end's two fixed-point FFTs: a 512-point complex transform of interleaved int32
// values in place (forward, unscaled, decimation in time) and a 256-point real transform that
// leaves the 129 bins DC .. Nyquist as 258 interleaved words over its input.
#include <cstdint>

// `data` holds 2n words (n = 512); `direction` is not read: the tables fix the forward transform.
void four1_FIXED32(int32_t* data, int32_t n, int32_t direction);
void QVNIT_ISQE_FFT_512(int32_t* data, int32_t n);

// `input`: 256 samples read as 128 complex values x[2n] + j x[2n+1]; `output`: 258 words.
// Bins 1..63 and 65..127 come out at twice the DFT's scale, bins 0, 64 and 128 at its scale.
void fftr_fx_256(int32_t* output, const int32_t* input);
// The same in place: `data` must hold 258 words.
void QVNIT_ISQE_FFT_256(int32_t* data);
