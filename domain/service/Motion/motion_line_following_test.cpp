#include "Motion/motion_line_following.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Motion/line_follow_kernel.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

namespace motion_test {
namespace {

// The lane of these tests: 4 m along the x axis.
constexpr int kLaneEnd = 4000;

struct LaneRun_t {
    int nFinal = -1;
    std::vector<int> vecStates;
    double dRmsLateral = 0.0;  // from where the robot has passed `measureFrom` along the lane
};

// Follows the lane with the whole service; the lateral error is the robot's true y.
LaneRun_t RunLane(CMotionTestRobot& robot, int avoidanceMode, double measureFrom = -1e9, int margin = 200,
                  int approach = 1) {
    CMotionServiceBench oBench;
    oBench.Navi().FollowLine(0, 0, kLaneEnd, 0, margin, margin, 300, avoidanceMode, 0, 0, 0, false, approach,
                             false);
    oBench.Pump();
    LaneRun_t stRun;
    double dSum = 0.0;
    int nMeasured = 0;
    for (int nStep = 0; nStep < 5000 && stRun.nFinal < 0; ++nStep) {
        DriveService(oBench, robot);
        if (robot.X() >= measureFrom) {
            dSum += robot.Y() * robot.Y();
            ++nMeasured;
        }
        for (const auto& oState : oBench.TakeMotionStates()) {
            if (oState.first != eMOTION_LINE_FOLLOWING)
                continue;
            stRun.vecStates.push_back(oState.second);
            if (oState.second >= eMOTION_STATE_COMPLETE)
                stRun.nFinal = oState.second;
        }
    }
    stRun.dRmsLateral = nMeasured > 0 ? std::sqrt(dSum / nMeasured) : 1e9;
    return stRun;
}

bool Contains(const std::vector<int>& states, int state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The lateral error over the whole lane, from a start within the line tolerance, or once the
// robot has joined the line from further away.
TEST(LineFollowingServiceTest, FollowsA4mLaneWithinThirtyMillimetresRms) {
    struct Case {
        double dX, dY, dHeading;
        double dMeasureFrom;
    };
    const Case acCases[] = {{0.0, 20.0, 5.0, -1e9},
                            {-100.0, -25.0, -20.0, -1e9},
                            {0.0, 0.0, 30.0, -1e9},
                            {0.0, 100.0, 0.0, 500.0},
                            {50.0, -150.0, 45.0, 500.0}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << "from (" << c.dX << ", " << c.dY << ", " << c.dHeading << ")");
        CMotionTestRobot oRobot(c.dX, c.dY, c.dHeading, GOAL_MOTION_SETUP);
        const LaneRun_t stRun = RunLane(oRobot, eAVOIDANCEMODE_NONE, c.dMeasureFrom);
        EXPECT_EQ(stRun.nFinal, eMOTION_STATE_COMPLETE);
        EXPECT_LT(stRun.dRmsLateral, 30.0);
        EXPECT_NEAR(oRobot.X(), kLaneEnd, 30.0);
    }
}

// A chair leg beside the line: the basic-move kernel's wall follower goes round it on the
// avoidance mode's side, and the line is taken up again behind it.
TEST(LineFollowingServiceTest, GoesRoundALegBesideTheLineAndTakesTheLineUpAgain) {
    struct Case {
        int nMode;
        double dLegY;
        int nWallState;
    };
    const Case acCases[] = {{eAVOIDANCEMODE_KEEP_RIGHT, -90.0, eMOTION_STATE_WALL_RIGHT},
                            {eAVOIDANCEMODE_KEEP_LEFT, 90.0, eMOTION_STATE_WALL_LEFT}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nMode);
        CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
        oRobot.AddPost(2000.0, c.dLegY, 20.0);
        const LaneRun_t stRun = RunLane(oRobot, c.nMode);
        EXPECT_TRUE(Contains(stRun.vecStates, c.nWallState));
        EXPECT_EQ(stRun.nFinal, eMOTION_STATE_COMPLETE);
        EXPECT_NEAR(oRobot.X(), kLaneEnd, 30.0);
        EXPECT_GT(oRobot.SmallestClearance(), 0.0);
    }
}

// A wall or a leg straight across the line: avoidance modes 2 and 3 turn away along it (state
// 5) and follow it until the margin ends the line (9); the stop mode ends at it with 8.
TEST(LineFollowingServiceTest, ObstacleAcrossTheLineEndsIt) {
    struct Case {
        bool bWall;
        int nMode;
        int nFinal;
        double dSide;  // sign of y at the end
    };
    const Case acCases[] = {
        {true, eAVOIDANCEMODE_KEEP_RIGHT, eMOTION_STATE_EXCEPTION_MARGIN, 1.0},
        {true, eAVOIDANCEMODE_KEEP_LEFT, eMOTION_STATE_EXCEPTION_MARGIN, -1.0},
        {true, eAVOIDANCEMODE_STOP, eMOTION_STATE_EXCEPTION_OBSTACLE, 0.0},
        {false, eAVOIDANCEMODE_KEEP_RIGHT, eMOTION_STATE_EXCEPTION_MARGIN, 1.0},
        {false, eAVOIDANCEMODE_STOP, eMOTION_STATE_EXCEPTION_OBSTACLE, 0.0},
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << (c.bWall ? "wall" : "leg") << ", mode " << c.nMode);
        CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
        if (c.bWall)
            oRobot.AddWall(2500.0, -1000.0, 2500.0, 1000.0);
        else
            oRobot.AddPost(2000.0, 0.0, 20.0);
        const LaneRun_t stRun = RunLane(oRobot, c.nMode);
        EXPECT_EQ(stRun.nFinal, c.nFinal);
        EXPECT_EQ(Contains(stRun.vecStates, eMOTION_STATE_LINE_ALONG_WALL), c.dSide != 0.0);
        EXPECT_GT(oRobot.SmallestClearance(), 0.0);
        if (c.dSide != 0.0) {
            EXPECT_GT(oRobot.Y() * c.dSide, 150.0);
        } else {
            EXPECT_NEAR(oRobot.Y(), 0.0, 1.0);
        }
    }
}

