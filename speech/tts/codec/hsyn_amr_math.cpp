/*
 * Computes the decoder's logarithms, powers of two, inverse square roots and energies in fixed
 * point. The table functions take an index from the leading bits of the argument and interpolate
 * linearly with the bits below. mTenAW_Isqrt wraps mTenAW_Isqrt_n, which works on a fraction and
 * exponent pair, the form in which mTenAW_Energy also gives its result. The Mac functions saturate
 * instead of wrapping, and nothing here keeps state between calls.
 */
#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

void mTenAW_Log2(int32_t L_x, int16_t* exponent, int16_t* fraction) {
    if (L_x <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }
    const int16_t n = mTenAW_norm_l(L_x);
    const int32_t x = L_shl(L_x, n);  // in [2^30, 2^31)
    *exponent = static_cast<int16_t>(30 - n);
    // Bit 30 is set and masked off; the five bits below it pick the segment and the next 15 the
    // position in it, so i + 1 reaches 32.
    const int i = (x >> 25) & 31;
    const int32_t a = (x >> 10) & 0x7fff;
    const int32_t step = int32_t{mTenAW_log2_table[i + 1]} - mTenAW_log2_table[i];
    *fraction = sat16(mTenAW_log2_table[i] + ((step * a) >> 15));
}

int32_t mTenAW_Pow2(int16_t exponent, int16_t fraction) {
    const int i = (fraction >> 10) & 31;
    const int32_t a = fraction & 0x3ff;
    const int32_t step = int32_t{mTenAW_pow2_table[i + 1]} - mTenAW_pow2_table[i];
    // a counts 1024ths of a segment and the table value sits in the high half, hence 65536 / 1024
    // = 64.
    const int32_t mant = L_add(L_deposit_h(mTenAW_pow2_table[i]), step * a * 64);  // Q30
    return L_shr_r(mant, 30 - exponent);
}

void mTenAW_Isqrt_n(int32_t* frac, int16_t* exp) {
    if (*frac <= 0) {
        *exp = 0;
        *frac = kMax32;
        return;
    }
    const int16_t n = mTenAW_norm_l(*frac);
    int32_t f = L_shl(*frac, n);
    int16_t e = static_cast<int16_t>(*exp - n);
    // Halving the exponent needs an even e, so an odd one moves a factor of two over: 0.5 * 2^1
    // becomes 0.25 * 2^2.
    if (e & 1) {
        f >>= 1;
        e = static_cast<int16_t>(e + 1);
    }
    // f / 2^31 now lies in [0.25, 1): the table covers it in 48 steps.
    const int i = static_cast<int>((f >> 25) - 16);
    const int32_t a = (f >> 10) & 0x7fff;
    const int32_t step = int32_t{mTenAW_isqrt_table[i]} - mTenAW_isqrt_table[i + 1];
    const int32_t t = mTenAW_isqrt_table[i] - ((step * a) >> 15);  // Q14
    *frac = L_deposit_h(sat16(t));
    *exp = static_cast<int16_t>(1 - e / 2);
}

int32_t mTenAW_Isqrt(int32_t L_x) {
    if (L_x <= 0)
        return kMax32;
    const int16_t n = mTenAW_norm_l(L_x);
    int32_t frac = L_shl(L_x, n);
    int16_t exp = static_cast<int16_t>(31 - n);
    mTenAW_Isqrt_n(&frac, &exp);
    return L_shl(frac, exp);
}

void mTenAW_Energy(const int16_t* x, int16_t L, int16_t* norm_frac, int16_t* exp) {
    // Starting at 1 keeps silence normalisable: all zeros give norm_frac 16384 and exp 1, that is
    // 0.5 * 2.
    int64_t sum = 1;
    for (int i = 0; i < L; i++)
        sum += int32_t{x[i]} * x[i];
    int16_t e = 0;
    while (sum >= (int64_t{1} << 31)) {
        sum >>= 1;
        e++;
    }
    const int32_t s = static_cast<int32_t>(sum);
    const int16_t n = mTenAW_norm_l(s);
    *norm_frac = extract_h(L_shl(s, n));
    *exp = static_cast<int16_t>(e + 31 - n);
}

namespace {

int32_t MacSamples(const int16_t* x, const int16_t* y, int n) {
    int32_t sum = 0;
    for (int i = 0; i < n; i++)
        sum = L_mac(sum, x[i], y[i]);
    return sum;
}

}  // namespace

int32_t Mac_32_samples(const int16_t* x, const int16_t* y) {
    return MacSamples(x, y, 32);
}
int32_t Mac_64_samples(const int16_t* x, const int16_t* y) {
    return MacSamples(x, y, 64);
}

// Copies 16 samples, so both arrays need room for 16.
void Move_15_Samples(const int16_t* src, int16_t* dst) {
    for (int i = 0; i < 16; i++)
        dst[i] = src[i];
}
void Move_64_samples(const int16_t* src, int16_t* dst) {
    for (int i = 0; i < 64; i++)
        dst[i] = src[i];
}
void Init_15_samples(int16_t* dst) {
    for (int i = 0; i < 16; i++)
        dst[i] = 0;
}
