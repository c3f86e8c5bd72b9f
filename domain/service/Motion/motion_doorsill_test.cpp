#include "Motion/motion_doorsill.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

using motion_test::ClearPacket;
using motion_test::CMotionDriver;

namespace {

using Command_t = std::pair<int, int>;  // v, w
struct Run_t {
    int nCount;
    Command_t stCommand;
};

bool operator==(const Run_t& a, const Run_t& b) {
    return a.nCount == b.nCount && a.stCommand == b.stCommand;
}

std::ostream& operator<<(std::ostream& out, const Run_t& r) {
    return out << r.nCount << " x (" << r.stCommand.first << ", " << r.stCommand.second << ")";
}

constexpr short kSill = 0x02;

void Doorsill(CMotionDriver& driver, int noClimb, int mode, int motionState, short left, short centre,
              short right, bool active = true) {
    const short anWords[3] = {left, centre, right};
    driver.Sender().DoDoorsillMotion(noClimb, mode, motionState, anWords, active);
    driver.Command();
}

CMotionDoorsill& Sill(CMotionDriver& driver) {
    return static_cast<CMotionDoorsill&>(driver.Motion());
}

// Steps with the packet until the motion ends; the commands as runs of equal (v, w).
std::vector<Run_t> Steps(CMotionDriver& driver, const SensorData_t& s, int* finalState, int maxSteps = 2000) {
    std::vector<Run_t> vecRuns;
    *finalState = eMOTION_STATE_RUNNING;
    for (int i = 0; i < maxSteps && *finalState == eMOTION_STATE_RUNNING; ++i) {
        *finalState = driver.Step(s);
        const Command_t stCommand(driver.V(), driver.W());
        if (vecRuns.empty() || vecRuns.back().stCommand != stCommand)
            vecRuns.push_back({0, stCommand});
        ++vecRuns.back().nCount;
    }
    return vecRuns;
}

// Climbing steers by the sensors that see the sill and the side of the wall the interrupted
// wall follower kept (its state 1 right, 2 left).
TEST(MotionDoorsill, ClimbsOverTheSillSteeringBySides) {
    const struct {
        const char* pcName;
        int nMotionState;
        short nLeft, nCentre, nRight;
        int nSideCode;
        int nW;
    } cases[] = {
        {"not following, left", 0, kSill, 0, 0, 1, 0},       {"left wall, left", 2, kSill, 0, 0, 2, 50},
        {"left wall, right", 2, 0, 0, kSill, 4, -30},        {"left wall, centre", 2, 0, kSill, 0, 4, -30},
        {"left wall, both sides", 2, kSill, 0, kSill, 1, 0}, {"right wall, right", 1, 0, 0, kSill, 3, -50},
        {"right wall, left", 1, kSill, 0, 0, 5, 30},         {"right wall, centre", 1, 0, kSill, 0, 5, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
        Doorsill(driver, 0, eAVOIDANCEMODE_KEEP_RIGHT, c.nMotionState, c.nLeft, c.nCentre, c.nRight);
        EXPECT_EQ(c.nSideCode, Sill(driver).GetSideCode());
        int nState = 0;
        const std::vector<Run_t> vecRuns = Steps(driver, ClearPacket(), &nState);
        EXPECT_EQ(std::vector<Run_t>({{81, {200, c.nW}}}), vecRuns);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
        EXPECT_EQ(CMotionDoorsill::ePHASE_IDLE, Sill(driver).GetPhase());
    }
}

// Something close ahead shortens the climb: 85 mm ends it on the third step.
TEST(MotionDoorsill, ObstacleAheadShortensTheClimb) {
    const struct {
        int nUltrasonic;
        int nSteps;
    } cases[] = {{250, 81}, {100, 81}, {95, 5}, {85, 3}, {75, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nUltrasonic);
        CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
        Doorsill(driver, 0, eAVOIDANCEMODE_STOP, 0, 0, kSill, 0);
        SensorData_t s = ClearPacket();
        s.m_anUltrasonic[1] = static_cast<int16_t>(c.nUltrasonic);
        int nState = 0;
        const std::vector<Run_t> vecRuns = Steps(driver, s, &nState);
        ASSERT_EQ(1u, vecRuns.size());
        EXPECT_EQ(c.nSteps, vecRuns[0].nCount);
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
    }
}

// Avoiding a sill under the left sensor with the obstacle on the left (mode 3): back off, turn
// 21 steps clockwise, sidestep 76 steps, turn back 21 steps, drive on; without a side to turn to
// it only backs off, for 80 steps.
TEST(MotionDoorsill, AvoidsTheSillWithASidestep) {
    const struct {
        const char* pcName;
        int nMode;
        std::vector<Run_t> vecExpected;
    } cases[] = {
        {"mode 3",
         eAVOIDANCEMODE_KEEP_LEFT,
         {{1, {-50, 0}},
          {49, {-200, 0}},
          {1, {0, 0}},
          {21, {0, -90}},
          {76, {200, 0}},
          {21, {0, 90}},
          {100, {200, 0}},
          {1, {0, 0}}}},
        {"mode 2",
         eAVOIDANCEMODE_KEEP_RIGHT,
         {{1, {-50, 0}},
          {49, {-200, 0}},
          {1, {0, 0}},
          {71, {0, 90}},
          {76, {200, 0}},
          {71, {0, -90}},
          {100, {200, 0}},
          {1, {0, 0}}}},
        {"mode 0", eAVOIDANCEMODE_STOP, {{1, {-50, 0}}, {79, {-200, 0}}, {1, {0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
        Doorsill(driver, 1, c.nMode, 0, kSill, 0, 0);
        int nState = 0;
        EXPECT_EQ(c.vecExpected, Steps(driver, ClearPacket(), &nState));
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
    }
}

// A known cliff right behind turns the back-off into driving forward; on the first step it ends
// the back-off at once.
TEST(MotionDoorsill, KnownCliffBehindEndsTheBackOff) {
    CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
    int anX[CLIFF_MAP_CAPACITY] = {-190};
    int anY[CLIFF_MAP_CAPACITY] = {0};
    EXPECT_EQ(-1, driver.Motion().SetCliffMapState(anX, anY, CLIFF_MAP_CAPACITY, 1));
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, kSill, 0);
    EXPECT_EQ(eMOTION_STATE_RUNNING, driver.Step(ClearPacket()));
    EXPECT_EQ(Command_t(0, 0), Command_t(driver.V(), driver.W()));
    EXPECT_EQ(CMotionDoorsill::ePHASE_TURN_AWAY, Sill(driver).GetPhase());
    driver.Step(ClearPacket());
    EXPECT_EQ(Command_t(0, 90), Command_t(driver.V(), driver.W()));
}

// A sill seen again while backing off, or early in the turn, continues the sidestep; later it
// starts the avoidance again.
TEST(MotionDoorsill, RepeatedSillCommands) {
    CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    for (int i = 0; i < 30; ++i)
        driver.Step(ClearPacket());
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    for (int i = 0; i < 21; ++i)
        driver.Step(ClearPacket());
    ASSERT_EQ(CMotionDoorsill::ePHASE_TURN_AWAY, Sill(driver).GetPhase());
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    driver.Step(ClearPacket());
    EXPECT_EQ(CMotionDoorsill::ePHASE_TURN_AWAY, Sill(driver).GetPhase());
    for (int i = 0; i < 25; ++i)
        driver.Step(ClearPacket());
    ASSERT_EQ(CMotionDoorsill::ePHASE_SIDESTEP, Sill(driver).GetPhase());
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    driver.Step(ClearPacket());
    EXPECT_EQ(CMotionDoorsill::ePHASE_BACK_OFF, Sill(driver).GetPhase());
    EXPECT_EQ(Command_t(-50, 0), Command_t(driver.V(), driver.W()));
}

// Something in the way of the sidestep turns the robot until the way is free.
TEST(MotionDoorsill, ObstacleDuringTheSidestepTurns) {
    CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    for (int i = 0; i < 72; ++i)
        driver.Step(ClearPacket());
    ASSERT_EQ(CMotionDoorsill::ePHASE_SIDESTEP, Sill(driver).GetPhase());
    SensorData_t s = ClearPacket();
    s.m_anPSDRangemm[1] = 99;
    int nState = 0;
    const std::vector<Run_t> vecRuns = Steps(driver, s, &nState);
    EXPECT_EQ(std::vector<Run_t>({{400, {0, -45}}, {1, {0, 0}}}), vecRuns);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
}

TEST(MotionDoorsill, InactiveEndsAtOnceAndResetIdles) {
    CMotionDriver driver(new CMotionDoorsill(eMOTION_DOORSILL));
    EXPECT_STREQ("DoorsillMotion", driver.Motion().GetName());
    EXPECT_EQ(1, driver.Motion().IsEmergencyMotion());
    Doorsill(driver, 0, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0, false);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, driver.Step(ClearPacket()));
    EXPECT_EQ(Command_t(0, 0), Command_t(driver.V(), driver.W()));
    Doorsill(driver, 1, eAVOIDANCEMODE_KEEP_LEFT, 0, kSill, 0, 0);
    driver.Step(ClearPacket());
    driver.Motion().ResetMotion(eMOTION_DOORSILL);
    EXPECT_EQ(CMotionDoorsill::ePHASE_IDLE, Sill(driver).GetPhase());
}

// Through the service: the wall follower drives over a sill under the centre sensor. With
// climbing enabled the robot climbs on at the climbing speed; with it disabled it backs off and
// sidesteps; either way the wall follower has the wheel again afterwards.
TEST(MotionDoorsill, SillDuringWallFollowingThroughTheService) {
    for (int nClimbing : {1, 0}) {
        SCOPED_TRACE(nClimbing ? "climbing" : "avoiding");
        motion_test::CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().SetDoorsillClimbingMotionEnable(nClimbing);
        bench.Navi().FollowWall(50, 250, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false, 0);
        bench.Pump();
        for (int i = 0; i < 40; ++i)
            bench.Drive(ClearPacket(8000 + 5 * i, 0, 0));
        bench.TakeMotionStates();
        SensorData_t s = ClearPacket(8200, 0, 0);
        s.m_anFloor[1] = kSill;
        bench.Drive(s);
        EXPECT_EQ(std::vector<int>({eMOTION_DOORSILL}), bench.TakeSelfCommands());
        EXPECT_EQ(eMOTION_DOORSILL, bench.Service().GetContext().CurrentNumber());
        bool bEnded = false;
        int nAt200 = 0;
        int nBackOff = 0;
        for (int i = 0; i < 600 && !bEnded; ++i) {
            const motion_test::WheelCommand_t stWheel = bench.Drive(ClearPacket(8200, 0, 0));
            // At the climbing or sidestep speed (the profile truncates on its way there).
            nAt200 += stWheel.nV >= 195 && stWheel.nW == 0 ? 1 : 0;
            nBackOff += stWheel.nV < -100 ? 1 : 0;
            for (const auto& oState : bench.TakeMotionStates())
                bEnded = bEnded || (oState.first == eMOTION_DOORSILL && oState.second == 6);
        }
        EXPECT_TRUE(bEnded);
        EXPECT_GT(nAt200, 50);
        if (nClimbing) {
            EXPECT_EQ(0, nBackOff);
        } else {
            EXPECT_GT(nBackOff, 30);
        }
        EXPECT_EQ(eMOTION_WALL_FOLLOWING, bench.Service().GetContext().CurrentNumber());
    }
}

}  // namespace
