/*
 * Checks moves to a point at three levels: the full service with a simulated robot, a single
 * motion stepped with hand-made packets, and the kernel by itself. The packet tests fix pose and
 * front ranges for each step, so speeds and states can be worked out by hand. The speed hold
 * belongs to the process and carries over between tests, so several tests that expect full speed
 * let it run out first. The last part steps twin motions side by side to compare the handler with
 * the raw-message members.
 */
#include "Motion/motion_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "Motion/basic_move_kernel.h"
#include "Motion/motion_move_forward.h"
#include "Motion/motion_rotate.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

namespace motion_test {
namespace {

double DistanceFrom(const CMotionTestRobot& robot, double x, double y) {
    return std::hypot(robot.X() - x, robot.Y() - y);
}

// A packet at the pose with the given front ultrasonic ranges.
SensorData_t Packet(int x, int y, int theta, int ultrasonicLeft = 250, int ultrasonicRight = 250) {
    SensorData_t stData = ClearPacket(x, y, theta);
    stData.m_anUltrasonic[0] = static_cast<int16_t>(ultrasonicLeft);
    stData.m_anUltrasonic[1] = static_cast<int16_t>(ultrasonicRight);
    return stData;
}

// An absolute move with skip initial turn and the given avoidance mode, to (x, y).
void CommandAbsMove(CMotionDriver& driver, int x, int y, int avoidanceMode, int skip, int slowApproach = 1) {
    // The eighth argument is the time limit; 0 leaves the move without one.
    driver.Sender().MoveToAbsolutePose(x, y, 300, 45, avoidanceMode, 0, skip, 0, false, slowApproach, false);
    driver.Command();
}

// The speed hold after a close ultrasonic reading is shared by every basic move of the process;
// an earlier test's hold runs out within 25 steps of any move.
void LetSpeedHoldRunOut() {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    // Mode 1 ignores obstacles and the 250 ranges are clear, so these steps count the hold down
    // without starting another.
    CommandAbsMove(oDriver, 5000, 0, 1, 1);
    for (int i = 0; i < 25; ++i)
        oDriver.Step(Packet(0, 0, 0));
}

// The whole service drives the robot to a point 2 m away, whichever way it first faces.
TEST(MoveTest, ServiceEndsWithin20mmOfAPoint2mAway) {
    struct Case {
        double dHeading;
        int nGoalX;
        int nGoalY;
    };
    // All goals lie 2 m away (1414 on both axes gives just under 2000). The headings call for no
    // turn, 45 degrees to the right, a half turn, and 45 degrees to the right again, this time to
    // a negative bearing.
    const Case acCases[] = {{0.0, 2000, 0}, {90.0, 1414, 1414}, {180.0, 2000, 0}, {-45.0, 0, -2000}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.dHeading);
        CMotionServiceBench oBench;
        CMotionTestRobot oRobot(0.0, 0.0, c.dHeading, GOAL_MOTION_SETUP);
        oBench.Navi().MoveToAbsolutePose(c.nGoalX, c.nGoalY, 300, 45, 0, 0, 0, 0, false, 1, false);
        oBench.Pump();
        EXPECT_EQ(RunService(oBench, oRobot, eMOTION_ABS_MOVE, 3000), eMOTION_STATE_COMPLETE);
        EXPECT_LT(DistanceFrom(oRobot, c.nGoalX, c.nGoalY), 20.0);
    }
}

// A relative move's goal lies ahead and to the left of the pose at its first step.
TEST(MoveTest, ServiceMovesRelativeToThePose) {
    CMotionServiceBench oBench;
    CMotionTestRobot oRobot(100.0, 200.0, 90.0, GOAL_MOTION_SETUP);
    oBench.Navi().MoveToRelativePose(800, 300, 300, 0, 0, 0, false);
    oBench.Pump();
    EXPECT_EQ(RunService(oBench, oRobot, eMOTION_REL_MOVE, 3000), eMOTION_STATE_COMPLETE);
    // Facing 90 degrees, 800 ahead adds to y and 300 to the left takes from x: (100 - 300, 200 +
    // 800) = (-200, 1000).
    EXPECT_LT(DistanceFrom(oRobot, -200.0, 1000.0), 20.0);
}

// With avoidance mode 2 the move goes round a chair leg standing in its way, keeping it on the
// right, and completes where the followed outline comes to the goal behind the leg.
TEST(MoveTest, AvoidanceModeTwoGoesRoundAChairLeg) {
    CMotionServiceBench oBench;
    CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
    oRobot.AddPost(1000.0, 0.0, 20.0);
    oBench.Navi().MoveToAbsolutePose(1250, 0, 300, 45, 2, 0, 0, 0, false, 1, false);
    oBench.Pump();
    double dLowestBesideTheLeg = 1e9;
    int nFinal = -1;
    // The loop is written out instead of using RunService because the position has to be sampled
    // while the robot passes the leg.
    for (int nStep = 0; nStep < 3000 && nFinal < 0; ++nStep) {
        DriveService(oBench, oRobot);
        // Only positions within 50 mm of the leg along x count. The minimum starts at a huge
        // value, so a robot that does not come by the leg leaves it at 1e9, and the final pose
        // check has to catch that.
        if (std::fabs(oRobot.X() - 1000.0) < 50.0)
            dLowestBesideTheLeg = std::min(dLowestBesideTheLeg, oRobot.Y());
        for (const auto& oState : oBench.TakeMotionStates()) {
            // Any state from COMPLETE upwards ends the move, an obstacle stop included, so the
            // check after the loop tells them apart; -1 means it did not end.
            if (oState.first == eMOTION_ABS_MOVE && oState.second >= eMOTION_STATE_COMPLETE)
                nFinal = oState.second;
        }
    }
    EXPECT_EQ(nFinal, eMOTION_STATE_COMPLETE);
    EXPECT_LT(DistanceFrom(oRobot, 1250.0, 0.0), 50.0);
    EXPECT_GT(dLowestBesideTheLeg, 150.0) << "passed the leg on its left, with the leg on the right";
}

TEST(MoveTest, GoalNearerThan50mmCompletesWithoutDriving) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 40, 0, 0, 0);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    // The driver keeps a marker in the speeds, so this shows that the step wrote neither of them.
    // With 40 mm to go the first step still reports running and the second completes.
    EXPECT_EQ(oDriver.V(), CMotionDriver::UNWRITTEN);
    EXPECT_EQ(oDriver.W(), CMotionDriver::UNWRITTEN);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_COMPLETE);
    EXPECT_EQ(oDriver.V(), CMotionDriver::UNWRITTEN);
    EXPECT_EQ(oDriver.W(), CMotionDriver::UNWRITTEN);
}

