#include "Navi/behaviors/behavior_path_following.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace navi_test;

namespace {

constexpr int kNoHeading = 0x7fffffff;

// A motion command as the motion reads it.
struct Motion_t {
    int nMotion;
    Frame_t stFrame;
    int Word(size_t offset) const { return stFrame.Word(offset); }
    int Byte(size_t offset) const {
        return offset < stFrame.vecPayload.size() ? stFrame.vecPayload[offset] : -1;
    }
};

// What a leg command (motion 7) carries.
struct Leg_t {
    int nX, nY, nSpeed, nAvoidance, nSkipTurn, nTimeOut, nSlowApproach;
};

class PathFollowingTest
    : public CBehaviorFixture<CBehaviorPathFollowing, eNAVIGATION_BEHAVIOR_PATHFOLLOWING> {
protected:
    // Hands every frame waiting in "/Navi" to the behaviour, as the service thread would; the
    // behaviour's map edits to its own service are kept aside. The status of the last frame.
    int Deliver() {
        int nStatus = -1;
        int nHandled = 0;
        DeliverToNavi([&](AServiceMessage* message) {
            if (message->GetMessageType() == eNAVIGATIONSERVICE_REQUEST_MAPEDIT) {
                CNavigationServiceMessage oEdit(message);
                m_vecMapEdits.push_back(*oEdit.GetMapEditData());
                return;
            }
            nStatus = m_oBehavior.OnMessageHandler(message);
            ++nHandled;
        });
        EXPECT_EQ(nHandled, 1);
        return nStatus;
    }
    int Request(std::vector<XYInt32_t> points, int heading = kNoHeading, bool dockWatch = false) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.PathFollowing(static_cast<int>(points.size()), points.data(), heading, dockWatch),
                  0);
        return Deliver();
    }
    int Sensor(int x, int y, int theta = 0, unsigned char dockByte = 0) {
        SensorData_t stSensor = MakeSensor(x, y, theta);
        stSensor.m_anDockingSignal[0] = dockByte;
        PublishSensor(stSensor);
        return Deliver();
    }
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    std::vector<Motion_t> Motions() {
        std::vector<Motion_t> vecMotions;
        for (Frame_t& stFrame : TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND))
            vecMotions.push_back({stFrame.nParam, std::move(stFrame)});
        return vecMotions;
    }
    // The one motion command sent since the last look.
    Motion_t OneMotion() {
        std::vector<Motion_t> vecMotions = Motions();
        EXPECT_EQ(vecMotions.size(), 1u);
        return vecMotions.empty() ? Motion_t{-1, {}} : vecMotions[0];
    }
    static Leg_t LegOf(const Motion_t& m) {
        EXPECT_EQ(m.nMotion, eMOTION_ABS_MOVE);
        EXPECT_EQ(m.Word(4), 90);  // maximum angular velocity
        EXPECT_EQ(m.Word(20), 1);  // not read by the motion
        EXPECT_EQ(m.Byte(36), 1);  // side choice
        return {m.Word(8), m.Word(12), m.Word(0), m.Word(16), m.Word(24), m.Word(28), m.Word(32)};
    }
    static void ExpectRotation(const Motion_t& m, int angle, int angularVelocity, int avoidance, int unwind) {
        EXPECT_EQ(m.nMotion, eMOTION_ABS_ROTATE);
        EXPECT_EQ(m.Word(0), angularVelocity);
        EXPECT_EQ(m.Word(4), angle);
        EXPECT_EQ(m.Word(8), 0);
        EXPECT_EQ(m.Word(12), avoidance);
        EXPECT_EQ(m.Word(16), 0);
        EXPECT_EQ(m.Byte(20), unwind);
    }
    // Request, first turn and its end: leg 0 is commanded. Returns that leg.
    Leg_t StartFirstLeg(const std::vector<XYInt32_t>& points, int heading = kNoHeading, int x = 0,
                        int y = 0) {
        EXPECT_EQ(Request(points, heading), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(x, y), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(OneMotion().nMotion, eMOTION_ABS_ROTATE);
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(x, y), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 0);
        return LegOf(OneMotion());
    }
    // The five cells of a blocked way point, as the map edits carried them.
    void ExpectBlocked(XYInt32_t point) {
        ASSERT_EQ(m_vecMapEdits.size(), 1u);
        const NavigationMapEditData_t& e = m_vecMapEdits[0];
        EXPECT_EQ(e.nCount, 5);
        EXPECT_EQ(e.nValue, 0x41);
        const XYInt32_t astExpected[5] = {point,
                                          {point.nXmm + 100, point.nYmm},
                                          {point.nXmm - 100, point.nYmm},
                                          {point.nXmm, point.nYmm + 100},
                                          {point.nXmm, point.nYmm - 100}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(e.astCell[i].nXmm, astExpected[i].nXmm) << i;
            EXPECT_EQ(e.astCell[i].nYmm, astExpected[i].nYmm) << i;
        }
        m_vecMapEdits.clear();
    }

    std::vector<NavigationMapEditData_t> m_vecMapEdits;
};

