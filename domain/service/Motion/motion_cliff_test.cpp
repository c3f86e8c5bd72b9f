#include "Motion/motion_cliff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Motion/motion_service.h"
#include "Motion/motion_test_robot_test_support.h"

using motion_test::ClearPacket;
using motion_test::CMotionDriver;
using motion_test::CMotionTestRobot;

namespace {

constexpr ProfileConditions_t kCliffProfile = {false, true, false, -1};

// The cliff motion with the service's shared cliff map, exchanged before every step.
class CCliffBench {
public:
    CCliffBench() : m_oDriver(new CMotionCliff(eMOTION_CLIFF)) {
        // No door-frame marks, as the service's record says without them.
        m_oDriver.RobotState().m_nMapEmpty = 1;
        Exchange();
    }

    CMotionCliff& Cliff() { return static_cast<CMotionCliff&>(m_oDriver.Motion()); }
    CMotionDriver& Driver() { return m_oDriver; }

    void Command(int mode, short left, short centre, short right, int from = eMOTION_WALL_FOLLOWING,
                 XYInt32_t sillStart = {0, 0}, int fullManoeuvre = 1, bool active = true) {
        const short anWords[3] = {left, centre, right};
        m_oDriver.Sender().DoCliffMotion(mode, anWords, active, sillStart, from, fullManoeuvre);
        m_oDriver.Command();
    }
    int Step(const SensorData_t& s) {
        const int nState = m_oDriver.Step(s);
        Exchange();
        return nState;
    }
    // Runs against the robot until the motion ends; inner states in the order entered.
    std::vector<int> Run(CMotionTestRobot& robot, int* finalState, int maxSteps = 2000) {
        std::vector<int> vecOrder;
        const auto stRun = motion_test::RunInRoom(
            m_oDriver, robot, maxSteps,
            [&](int, int, int) {
                Exchange();
                const int nInner = Cliff().GetInnerState();
                if (vecOrder.empty() || vecOrder.back() != nInner)
                    vecOrder.push_back(nInner);
            },
            eMOTION_STATE_EMERGENCYMOTION_COMPLETE, kCliffProfile);
        *finalState = stRun.nState;
        return vecOrder;
    }
    int Count() const { return m_nCount; }
    XYInt32_t Point(int i) const { return {m_anX[i], m_anY[i]}; }

private:
    void Exchange() {
        const int nAnswer = m_oDriver.Motion().SetCliffMapState(m_anX, m_anY, CLIFF_MAP_CAPACITY, m_nCount);
        if (nAnswer >= 0)
            m_nCount = nAnswer > CLIFF_MAP_CAPACITY ? CLIFF_MAP_CAPACITY : nAnswer;
    }

    CMotionDriver m_oDriver;
    int m_anX[CLIFF_MAP_CAPACITY] = {};
    int m_anY[CLIFF_MAP_CAPACITY] = {};
    int m_nCount = 0;
};

std::function<bool(int)> BackOffOver(CCliffBench& bench) {
    return [&bench](int) { return bench.Cliff().GetInnerState() != CMotionCliff::eCLIFF_BACK_OFF; };
}

double WrapDegrees(double d) {
    d = fmod(d, 360.0);
    return d > 180.0 ? d - 360.0 : (d < -180.0 ? d + 360.0 : d);
}

// A cliff under the left sensor with the obstacle side on the right (mode 2): back off 50 mm,
// record the left sensor's position, turn 135 degrees counter-clockwise, drive 180 mm, turn back
// 89 degrees, drive 300 mm, state 6.
TEST(MotionCliff, FullManoeuvreAtALeftCliff) {
    CCliffBench bench;
    EXPECT_STREQ("CliffMotion", bench.Driver().Motion().GetName());
    EXPECT_EQ(1, bench.Driver().Motion().IsEmergencyMotion());
    EXPECT_EQ(0, bench.Driver().Motion().GetAvoidanceMode());
    bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 1, 0, 0);
    CMotionTestRobot robot(1000.0, 2000.0, 30.0, motion_test::WALL_FOLLOWER_SETUP);
    int nFinal = 0;
    const std::vector<int> vecOrder = bench.Run(robot, &nFinal);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nFinal);
    const std::vector<int> vecExpected = {1, 2, 3, 4, 5, 0};
    EXPECT_EQ(vecExpected, vecOrder);
    // 30 + 135 - 89 degrees.
    EXPECT_NEAR(76.0, WrapDegrees(robot.HeadingDegrees()), 3.0);
    ASSERT_EQ(1, bench.Count());
    // The left floor sensor at the start pose: (100, 170) turned by 30 degrees.
    EXPECT_NEAR(1000.0 + 100.0 * cos(M_PI / 6) - 170.0 * sin(M_PI / 6), bench.Point(0).nXmm, 2.0);
    EXPECT_NEAR(2000.0 + 100.0 * sin(M_PI / 6) + 170.0 * cos(M_PI / 6), bench.Point(0).nYmm, 2.0);
}

