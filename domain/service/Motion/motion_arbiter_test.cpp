// Which motion is current after commands and motion states, observed through the service.
#include "Motion/motion_arbiter.h"

#include <gtest/gtest.h>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"

using motion_test::CFakeMotion;
using motion_test::CFakeMotionOverride;
using motion_test::ClearPacket;
using motion_test::CMotionServiceBench;

namespace {

// Reads the number from the service's context, so a null current motion is left to CurrentNumber
// to handle.
int Current(CMotionServiceBench& bench) {
    return bench.Service().GetContext().CurrentNumber();
}

}  // namespace

// HandleCommand returns at once when the context has no motion for a number, so the velocity
// motion commanded first must stay current through all of them.
TEST(MotionArbiterTest, NumbersBeyondTheTableNeverBecomeCurrent) {
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Pump();
    for (int nNumber : {16, 17, 18, -1, 1000}) {
        SCOPED_TRACE(nNumber);
        bench.Navi().SendMessage(eMOTIONSERVICE_MOTION_COMMAND, nNumber, 0, -1);
        bench.Pump();
        EXPECT_EQ(Current(bench), eMOTION_MOVE_BY_VELOCITY);
    }
    // One of the numbers is the test-mode command, which sets this flag without becoming a motion.
    // The others leave the flag alone, since only a stop among the commands clears it.
    EXPECT_EQ(bench.Service().GetContext().m_nTestMode, 1);
}

TEST(MotionArbiterTest, TestDriveEndsAtACliffAndAtAStop) {
    struct Case {
        const char* pcName;
        bool bCliff;
    };
    // Both ways out of the test drive share the same checks: a cliff seen by a floor sensor, and a
    // Stop command from the navigation.
    for (const Case& c : {Case{"cliff", true}, Case{"stop", false}}) {
        SCOPED_TRACE(c.pcName);
        CMotionServiceBench bench;
        bench.Navi().StartTestMode1();
        bench.Pump();
        SensorData_t stPacket = ClearPacket();
        stPacket.m_anUltrasonic[0] = 100;  // the test drive does not look at obstacles
        int nV = 0;
        // One packet is one control step, and the speed needs several of them to climb to 300.
        for (int i = 0; i < 30; ++i)
            nV = bench.Drive(stPacket).nV;
        EXPECT_EQ(nV, 300);
        if (c.bCliff) {
            stPacket.m_anFloor[1] = 1;
        } else {
            bench.Navi().Stop(300, 1);
            bench.Pump();
        }
        // The very next step must already be slower, though not yet at rest.
        EXPECT_LT(bench.Drive(stPacket).nV, 300);
        // With the floor clear again, a speed of 0 at the end shows that the test drive is over
        // and not merely held by the cliff signal.
        stPacket.m_anFloor[1] = 0;
        for (int i = 0; i < 30; ++i)
            nV = bench.Drive(stPacket).nV;
        EXPECT_EQ(nV, 0);
        EXPECT_EQ(bench.Service().GetContext().m_nTestMode, 0);
    }
}

// The same command is sent twice, first while Stop is current and then over a velocity motion. The
// override is declared before the bench and so outlives it, as in the other tests with fakes.
TEST(MotionArbiterTest, StopRefusesEveryEmergencyMotionAnOrdinaryMotionAdmitsThem) {
    for (int nEmergency : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(nEmergency);
        CFakeMotionOverride oFake(nEmergency);
        CFakeMotion::Script(nEmergency).nEmergency = 1;
        CMotionServiceBench bench;
        bench.Navi().SendMessage(eMOTIONSERVICE_MOTION_COMMAND, nEmergency, 0, -1);
        bench.Pump();
        EXPECT_EQ(Current(bench), eMOTION_STOP);
        bench.Navi().MoveByVelocity(100, 0, 0);
        // Both messages wait for one Pump and are handled in order, so the velocity motion is
        // current by the time admission is decided.
        bench.Navi().SendMessage(eMOTIONSERVICE_MOTION_COMMAND, nEmergency, 0, -1);
        bench.Pump();
        EXPECT_EQ(Current(bench), nEmergency);
        EXPECT_EQ(bench.Service().GetContext().PreviousNumber(), eMOTION_MOVE_BY_VELOCITY);
        // One command although two were sent: OnCommand hands a message only to the motion that is
        // current, so the refused one never arrived.
        EXPECT_EQ(CFakeMotion::Script(nEmergency).nCommands, 1);
    }
}

