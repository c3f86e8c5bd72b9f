/*
 * Checks the unpacker's field widths, where single set bits end up, the two extreme frames and how
 * far a serial read moves its cursor.
 */
#include <gtest/gtest.h>

#include <array>

#include "hsyn_amr.h"

namespace {

using Frame = std::array<uint8_t, kAmrFrameBytes>;
using Params = std::array<int16_t, kAmrPrmCount>;

Params Unpack(const Frame& frame) {
    Params prm{};
    // No field of up to 12 bits can yield -1, so a parameter left unwritten fails the comparisons.
    prm.fill(-1);
    mTenAW_Bits2prm(frame.data(), prm.data());
    return prm;
}

TEST(AmrBits, WidthsFillTheUsedBits) {
    int total = 0;
    for (int16_t w : mTenAW_Bits_size)
        total += w;
    EXPECT_EQ(total, kAmrUsedBits);
}

TEST(AmrBits, SingleBitsLandInTheirParameter) {
    struct Case {
        int streamBit;
        int param;  // -1: no parameter changes
        int16_t value;
    };
    // Bit 35 is the last of parameter 4, whose six bits are 30 to 35, so it weighs 1 << 5 = 32;
    // bits 131 and 135 lie behind the last field.
    const Case cases[] = {
        {0, 0, 1},     {7, 0, 128}, {8, 1, 1},  {16, 2, 1},    {35, 4, 32},  {36, 5, 1},   {44, 6, 1},
        {55, 6, 2048}, {56, 7, 1},  {62, 8, 1}, {130, 16, 32}, {131, -1, 0}, {135, -1, 0},
    };
    for (const Case& c : cases) {
        Frame frame{};
        frame[c.streamBit / 8] = static_cast<uint8_t>(1u << (c.streamBit % 8));
        const Params prm = Unpack(frame);
        for (int i = 0; i < kAmrPrmCount; i++) {
            EXPECT_EQ(prm[i], i == c.param ? c.value : 0) << "stream bit " << c.streamBit << " param " << i;
        }
    }
}

TEST(AmrBits, ZeroAndFullFrames) {
    EXPECT_EQ(Unpack(Frame{}), Params{});
    Frame full;
    full.fill(0xff);
    const Params prm = Unpack(full);
    for (int i = 0; i < kAmrPrmCount; i++) {
        EXPECT_EQ(prm[i], (1 << mTenAW_Bits_size[i]) - 1) << i;
    }
}

TEST(AmrBits, SerialReadAdvancesTheCursor) {
    const int16_t bits[] = {1, 0, 1, 1, 0, 1};
    const int16_t* cursor = bits;
    // Lowest bit first, 1, 0, 1, 1 reads as 1 + 4 + 8.
    EXPECT_EQ(mTenAW_Ser2Par(&cursor, 4), 13);
    EXPECT_EQ(cursor, bits + 4);
    EXPECT_EQ(mTenAW_Ser2Par(&cursor, 2), 2);
    EXPECT_EQ(cursor, bits + 6);
}

}  // namespace