// The back-off itself: reversing about 50 mm straight back, the door sill kept from
// interrupting it, the reverse state reported.
TEST(MotionCliff, BacksOffFiftyMillimetresReversing) {
    CCliffBench bench;
    bench.Command(eAVOIDANCEMODE_KEEP_LEFT, 0, 1, 0);
    CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    int nBackOffSteps = 0;
    motion_test::RunInRoomUntil(
        bench.Driver(), robot, 500,
        [&](int) { return bench.Cliff().GetInnerState() != CMotionCliff::eCLIFF_BACK_OFF; },
        [&](int, int v, int w) {
            if (bench.Cliff().GetInnerState() != CMotionCliff::eCLIFF_BACK_OFF)
                return;
            ++nBackOffSteps;
            EXPECT_LE(v, 0);
            EXPECT_GE(v, -200);
            EXPECT_EQ(0, w);
            EXPECT_TRUE(bench.Driver().Motion().GetReverseState());
            EXPECT_EQ(eDISABLE_DOORSILL, bench.Driver().Motion().GetDisabledEmergencyMotion());
        },
        kCliffProfile);
    // Stopped by the turn state: the back-off is over.
    EXPECT_EQ(CMotionCliff::eCLIFF_TURN_AWAY, bench.Cliff().GetInnerState());
    EXPECT_FALSE(bench.Driver().Motion().GetReverseState());
    EXPECT_GT(nBackOffSteps, 5);
    EXPECT_NEAR(-50.0, robot.X(), 5.0);
}

// The turn away by which sensors saw the cliff and the avoidance mode.
TEST(MotionCliff, TurnAngleBySidesAndMode) {
    const struct {
        const char* pcName;
        int nMode;
        short nLeft;
        short nRight;
        int nTurn;
    } cases[] = {
        {"left, mode 2", 2, 1, 0, 135},   {"left, mode 3", 3, 1, 0, -45}, {"right, mode 2", 2, 0, 1, 45},
        {"right, mode 3", 3, 0, 1, -135}, {"both, mode 2", 2, 1, 1, 89},  {"centre, mode 3", 3, 0, 0, -89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CCliffBench bench;
        bench.Command(c.nMode, c.nLeft, 1, c.nRight);
        // Already 60 mm back from the start pose on the second step.
        bench.Step(ClearPacket(0, 0, 1000));
        bench.Step(ClearPacket(-60, 0, 1000));
        EXPECT_EQ(CMotionCliff::eCLIFF_TURN_AWAY, bench.Cliff().GetInnerState());
        EXPECT_EQ(static_cast<int>(WrapDegrees(10 + c.nTurn)), bench.Cliff().GetTargetHeading());
        // Each sensor that saw the cliff is recorded.
        EXPECT_EQ(c.nLeft + 1 + c.nRight, bench.Count());
    }
}

// Avoidance modes other than 2 and 3, and a centre word of exactly 4, end after the back-off
// without turning or recording; the centre-only indication drives forward about 49 mm instead.
TEST(MotionCliff, EndsAfterTheBackOffWithoutASideOrForACentreIndication) {
    const struct {
        const char* pcName;
        int nMode;
        short nCentre;
        double dMovedmm;
    } cases[] = {
        {"mode 0", 0, 1, -50.0},
        {"mode 1", 1, 1, -50.0},
        {"centre indication only", 2, 4, 49.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CCliffBench bench;
        bench.Command(c.nMode, 0, c.nCentre, 0);
        CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        int nFinal = 0;
        const std::vector<int> vecOrder = bench.Run(robot, &nFinal, 500);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nFinal);
        const std::vector<int> vecExpected = {1, 0};
        EXPECT_EQ(vecExpected, vecOrder);
        EXPECT_EQ(0, bench.Count());
        EXPECT_NEAR(c.dMovedmm, robot.X(), 6.0);
        EXPECT_NEAR(0.0, robot.HeadingDegrees(), 0.5);
    }
}

// A cliff found while the door-sill motion ran, 200 mm past the sill start: the robot backs off
// past the sill, 250 mm.
TEST(MotionCliff, BacksOffPastADoorSill) {
    CCliffBench bench;
    bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, 1, 0, eMOTION_DOORSILL, {-200, 0});
    CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    motion_test::RunInRoomUntil(bench.Driver(), robot, 1000, BackOffOver(bench), {}, kCliffProfile);
    EXPECT_EQ(CMotionCliff::eCLIFF_TURN_AWAY, bench.Cliff().GetInnerState());
    EXPECT_NEAR(-250.0, robot.X(), 8.0);
}

