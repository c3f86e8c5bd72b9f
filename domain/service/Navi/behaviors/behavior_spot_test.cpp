#include "Navi/behaviors/behavior_spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

constexpr int kNoStatus = NO_STATUS;
// A spot started at the origin with heading 0 has its centre 60 mm behind the robot.
constexpr XYInt32_t kCentre = {-60, 0};

// Theta as a sensor record carries it, from whole degrees.
int Theta(int heading) {
    return (((heading % 360) + 360 + 180) % 360 - 180) * 100;
}

// A whole-mm point whose bearing from the centre and distance, both truncated as the behaviour
// truncates them, are `bearing` degrees and `distance` mm.
XYInt32_t FromCentre(int bearing, int distance) {
    const double dRadians = bearing * M_PI / 180.0;
    const int nX = kCentre.nXmm + static_cast<int>(std::lround((distance + 0.5) * std::cos(dRadians)));
    const int nY = kCentre.nYmm + static_cast<int>(std::lround((distance + 0.5) * std::sin(dRadians)));
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const float fDx = static_cast<float>(nX + dx - kCentre.nXmm);
            const float fDy = static_cast<float>(nY + dy - kCentre.nYmm);
            if (static_cast<int>(std::atan2(fDy, fDx) * 57.29578f) == bearing &&
                static_cast<int>(std::sqrt(fDx * fDx + fDy * fDy)) == distance)
                return {nX + dx, nY + dy};
        }
    ADD_FAILURE() << "no point at " << bearing << " degrees, " << distance << " mm";
    return {nX, nY};
}

// The arc-following command's words besides the centre and start heading.
struct Arc_t {
    bool bShrinking;
    int nDirection;
    int nArcState;
    int nTurns;
    int nPreviousAngle;
    bool bTakePreviousAngle;
    int nAvoidanceMode;
    bool bReinitialise;
};
constexpr Arc_t kGrowingArc = {false, -1, 0, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, false};

void ExpectArc(const Frame_t& frame, const Arc_t& arc, XYInt32_t centre = kCentre, int startHeading = 0) {
    EXPECT_EQ(frame.nParam, eMOTION_ARC_FOLLOWING);
    ASSERT_EQ(frame.vecPayload.size(), 112u);
    EXPECT_EQ(frame.Word(8), centre.nXmm);
    EXPECT_EQ(frame.Word(12), centre.nYmm);
    EXPECT_EQ(frame.Word(16), startHeading);
    EXPECT_EQ(frame.Word(36), arc.nAvoidanceMode);
    EXPECT_EQ(frame.vecPayload[48], arc.bShrinking ? 1 : 0);
    EXPECT_EQ(frame.Word(52), arc.nDirection);
    EXPECT_EQ(frame.Word(60), arc.nArcState);
    EXPECT_EQ(frame.Word(84), arc.nTurns);
    EXPECT_EQ(frame.vecPayload[96], arc.bReinitialise ? 1 : 0);
    EXPECT_EQ(frame.Word(100), arc.nPreviousAngle);
    EXPECT_EQ(frame.vecPayload[104], arc.bTakePreviousAngle ? 1 : 0);
}

// Rotations at 30 degrees per second, no time-out, stopping at an obstacle, no door-sill motion.
void ExpectRotation(const Frame_t& frame, int motion, int angle) {
    EXPECT_EQ(frame.nParam, motion);
    ASSERT_EQ(frame.vecPayload.size(), motion == eMOTION_ABS_ROTATE ? 24u : 20u);
    EXPECT_EQ(frame.Word(0), 30);
    EXPECT_EQ(frame.Word(4), angle);
    EXPECT_EQ(frame.Word(8), 0);
    EXPECT_EQ(frame.Word(12), eAVOIDANCEMODE_STOP);
    EXPECT_EQ(frame.Word(16), eDISABLE_DOORSILL);
    if (motion == eMOTION_ABS_ROTATE) {
        EXPECT_EQ(frame.vecPayload[20], 0);
    }
}

