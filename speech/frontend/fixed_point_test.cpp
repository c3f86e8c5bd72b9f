#include "frontend/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kQ27 = 134217728.0;

TEST(FixedPointTest, LogarithmHitsItsFixedPointsAndTracksLog2) {
    EXPECT_EQ(-16 * (1 << 27) + 695, Logfixed(1));
    EXPECT_NEAR(0, Logfixed(65536), 870);
    EXPECT_NEAR(14 * kQ27, Logfixed(1 << 30), 870);
    // Outside the domain: a floor, never the wrapped segment base.
    EXPECT_EQ(Logfixed(1), Logfixed(0));
    EXPECT_EQ(Logfixed(1), Logfixed(-5));
    // Across the whole range the error stays within the segment bases' bound plus what the nine
    // mantissa bits below the segment index drop (up to 2^27 log2(1 + 2^-16) = 2955 units).
    for (int64_t x = 3; x < 2147483647; x = x * 7 / 3 + 1) {
        const double dExpected = (std::log2(static_cast<double>(x)) - 16.0) * kQ27;
        EXPECT_NEAR(dExpected, Logfixed(static_cast<int32_t>(x)), 870 + 2955) << "x = " << x;
    }
}

TEST(FixedPointTest, ExponentialInQ10) {
    struct Case {
        int32_t x;
        int32_t lo;
        int32_t hi;
    } cases[] = {
        {0, 1024, 1024},
        {1024, 2783, 2784},
        {-21505, 1, 1},
        {21505, 2147483647, 2147483647},
        {-1024, 376, 377},
        {512, 1687, 1689},
        {21504, 2147483647, 2147483647},
        // e is 2784 in Q10 (2.71875) for every whole step: exp(10) comes out 0.2 % high.
        {-21504, 1, 1},
        {10240, 22554000, 22600000},
    };
    for (const Case& c : cases) {
        const int32_t v = q10exp64(c.x);
        EXPECT_GE(v, c.lo) << "x = " << c.x;
        EXPECT_LE(v, c.hi) << "x = " << c.x;
    }
}

TEST(FixedPointTest, SquareRootIsTheFloor) {
    EXPECT_EQ(46340, Sqrt_FP32(2147483647));
    EXPECT_EQ(0, Sqrt_FP32(-5));
    EXPECT_EQ(0, Sqrt_FP32(0));
    for (int32_t x : {1, 2, 3, 4, 15, 16, 17, 65535, 65536, 1 << 30, (1 << 30) - 1, 123456789}) {
        const int32_t r = Sqrt_FP32(x);
        EXPECT_LE(static_cast<int64_t>(r) * r, x) << x;
        EXPECT_GT(static_cast<int64_t>(r + 1) * (r + 1), x) << x;
    }
}

TEST(FixedPointTest, FieldExtractorsAndQ31Multiply) {
    EXPECT_EQ(32, CLZ1(0));
    EXPECT_EQ(0, CLZ1(-1));
    EXPECT_EQ(31, CLZ1(1));
    EXPECT_EQ(1, CLZ1(0x40000000));
    EXPECT_EQ(0x1FFu, UBFX1(0x00FF8000u));
    EXPECT_EQ(0x7Fu, UBFX2(0x7F000000u));
    EXPECT_EQ(0xFFFu, UBFX3(0xFFFFFFFFu));
    EXPECT_EQ(1 << 30, L_mpy_ls_New(1 << 30, 2147483647) + 1);
    EXPECT_EQ(-(1 << 29), L_mpy_ls_New(-(1 << 30), 1 << 30));
}

TEST(FixedPointTest, PowerOfTen) {
    EXPECT_EQ(0, pow10_fxp(-5 * 4096, 12));
    EXPECT_EQ(32767, pow10_fxp(5 * 4096, 12));
    EXPECT_NEAR(4096, pow10_fxp(0, 12), 2);            // 10^0 in Q12
    EXPECT_NEAR(12953, pow10_fxp(2048, 12), 8);        // 10^0.5 in Q12
    EXPECT_NEAR(16384 / 10, pow10_fxp(-4096, 14), 2);  // 10^-1 in Q14
}

}  // namespace