// While the door-frame map holds marks, or a door sill is under a sensor, the back-off does not
// end at its distance: the robot backs on, straight and at no less than 100 mm/s, until it is
// 350 mm from the start (or the back-off has run 250 steps). It never stands at the edge, where
// it would count as stalled and turn on the spot.
TEST(MotionCliff, DoorFrameMarksOrASillHoldTheBackOffBeyondItsDistance) {
    const struct {
        const char* pcName;
        bool bMarks;
        bool bSill;
        double dEndmm;
    } cases[] = {{"nothing", false, false, -50.0},
                 {"door-frame marks", true, false, -350.0},
                 {"sill", false, true, -350.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CCliffBench bench;
        bench.Driver().RobotState().m_nMapEmpty = c.bMarks ? 0 : 1;
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, 1, 0);
        CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        if (c.bSill)
            robot.SetSill([](double, double) { return true; });
        int nSteps = 0;
        int nSlowest = -200;
        int nTurning = 0;
        motion_test::RunInRoomUntil(
            bench.Driver(), robot, 1000, BackOffOver(bench),
            [&](int, int v, int w) {
                ++nSteps;
                nTurning += w != 0 ? 1 : 0;
                if (nSteps > 5 && bench.Cliff().GetInnerState() == CMotionCliff::eCLIFF_BACK_OFF)
                    nSlowest = std::max(nSlowest, v);
            },
            kCliffProfile);
        EXPECT_EQ(CMotionCliff::eCLIFF_TURN_AWAY, bench.Cliff().GetInnerState());
        EXPECT_LE(nSteps, 251);
        EXPECT_EQ(0, nTurning);
        EXPECT_NEAR(c.dEndmm, robot.X(), 6.0);
        EXPECT_NEAR(0.0, robot.HeadingDegrees(), 0.5);
        if (c.bMarks || c.bSill) {
            EXPECT_LE(nSlowest, -100);
        }
    }
}

// A cliff the motion recorded earlier, right behind the robot on the first backing step, ends
// the back-off at once; one 200 mm behind narrows the band and is ignored.
TEST(MotionCliff, KnownCliffBehindOnTheFirstBackingStep) {
    const struct {
        int nBehindmm;
        bool bEndsAtOnce;
    } cases[] = {{180, true}, {200, false}, {250, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBehindmm);
        CCliffBench bench;
        // A first cliff records the left sensor's position (100, 170) at the origin.
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 1, 0, 0);
        bench.Step(ClearPacket(0, 0, 0));
        bench.Step(ClearPacket(-60, 0, 0));
        ASSERT_EQ(1, bench.Count());
        // A new cliff with that point right behind.
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, 1, 0);
        bench.Step(ClearPacket(100 + c.nBehindmm, 170, 0));
        EXPECT_EQ(c.bEndsAtOnce ? CMotionCliff::eCLIFF_TURN_AWAY : CMotionCliff::eCLIFF_BACK_OFF,
                  bench.Cliff().GetInnerState());
    }
}