class SpotTest : public CBehaviorFixture<CBehaviorSpot, eNAVIGATION_BEHAVIOR_SPOT> {
protected:
    // Hands what reached "/Navi" to the behaviour: the status of the one frame expected there.
    int Deliver() { return DeliverOne(&m_oBehavior); }
    int Command() {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Spot(0, 0), 0);
        return Deliver();
    }
    int Sensor(XYInt32_t at, int heading) {
        m_stAt = at;
        m_nHeading = heading;
        PublishSensor(MakeSensor(at.nXmm, at.nYmm, Theta(heading)));
        return Deliver();
    }
    int Sensor() { return Sensor(m_stAt, m_nHeading); }
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    std::vector<Frame_t> Motions() { return MotionCommands(); }
    Frame_t OneMotion() { return OneMotionCommand(); }
    // Command and the records of the start delay, then START and GROWING at the origin with
    // heading 0: the outward spiral runs.
    void StartSpiral() {
        EXPECT_EQ(Command(), eBEHAVIOR_STATUS_RUNNING);
        for (int i = 0; i < CBehaviorSpot::START_DELAY_RECORDS; ++i)
            ASSERT_EQ(Sensor({0, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_NONE);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Motions().size(), 2u);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        ASSERT_EQ(m_oBehavior.GetLastStep(), CBehaviorSpot::eSPOT_NORMAL);
    }
    // The outward spiral reports its end; the turn back leads to the inward spiral.
    void StartShrinking() {
        StartSpiral();
        Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), eMOTION_REL_ROTATE, 180);
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectArc(OneMotion(), {true, 1, 0, 1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(m_oBehavior.GetLastStep(), CBehaviorSpot::eSPOT_NORMAL);
    }
    // The arc stops at an obstacle met at `at`; the arc motion is set up to follow it and
    // reports that it does.
    void MeetObstacle(XYInt32_t at, int heading, const Arc_t& arc) {
        Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE);
        EXPECT_EQ(Sensor(at, heading), eBEHAVIOR_STATUS_RUNNING);
        ExpectArc(OneMotion(), arc);
        Report(eMOTION_ARC_FOLLOWING,
               arc.nDirection == -1 ? eMOTION_STATE_WALL_LEFT : eMOTION_STATE_WALL_RIGHT);
        ASSERT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_WALL_FOLLOWING);
    }
    // Records at the present place, each turning the heading by `step` degrees; every one leaves
    // the behaviour running without a motion command.
    void Turn(int records, int step) {
        for (int i = 0; i < records; ++i) {
            ASSERT_EQ(Sensor(m_stAt, m_nHeading + step), eBEHAVIOR_STATUS_RUNNING) << i;
            ASSERT_TRUE(Motions().empty()) << i;
        }
    }

    XYInt32_t m_stAt = {0, 0};
    int m_nHeading = 0;
};

TEST_F(SpotTest, NameNumberAndRegistration) {
    EXPECT_STREQ(m_oBehavior.GetName(), "SPOT");
    EXPECT_EQ(m_oBehavior.GetID(), eNAVIGATION_BEHAVIOR_SPOT);
    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    BehaviorFactory_t pfFactory = CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_SPOT);
    ASSERT_NE(pfFactory, nullptr);
    IBehavior* poBehavior = pfFactory(eNAVIGATION_BEHAVIOR_SPOT, nullptr);
    EXPECT_STREQ(poBehavior->GetName(), "SPOT");
    EXPECT_NE(dynamic_cast<CBehaviorSpot*>(poBehavior), nullptr);
    delete poBehavior;
}

TEST_F(SpotTest, CommandSwitchesSpotModeAndWaitsBeforeTheSpiral) {
    EXPECT_EQ(Command(), eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecModes = TakeAll("/Motion", eMOTIONSERVICE_SET_SPOTMODE);
    ASSERT_EQ(vecModes.size(), 1u);
    EXPECT_EQ(vecModes[0].nParam, 1);
    EXPECT_TRUE(Motions().empty());
    for (int i = 0; i < CBehaviorSpot::START_DELAY_RECORDS; ++i) {
        ASSERT_EQ(Sensor({1000, 2000}, 90), eBEHAVIOR_STATUS_RUNNING) << i;
        ASSERT_TRUE(Motions().empty()) << i;
    }
    // START: the centre half a pitch behind the robot; the arc motion only resets.
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_NONE);
    ExpectArc(OneMotion(), {false, -1, 0, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, true}, {1000, 1940},
              90);
    // An obstacle report before the spiral was sent means nothing.
    EXPECT_EQ(Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), kGrowingArc, {1000, 1940}, 90);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());

    // Another message changes nothing; a new command starts the wait again.
    const DasEvent_t stEvent = {};
    CLocalMessage oEvent(eDASSERVICE_PUBLISH_EVENT, 0, &stEvent, static_cast<int>(sizeof(stEvent)));
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oEvent.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Command(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_START);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
}

