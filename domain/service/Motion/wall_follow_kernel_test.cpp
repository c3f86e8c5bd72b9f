#include "Motion/wall_follow_kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Motion/motion_sensor.h"
#include "Motion/motion_test_robot_test_support.h"
#include "Motion/velocity_profile.h"
#include "osal/debug.h"

using motion_test::ClearPacket;
using motion_test::CMotionTestRobot;
using motion_test::Segment_t;

namespace {

// The keys' defaults of the wall-following motion.
void InitializeDefaults(CWallFollowing& kernel) {
    kernel.Initialize(90, 140, 140, 100, 75, 150);
}

std::string CaptureInfo(const std::function<void()>& body) {
    const int nSaved = debug_level;
    DEBG_SetLevel(eDEBG_INFO);
    testing::internal::CaptureStdout();
    body();
    std::string strOut = testing::internal::GetCapturedStdout();
    DEBG_SetLevel(nSaved);
    return strOut;
}

// Closed loop of the follower and the robot through the service's velocity profile. With
// WALL_FOLLOW_TRACE set in the environment every step is printed.
class CFollowerLoop {
public:
    CFollowerLoop(CWallFollowing& kernel, CMotionTestRobot& robot) : m_roKernel(kernel), m_roRobot(robot) {
        m_oProfile.SetLimits(900.0f, 180.0f);
    }

    int Step() {
        const SensorData_t s = m_roRobot.Packet();
        const int nResult = m_roKernel.FollowWall(&s, &m_nTargetV, &m_nTargetW);
        int v = 0;
        int w = 0;
        m_oProfile.Step(m_nTargetV, m_nTargetW, {false, false, false, -1}, &v, &w);
        m_roRobot.Step(v, w);
        if (getenv("WALL_FOLLOW_TRACE"))
            printf(
                "%4zu st%d r%d x%7.1f y%7.1f th%7.1f v%4d w%4d tv%4d tw%4d US %3d %3d PSD %3d %3d wall "
                "%6.1f\n",
                m_vecResults.size(), m_roKernel.GetState(), nResult, m_roRobot.X(), m_roRobot.Y(),
                m_roRobot.HeadingDegrees(), v, w, m_nTargetV, m_nTargetW, s.m_anUltrasonic[0],
                s.m_anUltrasonic[1], s.m_anPSDRangemm[0], s.m_anPSDRangemm[1], m_roRobot.Clearance());
        m_vecResults.push_back(nResult);
        return nResult;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i)
            Step();
    }
    int Count(int result) const {
        int n = 0;
        for (int r : m_vecResults)
            n += r == result ? 1 : 0;
        return n;
    }

    std::vector<int> m_vecResults;

private:
    CWallFollowing& m_roKernel;
    CMotionTestRobot& m_roRobot;
    CVelocityProfile m_oProfile;
    int m_nTargetV = 0;
    int m_nTargetW = 0;
};

const std::vector<std::pair<double, double>> kLShapedRoom = {{0, 0},       {6000, 0},    {6000, 3000},
                                                             {3000, 3000}, {3000, 6000}, {0, 6000}};