// More than five deep cliffs (centre bits 0 and 2) in quick succession fail the motion; the count
// drops by one on the sixth step without one. The deep bit alone (dark floor) and a centre cliff
// without it never count. The service repeats the command on every step the cliff stays under a
// sensor, so all but the first come from the cliff motion itself.
TEST(MotionCliff, RepeatedDeepCliffsFail) {
    const struct {
        short nCentre;
        int nStepsBeforeLast;  // plain steps between the fifth and the sixth deep command
        int nExpected;
    } cases[] = {{5, 0, eMOTION_STATE_EMERGENCYMOTION_FAIL},
                 {5, 5, eMOTION_STATE_EMERGENCYMOTION_FAIL},
                 {5, 6, eMOTION_STATE_RUNNING},
                 {4, 0, eMOTION_STATE_RUNNING},
                 {1, 0, eMOTION_STATE_RUNNING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.nCentre << ", gap " << c.nStepsBeforeLast);
        CCliffBench bench;
        for (int i = 0; i < 5; ++i) {
            bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, c.nCentre, 0,
                          i == 0 ? eMOTION_LINE_FOLLOWING : eMOTION_CLIFF);
            ASSERT_EQ(eMOTION_STATE_RUNNING, bench.Step(ClearPacket()));
        }
        for (int i = 0; i < c.nStepsBeforeLast; ++i)
            bench.Step(ClearPacket());
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, c.nCentre, 0, eMOTION_CLIFF);
        EXPECT_EQ(c.nExpected, bench.Step(ClearPacket()));
        if (c.nExpected == eMOTION_STATE_EMERGENCYMOTION_FAIL) {
            EXPECT_EQ(0, bench.Driver().V());
            EXPECT_EQ(0, bench.Driver().W());
        }
    }
}