TEST_F(SpotTest, OutwardAndInwardSpiralEndAtTheStartHeading) {
    StartShrinking();
    EXPECT_EQ(m_oBehavior.GetDirection(), 1);
    // The inward spiral is done: turn to the start heading, then the end.
    EXPECT_EQ(Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor({0, 0}, 40), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), eMOTION_ABS_ROTATE, 0);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
}

TEST_F(SpotTest, LeavingTheFieldTurnsBackOnceThenGivesUpWhileShrinking) {
    StartSpiral();
    EXPECT_EQ(Sensor({kCentre.nXmm + 870, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // Beyond 870 mm the turn back starts on the same record, and only once.
    EXPECT_EQ(Sensor({kCentre.nXmm + 871, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), eMOTION_REL_ROTATE, 180);
    EXPECT_TRUE(m_oBehavior.IsShrinking());
    EXPECT_EQ(Sensor({kCentre.nXmm + 900, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {true, 1, 0, 1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});

    EXPECT_EQ(Sensor({kCentre.nXmm + 990, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor({kCentre.nXmm + 991, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {true, 1, 3, 1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});
    EXPECT_EQ(Sensor({kCentre.nXmm + 1000, 0}, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_EXCEPTION);
}

TEST_F(SpotTest, StartFarFromTheMapOriginPlacesTheCentreFirst) {
    EXPECT_EQ(Command(), eBEHAVIOR_STATUS_RUNNING);
    for (int i = 0; i < CBehaviorSpot::START_DELAY_RECORDS; ++i)
        ASSERT_EQ(Sensor({5000, -3000}, 180), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor({5000, -3000}, -180), eBEHAVIOR_STATUS_NONE);
    ExpectArc(OneMotion(), {false, -1, 0, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, true}, {5060, -3000},
              -180);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), kGrowingArc, {5060, -3000}, -180);
}

// Sources of a trap while growing: each leads to the turn back one record later.
TEST_F(SpotTest, TrapWhileGrowingTurnsBack) {
    enum eSource_t { eNINE_TURNS, eBLOCK_SPACE, eTIME_OUT };
    for (eSource_t eSource : {eNINE_TURNS, eBLOCK_SPACE, eTIME_OUT}) {
        SCOPED_TRACE(eSource);
        StartSpiral();
        int nTurns = 0;
        if (eSource == eNINE_TURNS) {
            // A turn is counted once more than 360 degrees have been turned clockwise.
            for (int nTurn = 1; nTurn <= 9; ++nTurn) {
                Turn(13, -30);
                EXPECT_EQ(m_oBehavior.GetTurnCount(), nTurn);
            }
            nTurns = 9;
        } else if (eSource == eBLOCK_SPACE) {
            MeetObstacle(FromCentre(0, 400), -90,
                         {false, -1, 1, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, false});
            // 420 degrees of wall following in one place are not yet a trap, 450 are.
            Turn(14, -30);
            EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_WALL_FOLLOWING);
            Turn(1, -30);
            nTurns = 1;
        } else {
            Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_TIMEOUT);
        }
        EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_TRAP);
        Turn(1, 0);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), eMOTION_REL_ROTATE, 180);
        EXPECT_EQ(m_oBehavior.GetTurnCount(), nTurns + 1);
    }
}

TEST_F(SpotTest, ShrinkingPastTheFirstTurnEndsUnexpectedly) {
    StartShrinking();
    for (int nTurn = 0; nTurn >= -1; --nTurn) {
        Turn(13, 30);
        EXPECT_EQ(m_oBehavior.GetTurnCount(), nTurn);
    }
    EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_TRAP);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {true, 1, 3, -1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_EXCEPTION);
}

TEST_F(SpotTest, WallFollowingWhileShrinkingEndsInATrap) {
    StartShrinking();
    MeetObstacle(FromCentre(0, 400), 90, {true, 1, 1, 1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});
    Turn(15, 30);
    EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_TRAP);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {true, 1, 3, 0, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false});
    Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_EXCEPTION);
}

