#pragma once
// Complex fixed-point operations on pairs of int32 (real, imaginary). "out" points to two int32;
// packed results carry the real part in the low and the imaginary part in the high 16 bits.
// Each differs from the plain complex operation as its comment says.
#include <cstdint>

void Complex_FP32(int32_t* out, int32_t re, int32_t im);
void Conjg_FP32(int32_t* out, int32_t re, int32_t im);
void Cadd_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
// Not the difference: the reciprocal 2^32 / (a - b); (0, 0) where the squared magnitude
// (>> 9) of a - b is 0.
void Csub_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
// The reciprocal 2^32 / a; (0, 0) where the squared magnitude (>> 9) of a is 0.
void CRECIP_FP32(int32_t* out, int32_t re, int32_t im);
// (a x b) >> 32, >> 20 and >> 25 from exact 64-bit sums.
void Cmul_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
void Cmul_FP32_1(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
void Cmul_FP32_FilterUpdate(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
// Packed (a x b) >> 28 and packed -(a x b) >> 32.
int32_t Cmul_FP32_Q8(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
int32_t CmulConj_FP32(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm);
// (re^2 >> 24) + (im^2 >> 24): the power of a Q24 value in Q24.
int32_t Cabs_FP32(int32_t re, int32_t im);
// The upper 32 bits of re^2 + im^2.
int32_t Cabs_FP32_MIC(int32_t re, int32_t im);
// (re >> 12)^2 + (im >> 12)^2 and (re >> 4)^2 + (im >> 4)^2, each operand cut to 16 bits.
int32_t Cabs_FP32_filterUpdate(int32_t re, int32_t im);
int32_t Cabs_FP32_filterUpdate_1(int32_t re, int32_t im);
// (s x re, s x im) >> 24 and >> 16.
void RCmul_FP32(int32_t* out, int32_t s, int32_t re, int32_t im);
void RCmul_FP32_OUT(int32_t* out, int32_t s, int32_t re, int32_t im);
// (re, im) x 2^16 / d; (0, 0) for d = 0.
void RCdiv_FP32(int32_t* out, int32_t re, int32_t im, int32_t d);
void RCdiv_FP32_1(int32_t* out, int32_t re, int32_t im, int32_t s);
void RCdiv_FP32_2(int32_t* out, int32_t re, int32_t im, int32_t s);
void RCdiv_FP32_3(int32_t* out, int32_t re, int32_t im, int32_t s);
void RCDiv_Conjg_FP32(int32_t* out, int32_t re, int32_t im, int32_t s);