TEST(MotionArbiterTest, FinishedEmergencyMotionHandsBackToTheInterruptedMotion) {
    CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
    CFakeMotionOverride oCliff(eMOTION_CLIFF);
    CFakeMotion::Script(eMOTION_CLIFF).nEmergency = 1;
    CMotionServiceBench bench;
    // A level is set so that the check below can see it handed again to the resumed motion.
    bench.Navi().SetSafeMode(2);
    bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
    bench.Navi().DoCliffMotion(2, nullptr, true, {0, 0}, eMOTION_WALL_FOLLOWING, 1);
    bench.Pump();
    EXPECT_EQ(Current(bench), eMOTION_CLIFF);
    EXPECT_EQ(bench.Service().GetContext().m_stRobotState.m_nInterruptedMotion, eMOTION_WALL_FOLLOWING);
    // Changed only after the Pump, so that the cliff motion first becomes current and then
    // finishes on the next packet.
    CFakeMotion::Script(eMOTION_CLIFF).nState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    // Empties the list, leaving only what the next step publishes.
    bench.TakeMotionStates();
    bench.Drive(ClearPacket());
    EXPECT_EQ(Current(bench), eMOTION_WALL_FOLLOWING);
    EXPECT_EQ(CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nLastResetArgument, eMOTION_WALL_FOLLOWING);
    EXPECT_EQ(CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nLastSafeMode, 2);
    const auto vecStates = bench.TakeMotionStates();
    ASSERT_EQ(vecStates.size(), 1u);
    // 6 is the completed emergency. The resumed wall following publishes nothing in the same step,
    // hence the single entry.
    EXPECT_EQ(vecStates[0], std::make_pair(int{eMOTION_CLIFF}, 6));
}

// The exception to the hand-back: with the velocity motion interrupted, CheckMotionState selects
// Stop instead of resuming it.
TEST(MotionArbiterTest, WheelDropAfterTheVelocityMotionEndsInStop) {
    CFakeMotionOverride oWheelDrop(eMOTION_WHEEL_DROP);
    CFakeMotion::Script(eMOTION_WHEEL_DROP).nEmergency = 1;
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Navi().DoWheelDropMotion(true, false, 2, 1);
    bench.Pump();
    ASSERT_EQ(Current(bench), eMOTION_WHEEL_DROP);
    CFakeMotion::Script(eMOTION_WHEEL_DROP).nState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    bench.TakeMotionStates();
    bench.Drive(ClearPacket());
    EXPECT_EQ(Current(bench), eMOTION_STOP);
    const auto vecStates = bench.TakeMotionStates();
    ASSERT_EQ(vecStates.size(), 2u);
    // The first entry is the emergency state itself; the second is the additional COMPLETE, 7,
    // sent for the wheel drop.
    EXPECT_EQ(vecStates[1], std::make_pair(int{eMOTION_WHEEL_DROP}, 7));
}

TEST(MotionArbiterTest, WheelDropMotionTakesNoOtherCommand) {
    CFakeMotionOverride oWheelDrop(eMOTION_WHEEL_DROP);
    CFakeMotion::Script(eMOTION_WHEEL_DROP).nEmergency = 1;
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Navi().DoWheelDropMotion(true, false, 2, 1);
    bench.Pump();
    // Drops earlier commands of the service itself, so the emptiness check below concerns only the
    // two ignored ones.
    bench.TakeSelfCommands();
    bench.Navi().MoveByVelocity(200, 0, 0);
    bench.Navi().Stop(300, 1);  // from the navigation: ignored
    bench.Pump();
    EXPECT_EQ(Current(bench), eMOTION_WHEEL_DROP);
    EXPECT_TRUE(bench.TakeSelfCommands().empty());
    // The second argument is the origin that HandleCommand reads from the payload. With 0 it sends
    // a new wheel-drop command, which appears as the single self-command below.
    bench.Navi().Stop(300, 0);  // of the service's own making: the wheel-drop motion starts over
    bench.Pump();
    const auto vecSelf = bench.TakeSelfCommands();
    ASSERT_EQ(vecSelf.size(), 1u);
    EXPECT_EQ(vecSelf[0], eMOTION_WHEEL_DROP);
    EXPECT_EQ(Current(bench), eMOTION_WHEEL_DROP);
}