// Wall following from an obstacle met 400 mm from the centre: the virtual robot gains 1/3 mm
// of radius per degree of bearing; the robot has left the obstacle when it is 5 mm outside it
// after more than 20 degrees of bearing, or 15 mm outside it at any bearing.
TEST_F(SpotTest, EscapeFromAnObstacleTurnsBackOntoTheSpiral) {
    struct Case {
        int nBearing;
        int nDistance;
        bool bEscaped;
    };
    const Case astCases[] = {
        {-10, 417, false}, {-10, 420, true}, {-21, 410, false}, {-21, 413, true}, {-20, 413, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nBearing);
        SCOPED_TRACE(c.nDistance);
        StartSpiral();
        MeetObstacle(FromCentre(0, 400), -90,
                     {false, -1, 1, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, false});
        EXPECT_EQ(Sensor(FromCentre(c.nBearing, c.nDistance), -90 + c.nBearing), eBEHAVIOR_STATUS_RUNNING);
        if (!c.bEscaped) {
            EXPECT_TRUE(Motions().empty());
            EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_WALL_FOLLOWING);
            continue;
        }
        // The arc finishes and takes the spiral angle of the heading it resumes with.
        ExpectArc(OneMotion(), {false, -1, 3, 0, 90, true, eAVOIDANCEMODE_KEEP_LEFT, false});
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), eMOTION_ABS_ROTATE, -90 + c.nBearing);
    }
}

TEST_F(SpotTest, ResumesTheSpiralAfterFollowingAnObstacle) {
    StartSpiral();
    MeetObstacle(FromCentre(0, 400), -90, {false, -1, 1, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, false});
    EXPECT_EQ(Sensor(FromCentre(-10, 400), -100), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // Still at the obstacle: the spiral would resume with the virtual robot's heading, and a
    // tracking step on the same record changes nothing.
    EXPECT_EQ(m_oBehavior.GetRestartDirection(), -100);
    EXPECT_EQ(m_oBehavior.GetRestartDirection(), -100);
    EXPECT_FALSE(m_oBehavior.GetAccumulateAng()) << "no turn since the last record";
    EXPECT_EQ(Sensor(FromCentre(-30, 430), -120), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {false, -1, 3, 0, 100, true, eAVOIDANCEMODE_KEEP_LEFT, false});
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), eMOTION_ABS_ROTATE, -120);
    // The finished arc's report changes nothing; the end of the turn resumes the spiral.
    EXPECT_EQ(Report(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), kGrowingArc);
    EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_NORMAL);
}

// Next to a wall at the start: the robot is tracked against where it met the obstacle until it
// has gone round it, then turned by 3 degrees per mm of radial offset from there.
TEST_F(SpotTest, ObstacleNearTheCentreUsesTheRadialOffset) {
    StartSpiral();
    MeetObstacle(FromCentre(0, 100), -90, {false, -1, 1, 0, -10000, false, eAVOIDANCEMODE_KEEP_LEFT, false});
    // Still at the obstacle (5 degrees on), though 50 mm further out.
    EXPECT_EQ(Sensor(FromCentre(-5, 150), -95), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // Round it: the tracking starts again here.
    EXPECT_EQ(Sensor(FromCentre(-15, 150), -105), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(FromCentre(-16, 170), -106), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), {false, -1, 3, 0, 105, true, eAVOIDANCEMODE_KEEP_LEFT, false});
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), eMOTION_ABS_ROTATE, -105 - 3 * 20);
    Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ExpectArc(OneMotion(), kGrowingArc);
}

// During a bumping motion the virtual robot goes on along the spiral at 1.2 degrees a record;
// a robot pushed more than 15 mm off it and turned more than 30 degrees from it is stopped and
// turned back to the heading it had when the bump began.
TEST_F(SpotTest, BumpingThatPushesTheRobotOffTheSpiralIsStopped) {
    struct Case {
        int nBumpHeading;
        int nPushedDistance;
        bool bFollowsSpiral;  // the robot turns with the virtual robot
        int nStopRecord;      // 0: not stopped within 40 records
    };
    const Case astCases[] = {
        {-90, 420, false, 26},
        {-90, 415, false, 0},  // not far enough off the spiral
        {-175, 420, true, 0},  // turning with the spiral across -180 degrees
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nBumpHeading);
        SCOPED_TRACE(c.nPushedDistance);
        StartSpiral();
        EXPECT_EQ(Sensor(FromCentre(0, 400), c.nBumpHeading), eBEHAVIOR_STATUS_RUNNING);
        Report(eMOTION_BUMPING, eMOTION_STATE_RUNNING);
        ASSERT_EQ(m_oBehavior.GetStep(), CBehaviorSpot::eSPOT_MONITOR_BUMPING);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_NONE);
        int nStopRecord = 0;
        for (int nRecord = 2; nRecord <= 40 && nStopRecord == 0; ++nRecord) {
            const int nHeading = c.bFollowsSpiral
                                     ? static_cast<int>(static_cast<float>(c.nBumpHeading) - 1.2f * nRecord)
                                     : c.nBumpHeading;
            EXPECT_EQ(Sensor(FromCentre(0, c.nPushedDistance), nHeading), eBEHAVIOR_STATUS_NONE);
            std::vector<Frame_t> vecMotions = Motions();
            if (vecMotions.empty())
                continue;
            nStopRecord = nRecord;
            ASSERT_EQ(vecMotions.size(), 1u);
            EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
            EXPECT_EQ(vecMotions[0].Word(0), 300);
            EXPECT_EQ(vecMotions[0].Word(4), 1);
        }
        EXPECT_EQ(nStopRecord, c.nStopRecord);
        if (nStopRecord == 0)
            continue;
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), eMOTION_ABS_ROTATE, c.nBumpHeading);
        Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectArc(OneMotion(), kGrowingArc);
    }
}