TEST(MoveTest, TurnsFirstThenStandsStillForFourSteps) {
    LetSpeedHoldRunOut();
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 0, 1000, 0, 0);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.V(), 0);
    EXPECT_EQ(oDriver.W(), 45) << "turning towards the goal";
    for (int i = 0; i < 4; ++i) {
        // The heading of 9000 is the goal's bearing, 90 degrees, so the turn is over. The ranges
        // of 100 show that close readings in this phase neither move the robot nor start the speed
        // hold, as the full 300 afterwards confirms.
        EXPECT_EQ(oDriver.Step(Packet(0, 0, 9000, 100, 100)), eMOTION_STATE_RUNNING);
        EXPECT_EQ(oDriver.V(), 0) << i;
        EXPECT_EQ(oDriver.W(), 0) << i;
    }
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 9000)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.V(), 300);
    EXPECT_EQ(oDriver.W(), 0);
}

TEST(MoveTest, AvoidanceModeStopCountsThreeObstacleStepsAndStopsAtACliffAtOnce) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 2000, 0, 0, 1);
    // One-sided readings below 150 mm, not necessarily on consecutive steps.
    const int anLeft[] = {100, 250, 100, 250};
    for (int nLeft : anLeft)
        EXPECT_EQ(oDriver.Step(Packet(0, 0, 0, nLeft)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0, 100)), eMOTION_STATE_EXCEPTION_OBSTACLE);
    EXPECT_EQ(oDriver.V(), 0);
    EXPECT_EQ(oDriver.W(), 0);

    // After the stop a fresh command drives again, and one non-zero floor word is enough to end
    // it, with no count of three.
    CommandAbsMove(oDriver, 2000, 0, 0, 1);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    SensorData_t stCliff = Packet(10, 0, 0);
    stCliff.m_anFloor[2] = 0x01;
    EXPECT_EQ(oDriver.Step(stCliff), eMOTION_STATE_EXCEPTION_OBSTACLE);
    EXPECT_EQ(oDriver.V(), 0);
}

