#include "frontend/complex_fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ComplexFixedPointTest, ProductsShiftTheExactSums) {
    int32_t out[2];
    // (3 + 4j) x (5 - 2j) = 23 + 14j, scaled by 2^32 in the inputs.
    Cmul_FP32(out, 3 << 16, 4 << 16, 5 << 16, -(2 << 16));
    EXPECT_EQ(23, out[0]);
    EXPECT_EQ(14, out[1]);
    Cmul_FP32_1(out, 3, 4, 5 << 20, -(2 << 20));
    EXPECT_EQ(23, out[0]);
    EXPECT_EQ(14, out[1]);
    Cmul_FP32_FilterUpdate(out, 3, 4, 5 << 25, -(2 << 25));
    EXPECT_EQ(23, out[0]);
    EXPECT_EQ(14, out[1]);
    // Packed: real in the low, imaginary in the high half; the conjugate form negates.
    EXPECT_EQ((14 << 16) | 23, Cmul_FP32_Q8(3 << 14, 4 << 14, 5 << 14, -(2 << 14)));
    EXPECT_EQ(
        static_cast<int32_t>((static_cast<uint32_t>(-14) << 16) | (static_cast<uint32_t>(-23) & 0xFFFF)),
        CmulConj_FP32(3 << 16, 4 << 16, 5 << 16, -(2 << 16)));
}

TEST(ComplexFixedPointTest, ReciprocalsAndTheirZeroDivisor) {
    int32_t out[2];
    // 2^32 / (2^16 + 0j) = 2^16.
    CRECIP_FP32(out, 1 << 16, 0);
    EXPECT_EQ(1 << 16, out[0]);
    EXPECT_EQ(0, out[1]);
    // Csub is the reciprocal of the difference: 2^32 / (0 + 2^16 j) = -2^16 j.
    Csub_FP32(out, 5, 1 << 16, 5, 0);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(-(1 << 16), out[1]);
    // A zero divisor gives zero instead of a trap.
    CRECIP_FP32(out, 0, 0);
    EXPECT_EQ(0, out[0]);
    Csub_FP32(out, 7, 7, 7, 7);
    EXPECT_EQ(0, out[1]);
    RCdiv_FP32(out, 100, -100, 0);
    EXPECT_EQ(0, out[0]);
    RCdiv_FP32(out, 100, -100, 1 << 16);
    EXPECT_EQ(100, out[0]);
    EXPECT_EQ(-100, out[1]);
}

TEST(ComplexFixedPointTest, MagnitudesAndRealScalings) {
    EXPECT_EQ(2 << 24, Cabs_FP32(1 << 24, -(1 << 24)));
    EXPECT_EQ(2, Cabs_FP32_MIC(1 << 16, 1 << 16));
    EXPECT_EQ(25, Cabs_FP32_filterUpdate(3 << 12, 4 << 12));
    EXPECT_EQ(25, Cabs_FP32_filterUpdate_1(3 << 4, -(4 << 4)));
    int32_t out[2];
    RCmul_FP32(out, 1 << 23, 10, -10);
    EXPECT_EQ(5, out[0]);
    EXPECT_EQ(-5, out[1]);
    RCDiv_Conjg_FP32(out, 1 << 8, 1 << 8, 3);
    EXPECT_EQ(3, out[0]);
    EXPECT_EQ(-3, out[1]);
    Conjg_FP32(out, 1, 2);
    EXPECT_EQ(-2, out[1]);
}

}  // namespace
