#include "Motion/obstacle_memory.h"

#include <gtest/gtest.h>

#include <climits>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;

namespace {

TEST(ObstacleMemory, BinOfADirection) {
    const struct {
        int nRelative;
        int nHeading;
        int nBin;
    } cases[] = {
        {10, 355, 0},  {-40, -5, 31}, {0, 0, 0},    {0, 180, 18},
        {0, -180, 18}, {5, 175, 18},  {-10, 5, 35}, {370, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nBin, CObstacleMemory::GetIndexForObstacleAngle(c.nRelative, c.nHeading))
            << c.nRelative << " off " << c.nHeading;
}

// A start marks the directions ahead; marks age by one per update and are renewed by what the
// sensors see.
TEST(ObstacleMemory, MarksAgeAndAreRenewed) {
    CObstacleMemory oMemory;
    oMemory.Start(0, 7);
    EXPECT_TRUE(oMemory.IsThereObstacleAround(0, 0));
    // Nothing seen: the marks of weight 7 last 6 more updates.
    for (int i = 0; i < 6; ++i) {
        oMemory.Update(ClearPacket(), 100, 30, 7, false);
        EXPECT_TRUE(oMemory.IsThereObstacleAround(0, 0)) << i;
    }
    oMemory.Update(ClearPacket(), 100, 30, 7, false);
    EXPECT_FALSE(oMemory.IsThereObstacleAround(0, 4));

    // The right ultrasonic sensor sees something at heading 90: bins 5 to 8 (its side).
    SensorData_t s = ClearPacket(0, 0, 9000);
    s.m_anUltrasonic[1] = 50;
    oMemory.Update(s, 100, 30, 7, false);
    EXPECT_TRUE(oMemory.IsThereObstacleAround(60, 0));
    EXPECT_TRUE(oMemory.IsThereObstacleAround(50, 0));
    EXPECT_FALSE(oMemory.IsThereObstacleAround(90, 0));
    EXPECT_FALSE(oMemory.IsThereObstacleAround(100, 0));
    EXPECT_TRUE(oMemory.IsThereObstacleAround(90, 1));
    // The left distance sensor below its threshold marks 40 degrees to the left.
    s = ClearPacket(0, 0, 0);
    s.m_anPSDRangemm[0] = 29;
    oMemory.Update(s, 100, 30, 3, false);
    EXPECT_TRUE(oMemory.IsThereObstacleAround(40, 0));
}

// The start bin grows by half on every update that asks for it and is held at the largest i32.
TEST(ObstacleMemory, StartBinGrowsAndSaturates) {
    CObstacleMemory oMemory;
    oMemory.Start(45, 7);
    EXPECT_EQ(4, oMemory.GetStartBin());
    oMemory.Update(ClearPacket(), 100, 30, 7, true);
    EXPECT_EQ(6, oMemory.GetStartBin());
    oMemory.Update(ClearPacket(), 100, 30, 7, false);
    EXPECT_EQ(6, oMemory.GetStartBin());
    int nPrevious = oMemory.GetStartBin();
    for (int i = 0; i < 100; ++i) {
        oMemory.Update(ClearPacket(), 100, 30, 7, true);
        ASSERT_GE(oMemory.GetStartBin(), nPrevious) << i;
        nPrevious = oMemory.GetStartBin();
    }
    EXPECT_EQ(INT_MAX, oMemory.GetStartBin());
}

}  // namespace