// After a wheel drop the pose goes back to where the drop began, with the present heading, and
// the spiral of the present phase starts again.
TEST_F(SpotTest, WheelDropRestoresThePoseWhereItBegan) {
    for (bool bShrinking : {false, true}) {
        SCOPED_TRACE(bShrinking);
        if (bShrinking)
            StartShrinking();
        else
            StartSpiral();
        Report(eMOTION_WHEEL_DROP, eMOTION_STATE_RUNNING);
        EXPECT_EQ(Sensor({150, -40}, 30), eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
        // Further reports of the same motion do not restart the watch.
        Report(eMOTION_WHEEL_DROP, eMOTION_STATE_RUNNING);
        EXPECT_EQ(Sensor({180, -50}, 31), eBEHAVIOR_STATUS_RUNNING);
        Report(eMOTION_WHEEL_DROP,
               bShrinking ? eMOTION_STATE_EMERGENCYMOTION_COMPLETE : eMOTION_STATE_COMPLETE);
        EXPECT_TRUE(TakeAll("/DAS").empty());
        EXPECT_EQ(Sensor({400, 100}, 45), eBEHAVIOR_STATUS_NONE);
        std::vector<Frame_t> vecPoses = TakeAll("/DAS", eDASSERVICE_POSE);
        ASSERT_EQ(vecPoses.size(), 1u);
        ASSERT_EQ(vecPoses[0].vecPayload.size(), sizeof(PoseData_t));
        PoseData_t stPose;
        memcpy(&stPose, vecPoses[0].vecPayload.data(), sizeof(stPose));
        EXPECT_EQ(stPose.m_fXmm, 150.0f);
        EXPECT_EQ(stPose.m_fYmm, -40.0f);
        EXPECT_EQ(stPose.m_fTheta, 45.0f);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        ExpectArc(OneMotion(), bShrinking
                                   ? Arc_t{true, 1, 0, 1, -10000, false, eAVOIDANCEMODE_KEEP_RIGHT, false}
                                   : kGrowingArc);
    }
}

class SpotInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        DeliverToNavi([this](AServiceMessage* message) {
            EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
        });
    }
    void Sensor() {
        PublishSensor(MakeSensor(0, 0, 0));
        Deliver();
    }
    void Report(int motion, int state) {
        PublishMotionState(motion, state);
        Deliver();
    }
};

TEST_F(SpotInManagerTest, ACompleteSpotIsReportedAndStops) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.Spot(0, 0), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_SPOT);
    EXPECT_EQ(TakeAll("/Motion", eMOTIONSERVICE_SET_SPOTMODE).size(), 1u);
    for (int i = 0; i < CBehaviorSpot::START_DELAY_RECORDS + 3; ++i)
        Sensor();
    EXPECT_EQ(TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND).size(), 2u);
    // Outward end, turn back, inward end; each command goes out on the next record.
    const std::pair<int, int> astReports[] = {{eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE},
                                              {eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE},
                                              {eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE}};
    for (const auto& stReport : astReports) {
        Report(stReport.first, stReport.second);
        Sensor();
        Sensor();
        EXPECT_EQ(TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND).size(), 1u);
        EXPECT_TRUE(Responses().empty());
    }
    Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE);
    Sensor();
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_SPOT);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_FALSE(vecMotions.empty());
    EXPECT_EQ(vecMotions.back().nParam, eMOTION_STOP);
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
}

}  // namespace
