/*
 * Checks the arc-following motion at two levels. One test runs whole spirals in both directions
 * through the service bench and a simulated robot; the others hand single made-up sensor packets
 * to one CMotionArcFollowing and read back its state, velocities, turn count and arc state. Tests
 * that step the motion send a command first, and the ramp, turn count and arc state carry over
 * from step to step, so the order of calls matters. The expected radii fit 60 mm at spiral angle 0
 * and a change of 120 mm a turn.
 */
#include "Motion/motion_arc_following.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

namespace motion_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The whole service drives the outward spiral counter-clockwise round (1000, 1000) from half a
// pitch out: the robot's distance from the centre grows by about the pitch every full turn round
// the centre, and the spiral ends with 7 once its radius has passed 750 mm.
TEST(ArcFollowingServiceTest, DrivesTheOutwardSpiralToItsLimit) {
    for (int nDirection : {+1, -1}) {
        SCOPED_TRACE(nDirection);
        CMotionServiceBench oBench;
        const double dCentre = 1000.0;
        const double dStartHeading = nDirection > 0 ? 90.0 : -90.0;
        CMotionTestRobot oRobot(dCentre + 60.0, dCentre, dStartHeading, GOAL_MOTION_SETUP);
        oBench.Navi().FollowArc(1000, 1000, static_cast<int>(dStartHeading), false, nDirection, 0, 0, 0, true,
                                3, false);
        oBench.Pump();
        // The distance from the centre each time the robot crosses the ray it started on.
        std::vector<double> vecRadiusPerTurn;
        // The robot starts on the ray at angle 0 from the centre, so 0 is the true previous angle
        // for the first difference.
        double dPreviousAngle = 0.0;
        double dAngleDriven = 0.0;
        int nFinal = -1;
        // The step cap keeps a motion that reports no end from hanging the test; nFinal then stays
        // -1 and the check after the loop fails.
        for (int nStep = 0; nStep < 20000 && nFinal < 0; ++nStep) {
            DriveService(oBench, oRobot);
            const double dAngle = std::atan2(oRobot.Y() - dCentre, oRobot.X() - dCentre);
            double dDelta = dAngle - dPreviousAngle;
            // atan2 jumps by a full turn at plus or minus pi: from 3.13 to -3.13 the raw
            // difference is -6.26, and adding 2 pi gives the true 0.02. This holds as long as one
            // step covers less than half a turn round the centre.
            if (dDelta > kPi)
                dDelta -= 2.0 * kPi;
            if (dDelta < -kPi)
                dDelta += 2.0 * kPi;
            dPreviousAngle = dAngle;
            dAngleDriven += dDelta * nDirection;
            if (dAngleDriven >= 2.0 * kPi * (vecRadiusPerTurn.size() + 1))
                vecRadiusPerTurn.push_back(std::hypot(oRobot.X() - dCentre, oRobot.Y() - dCentre));
            for (const auto& oState : oBench.TakeMotionStates()) {
                if (oState.first == eMOTION_ARC_FOLLOWING && oState.second >= eMOTION_STATE_COMPLETE)
                    nFinal = oState.second;
            }
        }
        EXPECT_EQ(nFinal, eMOTION_STATE_COMPLETE);
        // The growth check below starts at index 2 and would pass without comparing anything on a
        // short vector, so too few turns must stop the test here.
        ASSERT_GE(vecRadiusPerTurn.size(), 5u);
        for (size_t i = 2; i < vecRadiusPerTurn.size(); ++i)
            EXPECT_NEAR(vecRadiusPerTurn[i] - vecRadiusPerTurn[i - 1], 120.0, 15.0) << "turn " << i;
        EXPECT_GT(std::hypot(oRobot.X() - dCentre, oRobot.Y() - dCentre), 720.0) << "beyond the limit";
        EXPECT_GT(dAngleDriven, 2.0 * kPi * 5.0);
    }
}