// A drop beside the lane, met before any obstacle: the cliff motion backs away from it and goes
// round it, and the lane then resumes moving. With avoidance modes 2 and 3 the wall follower
// takes the lane's side; with any other mode the lane drives on to its end. Either way the
// robot never stands still for long after the cliff.
TEST(LineFollowingServiceTest, ACliffMetBeforeAnyObstacleResumesTheLaneMoving) {
    struct Case {
        int nMode;
        double dSide;  // the drop on the right (-1) or on the left (+1) of the lane
    };
    const Case acCases[] = {
        {eAVOIDANCEMODE_KEEP_RIGHT, -1.0}, {eAVOIDANCEMODE_KEEP_LEFT, 1.0}, {eAVOIDANCEMODE_NONE, -1.0}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nMode);
        CMotionServiceBench oBench;
        oBench.AnswerState();
        oBench.Navi().FollowLine(0, 0, kLaneEnd, 0, 1000, 1000, 300, c.nMode, 0, 0, 0, false, 1, false);
        oBench.Pump();
        CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
        // Under one side's floor sensor only.
        const double dSide = c.dSide;
        oRobot.SetCliff([dSide](double x, double y) {
            return x > 1500.0 && x < 1600.0 && y * dSide > 120.0 && y * dSide < 400.0;
        });
        bool bCliffDone = false;
        int nLongestStill = 0;
        int nStill = 0;
        double dTravelledAtResume = 0.0;
        int nStepsAfter = 0;
        for (int nStep = 0; nStep < 3000 && nStepsAfter < 500; ++nStep) {
            const WheelCommand_t stWheel = DriveService(oBench, oRobot);
            for (const auto& oState : oBench.TakeMotionStates()) {
                if (oState.first == eMOTION_CLIFF && oState.second == eMOTION_STATE_EMERGENCYMOTION_COMPLETE &&
                    !bCliffDone) {
                    bCliffDone = true;
                    dTravelledAtResume = oRobot.Travelled();
                }
            }
            if (!bCliffDone)
                continue;
            ++nStepsAfter;
            nStill = stWheel.nV == 0 && stWheel.nW == 0 ? nStill + 1 : 0;
            nLongestStill = std::max(nLongestStill, nStill);
        }
        ASSERT_TRUE(bCliffDone);
        EXPECT_LT(nLongestStill, 50);
        EXPECT_GT(oRobot.Travelled() - dTravelledAtResume, 300.0);
    }
}

