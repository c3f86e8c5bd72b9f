#pragma once
// Late-reverberation removal after Lebart: every frame's decay slope of the log energy envelope
// is recorded, a stream's spread of slopes picks the over-subtraction factor, and each bin's
// real part is scaled by one minus the root of its late-reverberation ratio (smoothed, floored).
#include <cstdint>

// Word layout of the record.
constexpr int DEREVER_CARRY = 0;       // 199 energies carried over from the previous frame
constexpr int DEREVER_ENVELOPE = 199;  // 400 energies of the current frame
constexpr int DEREVER_SLOPES = 599;    // ring of up to 600 accepted slopes
constexpr int DEREVER_SLOPE_RING = 600;
constexpr int DEREVER_SUM = 1199;       // sum of the accepted slopes (their mean after a decision)
constexpr int DEREVER_POSITION = 1200;  // slopes since the ring last wrapped
constexpr int DEREVER_FACTOR = 1201;    // over-subtraction factor, Q12
constexpr int DEREVER_POWER = 1202;     // smoothed power per bin, then the same 1, 2 and 3 frames ago
constexpr int DEREVER_BINS = 257;
constexpr int DEREVER_GAIN = DEREVER_POWER + 4 * DEREVER_BINS;  // smoothed gain per bin, Q12
constexpr int DEREVER_WORDS = DEREVER_GAIN + DEREVER_BINS;
static_assert(DEREVER_WORDS == 2487, "record size");

extern int32_t zDeRever_Param[DEREVER_WORDS];

// Mean of `count` words from `start` as ln(mean) in Q15; a mean of 32768 or more reads as just
// below 32768 (the mean x 65536 is kept in 32 bits).
int32_t Log_Mean(const int32_t* words, int32_t start, int32_t count);
// Envelope and decay slope of one raw 400-sample window (before pre-emphasis).
void RTE_Gradient_Process(const int32_t* window, int32_t* record);
// End of a stream: maps the spread of the recorded slopes to the factor used from then on.
void RTE_Var(int32_t* record);
// Subtraction on the real parts of bins 0 to 256 (interleaved real and imaginary words).
void SS_Lebart_Process(int32_t* spectrum, int32_t* record);
int32_t IsDereverberationApply();
// x, at least the gain floor 41 (0.01 in Q12).
int32_t Bigger(int32_t x);
// Stream start: clears the envelope, the slope record and its position. The factor decided at
// the end of the last stream stays in force, and the smoothed powers and gains carry over.
void FE_DereverberationStreamStart(int32_t* record);
