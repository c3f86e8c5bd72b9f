#pragma once
// Saturating 16/32-bit fixed-point operations of the decoder. Every result that leaves the range
// is clamped; nothing is left to signed overflow.
#include <cstdint>

constexpr int16_t kMax16 = 32767;
constexpr int16_t kMin16 = -32768;
constexpr int32_t kMax32 = 2147483647;
constexpr int32_t kMin32 = -2147483647 - 1;

inline int16_t sat16(int32_t x) {
    return static_cast<int16_t>(x > kMax16 ? kMax16 : (x < kMin16 ? kMin16 : x));
}
inline int32_t sat32(int64_t x) {
    return static_cast<int32_t>(x > kMax32 ? kMax32 : (x < kMin32 ? kMin32 : x));
}

inline int16_t add(int16_t a, int16_t b) {
    return sat16(int32_t{a} + b);
}
inline int16_t sub(int16_t a, int16_t b) {
    return sat16(int32_t{a} - b);
}
inline int16_t negate(int16_t a) {
    return a == kMin16 ? kMax16 : static_cast<int16_t>(-a);
}
inline int16_t abs_s(int16_t a) {
    return a < 0 ? negate(a) : a;
}
// (a * b) >> 15, the Q15 product.
inline int16_t mult(int16_t a, int16_t b) {
    return sat16((int32_t{a} * b) >> 15);
}
inline int16_t mult_r(int16_t a, int16_t b) {
    return sat16((int32_t{a} * b + 0x4000) >> 15);
}
// 2 * a * b, the Q31 product of two Q15 values.
inline int32_t L_mult(int16_t a, int16_t b) {
    return sat32(int64_t{a} * b * 2);
}
inline int32_t L_add(int32_t a, int32_t b) {
    return sat32(int64_t{a} + b);
}
inline int32_t L_sub(int32_t a, int32_t b) {
    return sat32(int64_t{a} - b);
}
inline int32_t L_negate(int32_t a) {
    return a == kMin32 ? kMax32 : -a;
}
inline int32_t L_abs(int32_t a) {
    return a < 0 ? L_negate(a) : a;
}
inline int32_t L_mac(int32_t acc, int16_t a, int16_t b) {
    return sat32(int64_t{acc} + int64_t{a} * b * 2);
}
inline int32_t L_msu(int32_t acc, int16_t a, int16_t b) {
    return sat32(int64_t{acc} - int64_t{a} * b * 2);
}

// Shifts: a negative count shifts the other way; left shifts saturate, right shifts are
// arithmetic.
inline int16_t shr(int16_t a, int n);
inline int16_t shl(int16_t a, int n) {
    if (n < 0)
        return shr(a, -n);
    if (n > 15)
        n = 15;
    return sat16(int32_t{a} * (int32_t{1} << n));
}
inline int16_t shr(int16_t a, int n) {
    if (n < 0)
        return shl(a, -n);
    if (n > 15)
        n = 15;
    return static_cast<int16_t>(a >> n);
}
inline int32_t L_shr(int32_t a, int n);
inline int32_t L_shl(int32_t a, int n) {
    if (n < 0)
        return L_shr(a, -n);
    if (n > 31)
        n = 31;
    return sat32(int64_t{a} * (int64_t{1} << n));
}
inline int32_t L_shr(int32_t a, int n) {
    if (n < 0)
        return L_shl(a, -n);
    if (n > 31)
        n = 31;
    return a >> n;
}
inline int32_t L_shr_r(int32_t a, int n) {
    if (n <= 0)
        return L_shl(a, -n);
    if (n > 31)
        return 0;
    return static_cast<int32_t>((int64_t{a} + (int64_t{1} << (n - 1))) >> n);
}
inline int16_t extract_h(int32_t a) {
    return static_cast<int16_t>(a >> 16);
}
inline int16_t extract_l(int32_t a) {
    return static_cast<int16_t>(a & 0xffff);
}
inline int32_t L_deposit_h(int16_t a) {
    return int32_t{a} * 65536;
}
inline int32_t L_deposit_l(int16_t a) {
    return a;
}
// The high half of a rounded 32-bit value.
inline int16_t round16(int32_t a) {
    return extract_h(L_add(a, 0x8000));
}

// (L * b) >> 15 with the full product: a 32-bit value times a Q15 factor.
inline int32_t Mpy_32_16(int32_t L, int16_t b) {
    return sat32((int64_t{L} * b) >> 15);
}

// 2 * sum of x[i] * h[i] saturated once at the end, for the filters' inner loops: the same
// result as a chain of L_mac wherever no partial sum leaves 32 bits, and fast.
inline int32_t L_dot(const int16_t* x, const int16_t* h, int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += int32_t{x[i]} * h[i];
    return sat32(2 * sum);
}

// Whether no sum of n products with the coefficients h can leave 32 bits, whatever the 16-bit
// inputs: then L_dot_fit gives L_dot's result with a 32-bit sum, which vectorises.
inline bool L_dot_fits(const int16_t* h, int n) {
    int64_t bound = 0;
    for (int i = 0; i < n; i++)
        bound += h[i] < 0 ? -int32_t{h[i]} : h[i];
    return bound * 32768 <= kMax32;
}
inline int32_t L_dot_fit(const int16_t* x, const int16_t* h, int n) {
    int32_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += int32_t{x[i]} * h[i];
    return sat32(2 * int64_t{sum});
}

// Left shifts that normalise a value: its leading sign bits less one (0 for 0).
inline int16_t mTenAW_norm_s(int16_t a) {
    if (a == 0)
        return 0;
    if (a == -1)
        return 15;
    int32_t v = a < 0 ? ~int32_t{a} : a;
    int16_t n = 0;
    while (v < 0x4000) {
        v <<= 1;
        n++;
    }
    return n;
}
inline int16_t mTenAW_norm_l(int32_t a) {
    if (a == 0)
        return 0;
    if (a == -1)
        return 31;
    int64_t v = a < 0 ? ~int64_t{a} : a;
    int16_t n = 0;
    while (v < 0x40000000) {
        v <<= 1;
        n++;
    }
    return n;
}
// num / den in Q15 for 0 <= num <= den (den > 0); 32767 when they are equal.
inline int16_t mTenAW_div_s(int16_t num, int16_t den) {
    if (num <= 0 || den <= 0)
        return 0;
    if (num >= den)
        return kMax16;
    return static_cast<int16_t>((int32_t{num} << 15) / den);
}
