#pragma once
// The speech unit decoder: ACELP frames of 17 bytes (the unit-file packing: 17 parameters, first
// bit least significant, no header) to 320 samples of 16 kHz speech. One decoder per process over
// module-level state, used by one thread; decoding allocates nothing.
#include <cstdint>

constexpr int kAmrFrameBytes = 17;
constexpr int kAmrFrameBits = 136;
constexpr int kAmrUsedBits = 131;
constexpr int kAmrPrmCount = 17;
constexpr int kAmrFrameSamples = 320;

// Widths of the 17 parameters in stream order.
extern const int16_t mTenAW_Bits_size[kAmrPrmCount];

// Puts the decoder state to its start values; the past excitation is kept (it carries over from
// the previous unit).
void mTenAW_Init_decoder();
// Unpacks one 17-byte frame into 17 parameters.
void mTenAW_Bits2prm(const uint8_t stream[kAmrFrameBytes], int16_t prm[kAmrPrmCount]);
// Decodes one frame from its 17 parameters into 320 samples at 16 kHz.
void mTenAW_decoder(const int16_t prms[kAmrPrmCount], int16_t synth16k[kAmrFrameSamples]);
// Reads Count bits (one int16 each) from the cursor and advances it; the first bit is the least
// significant of the value.
int16_t mTenAW_Ser2Par(const int16_t** Pnt, int16_t Count);