// The count of deep cliffs grows while the robot stays at the edge or goes on towards it, and
// fails it on the sixth; a back-off that carries the robot away from where the count began
// (4 mm or more straight back) starts the count again there, even at a slow start from rest.
TEST(MotionCliff, DeepCliffsCountOnlyWhileTheRobotStaysAtTheEdge) {
    const struct {
        const char* pcName;
        std::vector<int> vecX;  // the robot's x at each repeat, heading 0 (the drop ahead)
        int nFailsAt;           // the repeat that fails, 0 for none
    } cases[] = {
        {"standing", {0, 0, 0, 0, 0, 0, 0, 0}, 6},
        {"creeping on", {0, 1, 2, 3, 4, 5, 6, 7}, 6},
        {"braking, then backing away", {0, 3, 5, 4, 0, -4, -8, -12, -16, -20}, 0},
        {"backing away from rest", {0, 0, -1, -2, -4, -5, -8, -11, -14, -18}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CCliffBench bench;
        int nFailedAt = 0;
        for (size_t i = 0; i < c.vecX.size() && nFailedAt == 0; ++i) {
            bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 0, 5, 0,
                          i == 0 ? eMOTION_LINE_FOLLOWING : eMOTION_CLIFF);
            if (bench.Step(ClearPacket(c.vecX[i], 0, 0)) == eMOTION_STATE_EMERGENCYMOTION_FAIL)
                nFailedAt = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(c.nFailsAt, nFailedAt);
    }
}

// A stair edge met again later: the behaviour that drove there ended at the cliff and stopped the
// motion before its count could decay. The deep cliffs of that earlier edge do not count towards
// the failure at the next one; only the repeats of one meeting do.
TEST(MotionCliff, DeepCliffsOfSeparateMeetingsDoNotAddUp) {
    CCliffBench bench;
    for (int nMeeting = 0; nMeeting < 3; ++nMeeting) {
        SCOPED_TRACE(nMeeting);
        // The centre stays over the drop for four steps of each meeting.
        for (int i = 0; i < 4; ++i) {
            bench.Command(eAVOIDANCEMODE_KEEP_LEFT, 0, 5, 0, i == 0 ? eMOTION_LINE_FOLLOWING : eMOTION_CLIFF);
            ASSERT_EQ(eMOTION_STATE_RUNNING, bench.Step(ClearPacket()));
        }
        bench.Step(ClearPacket());
    }
}

// A back-off that cannot move (blocked behind) stalls after 20 steps: it slows to a quarter and
// turns away from the obstacle side. A new cliff after it starts a back-off of its own, which
// reverses straight at full speed, not at a quarter of it while turning on beside the edge.
TEST(MotionCliff, ABlockedBackOffStallsAndANewOneStartsWithoutIt) {
    CCliffBench bench;
    bench.Command(eAVOIDANCEMODE_KEEP_LEFT, 0, 1, 0);
    int nStraight = 0;
    while (nStraight < 100 && bench.Driver().W() == 0) {
        bench.Step(ClearPacket(0, 0, 0));
        ++nStraight;
    }
    EXPECT_EQ(21, nStraight);
    EXPECT_EQ(-50, bench.Driver().V());
    EXPECT_EQ(-30, bench.Driver().W());
    bench.Command(eAVOIDANCEMODE_KEEP_LEFT, 0, 1, 0, eMOTION_CLIFF);
    int nFastest = 0;
    for (int i = 0; i < 10; ++i) {
        bench.Step(ClearPacket(-4 * i, 0, 0));
        EXPECT_EQ(0, bench.Driver().W());
        nFastest = std::min(nFastest, bench.Driver().V());
    }
    EXPECT_EQ(-200, nFastest);
}

// In spot mode the manoeuvre ends after the first drive; an inactive command ends at once.
TEST(MotionCliff, SpotModeAndInactiveCommandsEndEarly) {
    {
        CCliffBench bench;
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 1, 0, 0, eMOTION_WALL_FOLLOWING, {0, 0}, 0);
        CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        int nFinal = 0;
        const std::vector<int> vecOrder = bench.Run(robot, &nFinal);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nFinal);
        const std::vector<int> vecExpected = {1, 2, 3, 4, 0};
        EXPECT_EQ(vecExpected, vecOrder);
        EXPECT_NEAR(135.0, WrapDegrees(robot.HeadingDegrees()), 3.0);
    }
    {
        CCliffBench bench;
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 1, 0, 0, eMOTION_WALL_FOLLOWING, {0, 0}, 1, false);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, bench.Step(ClearPacket()));
        EXPECT_EQ(0, bench.Driver().V());
        EXPECT_EQ(0, bench.Driver().W());
    }
}

// The drives after the turn end early at an obstacle: the first by turning away until it is out
// of sight, the second at once.
TEST(MotionCliff, ObstacleEndsTheDrives) {
    CCliffBench bench;
    bench.Command(eAVOIDANCEMODE_KEEP_LEFT, 1, 0, 0);
    bench.Step(ClearPacket(0, 0, 0));
    bench.Step(ClearPacket(-60, 0, 0));
    // Turned to the target of -45 degrees: the first drive.
    bench.Step(ClearPacket(-60, 0, -4500));
    ASSERT_EQ(CMotionCliff::eCLIFF_DRIVE_ON, bench.Cliff().GetInnerState());
    SensorData_t s = ClearPacket(-60, 0, -4500);
    s.m_anUltrasonic[1] = 100;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(eMOTION_STATE_RUNNING, bench.Step(s));
    EXPECT_EQ(eMOTION_STATE_RUNNING, bench.Step(s));
    EXPECT_EQ(0, bench.Driver().V());
    EXPECT_EQ(-45, bench.Driver().W());
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, bench.Step(ClearPacket(-60, 0, -5000)));
}

