#include "Motion/motion_wheel_drop.h"

#include <gtest/gtest.h>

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

void WheelDrop(CMotionDriver& driver, bool left, bool right, int mode, int possible = 1) {
    driver.Sender().DoWheelDropMotion(left, right, mode, possible);
    driver.Command();
}

// Steps at a fixed pose until the motion ends or `maxSteps` have run; the commands as runs of
// equal (v, w) and the final state.
std::vector<Run_t> Steps(CMotionDriver& driver, int maxSteps, int* finalState, int x = 0) {
    std::vector<Run_t> vecRuns;
    *finalState = eMOTION_STATE_RUNNING;
    for (int i = 0; i < maxSteps && *finalState == eMOTION_STATE_RUNNING; ++i) {
        *finalState = driver.Step(ClearPacket(x, 0, 0));
        const Command_t stCommand(driver.V(), driver.W());
        if (vecRuns.empty() || vecRuns.back().stCommand != stCommand)
            vecRuns.push_back({0, stCommand});
        ++vecRuns.back().nCount;
    }
    return vecRuns;
}

bool operator==(const Run_t& a, const Run_t& b) {
    return a.nCount == b.nCount && a.stCommand == b.stCommand;
}

std::ostream& operator<<(std::ostream& out, const Run_t& r) {
    return out << r.nCount << " x (" << r.stCommand.first << ", " << r.stCommand.second << ")";
}

TEST(MotionWheelDrop, RocksUntilTheWheelsAreBackThenBacksOffTurnsAndDrivesOff) {
    CMotionDriver driver(new CMotionWheelDrop(eMOTION_WHEEL_DROP));
    EXPECT_STREQ("WheelDropMotion", driver.Motion().GetName());
    EXPECT_EQ(1, driver.Motion().IsEmergencyMotion());
    EXPECT_EQ(0, driver.Motion().GetDisabledEmergencyMotion());
    WheelDrop(driver, true, false, eAVOIDANCEMODE_KEEP_RIGHT);
    int nState = 0;
    std::vector<Run_t> vecRuns = Steps(driver, 50, &nState, 1000);
    EXPECT_EQ(std::vector<Run_t>({{50, {0, -90}}}), vecRuns);
    WheelDrop(driver, false, false, eAVOIDANCEMODE_KEEP_RIGHT);
    vecRuns = Steps(driver, 1000, &nState, 1000);
    const std::vector<Run_t> vecExpected = {
        {30, {-150, 0}},  // back off
        {2, {0, 0}},      // back-off ends
        {51, {0, 90}},    // turn away
        {50, {200, 0}},   // drive off
        {1, {0, 0}},      // complete
    };
    EXPECT_EQ(vecExpected, vecRuns);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
}

// Once the wheels are back the back-off counts its own steps, however long the rocking took,
// so it always ends: without a side to turn to after 59 steps at -150 mm/s (the first back-off
// is repeated), else after 30 and the turn.
TEST(MotionWheelDrop, BackOffIsBoundedHoweverLongTheRockingTook) {
    const struct {
        int nRockingSteps;
        int nMode;
        int nBackOffSteps;
    } cases[] = {
        {0, eAVOIDANCEMODE_STOP, 59},         {50, eAVOIDANCEMODE_STOP, 59},
        {150, eAVOIDANCEMODE_STOP, 59},       {199, eAVOIDANCEMODE_STOP, 59},
        {250, eAVOIDANCEMODE_STOP, 30},       {150, eAVOIDANCEMODE_KEEP_LEFT, 30},
        {250, eAVOIDANCEMODE_KEEP_RIGHT, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nRockingSteps << " rocking steps, mode " << c.nMode);
        CMotionDriver driver(new CMotionWheelDrop(eMOTION_WHEEL_DROP));
        WheelDrop(driver, false, true, c.nMode);
        int nState = 0;
        Steps(driver, c.nRockingSteps, &nState, 2000);
        WheelDrop(driver, false, false, c.nMode);
        int nBackOff = 0;
        for (int i = 0; i < 1000 && nState == eMOTION_STATE_RUNNING; ++i) {
            nState = driver.Step(ClearPacket(2000, 0, 0));
            nBackOff += driver.V() == -150 ? 1 : 0;
        }
        EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, nState);
        EXPECT_EQ(c.nBackOffSteps, nBackOff);
    }
}

// A wheel that stays down through the three rocking phases of 201 steps fails the motion.
TEST(MotionWheelDrop, WheelThatStaysDownFails) {
    CMotionDriver driver(new CMotionWheelDrop(eMOTION_WHEEL_DROP));
    WheelDrop(driver, true, true, eAVOIDANCEMODE_KEEP_LEFT);
    int nState = 0;
    const std::vector<Run_t> vecRuns = Steps(driver, 1000, &nState, 3000);
    const std::vector<Run_t> vecExpected = {{201, {0, -90}}, {201, {0, 90}}, {201, {0, -100}}};
    EXPECT_EQ(vecExpected, vecRuns);
    EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_FAIL, nState);
    EXPECT_EQ(CMotionWheelDrop::ePHASE_IDLE, static_cast<CMotionWheelDrop&>(driver.Motion()).GetPhase());
}

