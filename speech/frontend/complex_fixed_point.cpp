/*
 * Does complex arithmetic on 32-bit fixed-point parts, with results either written as a real and
 * imaginary pair or packed into one word. Products are formed in 64 bits, shifted down to the
 * scale the caller needs and then cut to 32 bits. The variants differ mainly in that shift, so
 * operands and results must agree on their scales. Nothing saturates: sums and negations wrap.
 */
#include "frontend/complex_fixed_point.h"

#include "frontend/fixed_point.h"

namespace {

// One factor is widened first; otherwise the multiplication itself would overflow in 32 bits.
int64_t Product(int32_t a, int32_t b) {
    return static_cast<int64_t>(a) * b;
}

// The exact real and imaginary parts of a x b in 64 bits. Their sums can pass 2^63 only when
// all four operands are near -2^31; that wrap is defined here.
int64_t ProductRe(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    return static_cast<int64_t>(static_cast<uint64_t>(Product(aRe, bRe)) -
                                static_cast<uint64_t>(Product(aIm, bIm)));
}
int64_t ProductIm(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    return static_cast<int64_t>(static_cast<uint64_t>(Product(aIm, bRe)) +
                                static_cast<uint64_t>(Product(aRe, bIm)));
}

void Cmul(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm, int shift) {
    out[0] = FE_Wrap32(ProductRe(aRe, aIm, bRe, bIm) >> shift);
    out[1] = FE_Wrap32(ProductIm(aRe, aIm, bRe, bIm) >> shift);
}

// The mask keeps the sign bits of a negative real part out of the upper half: re = -1 and im = 2
// give 0x0002FFFF.
int32_t Pack(int32_t re, int32_t im) {
    return static_cast<int32_t>((static_cast<uint32_t>(re) & 0xFFFF) | (static_cast<uint32_t>(im) << 16));
}

// 2^32 / (re + j im) through 2^31 / (|d|^2 >> 9); a zero divisor gives (0, 0) rather than a trap.
void Reciprocal(int32_t* out, int32_t re, int32_t im) {
    const uint64_t nMagnitude =
        (static_cast<uint64_t>(Product(re, re)) >> 9) + (static_cast<uint64_t>(Product(im, im)) >> 9);
    // Also reached by small divisors: with both parts within 22 of zero each square is below 512
    // and shifts to 0.
    if (nMagnitude == 0) {
        out[0] = 0;
        out[1] = 0;
        return;
    }
    // For re = 65536 and im = 0 the magnitude is 2^23 and z is 256, so the real result is 65536,
    // which is 2^32 / 65536.
    const int32_t z = static_cast<int32_t>(static_cast<uint32_t>(2147483648ULL / nMagnitude));
    out[0] = FE_MulShr(re, z, 8);
    out[1] = WrapSub(0, FE_MulShr(im, z, 8));
}

int16_t Low16(int32_t value) {
    return static_cast<int16_t>(value);
}

}  // namespace

void Complex_FP32(int32_t* out, int32_t re, int32_t im) {
    out[0] = re;
    out[1] = im;
}

void Conjg_FP32(int32_t* out, int32_t re, int32_t im) {
    out[0] = re;
    // The wrapping negation leaves -2^31 as it is, where a plain minus would overflow.
    out[1] = WrapSub(0, im);
}

void Cadd_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    out[0] = WrapAdd(aRe, bRe);
    out[1] = WrapAdd(aIm, bIm);
}

// Yields the reciprocal of a - b, not the difference itself, and so (0, 0) when the two are equal.
void Csub_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    Reciprocal(out, WrapSub(aRe, bRe), WrapSub(aIm, bIm));
}

void CRECIP_FP32(int32_t* out, int32_t re, int32_t im) {
    Reciprocal(out, re, im);
}

// Shift 32 keeps the upper half of the 64-bit product; the two variants below, with shifts 20 and
// 25, give results 4096 and 128 times as large.
void Cmul_FP32(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    Cmul(out, aRe, aIm, bRe, bIm, 32);
}

void Cmul_FP32_1(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    Cmul(out, aRe, aIm, bRe, bIm, 20);
}

void Cmul_FP32_FilterUpdate(int32_t* out, int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    Cmul(out, aRe, aIm, bRe, bIm, 25);
}