// An emergency motion that moved the robot off the lane before it met any obstacle (a cliff beside
// it): the lane's wall follower takes the lane's side, runs on and searches for the obstacle in an
// arc on that side, and so comes back to the line and follows it to its end. Started afresh, it
// would drive straight on beside the line until the end lay behind it.
TEST(LineFollowingMotionTest, ResumedBesideTheLaneItFindsTheLineAgainAndEndsAtItsEnd) {
    struct Case {
        int nMode;
        double dAside;  // where the emergency motion left the robot: right of the lane, or left
    };
    const Case acCases[] = {{eAVOIDANCEMODE_KEEP_LEFT, -150.0}, {eAVOIDANCEMODE_KEEP_RIGHT, 150.0}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nMode);
        CMotionDriver oDriver(new CMotionLineFollowing(eMOTION_LINE_FOLLOWING));
        oDriver.Sender().FollowLine(0, 0, kLaneEnd, 0, 200, 200, 300, c.nMode, 0, 0, 0, false, 1, false);
        oDriver.Command();
        CMotionTestRobot oRobot(0.0, 0.0, 0.0, GOAL_MOTION_SETUP);
        RunInRoomUntil(oDriver, oRobot, 1000, [&oRobot](int) { return oRobot.X() > 1500.0; });
        ASSERT_GT(oRobot.X(), 1500.0);
        oRobot.Displace(0.0, c.dAside - oRobot.Y(), -oRobot.HeadingDegrees());
        oDriver.Motion().ResetMotion(eMOTION_LINE_FOLLOWING);
        double dNearestToLine = 1e9;
        const RoomRun_t stRun = RunInRoom(
            oDriver, oRobot, 3000,
            [&oRobot, &dNearestToLine](int, int, int) {
                dNearestToLine = std::min(dNearestToLine, std::fabs(oRobot.Y()));
            },
            eMOTION_STATE_COMPLETE);
        EXPECT_EQ(stRun.nState, eMOTION_STATE_COMPLETE);
        EXPECT_LT(dNearestToLine, 30.0);
        EXPECT_NEAR(oRobot.X(), kLaneEnd, 50.0);
        EXPECT_NEAR(oRobot.Y(), 0.0, 50.0);
    }
}

// The kernel stepped with scripted packets.
class LineKernelTest : public ::testing::Test {
protected:
    void SetUp() override { m_oKernel.Initialize(90, 140, 140, 100, 80, 75, 150); }

    void Command(int sx, int sy, int ex, int ey, int avoidanceMode = 1, int approach = 1, int threshold = 0,
                 int leftMargin = 200, int rightMargin = 200) {
        m_oKernel.SetLineFollowingParameter(sx, sy, ex, ey, leftMargin, rightMargin, threshold, 300, 100,
                                            avoidanceMode, approach, false);
    }
    int Step(const SensorData_t& s) {
        m_nV = CMotionDriver::UNWRITTEN;
        m_nW = CMotionDriver::UNWRITTEN;
        return m_oKernel.FollowLine(&s, &m_nV, &m_nW);
    }
    int Step(int x, int y, int thetaDegrees) { return Step(ClearPacket(x, y, thetaDegrees * 100)); }
    bool Unwritten() const { return m_nV == CMotionDriver::UNWRITTEN && m_nW == CMotionDriver::UNWRITTEN; }
    // Brings a robot on the line at (x, 0), facing along it, into the following state.
    void StartOnLine(int x, int avoidanceMode = 1, int threshold = 0, int approach = 1, int leftMargin = 200,
                     int rightMargin = 200) {
        Command(0, 0, kLaneEnd, 0, avoidanceMode, approach, threshold, leftMargin, rightMargin);
        for (int i = 0; i < 40 && m_oKernel.GetState() != CLineFollowing::eLINE_ON_LINE; ++i)
            Step(x, 0, 0);
        ASSERT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_ON_LINE);
    }

    CLineFollowing m_oKernel;
    int m_nV = 0;
    int m_nW = 0;
};