TEST_F(PathFollowingTest, IsRegisteredAsBehaviourThree) {
    EXPECT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_PATHFOLLOWING));
    EXPECT_STREQ(m_oBehavior.GetName(), "PATHFOLLOWING");
    EXPECT_EQ(m_oBehavior.GetID(), eNAVIGATION_BEHAVIOR_PATHFOLLOWING);
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), -1);
    const int32_t anZero[3] = {0, 0, 0};
    EXPECT_EQ(memcmp(m_oBehavior.GetData(), anZero, sizeof(anZero)), 0);
}

// Turn towards the first point, a leg per way point (an intermediate point counts as reached
// 300 mm before it), then the final turn; the result record stays zero.
TEST_F(PathFollowingTest, FollowsThePathAndTurnsToTheFinalHeading) {
    const std::vector<XYInt32_t> vecPath = {{1000, 1000}, {1000, 2000}, {2000, 2000}};
    EXPECT_EQ(Request(vecPath, 90), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());

    EXPECT_EQ(Sensor(0, 0, 9000), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), 45, 90, eAVOIDANCEMODE_KEEP_LEFT, 1);
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0, 6000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());

    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0, 4500), eBEHAVIOR_STATUS_RUNNING);
    // 1414 mm; the robot turns left at the first way point.
    Leg_t stLeg = LegOf(OneMotion());
    EXPECT_EQ(stLeg.nX, 1000);
    EXPECT_EQ(stLeg.nY, 1000);
    EXPECT_EQ(stLeg.nSpeed, 400);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_KEEP_RIGHT);
    EXPECT_EQ(stLeg.nSkipTurn, 0);
    EXPECT_EQ(stLeg.nTimeOut, 1414 * 5000 / 400);
    EXPECT_EQ(stLeg.nSlowApproach, 0);
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 0);

    EXPECT_EQ(Sensor(500, 500, 4500), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1000, 1000, 9000), eBEHAVIOR_STATUS_RUNNING);
    // 1000 mm away: the leg drives off without turning first; a right turn follows there.
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(stLeg.nX, 1000);
    EXPECT_EQ(stLeg.nY, 2000);
    EXPECT_EQ(stLeg.nSkipTurn, 1);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_KEEP_LEFT);
    EXPECT_EQ(stLeg.nSlowApproach, 0);
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 1);

    EXPECT_EQ(Sensor(1000, 1690, 9000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(1000, 1700, 9000), eBEHAVIOR_STATUS_RUNNING);
    // The last leg: 1044 mm, turn first, slow approach; the goal lies right of the heading.
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(stLeg.nX, 2000);
    EXPECT_EQ(stLeg.nY, 2000);
    EXPECT_EQ(stLeg.nSkipTurn, 0);
    EXPECT_EQ(stLeg.nSlowApproach, 1);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_KEEP_LEFT);
    EXPECT_EQ(stLeg.nTimeOut, 1044 * 5000 / 400);
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 2);

    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1990, 2000, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), 90, 45, eAVOIDANCEMODE_STOP, 0);
    EXPECT_EQ(Sensor(1990, 2000, 3000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1990, 2000, 9000), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
    EXPECT_TRUE(m_vecMapEdits.empty());
    const int32_t anZero[3] = {0, 0, 0};
    EXPECT_EQ(memcmp(m_oBehavior.GetData(), anZero, sizeof(anZero)), 0);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 1990);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, 9000);
}