// The ring of recorded cliffs: the answer counts the points until it wraps at the capacity;
// a capacity of 0 empties it.
TEST(MotionCliff, CliffMapRingWrapsAndEmpties) {
    CCliffBench bench;
    for (int i = 0; i < 17; ++i) {
        bench.Command(eAVOIDANCEMODE_KEEP_RIGHT, 1, 1, 1);
        bench.Step(ClearPacket(1000 * i, 0, 0));
        bench.Step(ClearPacket(1000 * i - 60, 0, 0));
    }
    EXPECT_EQ(CLIFF_MAP_CAPACITY, bench.Count());
    // The 51st point overwrote the first: the right sensor at the 17th start.
    EXPECT_EQ(16 * 1000 + 100, bench.Point(0).nXmm);
    int anX[CLIFF_MAP_CAPACITY];
    int anY[CLIFF_MAP_CAPACITY];
    EXPECT_EQ(0, bench.Driver().Motion().SetCliffMapState(anX, anY, 0, 0));
    EXPECT_EQ(0, bench.Driver().Motion().SetCliffMapState(anX, anY, CLIFF_MAP_CAPACITY, 50));
}

// Through the service: a move that stops at cliffs drives at a stair edge at 300 mm/s. It stops
// there and the service with it, braking on over the edge; the commander turns the robot four
// packets later, and the cliff motion that the drop under the centre sensor now starts backs
// the robot away. It repeats once a packet while the sensor is still over the drop, yet does
// not fail: the robot is leaving the edge.
TEST(MotionCliff, ARobotBrakingOverAStairEdgeBacksAwayWithoutFailing) {
    motion_test::CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().MoveToAbsolutePose(3000, 0, 300, 45, eAVOIDANCEMODE_STOP, 0, 1, 0, false, 0, false);
    bench.Pump();
    CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    constexpr double kEdge = 1500.0;
    robot.SetCliff([](double x, double) { return x > kEdge; });
    int nTurnIn = -1;
    int nCliffMotions = 0;
    bool bFailed = false;
    double dMostX = 0.0;
    for (int i = 0; i < 600; ++i) {
        motion_test::DriveService(bench, robot);
        dMostX = std::max(dMostX, robot.X());
        for (const auto& oReport : bench.TakeReports()) {
            if (oReport.nId == 0x20A)
                bFailed = true;
            if (oReport.nId == 0x208 && oReport.nFirst == eMOTION_ABS_MOVE &&
                oReport.nSecond == eMOTION_STATE_EXCEPTION_OBSTACLE)
                nTurnIn = 4;
        }
        for (int nNumber : bench.TakeSelfCommands())
            nCliffMotions += nNumber == eMOTION_CLIFF ? 1 : 0;
        if (nTurnIn >= 0 && nTurnIn-- == 0) {
            bench.Navi().RotateToRelativeAngle(90, 60, 0, eAVOIDANCEMODE_KEEP_RIGHT, 0);
            bench.Pump();
        }
    }
    // The centre sensor went well over the edge and stayed there for more than five repeats.
    EXPECT_GT(dMostX + 170.0, kEdge + 15.0);
    EXPECT_GT(nCliffMotions, 5);
    EXPECT_FALSE(bFailed);
    EXPECT_LT(robot.X() + 170.0, kEdge);
}