TEST_F(LineKernelTest, StartTooFarFromTheLineEndsAtOnce) {
    Command(0, 0, kLaneEnd, 0);
    EXPECT_EQ(Step(1000, 400, 0), eMOTION_STATE_EXCEPTION_MARGIN);
    EXPECT_EQ(m_nV, 0);
    EXPECT_EQ(m_nW, 0);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_IDLE);
    EXPECT_EQ(Step(1000, 0, 0), eMOTION_STATE_COMPLETE) << "idle afterwards";
}

// 20 mm off the line no approach is made: it stands still, turns along the line while creeping,
// stands still again and follows.
TEST_F(LineKernelTest, NearTheLineItTurnsAlongItAndFollows) {
    Command(0, 0, kLaneEnd, 0);
    EXPECT_EQ(Step(0, 20, 30), eMOTION_STATE_RUNNING);
    EXPECT_TRUE(Unwritten());
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WAIT_BEFORE_LINE_TURN);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(Step(0, 20, 30), eMOTION_STATE_RUNNING);
        EXPECT_TRUE(Unwritten()) << i;
    }
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_LINE_TURN);
    EXPECT_EQ(Step(0, 20, 30), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_nV, 20) << "creeps while it turns";
    EXPECT_LT(m_nW, 0);
    EXPECT_EQ(Step(0, 20, 0), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_nV, 0);
    EXPECT_EQ(m_nW, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Step(0, 20, 0), eMOTION_STATE_RUNNING);
        EXPECT_TRUE(Unwritten()) << i;
    }
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_ON_LINE);
}

// 100 mm off with approach 1: it stands still, turns towards the foot of the perpendicular,
// drives there and takes up the line turn within 30 mm of the line.
TEST_F(LineKernelTest, FarFromTheLineItApproachesTheFootFirst) {
    Command(0, 0, kLaneEnd, 0);
    Step(1000, 100, 0);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WAIT_BEFORE_APPROACH_TURN);
    for (int i = 0; i < 6; ++i) {
        Step(1000, 100, 0);
        EXPECT_TRUE(Unwritten());
    }
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_APPROACH_TURN);
    Step(1000, 100, 0);
    EXPECT_EQ(m_nV, 0);
    EXPECT_LT(m_nW, 0) << "towards the foot below";
    Step(1000, 100, -90);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_APPROACH);
    Step(1000, 100, -90);
    EXPECT_GT(m_nV, 0);
    Step(1000, 40, -90);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_APPROACH);
    Step(1000, 29, -90);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WAIT_BEFORE_LINE_TURN);
    EXPECT_EQ(m_nV, 0);
    EXPECT_EQ(m_nW, 0);
}