TEST_F(PathFollowingTest, WithoutFinalHeadingTheLastLegCompletes) {
    StartFirstLeg({{-700, 1500}});
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-700, 1490), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
}

// Speed: 400, but d - 50 when 450 exceeds d, never below 200; time-out d x 5000 / speed, at
// least 5000 ms.
TEST_F(PathFollowingTest, LegSpeedAndTimeOutFollowTheLegLength) {
    struct Case {
        XYInt32_t stPoint;
        int nSpeed;
        int nTimeOut;
    };
    const Case astCases[] = {
        {{300, 0}, 250, 6000},
        {{0, 100}, 200, 5000},
        {{-2000, 0}, 400, 25000},
        {{0, -449}, 399, 5626},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.stPoint.nXmm + c.stPoint.nYmm);
        const Leg_t stLeg = StartFirstLeg({c.stPoint});
        EXPECT_EQ(stLeg.nSpeed, c.nSpeed);
        EXPECT_EQ(stLeg.nTimeOut, c.nTimeOut);
        EXPECT_EQ(stLeg.nSlowApproach, 1);
    }
}

// Near way points are skipped; from the third leg on, inner legs stop at obstacles instead of
// driving round them.
TEST_F(PathFollowingTest, NearWayPointsAreSkippedAndInnerLegsStopAtObstacles) {
    const std::vector<XYInt32_t> vecPath = {{5000, 0},    {5100, 0},    {5150, 50},   {5150, 1000},
                                            {5150, 2000}, {6150, 2000}, {6150, 2100}, {7150, 2100}};
    StartFirstLeg(vecPath, kNoHeading, 4000, 0);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(5000, 0), eBEHAVIOR_STATUS_RUNNING);
    Leg_t stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 3);
    EXPECT_EQ(stLeg.nY, 1000);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_KEEP_RIGHT);  // second leg: still drives round
    EXPECT_EQ(stLeg.nSkipTurn, 1);

    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(5150, 1000, 9000), eBEHAVIOR_STATUS_RUNNING);
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 4);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_STOP);

    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_TIMEOUT), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(5150, 2000, 9000), eBEHAVIOR_STATUS_RUNNING);
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 5);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_STOP);

    // Way point 6 is near and the last one is not: the leg to 6 turns first.
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(5850, 2000, 0), eBEHAVIOR_STATUS_RUNNING);
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 6);
    EXPECT_EQ(stLeg.nSkipTurn, 0);
    EXPECT_EQ(stLeg.nSpeed, 266);

    // The last leg keeps its avoidance side.
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(6150, 2100, 0), eBEHAVIOR_STATUS_RUNNING);
    stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 7);
    EXPECT_EQ(stLeg.nAvoidance, eAVOIDANCEMODE_KEEP_LEFT);
    EXPECT_EQ(stLeg.nSlowApproach, 1);
}

// A planner sends at most 100 points; a longer record is followed up to its 100th point.
TEST_F(PathFollowingTest, OnlyTheFirstHundredPointsAreFollowed) {
    NavigationPathFollowingData_t stRecord = {};
    stRecord.astPoint[0] = {-8000, 0};
    for (int i = 1; i < NAVIGATION_MAXNUM_PATHFOLLOW; ++i)
        stRecord.astPoint[i] = {-9000 - i, 0};
    stRecord.nCount = 150;
    stRecord.nHeading = kNoHeading;
    CLocalMessage oRequest(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, &stRecord,
                           sizeof(stRecord));
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oRequest.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-7000, 0), eBEHAVIOR_STATUS_RUNNING);
    OneMotion();
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-7000, 0), eBEHAVIOR_STATUS_RUNNING);
    OneMotion();
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    // Points 1 to 98 lie within 200 mm of the robot: the next leg goes to point 99, the last.
    EXPECT_EQ(Sensor(-9000, 0), eBEHAVIOR_STATUS_RUNNING);
    const Leg_t stLeg = LegOf(OneMotion());
    EXPECT_EQ(m_oBehavior.GetCurrentMotionNo(), 99);
    EXPECT_EQ(stLeg.nX, -9099);
    EXPECT_EQ(stLeg.nSlowApproach, 1);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-9099, 0), eBEHAVIOR_STATUS_COMPLETE);
}