// Every test gets a new motion with a 750 mm limit, so ramp and turn count start afresh; between
// commands inside one test they can carry over.
class ArcFollowingTest : public ::testing::Test {
protected:
    CMotionArcFollowing& Arc() { return static_cast<CMotionArcFollowing&>(m_oDriver.Motion()); }
    void Command(int startHeading, bool shrinking, int direction, int arcState, int turns,
                 bool reinitialise = false) {
        m_oDriver.Sender().FollowArc(0, 0, startHeading, shrinking, direction, arcState, turns, 0, true, 3,
                                     reinitialise);
        m_oDriver.Command();
    }
    // A packet on the circle of radius 60 round (0, 0), facing along the counter-clockwise tangent
    // turned by `headingOffset` degrees.
    int StepOnCircle(int headingOffset = 0, int ultrasonic = 250) {
        SensorData_t stData = ClearPacket(60, 0, (90 + headingOffset) * 100);
        stData.m_anUltrasonic[0] = static_cast<int16_t>(ultrasonic);
        return m_oDriver.Step(stData);
    }
    // The position stays at (60, 0) while the heading changes, because the spiral angle and the
    // turn count follow from the heading.
    int StepAtHeading(int theta) { return m_oDriver.Step(ClearPacket(60, 0, theta * 100)); }

    CMotionDriver m_oDriver{new CMotionArcFollowing(eMOTION_ARC_FOLLOWING, 750)};
};

TEST_F(ArcFollowingTest, StartRampRaisesTheBaseSpeedOverAHundredSteps) {
    Command(90, false, +1, 0, 0);
    for (int nStep = 1; nStep <= 101; ++nStep) {
        ASSERT_EQ(StepOnCircle(), eMOTION_STATE_RUNNING);
        // The base speed is 2.5 per step with a floor of 100 and a ceiling of 250: step 40 gives
        // 100, step 41 gives 102 (102.5 cut off) and step 100 reaches 250.
        const int nExpected = nStep <= 40 ? 100 : static_cast<int>(nStep * 250 * 0.01f);
        ASSERT_EQ(m_oDriver.V(), std::min(nExpected, 250)) << nStep;
        ASSERT_EQ(m_oDriver.W(), 0);
    }
    // Facing 90 degrees off the tangent, with the spiral angle 0 there.
    Command(180, false, +1, 0, 0);
    EXPECT_EQ(StepOnCircle(90), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.V(), 42) << "a heading error of 90 degrees slows to 270 / (4 x 1.5708 + 0.1)";
    EXPECT_EQ(m_oDriver.W(), -60);
    Command(90, false, +1, 0, 0);
    StepOnCircle();
    EXPECT_EQ(m_oDriver.V(), 250) << "a new command does not ramp again";
    // A plain command follows the re-initialising one before the next step, which shows that the
    // restarted ramp survives it.
    Command(90, false, +1, 0, 0, true);
    Command(90, false, +1, 0, 0);
    StepOnCircle();
    EXPECT_EQ(m_oDriver.V(), 100) << "re-initialising restarts the ramp";
}

TEST_F(ArcFollowingTest, OutwardSpiralEndsPastTheMaximumRadius) {
    // Turn 5 starts at 60 + 5 x 120 = 660 mm. At 270 degrees the radius is 660 + 90 = 750, which
    // is not yet past the limit; at 271 it is 750.33 and the spiral ends.
    Command(0, false, +1, 0, 5);
    for (int nTheta : {0, 90, 180, 270}) {
        EXPECT_EQ(StepAtHeading(nTheta), eMOTION_STATE_RUNNING) << nTheta;
        EXPECT_EQ(Arc().GetTurns(), 5);
    }
    EXPECT_EQ(StepAtHeading(271), eMOTION_STATE_COMPLETE);
    EXPECT_NE(m_oDriver.V(), CMotionDriver::UNWRITTEN) << "the spiral step's velocities stay";
    EXPECT_EQ(Arc().GetTurns(), 6);
    EXPECT_EQ(Arc().GetAvoidanceMode(), eAVOIDANCEMODE_KEEP_RIGHT);
    EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_FINISHED);
}