TEST(MotionArbiterTest, FailedEmergencyMotionIsReportedAndStops) {
    struct Case {
        int nMotion;
        int nCode;
    };
    // Three different codes are expected, so the cases take each branch that chooses one in
    // CheckMotionState.
    for (const Case& c : {Case{13, 0}, Case{12, 1}, Case{15, 2}}) {
        SCOPED_TRACE(c.nMotion);
        CFakeMotionOverride oFake(c.nMotion);
        CFakeMotion::Script(c.nMotion).nEmergency = 1;
        CFakeMotion::Script(c.nMotion).nState = eMOTION_STATE_EMERGENCYMOTION_FAIL;
        CMotionServiceBench bench;
        bench.Navi().MoveByVelocity(100, 0, 0);
        bench.Navi().SendMessage(eMOTIONSERVICE_MOTION_COMMAND, c.nMotion, 0, -1);
        bench.Pump();
        bench.TakeReports();
        bench.Drive(ClearPacket());
        EXPECT_EQ(Current(bench), eMOTION_STOP);
        // The reports may hold other messages too; the flag proves that a failure was among them,
        // as the loop alone would pass on an empty list.
        bool bFailure = false;
        for (const auto& stReport : bench.TakeReports()) {
            if (stReport.nId == eMOTIONSERVICE_PUBLISH_MOTIONFAIL) {
                bFailure = true;
                EXPECT_EQ(stReport.nFirst, c.nCode);
            }
        }
        EXPECT_TRUE(bFailure);
    }
}

TEST(MotionArbiterTest, JoystickWaitsWhileAnEmergencyMotionRuns) {
    CFakeMotionOverride oBump(eMOTION_BUMPING);
    CFakeMotion::Script(eMOTION_BUMPING).nEmergency = 1;
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Navi().DoBumpingMotion(0x10, 2, true, false, 1);
    // Refused before Activate, so the bump motion is neither replaced nor reset.
    bench.Navi().MoveByJoydrive(100, 0);
    bench.Pump();
    EXPECT_EQ(Current(bench), eMOTION_BUMPING);
}

TEST(MotionArbiterTest, InterruptedMotionsMaskStillHoldsWhileAnEmergencyRuns) {
    CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
    CFakeMotionOverride oCliff(eMOTION_CLIFF);
    CFakeMotionOverride oSill(eMOTION_DOORSILL);
    // Wall following keeps the doorsill motion out. The cliff motion is then current with no such
    // mask scripted, yet the doorsill command must still be refused.
    CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nMask = eDISABLE_DOORSILL;
    CFakeMotion::Script(eMOTION_CLIFF).nEmergency = 1;
    CFakeMotion::Script(eMOTION_DOORSILL).nEmergency = 1;
    CMotionServiceBench bench;
    bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
    bench.Navi().DoCliffMotion(2, nullptr, true, {0, 0}, eMOTION_WALL_FOLLOWING, 1);
    bench.Navi().DoDoorsillMotion(1, 2, 0, nullptr, true);
    bench.Pump();
    EXPECT_EQ(Current(bench), eMOTION_CLIFF);
}

TEST(MotionArbiterTest, CommandClearsThePause) {
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(200, 0, 0);
    bench.Pump();
    for (int i = 0; i < 20; ++i)
        bench.Drive(ClearPacket());
    bench.Navi().Pause();
    bench.Pump();
    // Starts away from 0, so that the zero below can only come from the driven steps.
    int nV = 300;
    for (int i = 0; i < 20; ++i)
        nV = bench.Drive(ClearPacket()).nV;
    EXPECT_EQ(nV, 0);
    // The same motion with the same speed; it is the command as such that clears the pause in
    // HandleCommand.
    bench.Navi().MoveByVelocity(200, 0, 0);
    bench.Pump();
    EXPECT_GT(bench.Drive(ClearPacket()).nV, 0);
}