// Through the service: the wall follower searching for a wall drives at a stair edge. The floor
// sensors see it, the cliff motion backs off, turns along the edge (89 degrees with the obstacle
// side on the right), drives on, turns back and drives on checking, which meets the edge again
// and starts the next cliff motion: the robot works its way along the edge and never gets a wheel
// over it. The cliff is recorded in the shared cliff map.
TEST(MotionCliff, StairEdgeThroughTheService) {
    motion_test::CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().FollowWall(50, 300, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false, 0);
    bench.Pump();
    CMotionTestRobot robot(0.0, 0.0, 10.0, motion_test::WALL_FOLLOWER_SETUP);
    constexpr double kEdge = 1500.0;
    robot.SetCliff([](double x, double) { return x > kEdge; });
    double dMostX = 0.0;
    int nCliffMotions = 0;
    for (int i = 0; i < 2000; ++i) {
        motion_test::DriveService(bench, robot);
        dMostX = std::max(dMostX, robot.X());
        for (int nNumber : bench.TakeSelfCommands())
            nCliffMotions += nNumber == eMOTION_CLIFF ? 1 : 0;
    }
    EXPECT_GT(nCliffMotions, 5);
    EXPECT_EQ(eMOTION_CLIFF, bench.Service().GetContext().CurrentNumber());
    EXPECT_GT(robot.Y(), 1000.0);
    // The wheels sit on the axis through the centre.
    EXPECT_LT(dMostX, kEdge - 100.0);
    int anX[CLIFF_MAP_CAPACITY];
    int anY[CLIFF_MAP_CAPACITY];
    EXPECT_GT(
        bench.Service().GetContext().Motion(eMOTION_CLIFF)->SetCliffMapState(anX, anY, CLIFF_MAP_CAPACITY, 0),
        5);
}

// A stair edge met in a later leg of a long run, after a charge on the dock: the odometry has
// drifted, so the point the earlier leg kept for that edge now lies 180 mm behind the robot while
// the drop is under its centre sensor. Kept, it holds every back-off at once and the repeats
// fail the motion ("WheeldropMotionFail", the run ends in the error state); after the charge the
// ring starts afresh and the robot backs away. Without a charge the kept point still holds the
// back-off (the known edge behind wins).
TEST(MotionCliff, EdgesKeptFromBeforeAChargeDoNotHoldTheBackOff) {
    for (const bool bCharged : {true, false}) {
        SCOPED_TRACE(bCharged ? "charged between the legs" : "no charge");
        motion_test::CMotionServiceBench bench;
        bench.AnswerState();
        // The first leg: an edge at x = 1500 is met and kept.
        CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        robot.SetCliff([](double x, double) { return x > 1500.0; });
        bench.Navi().MoveToAbsolutePose(3000, 0, 300, 45, eAVOIDANCEMODE_KEEP_RIGHT, 0, 1, 0, false, 0,
                                        false);
        bench.Pump();
        for (int i = 0; i < 400; ++i)
            motion_test::DriveService(bench, robot);
        int anX[CLIFF_MAP_CAPACITY];
        int anY[CLIFF_MAP_CAPACITY];
        IMotion* poCliff = bench.Service().GetContext().Motion(eMOTION_CLIFF);
        ASSERT_GT(poCliff->SetCliffMapState(anX, anY, CLIFF_MAP_CAPACITY, 0), 0);
        bench.Navi().Stop(0, 0);
        bench.Pump();
        motion_test::DriveService(bench, robot);
        if (bCharged) {
            bench.Event(0xC2000000, 0x2000000);
            motion_test::DriveService(bench, robot);
            bench.Event(0xC2000000, 0);
        }
        // The next leg, in the drifted frame: the same edge now 1840 mm out, the robot heading for
        // it with its centre sensor over the drop and the kept point 180 mm behind it.
        CMotionTestRobot later(1680.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        later.SetCliff([](double x, double) { return x > 1840.0; });
        bench.TakeReports();
        bench.Navi().MoveToAbsolutePose(3000, 0, 300, 45, eAVOIDANCEMODE_KEEP_RIGHT, 0, 1, 0, false, 0,
                                        false);
        bench.Pump();
        bool bFailed = false;
        double dLeast = later.X();
        for (int i = 0; i < 150 && !bFailed; ++i) {
            motion_test::DriveService(bench, later);
            dLeast = std::min(dLeast, later.X());
            for (const auto& oReport : bench.TakeReports())
                bFailed = bFailed || oReport.nId == 0x20A;
        }
        EXPECT_EQ(!bCharged, bFailed);
        if (bCharged) {
            EXPECT_LT(dLeast, 1680.0 - 40.0);
        }
    }
}

}  // namespace
