#include "Motion/motion_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Motion/motion_service_test_support.h"

using motion_test::CFakeMotionOverride;
using motion_test::ClearPacket;
using motion_test::MakeSensor;

TEST(MotionTableTest, EveryNumberHasItsMotionWithItsFixedProperties) {
    CMotionTable oTable;
    oTable.Create();
    for (int n = 0; n < eMOTION_COUNT; ++n) {
        SCOPED_TRACE(n);
        const MotionTableEntry_t* pstEntry = MOTION_GetTableEntry(n);
        ASSERT_NE(pstEntry, nullptr);
        IMotion* poMotion = oTable.Get(n);
        ASSERT_NE(poMotion, nullptr);
        EXPECT_EQ(poMotion->GetID(), n);
        EXPECT_STREQ(poMotion->GetName(), pstEntry->pcNameText);
        // The emergency motions are the block from eMOTION_BUMPING to the end, 11 to 15, so one
        // comparison gives the expected flag.
        EXPECT_EQ(poMotion->IsEmergencyMotion(), n >= eMOTION_BUMPING ? 1 : 0);
        if (n >= eMOTION_BUMPING) {
            EXPECT_EQ(poMotion->GetAvoidanceMode(), 0);
        }
    }
    // 16 equals eMOTION_COUNT and is the first number past the end; -1 tests the lower bound.
    for (int n : {-1, 16, 17, 18}) {
        EXPECT_EQ(oTable.Get(n), nullptr);
        EXPECT_EQ(MOTION_GetTableEntry(n), nullptr);
    }
    EXPECT_STREQ(MOTION_GetTableEntry(eMOTION_MOTOR_ERROR)->pcNameText, "MotorErrorMotion");
}

TEST(MotionTableTest, RegisteredClassReplacesTheStandIn) {
    {
        CFakeMotionOverride oFake(eMOTION_ARC_FOLLOWING);
        EXPECT_TRUE(CMotionTable::IsAvailable(eMOTION_ARC_FOLLOWING));
        // Declared after the fake and therefore destroyed before it, so the table finalises and
        // deletes its motions while the override still exists.
        CMotionTable oTable;
        oTable.Create();
        EXPECT_STREQ(oTable.Get(eMOTION_ARC_FOLLOWING)->GetName(), "Fake");
    }
    if (CMotionTable::IsAvailable(eMOTION_ARC_FOLLOWING))
        GTEST_SKIP() << "the arc following is built";
    // Without its class a motion never drives: it ends at once, an emergency one as failed.
    CMotionTable oTable;
    oTable.Create();
    for (int n : {int{eMOTION_ARC_FOLLOWING}}) {
        // Starting values other than zero make the later checks prove that the handler wrote the
        // zeros itself.
        int nV = 100;
        int nW = 10;
        const auto poSensor = MakeSensor(ClearPacket());
        EXPECT_EQ(oTable.Get(n)->OnMessageHandler(poSensor.get(), nullptr, &nV, &nW),
                  eMOTION_STATE_EXCEPTION_OBSTACLE);
        EXPECT_EQ(nV, 0);
        EXPECT_EQ(nW, 0);
    }
}

TEST(MotionTableTest, StandInOfAnEmergencyMotionFails) {
    CMotionTable oTable;
    oTable.Create();
    for (int n = eMOTION_BUMPING; n < eMOTION_COUNT; ++n) {
        // A registered class has its own behaviour and is passed over; when all five are
        // registered, the loop checks nothing.
        if (CMotionTable::IsAvailable(n))
            continue;
        int nV = 100;
        int nW = 10;
        const auto poSensor = MakeSensor(ClearPacket());
        EXPECT_EQ(oTable.Get(n)->OnMessageHandler(poSensor.get(), nullptr, &nV, &nW),
                  eMOTION_STATE_EMERGENCYMOTION_FAIL);
        EXPECT_EQ(nV, 0);
    }
}
