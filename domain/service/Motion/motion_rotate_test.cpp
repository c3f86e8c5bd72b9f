/*
 * Checks the rotate motions at two levels. Two tests run the whole service against a simulated
 * robot and compare the heading it ends at; the others feed one motion with scripted headings and
 * compare state and speeds step by step. In the scripted tests a command is filled in through
 * Sender, handed over by Command and only then stepped. The heading changes only when the script
 * changes it, so a turn can be held unfinished for as long as a test needs. Packet headings are
 * hundredths of a degree, while commanded angles are whole degrees.
 */
#include "Motion/motion_rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

namespace motion_test {
namespace {

// A rotate motion fed with packets at scripted headings.
class CRotateDriver : public CMotionDriver {
public:
    explicit CRotateDriver(IMotion* motion) : CMotionDriver(motion) {}
    // The accumulated heading is set apart from theta, so a test can give a robot at heading 0
    // several full turns of history. It matters to the unwinding turn; other tests leave it at 0.
    int Step(int theta, int accumulated = 0) {
        SensorData_t stData = ClearPacket(0, 0, theta);
        stData.m_nAccumulatedTheta = accumulated;
        return CMotionDriver::Step(stData);
    }
};

// The whole service turns the robot: the completion is published and the true heading change
// (after the wheels have come to rest) is within 1.5 degrees of the command.
TEST(RotateTest, ServiceTurnsByTheCommandedAngle) {
    // Each angle gets a new bench and robot, so no limit or heading carries over from the turn
    // before.
    for (int nAngle : {90, -90, 180, 30, -135}) {
        SCOPED_TRACE(nAngle);
        CMotionServiceBench oBench;
        CMotionTestRobot oRobot(1000.0, 500.0, 20.0, GOAL_MOTION_SETUP);
        oBench.Navi().RotateToRelativeAngle(nAngle, 60, 0, 0, 0);
        oBench.Pump();
        EXPECT_EQ(RunService(oBench, oRobot, eMOTION_REL_ROTATE, 1000), eMOTION_STATE_COMPLETE);
        // The difference needs a heading that does not wrap: a turn of 180 from 20 ends near 200,
        // not near -160.
        EXPECT_NEAR(oRobot.HeadingDegrees() - 20.0, nAngle, 1.5);
        EXPECT_NEAR(oRobot.X(), 1000.0, 1.0) << "turns on the spot";
    }
}

TEST(RotateTest, ServiceTurnsToAnAbsoluteHeading) {
    struct Case {
        double dStart;
        int nTarget;
        double dExpectedTurn;  // the short way round
    };
    // From 170 to -170 the plain difference is -340, but the short way over the wrap is +20.
    const Case acCases[] = {{20.0, 90, 70.0}, {170.0, -170, 20.0}, {-30.0, -120, -90.0}, {0.0, 180, 180.0}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nTarget);
        CMotionServiceBench oBench;
        CMotionTestRobot oRobot(0.0, 0.0, c.dStart, GOAL_MOTION_SETUP);
        oBench.Navi().RotateToAbsoluteAngle(c.nTarget, 60, 0, 0, 0, false);
        oBench.Pump();
        EXPECT_EQ(RunService(oBench, oRobot, eMOTION_ABS_ROTATE, 1000), eMOTION_STATE_COMPLETE);
        // Only the size of the turn is compared, since 0 to 180 is equally short both ways. The
        // tolerance is wider than for the relative turn because an absolute turn may end while
        // still up to two degrees off.
        EXPECT_NEAR(std::fabs(oRobot.HeadingDegrees() - c.dStart), std::fabs(c.dExpectedTurn), 2.5);
    }
}

TEST(RotateTest, RelativeTurnSlowsDownOverItsLastDegrees) {
    CRotateDriver oDriver(new CMotionRelRotate(eMOTION_REL_ROTATE));
    oDriver.Sender().RotateToRelativeAngle(90, 60, 0, 0, 0);
    oDriver.Command();
    struct Case {
        int nTheta;
        int nState;
        int nW;
    };
    // The rate is the smaller of the commanded 60 and five times the degrees left, cut to a whole
    // number: 40 left would give 200 and is held at 60, 11 left gives 55, and 1.5 left gives 7.5,
    // so 7. At 8901 only 0.99 degrees remain and the turn completes.
    const Case acSteps[] = {
        {0, eMOTION_STATE_RUNNING, 60},     // first step: full rate
        {5000, eMOTION_STATE_RUNNING, 60},  // 40 degrees left
        {7900, eMOTION_STATE_RUNNING, 55},  // 11 left: 5 degrees/s per degree
        {8850, eMOTION_STATE_RUNNING, 7},  {8900, eMOTION_STATE_RUNNING, 5},  // exactly one degree left
        {8901, eMOTION_STATE_COMPLETE, 0},                                    // less than one left
    };
    for (const Case& c : acSteps) {
        SCOPED_TRACE(c.nTheta);
        EXPECT_EQ(oDriver.Step(c.nTheta), c.nState);
        EXPECT_EQ(oDriver.V(), 0);
        EXPECT_EQ(oDriver.W(), c.nW);
    }
}

// The turn is counted over the wrap of the heading, and a turn that went too far ends at once.
TEST(RotateTest, RelativeTurnCountsAcrossTheWrapAndStopsWhenPast) {
    CRotateDriver oDriver(new CMotionRelRotate(eMOTION_REL_ROTATE));
    oDriver.Sender().RotateToRelativeAngle(-60, 40, 0, 0, 0);
    oDriver.Command();
    // The first packet fixes where the turn starts. From -170 a clockwise turn reaches 170 after
    // 20 degrees, although the raw heading has jumped by +340.
    EXPECT_EQ(oDriver.Step(-17000), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.W(), -40);
    EXPECT_EQ(oDriver.Step(17000), eMOTION_STATE_RUNNING);  // 20 degrees turned clockwise
    EXPECT_EQ(oDriver.W(), -40);
    EXPECT_EQ(oDriver.Step(10000), eMOTION_STATE_COMPLETE);  // 90 degrees: past the target
}

TEST(RotateTest, RelativeTurnOfZeroTurnsForOneStep) {
    CRotateDriver oDriver(new CMotionRelRotate(eMOTION_REL_ROTATE));
    oDriver.Sender().RotateToRelativeAngle(0, 60, 0, 0, 0);
    oDriver.Command();
    // Completion is not tested on the first step, so even a zero angle drives once, and at the
    // full rate in the negative direction. The second step finds nothing left and ends the turn.
    EXPECT_EQ(oDriver.Step(0), eMOTION_STATE_RUNNING);
    EXPECT_EQ(oDriver.W(), -60);
    EXPECT_EQ(oDriver.Step(0), eMOTION_STATE_COMPLETE);
}

TEST(RotateTest, AbsoluteTurnWithinTwoDegreesCompletesAtOnce) {
    CRotateDriver oDriver(new CMotionAbsRotate(eMOTION_ABS_ROTATE));
    oDriver.Sender().RotateToAbsoluteAngle(-179, 60, 0, 0, 0, false);
    oDriver.Command();
    // The target -179 is the same heading as 181, which is 1.5 degrees from 179.5. Without
    // wrapping, the error would be 358.5 degrees and the turn would start.
    EXPECT_EQ(oDriver.Step(17950), eMOTION_STATE_COMPLETE);  // 1.5 degrees across the wrap
    EXPECT_EQ(oDriver.V(), 0);
    EXPECT_EQ(oDriver.W(), 0);
}

TEST(RotateTest, AbsoluteTurnGainFollowsTheShareOfTheTurnLeft) {
    CRotateDriver oDriver(new CMotionAbsRotate(eMOTION_ABS_ROTATE));
    // The limit of 500 lies above every expected rate, so the clamp never hides the gain under
    // test.
    oDriver.Sender().RotateToAbsoluteAngle(100, 500, 0, 0, 0, false);
    oDriver.Command();
    const int anTheta[] = {0, -1000, 5000, 8000, 9700};
    // Each rate is the error in hundredths of a degree times the gain: 10000 * 0.03 = 300, 11000 *
    // 0.04 = 440, and for the last heading 300 * 0.04 = 12. The first step records the initial
    // error of 100 degrees that later shares refer to, so the order of the headings matters.
    const int anW[] = {
        300,  // 100 degrees, the initial error: 0.03
        440,  // 110: grown beyond it: 0.04
        250,  // 50: between a quarter and 95 %: 0.05
        80,   // 20: within a quarter: 0.04
        12,
    };
    for (size_t i = 0; i < sizeof(anTheta) / sizeof(anTheta[0]); ++i) {
        EXPECT_EQ(oDriver.Step(anTheta[i]), eMOTION_STATE_RUNNING);
        EXPECT_EQ(oDriver.W(), anW[i]) << anTheta[i];
    }
}

// Unwinding turns the way that brings the accumulated heading back towards zero, even the long
// way, while more than 30 degrees are left.
TEST(RotateTest, UnwindChoosesTheDirectionByTheAccumulatedHeading) {
    struct Case {
        bool bUnwind;
        int nAccumulated;
        int nSign;
    };
    // The target is 90 from heading 0. With 400 degrees accumulated, the short way would end at
    // 490, while the long way of -270 ends at 130, so the turn goes negative. At -400 the
    // unwinding direction is also the short way. The last case shows that 300 degrees is not yet
    // enough to choose the long way.
    const Case acCases[] = {{true, 40000, -1}, {true, -40000, +1}, {false, 40000, +1}, {true, 30000, +1}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nAccumulated);
        CRotateDriver oDriver(new CMotionAbsRotate(eMOTION_ABS_ROTATE));
        oDriver.Sender().RotateToAbsoluteAngle(90, 60, 0, 0, 0, c.bUnwind);
        oDriver.Command();
        EXPECT_EQ(oDriver.Step(0, c.nAccumulated), eMOTION_STATE_RUNNING);
        EXPECT_EQ(oDriver.W(), 60 * c.nSign);
        // The accumulated value is unchanged here, so the positive rate comes from the remaining
        // 25 degrees alone.
        EXPECT_EQ(oDriver.Step(6500, c.nAccumulated), eMOTION_STATE_RUNNING);  // 25 degrees left
        EXPECT_GT(oDriver.W(), 0) << "the short way once within 30 degrees";
    }
}