// A command that answers an emergency stop ends the motion at rest with state 7.
TEST(MotionWheelDrop, ImpossibleEndsAtOnce) {
    CMotionDriver driver(new CMotionWheelDrop(eMOTION_WHEEL_DROP));
    WheelDrop(driver, true, false, eAVOIDANCEMODE_KEEP_LEFT);
    driver.Step(ClearPacket());
    WheelDrop(driver, true, false, eAVOIDANCEMODE_STOP, 0);
    EXPECT_EQ(eMOTION_STATE_COMPLETE, driver.Step(ClearPacket()));
    EXPECT_EQ(0, driver.V());
    EXPECT_EQ(0, driver.W());
}

// Drops again and again without 100 mm or 10 degrees of movement fail after ten; after five the
// rocking turns the other way. After five drops that are not away from the place of the last
// wheel-drop command it drives straight back and forth instead of turning.
TEST(MotionWheelDrop, RepeatedDropsAtOnePlace) {
    const struct {
        const char* pcName;
        int nStepmm;  // movement between the drops
        uint8_t nAway;
        int nDrops;
        int nState;
        Command_t stCommand;  // of the last drop's first step
    } cases[] = {
        {"3 drops in place", 0, 0, 4, eMOTION_STATE_RUNNING, {0, -90}},
        {"6 drops in place", 0, 0, 7, eMOTION_STATE_RUNNING, {-350, 0}},
        // The count of drops away from the first drop's place starts again after ten.
        {"10 drops in place", 0, 0, 11, eMOTION_STATE_RUNNING, {0, 90}},
        {"11 drops in place", 0, 0, 12, eMOTION_STATE_EMERGENCYMOTION_FAIL, {12345, 12345}},
        {"6 drops while moving", 200, 0, 7, eMOTION_STATE_RUNNING, {-350, 0}},
        {"6 drops in place away from the first", 0, 1, 7, eMOTION_STATE_RUNNING, {0, -90}},
        {"20 drops in place away from the first", 0, 1, 21, eMOTION_STATE_RUNNING, {0, -90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionWheelDrop(eMOTION_WHEEL_DROP));
        driver.RobotState().m_nAwayFromWheelDropPosition = c.nAway;
        int nState = eMOTION_STATE_RUNNING;
        for (int i = 0; i < c.nDrops; ++i) {
            WheelDrop(driver, true, false, eAVOIDANCEMODE_KEEP_RIGHT);
            // The first drop is far from anything before.
            nState = driver.Step(ClearPacket(10000 + c.nStepmm * i, 0, 0));
        }
        EXPECT_EQ(c.nState, nState);
        EXPECT_EQ(c.stCommand, Command_t(driver.V(), driver.W()));
    }
}

// Through the service: a wheel drops while the wall follower drives. The robot rocks until the
// wheel is back, backs off, turns away and drives off, then the wall follower has the wheel
// again; a wheel that stays down fails the motion and the service reports failure 0 and stops.
TEST(MotionWheelDrop, DropDuringWallFollowingThroughTheService) {
    for (bool bWheelComesBack : {true, false}) {
        SCOPED_TRACE(bWheelComesBack ? "wheel comes back" : "wheel stays down");
        motion_test::CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().FollowWall(50, 250, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false, 0);
        bench.Pump();
        for (int i = 0; i < 20; ++i)
            bench.Drive(ClearPacket(5000 + 5 * i, 0, 0));
        bench.TakeMotionStates();
        bench.Event(0x30, 0x1000000);  // left wheel dropped
        EXPECT_EQ(eMOTION_WHEEL_DROP, bench.Service().GetContext().CurrentNumber());
        std::vector<int> vecStates;
        std::vector<motion_test::MotionReport_t> vecReports;
        int nRocking = 0;
        int nBackOff = 0;
        int nTurning = 0;
        for (int i = 0; i < 800; ++i) {
            if (bWheelComesBack && i == 60)
                bench.Event(0x30, 0x2000000);  // back on the floor
            const motion_test::WheelCommand_t stWheel = bench.Drive(ClearPacket(5100, 0, 0));
            nRocking += i < 60 && stWheel.nV == 0 && stWheel.nW < 0 ? 1 : 0;
            nBackOff += stWheel.nV < -100 ? 1 : 0;
            nTurning += i > 60 && stWheel.nV == 0 && stWheel.nW > 60 ? 1 : 0;
            for (const motion_test::MotionReport_t& stReport : bench.TakeReports()) {
                vecReports.push_back(stReport);
                if (stReport.nId == eMOTIONSERVICE_PUBLISH_MOTIONSTATE &&
                    stReport.nFirst == eMOTION_WHEEL_DROP)
                    vecStates.push_back(stReport.nSecond);
            }
        }
        EXPECT_GT(nRocking, 30);
        ASSERT_FALSE(vecStates.empty());
        if (bWheelComesBack) {
            EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_COMPLETE, vecStates.back());
            EXPECT_GT(nBackOff, 10);
            EXPECT_GT(nTurning, 20);
            EXPECT_EQ(eMOTION_WALL_FOLLOWING, bench.Service().GetContext().CurrentNumber());
        } else {
            EXPECT_EQ(eMOTION_STATE_EMERGENCYMOTION_FAIL, vecStates.back());
            EXPECT_EQ(0, nBackOff);
            bool bFailure = false;
            for (const motion_test::MotionReport_t& stReport : vecReports)
                bFailure =
                    bFailure || (stReport.nId == eMOTIONSERVICE_PUBLISH_MOTIONFAIL && stReport.nFirst == 0);
            EXPECT_TRUE(bFailure);
            EXPECT_EQ(eMOTION_STOP, bench.Service().GetContext().CurrentNumber());
        }
    }
}

}  // namespace