// How a leg that ends, or an emergency motion, decides the behaviour's status.
TEST_F(PathFollowingTest, EndOfALegOrAnEmergencyDecidesTheStatus) {
    struct Case {
        const char* pcName;
        bool bMop;
        bool bLastLeg;
        XYInt32_t stRobot;  // where the robot is when the report comes
        int nMotion;
        int nState;
        int nStatus;
        bool bBlocked;
    };
    const Case astCases[] = {
        {"obstacle on an inner leg", false, false, {500, 0}, eMOTION_ABS_MOVE, 8, 4, false},
        {"obstacle far from the last point", false, true, {1100, 700}, eMOTION_ABS_MOVE, 8, 4, false},
        {"obstacle near the last point", false, true, {1100, 850}, eMOTION_ABS_MOVE, 8, 3, false},
        {"bump on an inner leg", false, false, {500, 0}, eMOTION_BUMPING, 6, 4, false},
        {"cliff near the last point", false, true, {1100, 700}, eMOTION_CLIFF, 6, 3, true},
        {"bump far from the last point", false, true, {1100, 500}, eMOTION_BUMPING, 6, 4, false},
        {"door sill without mop", false, false, {500, 0}, eMOTION_DOORSILL, 6, 2, false},
        {"door sill with mop", true, false, {500, 0}, eMOTION_DOORSILL, 6, 4, false},
        {"leg timed out on an inner leg", false, false, {500, 0}, eMOTION_ABS_MOVE, 11, 2, false},
        {"leg timed out on the last leg", false, true, {1100, 500}, eMOTION_ABS_MOVE, 11, 3, false},
        {"still following a wall", false, true, {1100, 500}, eMOTION_ABS_MOVE, 1, 2, false},
    };
    int nCase = 0;
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        m_oBehavior.SetMopAttachment(c.bMop);
        // A first point of its own per case, so no request counts as a repeat.
        const std::vector<XYInt32_t> vecPath = {{1000, 10 * ++nCase}, {1100, 1000}};
        StartFirstLeg(vecPath);
        if (c.bLastLeg) {
            EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Sensor(1000, 0), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(OneMotion().nMotion, eMOTION_ABS_MOVE);
        }
        EXPECT_EQ(Report(c.nMotion, c.nState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(c.stRobot.nXmm, c.stRobot.nYmm), c.nStatus);
        if (c.bBlocked)
            ExpectBlocked({1100, 1000});
        EXPECT_TRUE(m_vecMapEdits.empty());
        // An inner leg that timed out hands over to the next leg at once.
        const size_t nExpectedMotions = c.nState == eMOTION_STATE_TIMEOUT && !c.bLastLeg ? 1u : 0u;
        EXPECT_EQ(Motions().size(), nExpectedMotions);
    }
}