TEST(RotateTest, MinusOneKeepsTheMaximumAngularVelocity) {
    CRotateDriver oDriver(new CMotionAbsRotate(eMOTION_ABS_ROTATE));
    // One driver takes all three commands, because the point is what survives between them: the
    // first -1 finds the initial limit of 60, the last one finds the 30 set just before. The error
    // of 90 degrees asks for far more than either, so W shows the limit itself.
    const int anWMax[] = {-1, 30, -1};
    const int anExpected[] = {60, 30, 30};
    for (int i = 0; i < 3; ++i) {
        oDriver.Sender().RotateToAbsoluteAngle(90, anWMax[i], 0, 0, 0, false);
        oDriver.Command();
        oDriver.Step(0);
        EXPECT_EQ(oDriver.W(), anExpected[i]);
    }
}

TEST(RotateTest, TimeOutEndsTheTurnOnTheStepAfterTheLimit) {
    CRotateDriver oDriver(new CMotionRelRotate(eMOTION_REL_ROTATE));
    oDriver.Sender().RotateToRelativeAngle(90, 60, 1000, 0, 0);
    oDriver.Command();
    // The heading stays at 0, so the turn cannot complete and only the time-out can end it. The
    // 1000 ms amount to 50 steps of 20 ms, all of which still run; step 51 reports the time-out
    // with zero speeds.
    for (int i = 1; i <= 50; ++i)
        ASSERT_EQ(oDriver.Step(0), eMOTION_STATE_RUNNING) << i;
    EXPECT_EQ(oDriver.Step(0), eMOTION_STATE_TIMEOUT);
    EXPECT_EQ(oDriver.V(), 0);
    EXPECT_EQ(oDriver.W(), 0);

    // A time-out of 0 means no limit. Reusing the driver also shows that the expired limit does
    // not outlast the new command.
    oDriver.Sender().RotateToRelativeAngle(90, 60, 0, 0, 0);
    oDriver.Command();
    for (int i = 1; i <= 500; ++i)
        ASSERT_EQ(oDriver.Step(0), eMOTION_STATE_RUNNING) << "no limit: " << i;
}