TEST_F(LineKernelTest, LineGeometry) {
    struct Case {
        int nSx, nSy, nEx, nEy;
        int nX, nY;
        int nFootX, nFootY;
        int nDistance;
        int nRight;
    };
    const Case acCases[] = {
        {0, 0, 1000, 0, 300, 50, 300, 0, 50, 0},          // horizontal: keeps x, robot on the left
        {0, 0, 1000, 0, 300, -50, 300, 0, 50, 1},         // on the right
        {100, 0, 100, 1000, 300, 400, 100, 400, 200, 1},  // vertical (up): keeps y, x > 100 is right
        {100, 1000, 100, 0, 300, 400, 100, 400, 200, 0},  // vertical (down): the same point is left
        {0, 0, 1000, 1000, 1000, 0, 500, 500, 707, 1},    // diagonal
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.nSx << ", " << c.nSy << ") -> (" << c.nEx << ", " << c.nEy
                                        << "), robot (" << c.nX << ", " << c.nY << ")");
        Command(c.nSx, c.nSy, c.nEx, c.nEy);
        int nFootX = 0;
        int nFootY = 0;
        m_oKernel.CalculateIntersectionToLine(c.nX, c.nY, &nFootX, &nFootY);
        EXPECT_NEAR(nFootX, c.nFootX, 1);
        EXPECT_NEAR(nFootY, c.nFootY, 1);
        EXPECT_NEAR(m_oKernel.CalculateDistanceToLine(c.nX, c.nY), c.nDistance, 1);
        EXPECT_EQ(m_oKernel.DetermineRobotPositionOnLeftRight(c.nX, c.nY), c.nRight);
    }
}

TEST_F(LineKernelTest, SteersAtAPoint300mmAheadOrAtTheEnd) {
    Command(0, 0, 3000, 4000);  // heading (0.6, 0.8)
    int nGoalX = 0;
    int nGoalY = 0;
    SensorData_t stData = ClearPacket(600, 800, 0);
    m_oKernel.GetTemporaryGoalPosition(&stData, &nGoalX, &nGoalY);
    EXPECT_NEAR(nGoalX, 780, 1);
    EXPECT_NEAR(nGoalY, 1040, 3) << "the foot's coordinates are truncated one after the other";
    stData = ClearPacket(2950, 3900, 0);
    m_oKernel.GetTemporaryGoalPosition(&stData, &nGoalX, &nGoalY);
    EXPECT_EQ(nGoalX, 3000);
    EXPECT_EQ(nGoalY, 4000);
}

TEST_F(LineKernelTest, HeadingThreshold) {
    struct Case {
        int nThreshold;
        int nHeading;
        int nState;
    };
    const Case acCases[] = {{30, 40, eMOTION_STATE_EXCEPTION_HEADING},
                            {30, 25, eMOTION_STATE_RUNNING},
                            {180, 115, eMOTION_STATE_RUNNING},
                            {0, 115, eMOTION_STATE_RUNNING}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << c.nThreshold << ", " << c.nHeading);
        StartOnLine(500, 1, c.nThreshold);
        EXPECT_EQ(Step(600, 0, c.nHeading), c.nState);
    }
}

// On the line but facing more than 120 degrees away from the end.
TEST_F(LineKernelTest, FacingAwayFromTheEndOnTheLineEndsWith13) {
    StartOnLine(500);
    EXPECT_EQ(Step(3000, 10, 180), eMOTION_STATE_LINE_END_PASSED);
    EXPECT_EQ(m_nV, 0);
    EXPECT_EQ(m_nW, 0);
    EXPECT_EQ(Step(3000, 10, 180), eMOTION_STATE_COMPLETE) << "finished";
}

// The end lies more than 100 degrees off the line's heading: it is behind the robot.
TEST_F(LineKernelTest, EndBehindEndsWith8) {
    StartOnLine(500);
    EXPECT_EQ(Step(4300, 100, 0), eMOTION_STATE_EXCEPTION_OBSTACLE);
}

// The margin on the side where the wall follower keeps its obstacle doubles unless approach 1.
TEST_F(LineKernelTest, MarginWidensOnTheAvoidanceSide) {
    struct Case {
        int nMode;
        int nApproach;
        int nY;  // positive: left of the line
        int nState;
    };
    const Case acCases[] = {
        {3, 2, 390, eMOTION_STATE_RUNNING},          {3, 2, 400, eMOTION_STATE_EXCEPTION_MARGIN},
        {3, 1, 200, eMOTION_STATE_EXCEPTION_MARGIN}, {2, 2, 200, eMOTION_STATE_EXCEPTION_MARGIN},
        {2, 2, -390, eMOTION_STATE_RUNNING},         {2, 2, -400, eMOTION_STATE_EXCEPTION_MARGIN},
        {1, 2, 199, eMOTION_STATE_RUNNING},
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.nMode << ", approach " << c.nApproach << ", y " << c.nY);
        StartOnLine(500, c.nMode, 0, c.nApproach);
        const int nState = Step(800, c.nY, 0);
        EXPECT_EQ(nState, c.nState);
    }
}

