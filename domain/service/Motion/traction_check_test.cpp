/*
 * Feeds CTractionCheck synthetic packets to check which conditions together report slip and how
 * long a watch lasts. Both tests first fill the acceleration window without a bump, because slip
 * cannot be reported before that.
 */
#include "Motion/traction_check.h"

#include <gtest/gtest.h>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;

namespace {

SensorData_t Packet(int accelerationZ, int floorBits) {
    SensorData_t stData = ClearPacket();
    stData.m_anAcceleration[2] = accelerationZ;
    // All three floor words get the same bits, since Step only accepts a bit that is set in each
    // of them.
    for (int16_t& nWord : stData.m_anFloor)
        nWord = static_cast<int16_t>(floorBits);
    return stData;
}

}  // namespace

TEST(TractionCheckTest, SlipNeedsABumpStillFloorAndSteadyAcceleration) {
    struct Case {
        const char* pcName;
        uint32_t nBump;
        int nFloorBits;
        int nSwing;  // acceleration alternates by this much (in 10000 units)
        bool bSlipping;
    };
    const Case cases[] = {
        {"floor-sensor bump", 0x10000, 0x40, 1, true}, {"gyro bump", 0x100000, 0x40, 1, true},
        {"front bump", 0x10, 0x40, 1, false},          {"floor seen moving", 0x10000, 0x00, 1, false},
        {"shaking", 0x10000, 0x40, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CTractionCheck oCheck;
        uint32_t nBits = 0;
        // A swing of 1 alternates samples of 98 and 99, well within the limit of 3. A swing of 10
        // alternates 98 and 108, which deviate by 5 from their mean of 103 and so count as
        // shaking.
        for (int i = 0; i < CTractionCheck::WINDOW; ++i)
            oCheck.Step(Packet(980000 + (i % 2) * c.nSwing * 10000, c.nFloorBits), &nBits);
        EXPECT_FALSE(oCheck.IsSlipping());
        nBits = c.nBump;
        oCheck.Step(Packet(980000, c.nFloorBits), &nBits);
        EXPECT_EQ(oCheck.IsSlipping(), c.bSlipping);
        // Only bumps that start a watch clear the bits, and they do so even when no slip follows.
        // The front bump is left out here.
        if (c.nBump & 0x110000) {
            EXPECT_EQ(nBits, 0u);
        }
    }
}

TEST(TractionCheckTest, SlipWatchEndsAfter100Steps) {
    CTractionCheck oCheck;
    uint32_t nBits = 0;
    for (int i = 0; i < CTractionCheck::WINDOW; ++i)
        oCheck.Step(Packet(980000, 0x40), &nBits);
    nBits = 0x10000;
    int nSlipping = 0;
    for (int i = 0; i < 150; ++i) {
        oCheck.Step(Packet(980000, 0x40), &nBits);
        nSlipping += oCheck.IsSlipping() ? 1 : 0;
    }
    // The bump step itself counts as 1, so steps 1 to 99 report slip and step 100 ends the watch.
    // Step has cleared nBits, so the remaining 50 steps start no new one.
    EXPECT_EQ(nSlipping, 99);
}
