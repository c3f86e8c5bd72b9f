#pragma once
// The numeric kernel of the speech front end: table logarithm and exponential, integer square
// root, the bit-field extractors of the logarithm, a Q31 multiply and a power of ten. Plain
// functions over values; integers are two's complement and every wrap is defined (the helpers
// below and those of wrap32.h), never left to signed overflow.
#include <cstdint>

#include "wrap32.h"

// The low 32 bits of a 64-bit result (the sums and products of 32-bit values wrap through
// WrapAdd, WrapSub and WrapMul).
inline int32_t FE_Wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
// Left shift of a signed value as the processor does it (bits shifted out are lost).
inline int32_t FE_Shl32(int32_t value, int shift) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << shift);
}
// The full 64-bit product of two 32-bit values shifted right (arithmetic), low 32 bits kept.
inline int32_t FE_MulShr(int32_t a, int32_t b, int shift) {
    return FE_Wrap32((static_cast<int64_t>(a) * b) >> shift);
}

// log2(x / 65536) in Q27 from a 128-segment table; x = 1 gives -16 * 2^27 + 695. Values of 0
// and below lie outside the domain and give the floor Logfixed(1).
int32_t Logfixed(int32_t x);
// exp(x) in Q10 for x in Q10; saturates at 2147483647 above 21.0 and gives 1 below -21.0.
int32_t q10exp64(int32_t x);
// floor(sqrt(x)) for x >= 0, 0 for negative x.
int32_t Sqrt_FP32(int32_t x);

// Leading zeros of x (32 for 0, 0 for a negative x).
int32_t CLZ1(int32_t x);
// Bits 15 to 23, bits 24 to 30 and bits 0 to 11 of a word.
uint32_t UBFX1(uint32_t word);
uint32_t UBFX2(uint32_t word);
uint32_t UBFX3(uint32_t word);

// (a * b) >> 31 with the 64-bit product: a Q31 multiply.
int32_t L_mpy_ls_New(int32_t a, int32_t b);
// 10^x for x in Q12: Q12 for x >= 0 (cut to 16 bits), Qq for x < 0; 0 below -4, 32767 above 4.
int16_t pow10_fxp(int32_t x, int32_t q);
