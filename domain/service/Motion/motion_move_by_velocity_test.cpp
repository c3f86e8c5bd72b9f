/*
 * Feeds one command and one sensor packet to the motion for each table row and compares the
 * returned state and both speeds. The rows sit on either side of the decisions in the step: free
 * driving, ramp, cliff and ignored obstacles.
 */
#include "Motion/motion_move_by_velocity.h"

#include <gtest/gtest.h>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;
using motion_test::MakeCommand;
using motion_test::MakeSensor;

TEST(MotionMoveByVelocityTest, ReactionToWhatTheSensorsSee) {
    struct Case {
        const char* pcName;
        int nV;
        int nW;
        int nFlag;
        int nUltrasonic;
        int nPSD;
        int nFloor;
        int nPreviousV;
        int nPreviousW;
        int nExpectedV;
        int nExpectedW;
        int nExpectedState;
    };
    // The last column is the raw state value: 0 running, 7 complete, 8 obstacle. Ranges of 199 and
    // 99 lie one below the limits of 200 and 100. A previous speed of 8 and 3 is less than one
    // ramp step of 10 and 5, so it lands on 0 instead of passing it.
    const Case cases[] = {
        {"clear", 300, 10, 0, 250, 300, 0, 0, 0, 300, 10, 0},
        {"both zero completes", 0, 0, 0, 250, 300, 0, 0, 0, 0, 0, 7},
        {"ultrasonic ramps down", 300, 10, 0, 199, 300, 0, 300, 10, 290, 5, 0},
        {"distance sensor ramps down", 300, 10, 0, 250, 99, 0, 300, 10, 290, 5, 0},
        {"ramp ends at rest", 300, 10, 0, 150, 300, 0, 8, 3, 0, 0, 8},
        {"reverse ramps towards 0", -300, 0, 0, 150, 300, 0, -300, 0, -290, 0, 0},
        {"cliff stops at once", 300, 10, 0, 250, 300, 1, 300, 10, 0, 0, 8},
        {"ignoring obstacles drives on", 300, 10, 1, 100, 50, 0, 300, 10, 300, 10, 0},
        // Ignoring obstacles still never drives on towards an edge the floor sensors see.
        {"ignoring obstacles stops at a cliff", 300, 10, 1, 250, 300, 1, 300, 10, 0, 0, 8},
        {"ignoring obstacles backs from a cliff", -100, 0, 1, 250, 300, 1, 0, 0, -100, 0, 0},
        {"ignoring obstacles turns at a cliff", 0, 10, 1, 250, 300, 1, 0, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionMoveByVelocity oMotion(eMOTION_MOVE_BY_VELOCITY);
        oMotion.Initialize();
        int nV = 0;
        int nW = 0;
        oMotion.OnMessageHandler(MakeCommand(eMOTION_MOVE_BY_VELOCITY, {c.nV, c.nW, c.nFlag}).get(), nullptr,
                                 &nV, &nW);
        SensorData_t stPacket = ClearPacket();
        stPacket.m_anUltrasonic[1] = static_cast<int16_t>(c.nUltrasonic);
        stPacket.m_anPSDRangemm[0] = static_cast<int16_t>(c.nPSD);
        stPacket.m_anFloor[2] = static_cast<int16_t>(c.nFloor);
        // Set after the command and before the sensor message, because the ramp counts down from
        // whatever the caller passes in.
        nV = c.nPreviousV;
        nW = c.nPreviousW;
        EXPECT_EQ(oMotion.OnMessageHandler(MakeSensor(stPacket).get(), nullptr, &nV, &nW), c.nExpectedState);
        EXPECT_EQ(nV, c.nExpectedV);
        EXPECT_EQ(nW, c.nExpectedW);
    }
}
