/*
 * Feeds hand-made poses to the joystick drive and checks its commands, without a robot or
 * messages.
 */
#include "service/sim_tester_joystick.h"

#include <gtest/gtest.h>

namespace {

SensorData_t At(int x, int y, int thetaDeg) {
    SensorData_t sensor = {};
    sensor.m_nPoseXmm = x;
    sensor.m_nPoseYmm = y;
    // The packet holds the heading in hundredths of a degree.
    sensor.m_nPoseTheta = thetaDeg * 100;
    return sensor;
}

TEST(SimTesterJoystick, WayPointTextIsAListOfPairs) {
    const struct {
        const char* pcText;
        bool bOk;
    } cases[] = {{"", true},     {"550,50", true},  {"550,50 2550,50  2550,1550", true},
                 {"550", false}, {"550;50", false}, {"550,50,3", false},
                 {"a,b", false}};
    // An empty text is a valid list with no points, while a third number in a pair is refused.
    for (const auto& c : cases) {
        CSimTesterJoystick joystick;
        EXPECT_EQ(joystick.SetWayPoints(c.pcText), c.bOk) << c.pcText;
    }
}

TEST(SimTesterJoystick, TurnsTowardsTheWayPointThenDrivesAndSendsOnlyChanges) {
    CSimTesterJoystick joystick;
    ASSERT_TRUE(joystick.SetWayPoints("0,1000"));
    // Straight to the left: a turn on the spot, counter-clockwise.
    SimJoystickCommand_t command = joystick.Step(At(0, 0, 0));
    EXPECT_TRUE(command.m_bSend);
    EXPECT_EQ(command.m_nV, 0);
    EXPECT_GT(command.m_nW, 0);
    // One degree of turn leaves 89 to go; the rate is still capped at 40, so nothing new is sent.
    EXPECT_FALSE(joystick.Step(At(0, 0, 1)).m_bSend);
    // Facing it: forward without turning.
    command = joystick.Step(At(0, 0, 90));
    EXPECT_TRUE(command.m_bSend);
    EXPECT_GT(command.m_nV, 0);
    EXPECT_EQ(command.m_nW, 0);
    // Reached: stop, and done once the robot has stood for a while.
    command = joystick.Step(At(0, 990, 90));
    // At 990 the robot is 10 mm short, within the 60 mm that count as reached.
    EXPECT_TRUE(command.m_bSend);
    EXPECT_EQ(command.m_nV, 0);
    EXPECT_EQ(command.m_nW, 0);
    // Starts at 1 because the packet that reached the point was already the first of the 50
    // stopped ones.
    for (int i = 1; i < CSimTesterJoystick::STOP_PACKETS; ++i)
        EXPECT_FALSE(joystick.Step(At(0, 990, 90)).m_bSend);
    EXPECT_TRUE(joystick.Done());
}

}  // namespace