// The same short target three times in a row: the third request completes on its first packet
// and blocks the target; a request of three points starts counting afresh.
TEST_F(PathFollowingTest, ThirdShortRequestForTheSameTargetCompletesAndBlocksIt) {
    const XYInt32_t stFirst = {-3210, 4560};
    EXPECT_EQ(Request({stFirst}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Request({stFirst, {-3210, 5000}}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions().size(), 2u);
    EXPECT_TRUE(m_vecMapEdits.empty());

    EXPECT_EQ(Request({stFirst, {-3000, 4000}}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(OneMotion().nMotion, eMOTION_ABS_ROTATE);
    ExpectBlocked({-3000, 4000});

    EXPECT_EQ(Request({stFirst, {-3210, 5000}, {-3210, 6000}}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Request({stFirst}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(m_vecMapEdits.empty());
}

TEST_F(PathFollowingTest, CentreDockingSignalEndsTheBehaviourOnlyWhenWatched) {
    const unsigned char ucCentreNear = 0x04;
    unsigned char aucWord[4] = {0, 0, 0, 0};
    CDockingSignalCheck().CheckDockingCenterSignal(aucWord, true);
    EXPECT_EQ(Request({{2500, 2500}}, kNoHeading, false), eBEHAVIOR_STATUS_RUNNING);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Sensor(0, 0, 0, ucCentreNear), eBEHAVIOR_STATUS_RUNNING) << i;

    // Watched: the second centre packet of a 20-packet window ends even the first turn.
    EXPECT_EQ(Request({{2600, 2500}}, kNoHeading, true), eBEHAVIOR_STATUS_RUNNING);
    CDockingSignalCheck().CheckDockingCenterSignal(aucWord, true);
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(Sensor(0, 0, 0, i == 5 || i == 9 ? ucCentreNear : 0), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_DOCKDETECTED);
}

// Progress is watched while a leg follows a wall or an emergency motion runs: standing still
// counts 1, moving away 2; above 200 the path is given up, at the last point above 50.
TEST_F(PathFollowingTest, NoProgressEndsTheBehaviour) {
    struct Case {
        const char* pcName;
        bool bLastLeg;
        int nMotion;
        int nState;
        int nStep;  // mm the robot moves away from the way point per packet
        int nPackets;
        int nStatus;
    };
    const Case astCases[] = {
        {"wall following, standing", false, eMOTION_ABS_MOVE, eMOTION_STATE_WALL_RIGHT, 0, 201, 4},
        {"bumping, moving away", false, eMOTION_BUMPING, eMOTION_STATE_RUNNING, 1, 101, 4},
        {"last leg, standing", true, eMOTION_ABS_MOVE, eMOTION_STATE_WALL_LEFT, 0, 51, 3},
    };
    int nCase = 0;
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        const int nY = 20 * ++nCase;
        const std::vector<XYInt32_t> vecPath = c.bLastLeg ? std::vector<XYInt32_t>{{-1000, nY}}
                                                          : std::vector<XYInt32_t>{{-1000, nY}, {-2000, nY}};
        StartFirstLeg(vecPath, kNoHeading, 0, nY);
        // One packet of the plain leg sets the distance the watch compares with.
        EXPECT_EQ(Sensor(0, nY), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Report(c.nMotion, c.nState), eBEHAVIOR_STATUS_RUNNING);
        for (int i = 1; i < c.nPackets; ++i)
            ASSERT_EQ(Sensor(c.nStep * i, nY), eBEHAVIOR_STATUS_RUNNING) << i;
        EXPECT_EQ(Sensor(c.nStep * c.nPackets, nY), c.nStatus);
        EXPECT_TRUE(Motions().empty());
    }
}

// An ordinary leg that is not following a wall counts as progressing however it moves.
TEST_F(PathFollowingTest, DrivingLegIsNotWatchedAndArrivalNearTheLastPointCompletes) {
    StartFirstLeg({{1500, -1500}}, kNoHeading, 0, 0);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING) << i;
    // Following a wall within 50 mm of the last point counts as arrived.
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_WALL_RIGHT), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1500, -1540), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1500, -1540), eBEHAVIOR_STATUS_COMPLETE);
}

TEST_F(PathFollowingTest, TurnThatDoesNotEndGivesUpAfter250Packets) {
    struct Case {
        const char* pcName;
        bool bFinal;
        int nStatus;
    };
    const Case astCases[] = {{"first turn", false, 4}, {"final turn", true, 3}};
    int nCase = 0;
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        const XYInt32_t stPoint = {800, 30 * ++nCase};
        EXPECT_EQ(Request({stPoint}, 180), eBEHAVIOR_STATUS_RUNNING);
        if (c.bFinal) {
            EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Sensor(stPoint.nXmm, stPoint.nYmm), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Motions().size(), 3u);
        }
        for (int i = 1; i < 251; ++i)
            ASSERT_EQ(Sensor(stPoint.nXmm, stPoint.nYmm), eBEHAVIOR_STATUS_RUNNING) << i;
        EXPECT_EQ(Sensor(stPoint.nXmm, stPoint.nYmm), c.nStatus);
        Motions();
    }
}