TEST(MoveTest, NoObstacleTestWhileTurningOrSettling) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 0, 1000, 0, 0);
    // The heading stays at 0 while the goal lies at 90 degrees, so the robot counts as still
    // turning through all five steps.
    SensorData_t stBlocked = Packet(0, 0, 0, 50, 50);
    stBlocked.m_anFloor[0] = 0x01;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(oDriver.Step(stBlocked), eMOTION_STATE_RUNNING) << "turning " << i;
    // Facing the goal now, the move spends four settling steps, still without an obstacle test.
    // The next one drives and sees the floor word, which stops it at once.
    stBlocked.m_nPoseTheta = 9000;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(oDriver.Step(stBlocked), eMOTION_STATE_RUNNING) << "settling " << i;
    EXPECT_EQ(oDriver.Step(stBlocked), eMOTION_STATE_EXCEPTION_OBSTACLE) << "driving";
}

TEST(MoveTest, AvoidanceModeNoneDrivesOnRegardless) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 2000, 0, 1, 1);
    // Both an obstacle and a cliff are present. Mode 1 lets neither end the move, but the range
    // still limits the speed: 0.7 * 50 = 35.
    SensorData_t stBlocked = Packet(0, 0, 0, 50, 50);
    stBlocked.m_anFloor[1] = 0x01;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(oDriver.Step(stBlocked), eMOTION_STATE_RUNNING);
        EXPECT_EQ(oDriver.V(), 35) << "slowed to 0.7 of the nearest range";
    }
}

TEST(MoveTest, SlowApproachWithin110mm) {
    LetSpeedHoldRunOut();
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 1000, 0, 1, 1);
    struct Case {
        int nX, nY;
        int nState, nV, nW;
    };
    // At 945 the speed is 300 * 55 / 110 = 150. At 980 the same rule would give 54, so the floor
    // of 100 applies. At (950, 30) the goal lies about 31 degrees to the side and the turn rate is
    // still 0.
    const Case acSteps[] = {
        {0, 0, eMOTION_STATE_RUNNING, 300, 0},
        {945, 0, eMOTION_STATE_RUNNING, 150, 0},   // 55 mm: v x 55 / 110
        {950, 30, eMOTION_STATE_RUNNING, 122, 0},  // inside 80 mm no turn while moving
        {980, 0, eMOTION_STATE_RUNNING, 100, 0},   // never below 100
        {990, 0, eMOTION_STATE_COMPLETE, 0, 0},    // within 12 mm
    };
    for (const Case& c : acSteps) {
        SCOPED_TRACE(c.nX);
        EXPECT_EQ(oDriver.Step(Packet(c.nX, c.nY, 0)), c.nState);
        EXPECT_EQ(oDriver.V(), c.nV);
        EXPECT_EQ(oDriver.W(), c.nW);
    }
}

TEST(MoveTest, CompletesWhenTheGoalHasBeenPassedSideways) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 1000, 0, 1, 1, 0);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    // From (990, 300) the goal lies 10 ahead and 300 to the side, 88 degrees from the first
    // bearing; from (1010, 300) it lies 10 behind, which takes it past 90.
    EXPECT_EQ(oDriver.Step(Packet(990, 300, 0)), eMOTION_STATE_RUNNING) << "88 degrees off the start bearing";
    EXPECT_EQ(oDriver.Step(Packet(1010, 300, 0)), eMOTION_STATE_COMPLETE) << "92 degrees";
}

// A close ultrasonic reading slows the drive to 0.7 of the range, and the speed stays held for
// 24 further steps.
TEST(MoveTest, SpeedHoldOutlastsTheCloseReading) {
    LetSpeedHoldRunOut();
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CommandAbsMove(oDriver, 5000, 0, 1, 1);
    // The nearer of the two ranges sets the speed: 0.7 * 120 = 84.
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0, 120, 250)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.V(), 84);
    // Once the close reading is gone the speed is held at 175 rather than 300; the 25th clear step
    // is the first without the hold.
    for (int i = 0; i < 24; ++i) {
        oDriver.Step(Packet(0, 0, 0));
        EXPECT_EQ(oDriver.V(), 175) << i;
    }
    oDriver.Step(Packet(0, 0, 0));
    EXPECT_EQ(oDriver.V(), 300);
}