// The heading passed in stays within -180 to 170: 180 degrees turned is -180, 190 is 170 and 400
// is -40. The motion has to see the jump from -180 to 170 as 10 more degrees, not as a turn back.
TEST_F(ArcFollowingTest, CountsFullTurnsOfTheSpiralAngle) {
    Command(0, false, -1, 0, 0);
    // Clockwise: the heading falls, wrapping at -180.
    for (int nTurned = 10; nTurned <= 400; nTurned += 10)
        StepAtHeading(nTurned <= 180 ? -nTurned : 360 - nTurned);
    EXPECT_EQ(Arc().GetTurns(), 1) << "400 degrees turned";
    EXPECT_NEAR(Arc().GetCurAng(), 40.0f, 0.01f);
}

TEST_F(ArcFollowingTest, SetAFParamTakesTheCommandFields) {
    m_oDriver.Sender().FollowArc(300, -200, 45, true, -1, CMotionArcFollowing::eARC_WALL_FOLLOWING, 4, 0,
                                 true, 2, false);
    Arc().SetAFParam(&m_oDriver.Sender());
    EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_WALL_FOLLOWING);
    EXPECT_EQ(Arc().GetTurns(), 4);
    EXPECT_EQ(Arc().GetAvoidanceMode(), 2);
    // The same fields through the command, then back to rest.
    Command(0, false, +1, CMotionArcFollowing::eARC_SPIRAL, 1);
    EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_SPIRAL);
    EXPECT_EQ(Arc().GetTurns(), 1);
    EXPECT_EQ(Arc().ClearAFVelocity(), eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_FINISHED);
}

TEST_F(ArcFollowingTest, InwardSpiralArrivesAtTheCentre) {
    // Shrinking starts at 60 mm and loses a third of a millimetre per degree. Unlike the outward
    // end, the step that arrives still reports running with spiral speeds, and the one after it
    // completes at rest.
    Command(0, true, +1, 0, 0);
    EXPECT_EQ(StepAtHeading(0), eMOTION_STATE_RUNNING);
    EXPECT_EQ(StepAtHeading(1), eMOTION_STATE_RUNNING) << "radius 59.67: arrived";
    EXPECT_NE(m_oDriver.V(), CMotionDriver::UNWRITTEN);
    EXPECT_EQ(StepAtHeading(1), eMOTION_STATE_COMPLETE);
    EXPECT_EQ(m_oDriver.V(), 0);
    EXPECT_EQ(m_oDriver.W(), 0);
}

// Half a turn into an inward spiral from turns 0 the radius is 0; on the centre itself that
// gives no radius correction rather than undefined speeds.
TEST_F(ArcFollowingTest, ZeroRadiusOnTheCentreGivesFiniteSpeeds) {
    Command(0, true, +1, 0, 0);
    // Heading 180 is half a turn from the start heading 0, so the radius is 60 - 60 = 0. The speed
    // of 42 equals the one the ramp test expects for a heading error of 90 degrees.
    EXPECT_EQ(m_oDriver.Step(ClearPacket(0, 0, 18000)), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.V(), 42);
    EXPECT_EQ(m_oDriver.W(), 60);
}