// Each part keeps just 16 bits after the shift: two real operands of 2^18 give 2^36 >> 28 = 256.
int32_t Cmul_FP32_Q8(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    return Pack(FE_Wrap32(ProductRe(aRe, aIm, bRe, bIm) >> 28),
                FE_Wrap32(ProductIm(aRe, aIm, bRe, bIm) >> 28));
}

int32_t CmulConj_FP32(int32_t aRe, int32_t aIm, int32_t bRe, int32_t bIm) {
    return Pack(WrapSub(0, FE_Wrap32(ProductRe(aRe, aIm, bRe, bIm) >> 32)),
                WrapSub(0, FE_Wrap32(ProductIm(aRe, aIm, bRe, bIm) >> 32)));
}

// The squared magnitude, without a root. The squares are shifted separately, so a part below 4096
// in size adds nothing.
int32_t Cabs_FP32(int32_t re, int32_t im) {
    return WrapAdd(FE_Wrap32(Product(re, re) >> 24), FE_Wrap32(Product(im, im) >> 24));
}

// Here the squares are added before the shift, which keeps the carry from their lower halves; the
// unsigned sum has room for 2^63, reached when both parts are -2^31.
int32_t Cabs_FP32_MIC(int32_t re, int32_t im) {
    return FE_Wrap32(static_cast<int64_t>(
        (static_cast<uint64_t>(Product(re, re)) + static_cast<uint64_t>(Product(im, im))) >> 32));
}

// The parts are cut to 16 bits after the shift, so they must lie within -2^27 and 2^27 - 1 to keep
// their value.
int32_t Cabs_FP32_filterUpdate(int32_t re, int32_t im) {
    const int16_t a = Low16(re >> 12);
    const int16_t b = Low16(im >> 12);
    return WrapAdd(a * a, b * b);
}

int32_t Cabs_FP32_filterUpdate_1(int32_t re, int32_t im) {
    const int16_t a = Low16(re >> 4);
    const int16_t b = Low16(im >> 4);
    // Two parts of -32768 sum to 2^31, hence the wrapping addition.
    return WrapAdd(a * a, b * b);
}

void RCmul_FP32(int32_t* out, int32_t s, int32_t re, int32_t im) {
    out[0] = FE_MulShr(s, re, 24);
    out[1] = FE_MulShr(s, im, 24);
}

void RCmul_FP32_OUT(int32_t* out, int32_t s, int32_t re, int32_t im) {
    out[0] = FE_MulShr(s, re, 16);
    out[1] = FE_MulShr(s, im, 16);
}

void RCdiv_FP32(int32_t* out, int32_t re, int32_t im, int32_t d) {
    if (d == 0) {
        out[0] = 0;
        out[1] = 0;
        return;
    }
    // The quotient is scaled by 2^16: re = 512 and d = 1024 give z = 2^20 and 2^29 >> 14 = 32768,
    // one half. A divisor beyond 2^30 in size makes z zero.
    const int32_t z = static_cast<int32_t>(1073741824LL / d);
    out[0] = FE_MulShr(re, z, 14);
    out[1] = FE_MulShr(im, z, 14);
}

// Here s is a factor, not a divisor, so the caller passes a reciprocal already scaled.
void RCdiv_FP32_1(int32_t* out, int32_t re, int32_t im, int32_t s) {
    out[0] = FE_Shl32(FE_MulShr(re, s, 16), 5);
    out[1] = FE_Shl32(FE_MulShr(im, s, 16), 5);
}

void RCdiv_FP32_2(int32_t* out, int32_t re, int32_t im, int32_t s) {
    // This product wraps at 32 bits before the shift, so re * s must fit in a signed 32-bit value
    // to keep its size.
    out[0] = WrapMul(re, s) >> 8;
    out[1] = WrapMul(im, s) >> 8;
}

void RCdiv_FP32_3(int32_t* out, int32_t re, int32_t im, int32_t s) {
    out[0] = FE_Shl32(FE_MulShr(re, s, 16), 2);
    out[1] = FE_Shl32(FE_MulShr(im, s, 16), 2);
}

// The last step of Reciprocal with the scaled inverse magnitude supplied as s, which lets a caller
// reuse one division.
void RCDiv_Conjg_FP32(int32_t* out, int32_t re, int32_t im, int32_t s) {
    out[0] = FE_MulShr(re, s, 8);
    out[1] = WrapSub(0, FE_MulShr(im, s, 8));
}