TEST(MoveTest, TimeOutComesFromTheCommand) {
    CMotionDriver oDriver(new CMotionAbsMove(eMOTION_ABS_MOVE));
    oDriver.Sender().MoveToAbsolutePose(5000, 0, 300, 45, 1, 0, 1, 100, false, 1, false);
    oDriver.Command();
    // Each step uses 20 of the limit: five take all of 100 and the sixth reports the time-out. The
    // relative move below behaves the same.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.Step(Packet(0, 0, 0)), eMOTION_STATE_TIMEOUT);
    EXPECT_EQ(oDriver.V(), 0);

    CMotionDriver oRelative(new CMotionRelMove(eMOTION_REL_MOVE));
    oRelative.Sender().MoveToRelativePose(5000, 0, 300, 1, 0, 100, false);
    oRelative.Command();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(oRelative.Step(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oRelative.Step(Packet(0, 0, 0)), eMOTION_STATE_TIMEOUT);
}

TEST(MoveTest, ReportsNameAndAvoidanceModeAndNoMask) {
    CMotionDriver oAbs(new CMotionAbsMove(eMOTION_ABS_MOVE));
    CMotionDriver oRel(new CMotionRelMove(eMOTION_REL_MOVE));
    EXPECT_STREQ(oAbs.Motion().GetName(), "AbsMove");
    EXPECT_STREQ(oRel.Motion().GetName(), "RelMove");
    CommandAbsMove(oAbs, 100, 100, 3, 0);
    oRel.Sender().MoveToRelativePose(100, 0, 300, 2, 0, 0, false);
    oRel.Command();
    EXPECT_EQ(oAbs.Motion().GetAvoidanceMode(), 3);
    EXPECT_EQ(oRel.Motion().GetAvoidanceMode(), 2);
    EXPECT_EQ(oAbs.Motion().GetDisabledEmergencyMotion(), 0);
    EXPECT_EQ(oRel.Motion().GetDisabledEmergencyMotion(), 0);
}

// The kernel as the line following uses it: avoidance hands over to the wall follower on the
// second consecutive obstacle step, and a new command starts without it.
class BasicMoveKernelTest : public ::testing::Test {
protected:
    void SetUp() override { m_oKernel.Initialize(90, 100, 140, 50, 75, 150); }
    int Move(const SensorData_t& s) { return m_oKernel.MoveToAbsolutePosition(&s, &m_nV, &m_nW, 1); }

    CBasicMove m_oKernel;
    int m_nV = 0;
    int m_nW = 0;
};

TEST_F(BasicMoveKernelTest, AvoidanceEngagesTheWallFollowerOnTheSecondObstacleStep) {
    // The same kernel runs both modes, so the first engagement check of the second round also
    // shows that a new command drops the wall follower of the first.
    for (int nMode : {2, 3}) {
        SCOPED_TRACE(nMode);
        m_oKernel.SetBasicMoveParameter(3000, 0, 0, 300, 60, nMode, 1, false, 1, false, 0);
        EXPECT_EQ(Move(Packet(0, 0, 0)), eMOTION_STATE_RUNNING);
        EXPECT_EQ(Move(Packet(10, 0, 0, 100, 250)), eMOTION_STATE_RUNNING);
        EXPECT_FALSE(m_oKernel.IsWallFollowingEngaged()) << "one obstacle step keeps steering";
        EXPECT_EQ(m_nV, 70);
        // A clear step in between has to break the run, so the reading at 30 counts as a first
        // step again and only the one at 40 engages.
        Move(Packet(20, 0, 0, 250, 250));
        Move(Packet(30, 0, 0, 100, 250));
        EXPECT_FALSE(m_oKernel.IsWallFollowingEngaged()) << "not consecutive";
        Move(Packet(40, 0, 0, 100, 250));
        EXPECT_TRUE(m_oKernel.IsWallFollowingEngaged());
        for (int i = 0; i < 20; ++i)
            Move(Packet(40, 0, 0));
        EXPECT_TRUE(m_oKernel.IsWallFollowingEngaged()) << "stays with the wall follower";
    }
}

TEST_F(BasicMoveKernelTest, WallFollowingMoveCompletesNearTheGoal) {
    m_oKernel.SetBasicMoveParameter(1000, 0, 0, 300, 60, 2, 1, false, 1, false, 0);
    Move(Packet(0, 0, 0));
    Move(Packet(0, 0, 0, 100, 100));
    Move(Packet(0, 0, 0, 100, 100));
    ASSERT_TRUE(m_oKernel.IsWallFollowingEngaged());
    int nSteps = 0;
    // Within 50 mm the near count grows by 4 a step and passes 25 on the seventh step.
    while (Move(Packet(960, 0, 0)) != eMOTION_STATE_COMPLETE && nSteps < 20)
        ++nSteps;
    // The count reaches 24 after six steps and 28 on the seventh. The step that ends the loop is
    // not counted, so nSteps is 6.
    EXPECT_EQ(nSteps, 6);
    EXPECT_EQ(m_nV, 0);
    EXPECT_EQ(m_nW, 0);
}

TEST_F(BasicMoveKernelTest, StandingOnTheGoalGivesRest) {
    const SensorData_t stData = Packet(500, 500, 4500);
    // Called without a command: goal and pose coincide, so there is no direction to steer to and
    // the heading of 45 degrees must not cause a turn.
    EXPECT_EQ(m_oKernel.MoveToGoal(&stData, 500, 500), 0);
    EXPECT_EQ(m_oKernel.GetV(), 0);
    EXPECT_EQ(m_oKernel.GetW(), 0);
}

TEST_F(BasicMoveKernelTest, RelativeMoveStartsWithoutAnEarlierWallFollower) {
    m_oKernel.SetBasicMoveParameter(1000, 0, 0, 300, 60, 2, 0, false, 1, false, 0);
    int nV = 0;
    int nW = 0;
    const SensorData_t stAhead = Packet(0, 0, 0, 100, 100);
    // The initial turn is not skipped here, so the settling steps come first; ten steps leave
    // enough for the two obstacle steps that engage the follower.
    for (int i = 0; i < 10; ++i)
        m_oKernel.MoveToRelativePosition(&stAhead, &nV, &nW);
    ASSERT_TRUE(m_oKernel.IsWallFollowingEngaged());
    m_oKernel.SetBasicMoveParameter(1000, 0, 0, 300, 60, 2, 0, false, 1, false, 0);
    const SensorData_t stClear = Packet(0, 0, 0);
    // Six clear steps outlast the settling phase, so the last speed is that of the drive itself.
    for (int i = 0; i < 6; ++i)
        m_oKernel.MoveToRelativePosition(&stClear, &nV, &nW);
    EXPECT_FALSE(m_oKernel.IsWallFollowingEngaged());
    EXPECT_EQ(nV, 300) << "steering to its own goal";
}

}  // namespace
// The raw-message steps are the handler's step without its time limit: twin motions under the
// same command, one stepped through the handler and one through the raw member, agree on every
// step until the limit; after it only the handler reports the time-out.
TEST(RawSensorStepTest, RawStepsMatchTheHandlerWithoutTheTimeLimit) {
    using Raw = std::function<int(IMotion&, AServiceMessage*, int*, int*)>;
    struct Case {
        const char* pcName;
        // Each row makes its own motion twice, once per twin, and the static_cast in fnRaw relies
        // on fnMake having built that same type.
        std::function<IMotion*()> fnMake;
        std::function<void(CMotionServiceMessage&)> fnCommand;
        Raw fnRaw;
    };
    const Case kCases[] = {
        {"AbsRotate", [] { return new CMotionAbsRotate(eMOTION_ABS_ROTATE); },
         [](CMotionServiceMessage& m) { m.RotateToAbsoluteAngle(90, 60, 100, 0, 0, false); },
         [](IMotion& o, AServiceMessage* s, int* v, int* w) {
             return static_cast<CMotionAbsRotate&>(o).RotateToAbsAngle(s, v, w);
         }},
        {"RelRotate", [] { return new CMotionRelRotate(eMOTION_REL_ROTATE); },
         [](CMotionServiceMessage& m) { m.RotateToRelativeAngle(-90, 60, 100, 0, 0); },
         [](IMotion& o, AServiceMessage* s, int* v, int* w) {
             return static_cast<CMotionRelRotate&>(o).RotateToRelAngle(s, v, w);
         }},
        {"AbsMove", [] { return new CMotionAbsMove(eMOTION_ABS_MOVE); },
         [](CMotionServiceMessage& m) {
             m.MoveToAbsolutePose(1000, 500, 300, 0, 0, 0, 100, false, 0, false);
         },
         [](IMotion& o, AServiceMessage* s, int* v, int* w) {
             return static_cast<CMotionAbsMove&>(o).MoveToAbsPose(s, v, w);
         }},
        {"RelMove", [] { return new CMotionRelMove(eMOTION_REL_MOVE); },
         [](CMotionServiceMessage& m) { m.MoveToRelativePose(800, 200, 300, 0, 0, 100, false); },
         [](IMotion& o, AServiceMessage* s, int* v, int* w) {
             return static_cast<CMotionRelMove&>(o).MoveToRelPose(s, v, w);
         }},
        {"MoveForward", [] { return new CMotionMoveForward(eMOTION_MOVE_FORWARD); },
         [](CMotionServiceMessage& m) { m.MoveToRelativePose(500, 200, 100, 0, 0); },
         [](IMotion& o, AServiceMessage* s, int* v, int* w) {
             return static_cast<CMotionMoveForward&>(o).MoveForward(s, v, w);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver oHandler(c.fnMake());
        CMotionDriver oRaw(c.fnMake());
        c.fnCommand(oHandler.Sender());
        oHandler.Command();
        c.fnCommand(oRaw.Sender());
        oRaw.Command();
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const SensorData_t stPacket = ClearPacket(10 * i, 0, 100 * i);
            const int nState = oHandler.Step(stPacket);
            // Set to the driver's marker so that a step which writes nothing compares equal on
            // both sides.
            int v = CMotionDriver::UNWRITTEN, w = CMotionDriver::UNWRITTEN;
            const int nRaw = c.fnRaw(oRaw.Motion(), MakeSensor(stPacket).get(), &v, &w);
            // Every row commands a limit of 100, which covers steps 0 to 4.
            if (i < 5) {
                EXPECT_EQ(nRaw, nState);
                EXPECT_EQ(v, oHandler.V());
                EXPECT_EQ(w, oHandler.W());
            } else {
                EXPECT_EQ(nState, eMOTION_STATE_TIMEOUT);
                EXPECT_NE(nRaw, eMOTION_STATE_TIMEOUT);
            }
        }
        // Any other message: running, nothing written.
        int v = 7, w = 7;
        // The sender is itself a command message, not sensor data.
        EXPECT_EQ(c.fnRaw(oRaw.Motion(), &oRaw.Sender(), &v, &w), eMOTION_STATE_RUNNING);
        EXPECT_EQ(v, 7);
        EXPECT_EQ(w, 7);
    }
}

// The time limit of a command counts only the steps it is asked about.
TEST(RawSensorStepTest, CheckTimeOutCountsTheStepsAskedAbout) {
    CMotionDriver oDriver(new CMotionRelRotate(eMOTION_REL_ROTATE));
    auto& oMotion = static_cast<CMotionRelRotate&>(oDriver.Motion());
    oDriver.Sender().RotateToRelativeAngle(90, 60, 40, 0, 0);
    oDriver.Command();
    // A limit of 40 covers two calls; the third reports it as expired. No sensor step is involved,
    // so asking is what uses it up.
    EXPECT_EQ(oMotion.CheckTimeOut(), 0);
    EXPECT_EQ(oMotion.CheckTimeOut(), 0);
    EXPECT_EQ(oMotion.CheckTimeOut(), 1);
    oDriver.Sender().RotateToRelativeAngle(90, 60, 0, 0, 0);
    oDriver.Command();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(oMotion.CheckTimeOut(), 0) << "no limit";
    // Kernel parameters set directly: a relative turn of 0 ends at its second step.
    oMotion.SetBasicMoveParameter(0, 0, 0, -1, 60, -1, false, 1, false);
    oDriver.Step(ClearPacket());
    EXPECT_EQ(oDriver.Step(ClearPacket()), eMOTION_STATE_COMPLETE);
}

}  // namespace motion_test