TEST(RotateTest, ReportsNameAvoidanceModeAndMaskOfTheCommand) {
    CRotateDriver oAbs(new CMotionAbsRotate(eMOTION_ABS_ROTATE));
    CRotateDriver oRel(new CMotionRelRotate(eMOTION_REL_ROTATE));
    EXPECT_STREQ(oAbs.Motion().GetName(), "AbsRotate");
    EXPECT_STREQ(oRel.Motion().GetName(), "RelRotate");
    // The values differ between the two commands, so a motion reporting a fixed or swapped setting
    // would fail.
    oAbs.Sender().RotateToAbsoluteAngle(10, 60, 0, 3, 0x3B, false);
    oAbs.Command();
    oRel.Sender().RotateToRelativeAngle(10, 60, 0, 2, 0x08);
    oRel.Command();
    EXPECT_EQ(oAbs.Motion().GetAvoidanceMode(), 3);
    EXPECT_EQ(oAbs.Motion().GetDisabledEmergencyMotion(), 0x3B);
    EXPECT_EQ(oRel.Motion().GetAvoidanceMode(), 2);
    EXPECT_EQ(oRel.Motion().GetDisabledEmergencyMotion(), 0x08);
    EXPECT_EQ(oRel.Motion().GetID(), eMOTION_REL_ROTATE);
    // A negative answer tells the cliff-map exchange that this motion keeps no map, and the caller
    // then leaves its stored count alone.
    EXPECT_EQ(oRel.Motion().SetCliffMapState(nullptr, nullptr, 50, 0), -1);
}

}  // namespace
}  // namespace motion_test