double HeadingError(double headingDeg, double targetDeg) {
    double d = fmod(headingDeg - targetDeg, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

struct StraightWallCase {
    const char* pcName;
    int nMode;
    double dSideSign;  // +1: the wall lies at -y of the robot (on its right when heading +x)
    int nExpected;
};

TEST(WallFollowKernel, KeepsItsDistanceAlongAStraightWallOnEitherSide) {
    const StraightWallCase cases[] = {
        {"right", 2, 1.0, eMOTION_STATE_WALL_RIGHT},
        {"left", 3, -1.0, eMOTION_STATE_WALL_LEFT},
    };
    for (const StraightWallCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(c.nMode, 50, 300, 60, false, 0, false, 0);
        // Starts slightly turned towards the wall, 70 mm from it.
        CMotionTestRobot robot(0.0, c.dSideSign * 240.0, -c.dSideSign * 5.0,
                               motion_test::WALL_FOLLOWER_SETUP);
        robot.AddWall(-1000.0, 0.0, 40000.0, 0.0);
        CFollowerLoop loop(kernel, robot);
        loop.Run(400);
        double dLeast = 1e9;
        double dMost = -1e9;
        const double dStartX = robot.X();
        for (int i = 0; i < 2000; ++i) {
            loop.Step();
            dLeast = std::min(dLeast, robot.Clearance());
            dMost = std::max(dMost, robot.Clearance());
        }
        EXPECT_GT(dLeast, 40.0);
        EXPECT_LT(dMost, 60.0);
        EXPECT_NEAR(0.0, HeadingError(robot.HeadingDegrees(), 0.0), 5.0);
        // 40 s along the wall at most of the maximum speed.
        EXPECT_GT(robot.X() - dStartX, 8000.0);
        EXPECT_EQ(CWallFollowing::eWF_FOLLOW, kernel.GetState());
        EXPECT_EQ(c.nExpected, loop.m_vecResults.back());
        EXPECT_GT(robot.SmallestClearance(), 0.0);
    }
}

// An inner corner (a wall across the way) and an outer corner (the wall turns away): the
// follower turns on the spot at the first and searches round the second, and in both cases
// takes up the next wall at its distance without touching anything.
struct CornerCase {
    const char* pcName;
    std::vector<Segment_t> vecWalls;
    double dExpectedHeading;
    // The next wall and the side of it the robot ends on.
    Segment_t stNextWall;
};

TEST(WallFollowKernel, GetsRoundInnerAndOuterCorners) {
    const CornerCase cases[] = {
        {"inner", {{-1000, 0, 3000, 0}, {3000, 0, 3000, 20000}}, 90.0, {3000, 0, 3000, 20000}},
        {"outer", {{-1000, 0, 2000, 0}, {2000, 0, 2000, -20000}}, -90.0, {2000, 0, 2000, -20000}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(2, 50, 300, 60, false, 0, false, 0);
        CMotionTestRobot robot(0.0, 240.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        for (const Segment_t& w : c.vecWalls)
            robot.AddWall(w.dX0, w.dY0, w.dX1, w.dY1);
        CFollowerLoop loop(kernel, robot);
        loop.Run(1500);
        double dLeast = 1e9;
        double dMost = -1e9;
        for (int i = 0; i < 500; ++i) {
            loop.Step();
            dLeast = std::min(dLeast, robot.ClearanceTo(c.stNextWall));
            dMost = std::max(dMost, robot.ClearanceTo(c.stNextWall));
        }
        EXPECT_NEAR(0.0, HeadingError(robot.HeadingDegrees(), c.dExpectedHeading), 6.0);
        EXPECT_GT(dLeast, 35.0);
        EXPECT_LT(dMost, 65.0);
        EXPECT_GT(robot.SmallestClearance(), 0.0);
        EXPECT_EQ(eMOTION_STATE_WALL_RIGHT, loop.m_vecResults.back());
    }
}

// With a wall distance below 30 mm a flat wall met head-on is approached, backed away from and
// turned from by 85 degrees; with 30 mm or more no such manoeuvre runs and the follower turns on
// the spot as at any obstacle ahead.
TEST(WallFollowKernel, FrontWallManoeuvreOnlyWithASmallWallDistance) {
    const struct {
        int nWallDistance;
        bool bManoeuvre;
    } cases[] = {{25, true}, {50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nWallDistance);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(2, c.nWallDistance, 300, 60, false, 0, false, 0);
        CMotionTestRobot robot(0.0, 170.0 + c.nWallDistance, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        robot.AddWall(-1000.0, 0.0, 3000.0, 0.0);
        const Segment_t stFront = {3000.0, -100.0, 3000.0, 20000.0};
        robot.AddWall(stFront.dX0, stFront.dY0, stFront.dX1, stFront.dY1);
        CFollowerLoop loop(kernel, robot);
        int nLongestManoeuvre = 0;
        for (int i = 0; i < 2500; ++i) {
            loop.Step();
            nLongestManoeuvre = std::max(nLongestManoeuvre, kernel.GetFrontWallManoeuvreCounter());
        }
        if (c.bManoeuvre) {
            // It ran through its back-off and turn to the end.
            EXPECT_GE(nLongestManoeuvre, 200);
        } else {
            EXPECT_EQ(0, nLongestManoeuvre);
        }
        EXPECT_EQ(0, kernel.GetFrontWallManoeuvreCounter());
        EXPECT_NEAR(0.0, HeadingError(robot.HeadingDegrees(), 90.0), 6.0);
        EXPECT_NEAR(c.nWallDistance, robot.ClearanceTo(stFront), 15.0);
        EXPECT_GT(robot.Y(), 2000.0);
        EXPECT_GT(robot.SmallestClearance(), 0.0);
    }
}

// Minutes along the walls of an L-shaped room (five inner corners and one outer corner) on
// either side: no contact, the wall distance kept most of the time, laps completed.
TEST(WallFollowKernel, FollowsTheWallsOfAnLShapedRoomForMinutes) {
    const struct {
        const char* pcName;
        int nMode;
        double dHeading;
        int nResult;
    } cases[] = {{"wall on the right", 2, 0.0, eMOTION_STATE_WALL_RIGHT},
                 {"wall on the left", 3, 180.0, eMOTION_STATE_WALL_LEFT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(c.nMode, 50, 300, 60, false, 0, false, 0);
        CMotionTestRobot robot(1500.0, 240.0, c.dHeading, motion_test::WALL_FOLLOWER_SETUP);
        robot.AddPolygon(kLShapedRoom);
        CFollowerLoop loop(kernel, robot);
        constexpr int kSteps = 3 * 60 * 50;
        int nAtDistance = 0;
        for (int i = 0; i < kSteps; ++i) {
            loop.Step();
            const double d = robot.Clearance();
            if (d > 30.0 && d < 70.0)
                ++nAtDistance;
        }
        EXPECT_GT(robot.SmallestClearance(), 0.0);
        EXPECT_GT(nAtDistance, kSteps * 3 / 4);
        EXPECT_GT(loop.Count(c.nResult), kSteps * 3 / 4);
        // More than a lap of the 24 m of walls.
        EXPECT_GT(std::fabs(robot.Turned()), 360.0);
        EXPECT_GT(robot.Travelled(), 30000.0);
    }
}

// A room followed on its inside turns the robot the other way round than an island on the same
// side, so a lap of it detects no island.
TEST(WallFollowKernel, RoomInsideIsNoIsland) {
    for (int nMode : {2, 3}) {
        SCOPED_TRACE(nMode);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(nMode, 50, 300, 60, false, 0, true, 0);
        CMotionTestRobot robot(1500.0, 240.0, nMode == 2 ? 0.0 : 180.0, motion_test::WALL_FOLLOWER_SETUP);
        robot.AddPolygon(kLShapedRoom);
        CFollowerLoop loop(kernel, robot);
        while (std::fabs(robot.Turned()) < 500.0 && loop.m_vecResults.size() < 20000) {
            loop.Step();
            ASSERT_FALSE(kernel.IsIslandDetected()) << "step " << loop.m_vecResults.size();
        }
        EXPECT_GT(std::fabs(kernel.GetAccumulatedAngle()), 36000);
        EXPECT_GT(robot.SmallestClearance(), 0.0);
    }
}

// A box met head-on is followed with the box on the right, so the robot circles it clockwise.
// With island escaping the follower detects the island, waits until it is back on the ray it
// started along (beyond the box), turns to its start heading (state 3) and drives away; without
// it, it keeps circling the box.
TEST(WallFollowKernel, EscapesAnIslandAlongItsStartHeading) {
    for (bool bIslandEscaping : {true, false}) {
        SCOPED_TRACE(bIslandEscaping ? "island escaping" : "no island escaping");
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(2, 50, 300, 60, false, 0, bIslandEscaping, 0);
        CMotionTestRobot robot(-1000.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        robot.AddPolygon({{-500, -500}, {-500, 500}, {500, 500}, {500, -500}});
        robot.AddPolygon({{-5000, -5000}, {5000, -5000}, {5000, 5000}, {-5000, 5000}});
        CFollowerLoop loop(kernel, robot);
        loop.Run(600);
        bool bDetected = false;
        double dFarthest = 0.0;
        double dHeadingAtEscape = 1e9;
        for (int i = 0; i < 4000; ++i) {
            const int nResult = loop.Step();
            bDetected = bDetected || kernel.IsIslandDetected();
            if (nResult == eMOTION_STATE_ISLAND_ESCAPE_TURN)
                dHeadingAtEscape = HeadingError(robot.HeadingDegrees(), 0.0);
            dFarthest = std::max(dFarthest, std::hypot(robot.X(), robot.Y()));
        }
        EXPECT_GT(robot.SmallestClearance(), 0.0);
        if (bIslandEscaping) {
            EXPECT_TRUE(bDetected);
            EXPECT_GT(loop.Count(eMOTION_STATE_ISLAND_ESCAPE_TURN), 0);
            // Turned to the start heading, then away to the room's wall.
            EXPECT_NEAR(0.0, dHeadingAtEscape, 4.0);
            EXPECT_GT(dFarthest, 4000.0);
        } else {
            EXPECT_FALSE(bDetected);
            EXPECT_EQ(0, loop.Count(eMOTION_STATE_ISLAND_ESCAPE_TURN));
            EXPECT_LT(dFarthest, 1100.0);
            EXPECT_LT(robot.Turned(), -720.0);
        }
    }
}

// A long turn away from obstacles ahead grows the start bin of the obstacle memory by half on
// every step; it is held at the largest 32-bit value instead of overflowing.
TEST(WallFollowKernel, StartBinSaturatesDuringALongTurn) {
    CWallFollowing kernel;
    InitializeDefaults(kernel);
    kernel.SetWallFollowingParameter(2, 50, 300, 60, false, 0, false, 0);
    int v = 0;
    int w = 0;
    int nPrevious = 0;
    for (int i = 0; i < 400; ++i) {
        // Turning on the spot from 45 degrees with something close ahead all the time.
        SensorData_t s = ClearPacket(0, 0, 4500 + i * 120);
        s.m_anUltrasonic[0] = 60;
        s.m_anUltrasonic[1] = 60;
        kernel.FollowWall(&s, &v, &w);
        if (i >= 2) {
            ASSERT_EQ(CWallFollowing::eWF_TURN_AWAY, kernel.GetState()) << "step " << i;
            ASSERT_GE(kernel.GetStartBin(), nPrevious) << "step " << i;
        }
        nPrevious = kernel.GetStartBin();
    }
    EXPECT_EQ(INT_MAX, kernel.GetStartBin());
    EXPECT_EQ(0, v);
    EXPECT_EQ(60, w);
}

TEST(WallFollowKernel, WallDistanceFollowsCommandCarpetAndCliffMarks) {
    CWallFollowing kernel;
    InitializeDefaults(kernel);
    const std::string strOut =
        CaptureInfo([&] { kernel.SetWallFollowingParameter(2, 80, 300, 60, false, 0, false, 0); });
    EXPECT_NE(std::string::npos,
              strOut.find("CWallFollowing : Maximum distance to wall for wall following is 50mm........\n"));
    EXPECT_EQ(50, kernel.GetWallDistance());

    RobotStateData_t r = {};
    r.m_nCarpet = 1;
    kernel.SetRobotStateData(&r);
    EXPECT_EQ(22, kernel.GetWallDistance());
    r.m_nCarpet = 0;
    kernel.SetRobotStateData(&r);
    // Off the carpet the distance as commanded comes back, uncapped.
    EXPECT_EQ(80, kernel.GetWallDistance());

    r.m_nFallingMarkPresent = 1;
    kernel.SetRobotStateData(&r);
    EXPECT_EQ(45, kernel.GetWallDistance());
    r.m_nFallingMarkPresent = 0;
    kernel.SetRobotStateData(&r);
    EXPECT_EQ(45, kernel.GetWallDistance());

    // -1 keeps the distance and the velocity; velocities are capped without a message.
    kernel.SetWallFollowingParameter(2, -1, 500, 120, false, 0, false, 0);
    EXPECT_EQ(45, kernel.GetWallDistance());
    EXPECT_EQ(350, kernel.GetMaxLinearVelocity());
}

// One step of each special mode, whatever else the sensors read.
TEST(WallFollowKernel, ModeOneDrivesStraightAndModeZeroStopsAtObstacles) {
    const struct {
        const char* pcName;
        int nMode;
        int nLeftPSD;
        int nLeftUltrasonic;
        int nExpected;
        int nV;  // -1: not written
        int nW;
    } cases[] = {
        {"mode 1 beside a wall", 1, 30, 40, eMOTION_STATE_RUNNING, 300, 0},
        {"mode 0, distance sensor 139", 0, 139, 250, eMOTION_STATE_EXCEPTION_OBSTACLE, -1, -1},
        {"mode 0, ultrasonic 69", 0, 300, 69, eMOTION_STATE_EXCEPTION_OBSTACLE, -1, -1},
        {"mode 0, distance sensor 140", 0, 140, 250, eMOTION_STATE_RUNNING, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(c.nMode, 50, 300, 60, false, 0, false, 0);
        SensorData_t s = ClearPacket();
        s.m_anPSDRangemm[0] = static_cast<int16_t>(c.nLeftPSD);
        s.m_anUltrasonic[0] = static_cast<int16_t>(c.nLeftUltrasonic);
        int v = -1;
        int w = -1;
        std::string strOut = CaptureInfo([&] { EXPECT_EQ(c.nExpected, kernel.FollowWall(&s, &v, &w)); });
        EXPECT_EQ(c.nV, v);
        EXPECT_EQ(c.nW, w);
        const bool bStopped = c.nExpected == eMOTION_STATE_EXCEPTION_OBSTACLE;
        EXPECT_EQ(bStopped, strOut.find("wall following ends because of eAVOIDANCEMODE_STOP option") !=
                                std::string::npos);
    }
}

// Start option 1: the first step already runs on at the search speed; the arc search starts
// once the robot is more than 95 mm from where it started, turning towards the wall side.
TEST(WallFollowKernel, StartOptionSearchesForTheWall) {
    for (int nMode : {2, 3}) {
        SCOPED_TRACE(nMode);
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(nMode, 50, 300, 60, false, 0, false, 1);
        int v = 0;
        int w = 0;
        SensorData_t s = ClearPacket(0, 0, 0);
        kernel.FollowWall(&s, &v, &w);
        EXPECT_EQ(200, v);
        EXPECT_EQ(0, w);
        EXPECT_EQ(CWallFollowing::eWF_RUN_ON, kernel.GetState());
        s = ClearPacket(95, 0, 0);
        kernel.FollowWall(&s, &v, &w);
        EXPECT_EQ(CWallFollowing::eWF_RUN_ON, kernel.GetState());
        s = ClearPacket(96, 0, 0);
        kernel.FollowWall(&s, &v, &w);
        EXPECT_EQ(CWallFollowing::eWF_ARC_SEARCH, kernel.GetState());
        s = ClearPacket(100, 0, 0);
        kernel.FollowWall(&s, &v, &w);
        EXPECT_EQ(200, v);
        EXPECT_EQ(nMode == 2 ? -55 : 55, w);
    }
}

// A long arc search widens until the robot drives straight; a wall met then on the far side
// (the side the search does not look for) must stop it and turn it away on the spot, not let it
// creep into the wall at the speed the ultrasonic sensors leave it.
TEST(WallFollowKernel, SearchStopsAtAWallOnTheFarSide) {
    for (int nMode : {2, 3}) {
        SCOPED_TRACE(nMode);
        const double dFarSide = nMode == 3 ? -1.0 : 1.0;  // sign of the far side's lateral offset
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(nMode, 20, 300, 60, false, 0, false, 1);
        CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        CFollowerLoop loop(kernel, robot);
        // Search in the open until the arc has widened to a straight run.
        int nStraight = 0;
        double dLast = robot.HeadingDegrees();
        for (int i = 0; i < 5000 && nStraight < 10; ++i) {
            loop.Step();
            const bool bStraight =
                robot.HeadingDegrees() == dLast && kernel.GetState() == CWallFollowing::eWF_ARC_SEARCH;
            nStraight = bStraight ? nStraight + 1 : 0;
            dLast = robot.HeadingDegrees();
        }
        ASSERT_EQ(10, nStraight);
        // A wall ahead that closes in from the far side at 35 degrees.
        const double a = robot.HeadingDegrees() * M_PI / 180.0;
        const auto at = [&](double forward, double left, double* x, double* y) {
            *x = robot.X() + forward * cos(a) - left * sin(a);
            *y = robot.Y() + forward * sin(a) + left * cos(a);
        };
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        at(0.0, dFarSide * 300.0, &x0, &y0);
        at(2000.0, -dFarSide * 1400.0, &x1, &y1);
        robot.AddWall(x0, y0, x1, y1);
        loop.Run(2000);
        EXPECT_GT(robot.SmallestClearance(), 0.0);
    }
}

// With side choice the follower picks its wall side anew on every step. A turn on the spot away
// from an obstacle ahead must keep its sense while another obstacle beside the robot passes in
// and out of the other side's distance sensor: switching sides reverses the turn, and the robot
// rocked in place between two table legs until the run's time limit.
TEST(WallFollowKernel, ATurnAwayKeepsItsSenseWhileTheOtherSideSeesAnObstacle) {
    for (int nMode : {2, 3}) {
        SCOPED_TRACE(nMode);
        const bool bRight = nMode == 2;
        const int nAwaySign = bRight ? 1 : -1;
        CWallFollowing kernel;
        InitializeDefaults(kernel);
        kernel.SetWallFollowingParameter(nMode, 100, 300, 60, true, 0, true, 0);
        int nHeading = 0;  // hundredths of a degree, turned by the commands
        int nTurningSteps = 0;
        int nReversedSteps = 0;
        for (int i = 0; i < 400; ++i) {
            SensorData_t s = ClearPacket(0, 0, nHeading);
            // Ahead on the wall side, 90 mm from that side's ultrasonic sensor.
            s.m_anUltrasonic[bRight ? ULTRASONIC_RIGHT : ULTRASONIC_LEFT] = 90;
            s.m_anUltrasonic[bRight ? ULTRASONIC_STATE_RIGHT : ULTRASONIC_STATE_LEFT] = 1;
            // Beside the robot on the other side, in the beam for 20 steps out of 40.
            if ((i / 20) % 2 == 1)
                s.m_anPSDRangemm[bRight ? 0 : 1] = 45;
            int v = 0;
            int w = 0;
            kernel.FollowWall(&s, &v, &w);
            nHeading += 2 * w;
            if (kernel.GetState() != CWallFollowing::eWF_TURN_AWAY)
                continue;
            ++nTurningSteps;
            if (w * nAwaySign < 0)
                ++nReversedSteps;
        }
        EXPECT_GT(nTurningSteps, 300);
        EXPECT_EQ(0, nReversedSteps);
    }
}

}  // namespace
