#include "Motion/motion_bumping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"
#include "support/port_map_fixture.h"

using motion_test::ClearPacket;
using motion_test::CMotionDriver;
using motion_test::CMotionTestRobot;
using motion_test::RunInRoom;

namespace {

constexpr ProfileConditions_t kBumpingProfile = {false, false, true, -1};

// A bump command as the service sends it, followed by the safe level it hands on.
void Bump(CMotionDriver& driver, uint32_t bits, int mode, int motionNumber = eMOTION_MOVE_BY_VELOCITY,
          bool option = false, int safeLevel = 0) {
    driver.Sender().DoBumpingMotion(static_cast<int>(bits), mode, true, option, motionNumber);
    driver.Command();
    driver.Motion().SetSafeMode(safeLevel);
}

CMotionBumping& Bumping(CMotionDriver& driver) {
    return static_cast<CMotionBumping&>(driver.Motion());
}

// A bump at (x, y) facing +x, then a step 100 mm back that ends the back-off: a bump that comes
// while backing off is not acted on.
int BumpAndBackOff(CMotionDriver& driver, int x, int y, int motionNumber, bool option = false,
                   int safeLevel = 0) {
    Bump(driver, eBUMP_FRONT, eAVOIDANCEMODE_KEEP_RIGHT, motionNumber, option, safeLevel);
    const int nState = driver.Step(ClearPacket(x, y, 0));
    if (Bumping(driver).GetPhase() == CMotionBumping::ePHASE_BACK_OFF)
        driver.Step(ClearPacket(x - 100, y, 0));
    return nState;
}

// Phases in the order they were first entered.
std::vector<int> PhaseOrder(const std::vector<int>& phases) {
    std::vector<int> vecOrder;
    for (int nPhase : phases) {
        if (vecOrder.empty() || vecOrder.back() != nPhase)
            vecOrder.push_back(nPhase);
    }
    return vecOrder;
}

// Front bump with avoidance mode 0: backs off about 28 mm, reversing, then reports 6.
TEST(MotionBumping, FrontBumpWithoutASideOnlyBacksOff) {
    CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
    EXPECT_STREQ("BumpingMotion", driver.Motion().GetName());
    EXPECT_EQ(1, driver.Motion().IsEmergencyMotion());
    EXPECT_EQ(0, driver.Motion().GetAvoidanceMode());
    Bump(driver, eBUMP_FRONT, eAVOIDANCEMODE_STOP);
    CMotionTestRobot robot(20000.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    bool bReversing = true;
    const auto stRun = RunInRoom(
        driver, robot, 200,
        [&](int state, int v, int w) {
            if (state != eMOTION_STATE_RUNNING)
                return;
            EXPECT_GE(v, -200);
            EXPECT_LE(v, -50);
            EXPECT_EQ(0, w);
            EXPECT_EQ(eDISABLE_DOORSILL, driver.Motion().GetDisabledEmergencyMotion());
            bReversing = bReversing && driver.Motion().GetReverseState();
        },
        eMOTION_STATE_EMERGENCYMOTION_COMPLETE, kBumpingProfile);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, stRun.nState);
    EXPECT_TRUE(bReversing);
    EXPECT_FALSE(driver.Motion().GetReverseState());
    EXPECT_LE(stRun.nSteps, 51);
    EXPECT_LT(robot.X() - 20000.0, -25.0);
    EXPECT_GT(robot.X() - 20000.0, -40.0);
    EXPECT_EQ(0, driver.Motion().GetDisabledEmergencyMotion());
}

// A front bump at a wall with the obstacle kept on the right (mode 2) or on the left (mode 3):
// back off, turn away until the front is clear, drive on curving back towards the obstacle's
// side until something is ahead again, state 6; no contact on the way.
TEST(MotionBumping, FrontBumpBacksOffTurnsAwayAndDrivesOn) {
    const struct {
        int nMode;
        double dSign;  // turning direction away from the obstacle
    } cases[] = {{eAVOIDANCEMODE_KEEP_RIGHT, 1.0}, {eAVOIDANCEMODE_KEEP_LEFT, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMode);
        CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
        Bump(driver, eBUMP_FRONT, c.nMode);
        // Touching a wall straight ahead.
        CMotionTestRobot robot(30000.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
        robot.AddWall(30171.0, -3000.0, 30171.0, 3000.0);
        std::vector<int> vecPhases;
        double dMostTurned = 0.0;
        int nDriveOnV = -1;
        int nDriveOnW = 0;
        const auto stRun = RunInRoom(
            driver, robot, 1000,
            [&](int, int v, int w) {
                vecPhases.push_back(Bumping(driver).GetPhase());
                dMostTurned = std::max(dMostTurned, c.dSign * robot.HeadingDegrees());
                if (Bumping(driver).GetPhase() == CMotionBumping::ePHASE_DRIVE_ON) {
                    nDriveOnV = v;
                    nDriveOnW = w;
                }
            },
            eMOTION_STATE_EMERGENCYMOTION_COMPLETE, kBumpingProfile);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, stRun.nState);
        const std::vector<int> vecExpected = {CMotionBumping::ePHASE_BACK_OFF, CMotionBumping::ePHASE_TURN,
                                              CMotionBumping::ePHASE_DRIVE_ON, CMotionBumping::ePHASE_IDLE};
        EXPECT_EQ(vecExpected, PhaseOrder(vecPhases));
        EXPECT_GT(dMostTurned, 40.0);
        EXPECT_EQ(170, nDriveOnV);
        EXPECT_EQ(-c.dSign * 45, nDriveOnW);
        EXPECT_GT(robot.SmallestClearance(), -1.0);
    }
}

// A rear bump drives forward about 11 mm, turns away and reports 6 without driving on.
TEST(MotionBumping, RearBumpDrivesForwardAndTurnsAway) {
    CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
    Bump(driver, eBUMP_REAR, eAVOIDANCEMODE_KEEP_LEFT);
    CMotionTestRobot robot(40000.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    std::vector<int> vecPhases;
    double dFarthestForward = 0.0;
    const auto stRun = RunInRoom(
        driver, robot, 1000,
        [&](int, int, int) {
            vecPhases.push_back(Bumping(driver).GetPhase());
            dFarthestForward = std::max(dFarthestForward, robot.X() - 40000.0);
            EXPECT_FALSE(driver.Motion().GetReverseState());
        },
        eMOTION_STATE_EMERGENCYMOTION_COMPLETE, kBumpingProfile);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, stRun.nState);
    const std::vector<int> vecExpected = {CMotionBumping::ePHASE_BACK_OFF, CMotionBumping::ePHASE_TURN,
                                          CMotionBumping::ePHASE_IDLE};
    EXPECT_EQ(vecExpected, PhaseOrder(vecPhases));
    EXPECT_GT(dFarthestForward, 8.0);
    EXPECT_LT(dFarthestForward, 20.0);
    EXPECT_LT(robot.HeadingDegrees(), -40.0);
}

// Known cliff points right behind the robot turn backing off into driving forward at 150 mm/s;
// on the first step after the command the back-off ends at once, later within four steps.
TEST(MotionBumping, KnownCliffBehindStopsTheBackOff) {
    const struct {
        const char* pcName;
        int nBehindmm;
        int nFromStep;  // the cliff is known from this step on
        int nEndStep;   // 0: the cliff does not count
    } cases[] = {
        {"190 mm behind from the start", 190, 1, 1},
        {"175 mm behind from the start", 175, 1, 1},
        {"190 mm behind from step 3", 190, 3, 6},
        {"230 mm behind", 230, 1, 0},
        {"160 mm behind", 160, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
        Bump(driver, eBUMP_FRONT, eAVOIDANCEMODE_STOP);
        // Robot at (5000, 7000) facing -y: behind it lies +y.
        int anX[CLIFF_MAP_CAPACITY] = {5000};
        int anY[CLIFF_MAP_CAPACITY] = {7000 + c.nBehindmm};
        int nEnd = 0;
        for (int nStep = 1; nStep <= 60 && nEnd == 0; ++nStep) {
            driver.Motion().SetCliffMapState(anX, anY, CLIFF_MAP_CAPACITY, nStep >= c.nFromStep ? 1 : 0);
            // The robot does not get away (stuck), so only the cliff can end it early.
            const int nState = driver.Step(ClearPacket(5000, 7000, -9000));
            if (nState == eMOTION_STATE_EMERGENCYMOTION_COMPLETE) {
                nEnd = nStep;
            } else if (c.nEndStep != 0 && nStep >= c.nFromStep) {
                EXPECT_EQ(150, driver.V()) << "step " << nStep;
            }
        }
        EXPECT_EQ(c.nEndStep == 0 ? 51 : c.nEndStep, nEnd);
    }
}

// The fifth and later bumps that come while the motion runs slow the drive-on; the option flag
// and the safe level choose the curve.
TEST(MotionBumping, DriveOnSpeedAndCurve) {
    const struct {
        const char* pcName;
        int nRepeats;  // bump commands that came while the bumping motion ran
        bool bOption;
        int nSafeLevel;
        int nV;
        int nW;
    } cases[] = {
        {"first bump", 0, false, 0, 170, -45},        {"fourth in a row", 3, false, 0, 170, -45},
        {"fifth in a row", 4, false, 0, 140, -45},    {"sixth in a row", 5, false, 0, 110, -45},
        {"narrow at level 2", 0, false, 2, 170, -35}, {"option at level 2", 0, true, 2, 170, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
        // Each bump a metre from the last, so none counts as the same spot.
        for (int i = 0; i <= c.nRepeats; ++i)
            BumpAndBackOff(driver, -60000 + 1000 * i, 3000, i == 0 ? eMOTION_WALL_FOLLOWING : eMOTION_BUMPING,
                           c.bOption, c.nSafeLevel);
        // Turns; the front clears once the heading is well away.
        int nState = eMOTION_STATE_RUNNING;
        for (int nHeading = 0;
             nHeading < 18000 && Bumping(driver).GetPhase() != CMotionBumping::ePHASE_DRIVE_ON &&
             nState == eMOTION_STATE_RUNNING;
             nHeading += 120)
            nState = driver.Step(ClearPacket(-60100 + 1000 * c.nRepeats, 3000, nHeading));
        ASSERT_EQ(CMotionBumping::ePHASE_DRIVE_ON, Bumping(driver).GetPhase());
        EXPECT_EQ(eMOTION_STATE_RUNNING, driver.Step(ClearPacket(-60100 + 1000 * c.nRepeats, 3000, 9000)));
        EXPECT_EQ(c.nV, driver.V());
        EXPECT_EQ(c.nW, driver.W());
        // Something ahead within the threshold (230 mm when narrow) ends the drive at rest.
        SensorData_t s = ClearPacket(-60100 + 1000 * c.nRepeats, 3000, 9000);
        s.m_anUltrasonic[0] = static_cast<int16_t>(c.nSafeLevel > 1 && !c.bOption ? 220 : 120);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, driver.Step(s));
        EXPECT_EQ(0, driver.V());
        EXPECT_EQ(0, driver.W());
    }
}

// More than five bumps within 100 mm of each other switch to the escape; further bumps are
// ignored while escaping; once 50 mm away the robot follows the wall on its right for a while.
TEST(MotionBumping, RepeatedBumpsAtOneSpotEscapeAndFollowTheWall) {
    CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
    // A first bump at a fresh spot restarts the count.
    BumpAndBackOff(driver, -70000, 0, eMOTION_WALL_FOLLOWING);
    EXPECT_EQ(0, Bumping(driver).GetStuckCount());
    for (int i = 1; i <= 6; ++i) {
        BumpAndBackOff(driver, -70000 + 10 * i, 0, eMOTION_BUMPING);
        EXPECT_EQ(i, Bumping(driver).GetStuckCount());
    }
    ASSERT_EQ(CMotionBumping::ePHASE_ESCAPE, Bumping(driver).GetPhase());
    // Free all round: the first escape action drives straight on fast.
    EXPECT_EQ(400, driver.V());
    EXPECT_EQ(0, driver.W());
    Bump(driver, eBUMP_FRONT, eAVOIDANCEMODE_KEEP_RIGHT, eMOTION_BUMPING);
    SensorData_t s = ClearPacket(-69940, 0, 0);
    s.m_anUltrasonic[0] = s.m_anUltrasonic[1] = 100;  // both front sensors see something
    driver.Step(s);
    EXPECT_EQ(CMotionBumping::ePHASE_ESCAPE, Bumping(driver).GetPhase());
    EXPECT_EQ(6, Bumping(driver).GetStuckCount());
    EXPECT_EQ(-400, driver.V());
    // 51 mm from the bump: the escape has worked.
    EXPECT_EQ(eMOTION_STATE_RUNNING, driver.Step(ClearPacket(-69889, 0, 0)));
    EXPECT_EQ(CMotionBumping::ePHASE_FOLLOW_WALL, Bumping(driver).GetPhase());
    EXPECT_EQ(0, Bumping(driver).GetStuckCount());
    // A wall 200 mm on the right front: taken up, then followed (state 1).
    s = ClearPacket(-69889, 0, 0);
    s.m_anUltrasonic[1] = 200;
    EXPECT_EQ(eMOTION_STATE_RUNNING, driver.Step(s));
    EXPECT_EQ(eMOTION_STATE_WALL_RIGHT, driver.Step(s));
    EXPECT_GT(driver.V(), 0);
    EXPECT_GT(driver.W(), 0);  // 20 mm nearer than 220: away from the wall
    // Nothing on the right: searches for it turning right.
    driver.Step(ClearPacket(-69889, 0, 0));
    EXPECT_EQ(200, driver.V());
    EXPECT_EQ(-60, driver.W());
    // A metre from where the escape started the motion ends.
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, driver.Step(ClearPacket(-68888, 0, 0)));
}

// The stuck count survives the end of the motion; a bump that raises it above 20 ends the
// motion at once.
TEST(MotionBumping, TooManyBumpsAtOneSpotEndTheMotionAtOnce) {
    CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
    BumpAndBackOff(driver, -80000, 0, eMOTION_WALL_FOLLOWING);
    int nState = eMOTION_STATE_RUNNING;
    int nBumps = 0;
    while (nState != eMOTION_STATE_EMERGENCYMOTION_COMPLETE && nBumps < 40) {
        // Left for another motion while escaping: the service resets it.
        if (Bumping(driver).GetPhase() == CMotionBumping::ePHASE_ESCAPE)
            driver.Motion().ResetMotion(0);
        ++nBumps;
        nState = BumpAndBackOff(driver, -80000, 0, eMOTION_WALL_FOLLOWING);
    }
    EXPECT_EQ(21, nBumps);
    EXPECT_EQ(0, Bumping(driver).GetStuckCount());
    EXPECT_EQ(CMotionBumping::ePHASE_IDLE, Bumping(driver).GetPhase());
}

// Whatever the phase, the motion ends 10 s after its last command.
TEST(MotionBumping, EndsTenSecondsAfterTheCommand) {
    CMotionDriver driver(new CMotionBumping(eMOTION_BUMPING));
    Bump(driver, eBUMP_FRONT, eAVOIDANCEMODE_KEEP_LEFT);
    driver.Step(ClearPacket(-90000, 0, 0));
    // Obstacles all round keep it turning.
    SensorData_t s = ClearPacket(-90100, 0, 0);
    s.m_anUltrasonic[0] = s.m_anUltrasonic[1] = 60;
    s.m_anPSDRangemm[0] = s.m_anPSDRangemm[1] = 30;
    for (int nStep = 2; nStep <= 500; ++nStep)
        ASSERT_EQ(eMOTION_STATE_RUNNING, driver.Step(s)) << "step " << nStep;
    EXPECT_EQ(CMotionBumping::ePHASE_TURN, Bumping(driver).GetPhase());
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, driver.Step(s));
    EXPECT_EQ(CMotionBumping::ePHASE_IDLE, Bumping(driver).GetPhase());
}