SensorData_t WallAhead(int x, int theta, int left, int right) {
    SensorData_t stData = ClearPacket(x, 0, theta);
    stData.m_anUltrasonic[0] = static_cast<int16_t>(left);
    stData.m_anUltrasonic[1] = static_cast<int16_t>(right);
    stData.m_anUltrasonic[2] = 1;
    stData.m_anUltrasonic[3] = 1;
    return stData;
}

TEST_F(LineKernelTest, WallAcrossTheLineTurnsAwayAndFollowsIt) {
    StartOnLine(500, eAVOIDANCEMODE_KEEP_RIGHT);
    EXPECT_EQ(Step(WallAhead(600, 0, 95, 100)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_ON_LINE);
    EXPECT_EQ(Step(WallAhead(600, 0, 95, 100)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WALL_APPROACH) << "the second such step";
    EXPECT_EQ(m_nV, 40);
    EXPECT_EQ(m_nW, 0);
    Step(WallAhead(610, 0, 85, 90));
    EXPECT_EQ(m_nV, 40);
    Step(WallAhead(615, 0, 80, 85));
    EXPECT_EQ(m_nV, 0) << "close enough";
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WAIT_BEFORE_WALL_TURN);
    for (int i = 0; i < 6; ++i)
        Step(WallAhead(615, 0, 80, 85));
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WALL_TURN);
    Step(WallAhead(615, 0, 80, 85));
    EXPECT_GT(m_nW, 0) << "80 degrees to the left";
    EXPECT_EQ(Step(ClearPacket(615, 0, 7900)), eMOTION_STATE_LINE_ALONG_WALL);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Step(ClearPacket(615, 0, 8000)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_WALL_FOLLOWING);
}

TEST_F(LineKernelTest, NoWallAcrossTheLineOutsideSafeModeZeroOrWithASideObstacle) {
    struct Case {
        int nSafeMode;
        int nPSDLeft;
        int nLeft;
        int nRight;
    };
    const Case acCases[] = {{1, 300, 95, 100}, {3, 300, 95, 100}, {0, 90, 95, 100}, {0, 300, 80, 100}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << "safe " << c.nSafeMode << ", psd " << c.nPSDLeft << ", " << c.nLeft
                                        << "/" << c.nRight);
        m_oKernel.SetSafeMode(c.nSafeMode);
        StartOnLine(500, eAVOIDANCEMODE_KEEP_RIGHT);
        SensorData_t stData = WallAhead(600, 0, c.nLeft, c.nRight);
        stData.m_anPSDRangemm[0] = static_cast<int16_t>(c.nPSDLeft);
        Step(stData);
        Step(stData);
        EXPECT_NE(m_oKernel.GetState(), CLineFollowing::eLINE_WALL_APPROACH);
    }
    m_oKernel.SetSafeMode(0);
}

// An obstacle close ahead of a robot beside the lane: both front ranges 60 mm, nothing beside.
SensorData_t ObstacleAhead(int y) {
    SensorData_t stData = ClearPacket(1000, y, 0);
    stData.m_anUltrasonic[0] = 60;
    stData.m_anUltrasonic[1] = 60;
    return stData;
}

