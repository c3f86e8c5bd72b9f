/*
 * Computes logarithm, exponential, square root and power of ten in integer steps, taking the curve
 * shapes from FE_FixedPointTables. Out-of-range arguments yield fixed end values instead of
 * errors. Logfixed normalises its argument with CLZ1 and cuts it into table index and
 * interpolation offset with the UBFX extractors.
 */
#include "frontend/fixed_point.h"

#include "frontend/fixed_point_tables.h"

int32_t CLZ1(int32_t x) {
    if (x < 0)
        return 0;
    for (int r = 31; r >= 0; --r)
        if ((x >> r) != 0)
            return 31 - r;
    return 32;
}

uint32_t UBFX1(uint32_t word) {
    return (word >> 15) & 0x1FF;
}

uint32_t UBFX2(uint32_t word) {
    return (word >> 24) & 0x7F;
}

uint32_t UBFX3(uint32_t word) {
    return word & 0xFFF;
}

int32_t Logfixed(int32_t x) {
    // Zero and negative values have no logarithm: they read as the smallest value, 1.
    if (x <= 0)
        x = 1;
    const int32_t z = CLZ1(x);
    const uint32_t n = static_cast<uint32_t>(x) << z;
    const uint32_t e = FE_FixedPointTables().gLOG_LT[UBFX2(n)];
    // Bits 28 to 30 of the base do not fit in the table entry; they are all ones, so the
    // arithmetic shift restores them from the sign and the logical one clears bit 31.
    const int32_t nBase = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(e) >> 3) >> 1);
    const int32_t nSlopePart = static_cast<int32_t>(UBFX3(e) * UBFX1(n));
    return WrapSub(WrapAdd(nSlopePart, nBase), FE_Shl32(z, 27));
}

int32_t q10exp64(int32_t x) {
    const int64_t a64 = x < 0 ? -static_cast<int64_t>(x) : x;
    if (a64 > 21504)
        return x >= 0 ? 2147483647 : 1;
    int32_t a = static_cast<int32_t>(a64);
    // The gain outgrows 32 bits from about exp(14.6) on: kept in 64 bits, saturated at the end.
    int64_t g = 1024;
    while (a >= 1024) {
        g = (g * 2784) >> 10;
        a -= 1024;
    }
    g = (FE_FixedPointTables().q10exp_table[a] * g) >> 10;
    if (x >= 0)
        return g > 2147483647 ? 2147483647 : static_cast<int32_t>(g);
    // 1048576 is 1.0 in Q20, and dividing it by the Q10 gain leaves Q10: x = -1024 has g = 2784
    // and gives 376.
    const int64_t nInverse = 1048576 / g;
    return nInverse == 0 ? 1 : static_cast<int32_t>(nInverse);
}

int32_t Sqrt_FP32(int32_t x) {
    if (x < 0)
        return 0;
    int32_t r = 0;
    if (x >= (1 << 30)) {
        x -= 1 << 30;
        r = 32768;
    }
    for (int b = 14; b >= 0; --b) {
        // x holds what is left after subtracting r squared; adding bit b to r costs t << b. For
        // 17, b = 2 takes 16 and leaves x = 1, r = 4.
        const int32_t t = (1 << b) + 2 * r;
        if (t <= (x >> b)) {
            x -= t << b;
            r += 1 << b;
        }
    }
    return r;
}

int32_t L_mpy_ls_New(int32_t a, int32_t b) {
    return FE_MulShr(a, b, 31);
}

int16_t pow10_fxp(int32_t x, int32_t q) {
    const int32_t p = x >> 12;
    if (p < -4)
        return 0;
    if (p > 4)
        return 32767;
    const FixedPointTables_t& t = FE_FixedPointTables();
    const int i = (x >> 4) & 0xFF;
    const int16_t w = static_cast<int16_t>((x & 0xF) << 11);
    const int16_t nStep = static_cast<int16_t>(t.pow10Mantissa[i + 1] - t.pow10Mantissa[i]);
    const int16_t m = static_cast<int16_t>(t.pow10Mantissa[i] + static_cast<int16_t>((nStep * w) >> 15));
    const int32_t v = WrapMul(WrapMul(t.pow10Scale[p + 4], m), 2);
    if (p >= 0)
        return static_cast<int16_t>(v);
    // x = -4096 with q = 14 has v = 26214 x 2048 x 2 and a shift of 18 + 12 - 14 = 16, which gives
    // 1638, or 0.1 in Q14.
    int nShift = t.pow10Shift[p + 4] + 12 - q;
    nShift = nShift < 0 ? 0 : (nShift > 31 ? 31 : nShift);
    return static_cast<int16_t>(v >> nShift);
}