// Through the service: a front bump while the wall follower drives (wheel current too) gives the
// back-off, the turn away from the right side, the drive on and state 6, after which the wall
// follower drives on; the bump is logged to the black box with its kind.
TEST(MotionBumping, FrontBumpDuringWallFollowingThroughTheService) {
    motion_test::CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().FollowWall(50, 250, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false, 0);
    bench.Pump();
    CMotionTestRobot robot(0.0, 0.0, 0.0, motion_test::WALL_FOLLOWER_SETUP);
    for (int i = 0; i < 30; ++i)
        motion_test::DriveService(bench, robot);
    bench.TakeMotionStates();
    bench.TakeSelfCommands();
    while (!test_support::ReceiveFrame("/BlackBox", 0).empty()) {
    }

    bench.Event(0x30, eBUMP_FRONT | eBUMP_WHEEL_CURRENT);
    EXPECT_EQ(std::vector<int>({eMOTION_BUMPING}), bench.TakeSelfCommands());
    const double dBumpX = robot.X();
    double dLeastX = dBumpX;
    double dMostTurned = 0.0;
    bool bEnded = false;
    int nStepsAfter = 0;
    for (int i = 0; i < 1000 && nStepsAfter < 60; ++i) {
        motion_test::DriveService(bench, robot);
        dLeastX = std::min(dLeastX, robot.X());
        dMostTurned = std::max(dMostTurned, robot.HeadingDegrees());
        for (const auto& oState : bench.TakeMotionStates())
            bEnded = bEnded || (oState.first == eMOTION_BUMPING && oState.second == 6);
        nStepsAfter += bEnded ? 1 : 0;
    }
    EXPECT_TRUE(bEnded);
    EXPECT_LT(dLeastX - dBumpX, -20.0);
    EXPECT_GT(dMostTurned, 40.0);
    // The wall follower has the wheel again and drives on.
    EXPECT_EQ(eMOTION_WALL_FOLLOWING, bench.Service().GetContext().CurrentNumber());
    EXPECT_GT(motion_test::DriveService(bench, robot).nV, 150);

    std::string strLogged;
    for (std::vector<unsigned char> vecFrame = test_support::ReceiveFrame("/BlackBox", 0); !vecFrame.empty();
         vecFrame = test_support::ReceiveFrame("/BlackBox", 0))
        strLogged.append(vecFrame.begin(), vecFrame.end());
    EXPECT_NE(std::string::npos, strLogged.find("Bumping"));
    EXPECT_NE(std::string::npos, strLogged.find("wheel current"));
    EXPECT_NE(std::string::npos, strLogged.find("CURRENTBUMPING"));
}

}  // namespace
