/*
 * Checks the fixed-point basic operations at the ends of their ranges, where exact results are
 * known, and the table-driven functions against the floating-point formulas within a tolerance.
 * The dot products are checked once in saturation and once with a sum small enough to verify by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"

namespace {

TEST(AmrBasicOp, SaturatesInsteadOfWrapping) {
    EXPECT_EQ(add(32000, 1000), kMax16);
    EXPECT_EQ(sub(-32000, 1000), kMin16);
    EXPECT_EQ(negate(kMin16), kMax16);
    // In Q15 this is -1 * -1 = 1, one step beyond the largest value.
    EXPECT_EQ(mult(kMin16, kMin16), kMax16);
    EXPECT_EQ(L_mult(kMin16, kMin16), kMax32);
    EXPECT_EQ(L_add(kMax32, 1), kMax32);
    EXPECT_EQ(L_sub(kMin32, 1), kMin32);
    EXPECT_EQ(L_negate(kMin32), kMax32);
    EXPECT_EQ(shl(20000, 1), kMax16);
    EXPECT_EQ(shl(-20000, 3), kMin16);
    EXPECT_EQ(L_shl(1 << 30, 2), kMax32);
    EXPECT_EQ(L_shl(-(1 << 30), 40), kMin32);
    EXPECT_EQ(shr(-1, 20), -1);
    EXPECT_EQ(L_shr(kMin32, 40), -1);
    EXPECT_EQ(Mpy_32_16(kMin32, kMin16), kMax32);
    EXPECT_EQ(round16(kMax32), kMax16);
}

TEST(AmrBasicOp, NormalisationAndDivision) {
    struct Case {
        int32_t value;
        int16_t norm_l;
    };
    // The signs differ at 2^30: -2^30 can still double to -2^31, while +2^30 cannot double. Zero
    // gives 0 by definition.
    const Case cases[] = {{1, 30},     {-1, 31},    {0x40000000, 0}, {-0x40000000, 1},
                          {kMax32, 0}, {kMin32, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(mTenAW_norm_l(c.value), c.norm_l) << c.value;
    EXPECT_EQ(mTenAW_norm_s(1), 14);
    EXPECT_EQ(mTenAW_norm_s(-32768), 0);
    EXPECT_EQ(mTenAW_div_s(1, 2), 16384);
    EXPECT_EQ(mTenAW_div_s(5, 5), kMax16);
    EXPECT_EQ(mTenAW_div_s(0, 5), 0);
}

TEST(AmrMath, LogPowerAndInverseRootFollowTheirFormulas) {
    for (int32_t x : {1, 2, 3, 100, 1000, 65535, 123456789, kMax32}) {
        int16_t e, f;
        mTenAW_Log2(x, &e, &f);
        EXPECT_NEAR(e + f / 32768.0, std::log2(x), 2e-4) << x;
        // The integer argument gives a Q31 result; 1e-9 allows about two of its units where the
        // relative part vanishes.
        EXPECT_NEAR(mTenAW_Isqrt(x) / 2147483648.0, 1.0 / std::sqrt(static_cast<double>(x)),
                    2e-4 / std::sqrt(x) + 1e-9)
            << x;
    }
    for (double v : {0.0, 0.3, 3.5, 10.999, 20.25}) {
        const int16_t e = static_cast<int16_t>(std::floor(v));
        const int16_t f = static_cast<int16_t>((v - e) * 32768);
        // The extra 1 covers rounding to a whole number, which dominates for small powers.
        EXPECT_NEAR(mTenAW_Pow2(e, f), std::pow(2.0, v), std::pow(2.0, v) * 2e-4 + 1) << v;
    }
}

TEST(AmrMath, DotProductsSaturate) {
    int16_t x[64];
    for (int16_t& v : x)
        v = kMax16;
    EXPECT_EQ(Mac_64_samples(x, x), kMax32);
    for (int i = 0; i < 64; i++)
        x[i] = static_cast<int16_t>(i % 2 ? 100 : -100);
    // L_mac doubles each product, hence the last factor of 2.
    EXPECT_EQ(Mac_32_samples(x, x), 32 * 100 * 100 * 2);
}

}  // namespace
