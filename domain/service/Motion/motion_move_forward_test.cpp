/*
 * Exercises the straight drive at two levels: the whole service with a simulated robot among
 * walls, and the motion alone fed with hand-made packets. The fixture sends a command through the
 * driver and then steps it, so each packet stands for one step and its x for the distance covered.
 * Commands are reissued on the same motion within some tests, which also checks that a new command
 * starts afresh.
 */
#include "Motion/motion_move_forward.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

namespace motion_test {
namespace {

// A packet `x` mm along the x axis with the given front readings.
SensorData_t Packet(int x, int ultrasonic = 250, int psd = 300, int stateLeft = 0, int stateRight = 0,
                    int theta = 0) {
    SensorData_t stData = ClearPacket(x, 0, theta);
    stData.m_anUltrasonic[0] = static_cast<int16_t>(ultrasonic);
    stData.m_anUltrasonic[1] = static_cast<int16_t>(ultrasonic);
    stData.m_anUltrasonic[2] = static_cast<int16_t>(stateLeft);
    stData.m_anUltrasonic[3] = static_cast<int16_t>(stateRight);
    stData.m_anPSDRangemm[0] = static_cast<int16_t>(psd);
    stData.m_anPSDRangemm[1] = static_cast<int16_t>(psd);
    return stData;
}

class MoveForwardTest : public ::testing::Test {
protected:
    // The motion object stays the same between calls, so rows of a table rely on the command to
    // clear the start pose and the counters.
    void Command(int distance, int speed, int timeOut = 0, int mask = 0, int timedRun = 0) {
        m_oDriver.Sender().MoveToRelativePose(distance, speed, timeOut, mask, timedRun);
        m_oDriver.Command();
    }

