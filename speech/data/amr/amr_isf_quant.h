#pragma once
// ISF quantisation with the decoder's codebooks: the MA-predicted residual through the two-stage
// split quantiser, searched with spectral weights; the best few codings of each half are decoded
// as the decoder does and judged together by the LP envelope they give.
#include <cstdint>

#include "amr_analysis.h"

// Writes the five ISF indices; past_isfq is the decoder's quantised residual of the last frame.
void AmrQuantiseIsf(const IsfVector& isf, const int16_t* past_isfq, int16_t* indices);