TEST_F(ArcFollowingTest, UltrasonicStopDistanceDependsOnTheSafeLevel) {
    struct Case {
        int nSafeLevel;
        int nRange;
        int nState;
    };
    // The pairs sit on both sides of each limit: 119 stops and 120 runs at level 0, 229 stops and
    // 230 runs at level 3. Level 1 stops at 119 like level 0, and level 2 at 229 like level 3.
    const Case acCases[] = {
        {0, 119, eMOTION_STATE_EXCEPTION_OBSTACLE}, {0, 120, eMOTION_STATE_RUNNING},
        {1, 119, eMOTION_STATE_EXCEPTION_OBSTACLE}, {2, 229, eMOTION_STATE_EXCEPTION_OBSTACLE},
        {3, 229, eMOTION_STATE_EXCEPTION_OBSTACLE}, {3, 230, eMOTION_STATE_RUNNING},
    };
    for (const Case& c : acCases) {
        SCOPED_TRACE(testing::Message() << "safe " << c.nSafeLevel << ", range " << c.nRange);
        Arc().SetSafeMode(c.nSafeLevel);
        Command(90, false, +1, 0, 2);
        EXPECT_EQ(StepOnCircle(0, c.nRange), c.nState);
        if (c.nState == eMOTION_STATE_EXCEPTION_OBSTACLE) {
            EXPECT_EQ(m_oDriver.V(), 0);
            EXPECT_EQ(m_oDriver.W(), 0);
            // The way is clear again, yet the arc does not resume: the obstacle stop has finished
            // it. The next case needs its new command for that reason.
            EXPECT_EQ(StepOnCircle(), eMOTION_STATE_COMPLETE) << "finished";
        }
    }
}

TEST_F(ArcFollowingTest, WallStatesSetUpAndRunTheWallFollower) {
    struct Case {
        int nDirection;
        int nSetUpState;
    };
    const Case acCases[] = {{-1, eMOTION_STATE_WALL_LEFT}, {+1, eMOTION_STATE_WALL_RIGHT}, {0, 0}};
    for (const Case& c : acCases) {
        SCOPED_TRACE(c.nDirection);
        Command(0, false, c.nDirection, CMotionArcFollowing::eARC_SET_UP_WALL_FOLLOWING, 0);
        // The set-up step reports the side of the wall, left for clockwise and right for
        // counter-clockwise, and writes no velocities; the follower first drives on the step after
        // it.
        EXPECT_EQ(StepOnCircle(), c.nSetUpState);
        EXPECT_EQ(m_oDriver.V(), CMotionDriver::UNWRITTEN);
        EXPECT_EQ(m_oDriver.W(), CMotionDriver::UNWRITTEN);
        EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_WALL_FOLLOWING);
    }
    Command(0, false, -1, CMotionArcFollowing::eARC_SET_UP_WALL_FOLLOWING, 0);
    StepOnCircle();
    // The follower starts with the run-on at its search speed.
    EXPECT_EQ(StepOnCircle(), eMOTION_STATE_RUNNING);
    EXPECT_EQ(m_oDriver.V(), 200);
    EXPECT_EQ(m_oDriver.W(), 0);
}

TEST_F(ArcFollowingTest, FinishedStateEndsOnTheNextStep) {
    Command(0, false, +1, CMotionArcFollowing::eARC_FINISHED, 0);
    EXPECT_EQ(StepOnCircle(), eMOTION_STATE_COMPLETE);
    EXPECT_EQ(m_oDriver.V(), 0);
    EXPECT_EQ(m_oDriver.W(), 0);
    EXPECT_EQ(Arc().ResetMotion(eMOTION_ARC_FOLLOWING), 0);
    EXPECT_EQ(Arc().GetArcState(), CMotionArcFollowing::eARC_FINISHED) << "resuming changes nothing";
}

TEST_F(ArcFollowingTest, FixedAnswers) {
    EXPECT_STREQ(Arc().GetName(), "ArcFollowing");
    EXPECT_EQ(Arc().GetID(), eMOTION_ARC_FOLLOWING);
    EXPECT_EQ(Arc().GetAvoidanceMode(), 3);
    EXPECT_EQ(Arc().GetDisabledEmergencyMotion(), 0);
    EXPECT_EQ(Arc().IsEmergencyMotion(), 0);
    EXPECT_EQ(Arc().SetCliffMapState(nullptr, nullptr, 50, 0), -1);
    EXPECT_FALSE(Arc().GetReverseState());
}

}  // namespace
}  // namespace motion_test
