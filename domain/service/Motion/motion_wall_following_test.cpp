#include "Motion/motion_wall_following.h"

#include <gtest/gtest.h>

#include "Motion/motion_test_robot_test_support.h"

using motion_test::ClearPacket;
using motion_test::CMotionDriver;
using motion_test::CMotionTestRobot;

namespace {

TEST(MotionWallFollowing, CommandSetsModeAndOptionMask) {
    const struct {
        int nMode;
        int nOption;
        int nMask;
    } cases[] = {{2, 0, 0}, {3, 1, 0x04}, {0, 3, 0x04}};
    for (const auto& c : cases) {
        CMotionDriver driver(new CMotionWallFollowing(eMOTION_WALL_FOLLOWING));
        EXPECT_STREQ("WallFollowing", driver.Motion().GetName());
        EXPECT_EQ(0, driver.Motion().IsEmergencyMotion());
        driver.Sender().FollowWall(50, 300, c.nMode, 0, c.nOption, false, 0);
        EXPECT_EQ(eMOTION_STATE_RUNNING, driver.Command());
        EXPECT_EQ(c.nMode, driver.Motion().GetAvoidanceMode());
        EXPECT_EQ(c.nMask, driver.Motion().GetDisabledEmergencyMotion());
        EXPECT_EQ(-1, driver.Motion().SetCliffMapState(nullptr, nullptr, 50, 0));
        EXPECT_FALSE(driver.Motion().GetReverseState());
    }
}

TEST(MotionWallFollowing, TimeOutEndsTheMotionAtRest) {
    CMotionDriver driver(new CMotionWallFollowing(eMOTION_WALL_FOLLOWING));
    driver.Sender().FollowWall(50, 300, 2, 1000, 0, false, 0);
    driver.Command();
    for (int i = 1; i <= 50; ++i)
        ASSERT_LT(driver.Step(ClearPacket()), eMOTION_STATE_COMPLETE) << "step " << i;
    EXPECT_EQ(eMOTION_STATE_TIMEOUT, driver.Step(ClearPacket()));
    EXPECT_EQ(0, driver.V());
    EXPECT_EQ(0, driver.W());

    driver.Sender().FollowWall(50, 300, 2, 0, 0, false, 0);
    driver.Command();
    for (int i = 1; i <= 500; ++i)
        ASSERT_LT(driver.Step(ClearPacket()), eMOTION_STATE_COMPLETE) << "step " << i;
}

// Commanded like the navigation does, the motion follows a wall at its distance; resumed after
// an emergency motion away from the wall it runs on, then searches for the wall in an arc
// towards the wall side and takes it up again.
TEST(MotionWallFollowing, FollowsAWallAndSearchesForItAfterResuming) {
    CMotionDriver driver(new CMotionWallFollowing(eMOTION_WALL_FOLLOWING));
    driver.Sender().FollowWall(50, 300, 2, 0, 0, false, 0);
    driver.Command();
    CMotionTestRobot robot(0.0, 240.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    robot.AddWall(-1000.0, 0.0, 40000.0, 0.0);
    motion_test::RunInRoom(driver, robot, 600, {}, eMOTION_STATE_COMPLETE);
    EXPECT_NEAR(50.0, robot.Clearance(), 10.0);
    EXPECT_EQ(eMOTION_STATE_WALL_RIGHT, driver.Step(robot.Packet()));

    // An emergency motion has moved the robot 100 mm off the wall, turned by 10 degrees.
    robot.Displace(0.0, 100.0, 10.0);
    driver.Motion().ResetMotion(eMOTION_WALL_FOLLOWING);
    int nArcSteps = 0;
    motion_test::RunInRoom(
        driver, robot, 1500,
        [&](int, int v, int w) {
            if (v == 200 && w == -55)
                ++nArcSteps;
        },
        eMOTION_STATE_COMPLETE);
    EXPECT_GT(nArcSteps, 10);
    EXPECT_NEAR(50.0, robot.Clearance(), 10.0);
    EXPECT_GT(robot.SmallestClearance(), 0.0);
}

}  // namespace