// A watchdog count left by a path that was given up does not shorten the next first turn.
TEST_F(PathFollowingTest, NewRequestStartsTheWatchdogAfresh) {
    StartFirstLeg({{-1000, -900}, {-2000, -900}}, kNoHeading, 0, -900);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_WALL_RIGHT), eBEHAVIOR_STATUS_RUNNING);
    int nStatus = eBEHAVIOR_STATUS_RUNNING;
    for (int i = 0; i < 300 && nStatus == eBEHAVIOR_STATUS_RUNNING; ++i)
        nStatus = Sensor(0, -900);
    ASSERT_EQ(nStatus, eBEHAVIOR_STATUS_EXCEPTION);

    EXPECT_EQ(Request({{-1000, -1000}}), eBEHAVIOR_STATUS_RUNNING);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(Sensor(0, -900), eBEHAVIOR_STATUS_RUNNING) << i;
}

// A request without points has nothing to follow: it completes on the next packet, no motion.
TEST_F(PathFollowingTest, RequestWithoutPointsCompletesWithoutMoving) {
    StartFirstLeg({{400, 400}}, 45);
    EXPECT_EQ(Request({}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(100, 100), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
}

TEST_F(PathFollowingTest, MotionReportsAndOtherMessagesKeepItRunning) {
    const int32_t anWords[2] = {eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE};
    CLocalMessage oMotion(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anWords, sizeof(anWords));
    EXPECT_EQ(m_oBehavior.NotifyMotionStateChange(oMotion.Get()), eBEHAVIOR_STATUS_RUNNING);
    CLocalMessage oOther(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0, nullptr, 0);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oOther.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
}

// The path drawing: the robot's position and at most 49 way points, removed at the end.
class PathDrawingTest : public PathFollowingTest {
protected:
    void SetUp() override {
        PathFollowingTest::SetUp();
        ASSERT_TRUE(m_oService.Open("/Navi", 65536));
    }
    void TearDown() override {
        tl_poService = nullptr;
        PathFollowingTest::TearDown();
    }
    // The map-viewer records written so far.
    static std::vector<test_support::DebugRecord_t> Drawings() {
        return test_support::ReadDebugRecords("/Navi", "MB");
    }

    test_support::CDebugBufferService m_oService;
};

TEST_F(PathDrawingTest, PathIsDrawnOnTheFirstPacketAndRemovedAtTheEnd) {
    std::vector<XYInt32_t> vecPath;
    for (int i = 0; i < 60; ++i)
        vecPath.push_back({100 * (i + 1), 7});
    EXPECT_EQ(Request(vecPath), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Drawings().empty());
    EXPECT_EQ(Sensor(-5, 7), eBEHAVIOR_STATUS_RUNNING);

    std::vector<XYInt32_t> vecExpected = {{-5, 7}};
    vecExpected.insert(vecExpected.end(), vecPath.begin(), vecPath.begin() + 49);
    const CMbDrawTrajectory oExpected(vecExpected.data(), 50, 1568, 10, 3, 50, 0, 255, 0, 0, 0, 0);
    auto vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 1u);
    EXPECT_EQ(vecRecords[0].strTag, "MBDRAWOBJ");
    EXPECT_EQ(vecRecords[0].vecPayload, BytesOf(oExpected));

    // A new request removes the old drawing before it draws again.
    EXPECT_EQ(Request({{300, 300}}), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strTag, "MBCLEAROBJ");
    EXPECT_EQ(vecRecords[0].vecPayload, CRecordBytes().I32(1568).Get());
    EXPECT_EQ(vecRecords[1].strTag, "MBDRAWOBJ");

    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(300, 300), eBEHAVIOR_STATUS_COMPLETE);
    vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 1u);
    EXPECT_EQ(vecRecords[0].strTag, "MBCLEAROBJ");
    Motions();
}

}  // namespace