    CMotionDriver m_oDriver{new CMotionMoveForward(eMOTION_MOVE_FORWARD)};
};

TEST(MoveForwardServiceTest, DrivesTheDistanceForwardAndBackward) {
    for (int nDistance : {500, -300}) {
        SCOPED_TRACE(nDistance);
        CMotionServiceBench oBench;
        CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
        if (nDistance < 0)
            oRobot.AddWall(230.0, -500.0, 230.0, 500.0);  // right in front: backwards ignores it
        oBench.Navi().MoveToRelativePose(nDistance, 200, 0, 0, 0);
        oBench.Pump();
        EXPECT_EQ(RunService(oBench, oRobot, eMOTION_MOVE_FORWARD, 1000), eMOTION_STATE_COMPLETE);
        // The last 100 mm creep at the remaining distance in mm/s, and eleven steps within 50 mm
        // end the move: it stops short rather than crawl.
        EXPECT_LE(std::fabs(oRobot.X()), std::abs(nDistance));
        EXPECT_GT(std::fabs(oRobot.X()), std::abs(nDistance) - 50.0);
    }
}

TEST(MoveForwardServiceTest, StopsBeforeAWallAhead) {
    CMotionServiceBench oBench;
    CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
    oRobot.AddWall(700.0, -500.0, 700.0, 500.0);
    oBench.Navi().MoveToRelativePose(2000, 250, 0, 0, 0);
    oBench.Pump();
    EXPECT_EQ(RunService(oBench, oRobot, eMOTION_MOVE_FORWARD, 1000), eMOTION_STATE_EXCEPTION_OBSTACLE);
    EXPECT_GT(oRobot.SmallestClearance(), 0.0);
}

// The stop distances are parameter keys of the service.
TEST(MoveForwardServiceTest, StopDistanceComesFromTheParameters) {
    CMotionServiceBench oBench(
        CMotionServiceBench::Parameters{{"JOY_STOP_DISTANCE_USSOBSTACLE1_VALUE", "200"}});
    CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
    oRobot.AddWall(700.0, -500.0, 700.0, 500.0);
    oBench.Navi().MoveToRelativePose(2000, 250, 0, 0, 0);
    oBench.Pump();
    EXPECT_EQ(RunService(oBench, oRobot, eMOTION_MOVE_FORWARD, 1000), eMOTION_STATE_EXCEPTION_OBSTACLE);
    // The raised distance of 200 has to show as a gap of more than 150 mm between hull and wall.
    // The 50 mm of slack covers the travel until the second obstacle step; the default of 85 would
    // let the robot come closer.
    EXPECT_LT(oRobot.X(), 700.0 - CMotionTestRobot::RADIUS_MM - 150.0);
}

// A slow-down rate of 0 from the parameters would divide by zero; it slows nothing instead.
TEST(MoveForwardServiceTest, ZeroSlowDownRateLeavesTheSpeed) {
    CMotionServiceBench oBench(
        CMotionServiceBench::Parameters{{"MOVE_FORWARD_SPEEDREDUCTION_RATE_VALUE", "0"}});
    CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
    oRobot.AddWall(700.0, -500.0, 700.0, 500.0);
    oBench.Navi().MoveToRelativePose(2000, 250, 0, 0, 0);
    oBench.Pump();
    // The first reading below 200 mm would already divide by the rate, so reaching the stop shows
    // that the division went through.
    EXPECT_EQ(RunService(oBench, oRobot, eMOTION_MOVE_FORWARD, 1000), eMOTION_STATE_EXCEPTION_OBSTACLE);
}

TEST_F(MoveForwardTest, DistanceZeroCompletesAtOnce) {
    Command(0, 200);
    EXPECT_EQ(m_oDriver.Step(Packet(0)), eMOTION_STATE_COMPLETE);
    EXPECT_EQ(m_oDriver.V(), 0);
    EXPECT_EQ(m_oDriver.W(), 0);
}

TEST_F(MoveForwardTest, CreepsOverTheLastHundredMillimetres) {
    Command(500, 200);
    struct Case {
        int nX;
        int nState;
        int nV;
    };
    // The expected speed is the distance left: 500 - 420 = 80. At 495 only 5 mm remain, below the
    // 10 mm that count as arrived; the near-end count is just 2 by then.
    const Case acSteps[] = {
        {0, eMOTION_STATE_RUNNING, 200},  {300, eMOTION_STATE_RUNNING, 200}, {420, eMOTION_STATE_RUNNING, 80},
        {480, eMOTION_STATE_RUNNING, 20}, {495, eMOTION_STATE_COMPLETE, 0},
    };
    for (const Case& c : acSteps) {
        EXPECT_EQ(m_oDriver.Step(Packet(c.nX)), c.nState) << c.nX;
        EXPECT_EQ(m_oDriver.V(), c.nV) << c.nX;
        EXPECT_EQ(m_oDriver.W(), 0) << c.nX;
    }
}

TEST_F(MoveForwardTest, EndsAfterElevenStepsNearTheEnd) {
    Command(500, 200);
    m_oDriver.Step(Packet(0));
    // At 460 there are 40 mm left, so each step raises the near-end count; ten keep it at the
    // limit and the next exceeds it.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_oDriver.Step(Packet(460)), eMOTION_STATE_RUNNING) << i;
    EXPECT_EQ(m_oDriver.Step(Packet(460)), eMOTION_STATE_COMPLETE);
}

TEST_F(MoveForwardTest, SlowsDownNearObstaclesAndStopsOnTheSecondObstacleStep) {
    Command(1000, 240);
    // 150 lies between the stop distance of 85 and the slow-down distance of 200, so this step
    // slows, 240 / 3 = 80, without counting as an obstacle.
    EXPECT_EQ(m_oDriver.Step(Packet(0, 150)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.V(), 80) << "ultrasonic below 200: a third of the speed";
    EXPECT_EQ(m_oDriver.Step(Packet(10, 250, 39)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.V(), 80) << "distance sensor below 40: a third, and an obstacle";
    EXPECT_EQ(m_oDriver.Step(Packet(20, 250, 300)), eMOTION_STATE_RUNNING) << "not consecutive";
    // The clear step before set the obstacle counter back to 0, so 84 is the first of the two
    // steps needed here.
    EXPECT_EQ(m_oDriver.Step(Packet(30, 84)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.Step(Packet(40, 84)), eMOTION_STATE_EXCEPTION_OBSTACLE);
    EXPECT_EQ(m_oDriver.V(), 0);
}

TEST_F(MoveForwardTest, BackwardIgnoresEveryObstacle) {
    Command(-1000, 240);
    for (int i = 0; i < 10; ++i) {
        // Both ranges are far below every stop distance and both state words are set; the sign of
        // the distance alone switches the checks off.
        EXPECT_EQ(m_oDriver.Step(Packet(-10 * i, 30, 20, 1, 1)), eMOTION_STATE_RUNNING);
        EXPECT_EQ(m_oDriver.V(), -240);
    }
}

// The ultrasonic stop distance: 85, 90 while a state word reads 2, 95 after more than 15 steps
// in which exactly one sensor reported something.
TEST_F(MoveForwardTest, UltrasonicStopDistanceDependsOnTheStateWords) {
    struct Case {
        int nHistory;  // steps with the state words before the two test steps
        int nStateLeft;
        int nStateRight;
        int nRange;
        bool bStops;
    };
    // With 15 steps of history the first test step makes 16, above the limit of 15, and both test
    // steps see 95. With 14 the first test step still uses 85, so 94 counts only once and the move
    // runs on. Two non-zero state words reset the count, which is why 20 steps of (1, 1) leave 85
    // in force.
    const Case acCases[] = {
        {0, 0, 0, 84, true},  {0, 0, 0, 85, false},  {0, 2, 2, 89, true},   {0, 2, 2, 90, false},
        {15, 1, 0, 94, true}, {14, 1, 0, 94, false}, {15, 1, 0, 95, false}, {20, 1, 1, 94, false},
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << c.nHistory << " steps of (" << c.nStateLeft << ", "
                                        << c.nStateRight << "), range " << c.nRange);
        Command(3000, 200);
        for (int i = 0; i < c.nHistory; ++i)
            ASSERT_EQ(m_oDriver.Step(Packet(0, 250, 300, c.nStateLeft, c.nStateRight)),
                      eMOTION_STATE_RUNNING);
        m_oDriver.Step(Packet(0, c.nRange, 300, c.nStateLeft, c.nStateRight));
        const int nState = m_oDriver.Step(Packet(0, c.nRange, 300, c.nStateLeft, c.nStateRight));
        EXPECT_EQ(nState, c.bStops ? eMOTION_STATE_EXCEPTION_OBSTACLE : eMOTION_STATE_RUNNING);
    }
}

TEST_F(MoveForwardTest, HeadingDriftEndsTheMove) {
    struct Case {
        int nDistance;
        int nTheta;
        int nState;
    };
    // Heading is in hundredths of a degree: 1500 is exactly the allowed 15, 1600 is over it.
    const Case acCases[] = {
        {1000, 1500, eMOTION_STATE_RUNNING},
        {1000, 1600, eMOTION_STATE_EXCEPTION_OBSTACLE},
        {1000, -1600, eMOTION_STATE_EXCEPTION_OBSTACLE},
        {-1000, 1600, eMOTION_STATE_COMPLETE},
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nTheta);
        Command(c.nDistance, 200);
        // This step fixes the start heading at 0, against which the next packet is measured.
        m_oDriver.Step(Packet(0));
        EXPECT_EQ(m_oDriver.Step(Packet(0, 250, 300, 0, 0, c.nTheta)), c.nState);
        if (c.nState != eMOTION_STATE_RUNNING) {
            EXPECT_EQ(m_oDriver.V(), 0);
        }
    }
}

TEST_F(MoveForwardTest, TimedRunDrives117StepsWithARampAndNoObstacleTest) {
    for (int nDistance : {300, -300}) {
        SCOPED_TRACE(nDistance);
        Command(nDistance, 200, 0, 0, 1);
        const int nSign = nDistance < 0 ? -1 : 1;
        int nSteps = 0;
        // Readings that would stop a normal forward move, to show the timed run does not look at
        // them.
        SensorData_t stBlocked = Packet(0, 10, 10, 1, 1);
        // The limit of 200 keeps a run that does not end from hanging the test.
        while (m_oDriver.Step(stBlocked) == eMOTION_STATE_RUNNING && nSteps < 200) {
            const int nLeft = 117 - nSteps;
            const int nExpected = nLeft < 40 ? nLeft * (nLeft / 10 + 1) : 200;
            ASSERT_EQ(m_oDriver.V(), nSign * nExpected) << nSteps;
            ASSERT_EQ(m_oDriver.W(), 0);
            ++nSteps;
            // The odometer only feeds the distance printed at the end; it has no effect on when
            // the run stops.
            stBlocked.m_nDistancemm += 4;
        }
        EXPECT_EQ(nSteps, 117);
        EXPECT_EQ(m_oDriver.V(), 0);
    }
}

TEST_F(MoveForwardTest, TimeOutAndReportedValuesComeFromTheCommand) {
    Command(3000, 200, 100, 0x3B);
    EXPECT_STREQ(m_oDriver.Motion().GetName(), "MoveForward");
    EXPECT_EQ(m_oDriver.Motion().GetDisabledEmergencyMotion(), 0x3B);
    EXPECT_EQ(m_oDriver.Motion().GetAvoidanceMode(), 0);
    // A limit of 100 lets five steps through and ends the sixth, so each step uses 20 of it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_oDriver.Step(Packet(0)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.Step(Packet(0)), eMOTION_STATE_TIMEOUT);
    EXPECT_EQ(m_oDriver.V(), 0);
}

}  // namespace
}  // namespace motion_test