// Resumed after an emergency motion, the lane turns away from what stopped it on the lane's own
// side, whatever the emergency interrupted: the turn onto the line, which ignores obstacles, or a
// lane whose wall follower an earlier lane on the other side had left engaged.
TEST_F(LineKernelTest, ResumedLaneTurnsAwayFromAnObstacleOnItsOwnSide) {
    struct Case {
        int nMode;
        int nEarlierMode;  // 0: no earlier lane
        int nTurnSign;     // away from an obstacle kept on the left: clockwise
    };
    const Case acCases[] = {{eAVOIDANCEMODE_KEEP_LEFT, 0, -1},
                            {eAVOIDANCEMODE_KEEP_RIGHT, 0, 1},
                            {eAVOIDANCEMODE_KEEP_LEFT, eAVOIDANCEMODE_KEEP_RIGHT, -1},
                            {eAVOIDANCEMODE_KEEP_RIGHT, eAVOIDANCEMODE_KEEP_LEFT, 1}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << " after " << c.nEarlierMode);
        if (c.nEarlierMode != 0) {
            StartOnLine(500, c.nEarlierMode);
            bool bEngaged = false;
            // The move's first steps turn towards the goal and settle.
            for (int i = 0; i < 12 && !bEngaged; ++i) {
                Step(ObstacleAhead(0));
                bEngaged = m_nV == 0 && m_nW * c.nTurnSign < 0;
            }
            ASSERT_TRUE(bEngaged) << "the earlier lane's wall follower turns away on its side";
        }
        Command(0, 0, kLaneEnd, 0, c.nMode);
        for (int i = 0; i < 12; ++i)
            Step(500, 0, 30);
        ASSERT_EQ(m_oKernel.GetState(), CLineFollowing::eLINE_LINE_TURN);
        m_oKernel.ResetMotion();
        // Left beside the lane on the side away from the obstacle.
        const int nAside = 100 * c.nTurnSign;
        bool bTurnedAway = false;
        for (int i = 0; i < 3 && !bTurnedAway; ++i) {
            Step(ObstacleAhead(nAside));
            bTurnedAway = m_nV == 0 && m_nW * c.nTurnSign > 0;
        }
        EXPECT_TRUE(bTurnedAway) << "v " << m_nV << ", w " << m_nW;
    }
}

// After an emergency motion the line following resumes off the line, except after the door-sill
// motion; the motion's command, time limit and margins come from the command's payload.
TEST(LineFollowingMotionTest, CommandPayloadResumptionAndTimeOut) {
    CMotionDriver oDriver(new CMotionLineFollowing(eMOTION_LINE_FOLLOWING));
    EXPECT_STREQ(oDriver.Motion().GetName(), "LineFollowing");
    // Right margin 100 at byte 20, left margin 300 at byte 24.
    oDriver.Sender().FollowLine(0, 0, kLaneEnd, 0, 100, 300, 300, 3, 0, 0, 0, false, 1, false);
    EXPECT_EQ(oDriver.Command(), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.Motion().GetAvoidanceMode(), 3);
    int nSteps = 0;
    while (oDriver.V() != 300 && nSteps++ < 60)
        oDriver.Step(ClearPacket(500, 0, 0));
    ASSERT_EQ(oDriver.V(), 300) << "following";
    EXPECT_EQ(oDriver.Step(ClearPacket(600, 250, 0)), eMOTION_STATE_RUNNING) << "left: within 300";
    EXPECT_EQ(oDriver.Step(ClearPacket(600, -100, 0)), eMOTION_STATE_EXCEPTION_MARGIN) << "right: 100";

    oDriver.Motion().ResetMotion(eMOTION_LINE_FOLLOWING);
    EXPECT_EQ(oDriver.Step(ClearPacket(600, 0, 0)), eMOTION_STATE_RUNNING) << "resumed off the line";

    oDriver.Sender().FollowLine(0, 0, kLaneEnd, 0, 200, 200, 300, 2, 0, 100, 0, false, 1, false);
    oDriver.Command();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(oDriver.Step(ClearPacket(500, 0, 0)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.Step(ClearPacket(500, 0, 0)), eMOTION_STATE_TIMEOUT);
    EXPECT_EQ(oDriver.V(), 0);
    EXPECT_EQ(oDriver.W(), 0);
}

}  // namespace
}  // namespace motion_test
