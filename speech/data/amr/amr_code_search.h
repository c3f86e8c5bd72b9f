#pragma once
// Search of the two-pulse algebraic code: one pulse on the even and one on the odd positions of
// the 64-sample subframe, each with a sign, against the target left after the adaptive vector.
#include <cstdint>

// x2: target; h: impulse response of the weighted synthesis filter. The pulses are shaped as
// the decoder shapes them (tilt, pitch sharpening by lag T0). Returns the 12-bit index.
int16_t AmrSearchCode(const double* x2, const double* h, int16_t tilt, int16_t T0, int16_t T0_frac);
