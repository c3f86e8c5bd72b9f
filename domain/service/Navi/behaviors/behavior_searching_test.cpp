#include "Navi/behaviors/behavior_searching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "config/parameter_list.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace navi_test;

namespace {

constexpr int kNoStatus = NO_STATUS;
constexpr uint32_t kNearBeam = 0x00000100;  // receiver 1, beam A near
constexpr uint32_t kFarBeam = 0x02000000;   // receiver 3, beam A far

// Theta as a sensor record carries it: an accumulated heading wrapped into [-18000, 18000).
int Wrapped(int heading) {
    return ((heading % 36000) + 36000 + 18000) % 36000 - 18000;
}

void ExpectStop(const Frame_t& frame) {
    EXPECT_EQ(frame.nParam, eMOTION_STOP);
    EXPECT_EQ(frame.Word(0), 300);
    EXPECT_EQ(frame.Word(4), 1);
}

void ExpectRotation(const Frame_t& frame, int angle) {
    EXPECT_EQ(frame.nParam, eMOTION_ABS_ROTATE);
    ASSERT_EQ(frame.vecPayload.size(), 24u);
    EXPECT_EQ(frame.Word(0), 90);  // angular velocity
    EXPECT_EQ(frame.Word(4), angle);
    EXPECT_EQ(frame.Word(8), 0);                     // no time-out
    EXPECT_EQ(frame.Word(12), eAVOIDANCEMODE_STOP);  // avoidance mode
    EXPECT_EQ(frame.Word(16), 0);                    // no emergency motion disabled
    EXPECT_EQ(frame.vecPayload[20], 0);              // no unwinding
}

// The drive to the wall: stops at the first obstacle, slow approach, no time-out.
void ExpectDrive(const Frame_t& frame, int x, int y) {
    EXPECT_EQ(frame.nParam, eMOTION_ABS_MOVE);
    ASSERT_EQ(frame.vecPayload.size(), 44u);
    EXPECT_EQ(frame.Word(0), 350);
    EXPECT_EQ(frame.Word(4), 45);
    EXPECT_EQ(frame.Word(8), x);
    EXPECT_EQ(frame.Word(12), y);
    EXPECT_EQ(frame.Word(16), eAVOIDANCEMODE_STOP);
    EXPECT_EQ(frame.Word(20), 1);
    EXPECT_EQ(frame.Word(24), 0);  // initial turn not skipped
    EXPECT_EQ(frame.Word(28), 0);  // no time-out
    EXPECT_EQ(frame.Word(32), 1);  // slow approach
    EXPECT_EQ(frame.vecPayload[36], 0);
    EXPECT_EQ(frame.vecPayload[37], 0);
}

// Wall following with the wall on the right, no time-out, option 0, no island escaping.
void ExpectWallFollowing(const Frame_t& frame, int wallDistance) {
    EXPECT_EQ(frame.nParam, eMOTION_WALL_FOLLOWING);
    ASSERT_EQ(frame.vecPayload.size(), 32u);
    EXPECT_EQ(frame.Word(0), 300);
    EXPECT_EQ(frame.Word(4), wallDistance);
    EXPECT_EQ(frame.Word(8), eAVOIDANCEMODE_KEEP_RIGHT);
    EXPECT_EQ(frame.Word(12), 0);
    EXPECT_EQ(frame.Word(16), 0);
    EXPECT_EQ(frame.vecPayload[20], 0);
    EXPECT_EQ(frame.Word(24), 0);
}

std::vector<uint8_t> ContactCircle(XYInt32_t at, int id) {
    return BytesOf(CMbDrawCircle({at.nXmm, at.nYmm, 500}, id, 11, 3, 255, 0, 255));
}

class SearchingTest : public CBehaviorFixture<CBehaviorSearching, eNAVIGATION_BEHAVIOR_SEARCHING> {
protected:
    // "/Navi" on the test thread: its parameters and a debug buffer that keeps the drawings.
    void SetUp() override {
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 16));
        CBehaviorFixture::SetUp();
    }
    void TearDown() override {
        CBehaviorFixture::TearDown();
        tl_poService = nullptr;
    }

    // Hands what reached "/Navi" to the behaviour: the status of the one frame expected there.
    int Deliver() { return DeliverOne(&m_oBehavior); }
    int Command(int direction, int timeOut = 0) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Searching(static_cast<Direction_t>(direction), timeOut), 0);
        m_nHeading = CBehaviorSearching::NO_HEADING;
        return Deliver();
    }
    // A record at (x, y) with the accumulated heading `heading` (sent wrapped, as theta).
    int Sensor(int x, int y, int heading = 0, uint32_t docking = 0) {
        SensorData_t stSensor = MakeSensor(x, y, Wrapped(heading));
        for (int i = 0; i < 4; ++i)
            stSensor.m_anDockingSignal[i] = static_cast<uint8_t>(docking >> (8 * i));
        PublishSensor(stSensor);
        m_stAt = {x, y};
        m_nHeading = heading;
        return Deliver();
    }
    int Sensor(XYInt32_t at) { return Sensor(at.nXmm, at.nYmm, m_nHeading); }
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    std::vector<Frame_t> Motions() { return MotionCommands(); }
    Frame_t OneMotion() { return OneMotionCommand(); }
    // Records at the current place that turn the heading to `heading` in steps of at most 90
    // degrees; each must leave the behaviour running without a motion. The last record's status.
    int TurnTo(int heading) {
        int nStatus = kNoStatus;
        while (m_nHeading != heading) {
            const int nNext = heading > m_nHeading ? std::min(m_nHeading + 9000, heading)
                                                   : std::max(m_nHeading - 9000, heading);
            nStatus = Sensor(m_stAt.nXmm, m_stAt.nYmm, nNext);
            if (nNext != heading) {
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << nNext;
                EXPECT_TRUE(Motions().empty()) << nNext;
            }
        }
        return nStatus;
    }
    // Command and first record at `start`: the turn is sent; its end sends the drive.
    void StartDrive(int direction, XYInt32_t start = {0, 0}) {
        EXPECT_EQ(Command(direction), eBEHAVIOR_STATUS_NONE);
        EXPECT_EQ(Sensor(start.nXmm, start.nYmm, 0), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(OneMotion().nParam, eMOTION_ABS_ROTATE);
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(OneMotion().nParam, eMOTION_ABS_MOVE);
    }
    // The drive stops at `contact`: the wall following starts there.
    void MeetWall(XYInt32_t contact) {
        EXPECT_EQ(Sensor(contact), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
        ExpectWallFollowing(OneMotion(), 18);
    }
    // From wall following: a turn of more than 810 degrees clockwise is an island; the next
    // record turns to the direction again and the end of that turn sends the drive.
    void RestartAfterIsland(int turnAngle) {
        const int nStart = m_nHeading;
        EXPECT_EQ(TurnTo(nStart - 81000), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(TurnTo(nStart - 81001), eBEHAVIOR_STATUS_RUNNING);
        ExpectStop(OneMotion());
        EXPECT_EQ(Sensor(m_stAt), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), turnAngle);
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(OneMotion().nParam, eMOTION_ABS_MOVE);
    }
    // Map-viewer records written since the last call.
    static std::vector<test_support::DebugRecord_t> Drawings() {
        return test_support::ReadDebugRecords("/Navi", "MB");
    }
    void ExpectContactDrawn(XYInt32_t at, int id) {
        const auto vecRecords = Drawings();
        ASSERT_EQ(vecRecords.size(), 1u);
        EXPECT_EQ(vecRecords[0].strTag, "MBDRAWOBJ");
        EXPECT_EQ(vecRecords[0].vecPayload, ContactCircle(at, id)) << id;
    }
    void ExpectFirstCircleCleared() {
        const auto vecRecords = Drawings();
        ASSERT_EQ(vecRecords.size(), 1u);
        EXPECT_EQ(vecRecords[0].strTag, "MBCLEAROBJ");
        EXPECT_EQ(vecRecords[0].vecPayload, CRecordBytes().I32(79).Get());
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    XYInt32_t m_stAt = {0, 0};
    int m_nHeading = CBehaviorSearching::NO_HEADING;
};

TEST_F(SearchingTest, IsTheRegisteredBehaviourElevenNamedSearching) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_SEARCHING));
    std::unique_ptr<IBehavior> poMade(CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_SEARCHING)(
        eNAVIGATION_BEHAVIOR_SEARCHING, nullptr));
    EXPECT_NE(dynamic_cast<CBehaviorSearching*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_SEARCHING);
    EXPECT_STREQ(poMade->GetName(), "SEARCHING");
    EXPECT_EQ(poMade->GetRobotPose(), nullptr);  // members come with Initialize

    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    StartDrive(eDIRECTION_RIGHT, {120, -340});
    MeetWall({900, -340});
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 900);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, -340);
    for (int nWord : m_oBehavior.GetData()->anData)
        EXPECT_EQ(nWord, 0);
}

// Each direction: the turn to its heading, then a drive 50 m that way from where the turn ended
// (no offset for the diagonals); any end of the turn, an emergency motion's included, starts it.
TEST_F(SearchingTest, TurnsToTheDirectionThenDrivesThatWay) {
    struct Case {
        int nDirection;
        int nAngle;
        XYInt32_t stTarget;  // from (1000, -2000)
        int nEndState;
    };
    const Case astCases[] = {
        {eDIRECTION_UP, 90, {1000, 48000}, eMOTION_STATE_COMPLETE},
        {eDIRECTION_RIGHT, 0, {51000, -2000}, eMOTION_STATE_EMERGENCYMOTION_COMPLETE},
        {eDIRECTION_DOWN, -90, {1000, -52000}, eMOTION_STATE_EXCEPTION_OBSTACLE},
        {eDIRECTION_LEFT, -180, {-49000, -2000}, eMOTION_STATE_TIMEOUT},
        {eDIRECTION_UP_RIGHT, 45, {1000, -2000}, eMOTION_STATE_COMPLETE},
        {eDIRECTION_UP_LEFT, -225, {1000, -2000}, eMOTION_STATE_COMPLETE},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nDirection);
        EXPECT_EQ(Command(c.nDirection), eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(0, 0, 4500), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), c.nAngle);
        for (int nState = eMOTION_STATE_RUNNING; nState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE; ++nState)
            EXPECT_EQ(Report(eMOTION_ABS_ROTATE, nState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(1000, -2000, 1000), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, c.nEndState), eBEHAVIOR_STATUS_RUNNING);
        ExpectDrive(OneMotion(), c.stTarget.nXmm, c.stTarget.nYmm);
    }
    EXPECT_TRUE(Drawings().empty());
}

// Any end of the drive is a wall contact: a circle around it and the wall following.
TEST_F(SearchingTest, EveryEndOfTheDriveStartsTheWallFollowing) {
    for (int nEndState : {eMOTION_STATE_EMERGENCYMOTION_COMPLETE, eMOTION_STATE_COMPLETE,
                          eMOTION_STATE_EXCEPTION_OBSTACLE, eMOTION_STATE_EMERGENCYMOTION_FAIL}) {
        SCOPED_TRACE(nEndState);
        StartDrive(eDIRECTION_DOWN);
        for (int nState = eMOTION_STATE_RUNNING; nState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE; ++nState)
            EXPECT_EQ(Report(eMOTION_ABS_MOVE, nState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(-70, -3300), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        EXPECT_TRUE(Drawings().empty());
        EXPECT_EQ(Report(eMOTION_ABS_MOVE, nEndState), eBEHAVIOR_STATUS_RUNNING);
        ExpectWallFollowing(OneMotion(), 18);
        ExpectContactDrawn({-70, -3300}, 79);
    }
}

TEST_F(SearchingTest, WallDistanceIsAParameter) {
    m_oBehavior.Finalize();
    m_oParameters.AddParameter("NAVI_SEARCHING_WF_DISTANCE", "25");
    ASSERT_EQ(m_oBehavior.Initialize(), 0);
    StartDrive(eDIRECTION_UP);
    EXPECT_EQ(Sensor(0, 700), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_ABS_MOVE, eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
    ExpectWallFollowing(OneMotion(), 25);
}

// Emergency motions and wall states keep it running; an ended wall following is an exception,
// which removes the first contact circle.
TEST_F(SearchingTest, EndedWallFollowingIsAnException) {
    for (int nState = eMOTION_STATE_RUNNING; nState <= eMOTION_STATE_LINE_END_PASSED; ++nState) {
        SCOPED_TRACE(nState);
        StartDrive(eDIRECTION_LEFT);
        MeetWall({-2500, 0});
        Drawings();
        const int nExpected =
            nState >= eMOTION_STATE_COMPLETE ? eBEHAVIOR_STATUS_EXCEPTION : eBEHAVIOR_STATUS_RUNNING;
        EXPECT_EQ(Report(eMOTION_WALL_FOLLOWING, nState), nExpected);
        if (nExpected == eBEHAVIOR_STATUS_EXCEPTION)
            ExpectFirstCircleCleared();
        else
            EXPECT_TRUE(Drawings().empty());
        EXPECT_TRUE(Motions().empty());
    }
}

// Motion reports mean nothing before the turn has been sent; other messages change nothing.
TEST_F(SearchingTest, ReportsOutsideItsMotionsAreIgnored) {
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(Command(eDIRECTION_UP), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_NONE);
    PublishDasEvent(0x1000000, 0x1000000);
    EXPECT_EQ(Deliver(), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(nullptr), eBEHAVIOR_STATUS_NONE);
    EXPECT_TRUE(Motions().empty());
    // The turn still starts with the first record.
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), 90);
}

// Back near a contact: within 499 mm in x and y after more than 20000 mm of wall following, or
// after more than 12000 mm with more than a full counter-clockwise turn since the contact.
TEST_F(SearchingTest, EndsBackAtAContactAfterGoingOnceAround) {
    struct Record_t {
        int nX, nY, nHeading;
    };
    struct Case {
        const char* pcName;
        std::vector<Record_t> vecPath;  // from the contact (1000, 2000), heading 0
        int nLastStatus;                // every record before the last one runs
    };
    const Case astCases[] = {
        {"20001 mm, 498/499 mm off", {{11000, 2000, 0}, {1499, 1501, 0}, {1499, 1502, 0}}, 3},
        {"exactly 20000 mm", {{11000, 2000, 0}, {1499, 1501, 0}}, 2},
        {"500 mm off in x", {{11000, 2000, 0}, {1500, 2400, 0}, {1500, 1700, 0}}, 2},
        {"500 mm off in y", {{11000, 2000, 0}, {1400, 2500, 0}, {700, 2500, 0}}, 2},
        {"full turn and 12001 mm",
         {{7000, 2000, 9000},
          {7000, 2000, 18000},
          {7000, 2000, 27000},
          {1000, 2000, 36001},
          {1000, 2001, 36001}},
         3},
        {"turn of exactly 360 degrees",
         {{7000, 2000, 9000},
          {7000, 2000, 18000},
          {7000, 2000, 27000},
          {1000, 2000, 36000},
          {1000, 2001, 36000}},
         2},
        {"clockwise full turn",
         {{7000, 2000, -9000},
          {7000, 2000, -18000},
          {7000, 2000, -27000},
          {1000, 2000, -36001},
          {1000, 2001, -36001}},
         2},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartDrive(eDIRECTION_UP, {1000, 0});
        MeetWall({1000, 2000});
        Drawings();
        int nStatus = kNoStatus;
        for (size_t i = 0; i < c.vecPath.size(); ++i) {
            nStatus = Sensor(c.vecPath[i].nX, c.vecPath[i].nY, c.vecPath[i].nHeading);
            if (i + 1 < c.vecPath.size()) {
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
            }
        }
        EXPECT_EQ(nStatus, c.nLastStatus);
        EXPECT_TRUE(Motions().empty());
        if (c.nLastStatus == eBEHAVIOR_STATUS_COMPLETE) {
            ExpectFirstCircleCleared();
            EXPECT_EQ(m_oBehavior.GetStep(), CBehaviorSearching::eSEARCHING_STEP_FINISHED);
        }
    }
}

// Between 450 and 810 degrees of clockwise turning since the contact, passing the contact in the
// search direction is an island; a diagonal search never finds one there.
TEST_F(SearchingTest, IslandIsPassingTheContactAfterTurningRoundIt) {
    struct Case {
        int nDirection;
        XYInt32_t stPast;  // 1 mm past the contact (3000, 3000)
        XYInt32_t stShort;
        bool bIsland;
    };
    const Case astCases[] = {
        {eDIRECTION_UP, {3000, 3001}, {2500, 3000}, true},
        {eDIRECTION_RIGHT, {3001, 3000}, {3000, 2500}, true},
        {eDIRECTION_DOWN, {3000, 2999}, {3500, 3000}, true},
        {eDIRECTION_LEFT, {2999, 3000}, {3000, 3500}, true},
        {eDIRECTION_DOWN_LEFT, {2999, 2999}, {3000, 3000}, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nDirection);
        StartDrive(c.nDirection);
        MeetWall({3000, 3000});
        // Past the contact before turning 450 degrees: still the same wall.
        EXPECT_EQ(TurnTo(-44999), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(c.stPast), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        // Turned 450 degrees: not yet past, then past.
        EXPECT_EQ(Sensor(c.stShort.nXmm, c.stShort.nYmm, -45000), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(c.stPast), eBEHAVIOR_STATUS_RUNNING);
        if (c.bIsland) {
            ExpectStop(OneMotion());
            // The next record turns to the direction again.
            EXPECT_EQ(Sensor(c.stPast), eBEHAVIOR_STATUS_RUNNING);
            ExpectRotation(OneMotion(), 90 - 45 * c.nDirection);
        } else {
            // Only beyond 810 degrees.
            EXPECT_EQ(TurnTo(-81000), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_TRUE(Motions().empty());
            EXPECT_EQ(TurnTo(-81001), eBEHAVIOR_STATUS_RUNNING);
            ExpectStop(OneMotion());
        }
    }
}

// Beyond 810 degrees clockwise the wall is an island wherever the robot is. The search starts
// again; the first contact still ends it once the robot is back there.
TEST_F(SearchingTest, IslandRestartsTheSearchAndKeepsTheContacts) {
    StartDrive(eDIRECTION_RIGHT);
    MeetWall({3000, 0});
    ExpectContactDrawn({3000, 0}, 79);
    EXPECT_EQ(Sensor(2000, 400, 0), eBEHAVIOR_STATUS_RUNNING);
    RestartAfterIsland(0);
    EXPECT_EQ(m_oBehavior.GetContactCount(), 1);

    MeetWall({2500, 3000});
    ExpectContactDrawn({2500, 3000}, 80);
    EXPECT_EQ(m_oBehavior.GetContactCount(), 2);
    // Turning is measured from the new contact: 449.99 degrees more are not yet 450.
    const int nStart = m_nHeading;
    EXPECT_EQ(TurnTo(nStart - 44999), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(2501, 3000, m_nHeading), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-20000, 3000, m_nHeading), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // Back at the first contact after more than 20000 mm in all.
    EXPECT_EQ(Sensor(2501, -499, m_nHeading), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
    ExpectFirstCircleCleared();
}

// Ten contacts are kept; the eleventh replaces the first (circle 79 again) and is the one the
// island and end tests use.
TEST_F(SearchingTest, EleventhContactReplacesTheOldest) {
    StartDrive(eDIRECTION_RIGHT, {-500, 5000});
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        MeetWall({1000 * k, 5000});
        ExpectContactDrawn({1000 * k, 5000}, 79 + k % 10);
        if (k < 10)
            RestartAfterIsland(0);
    }
    EXPECT_EQ(m_oBehavior.GetContactCount(), 11);
    // At the eleventh contact's x after 450 degrees: not past it (though past the tenth).
    const int nStart = m_nHeading;
    EXPECT_EQ(TurnTo(nStart - 60000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // The first contact's place no longer ends the search; the eleventh's does.
    EXPECT_EQ(Sensor(-10000, 5000, m_nHeading), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 5000, m_nHeading), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(10000, 5000, m_nHeading), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
}

// The time-out counts sensor records from the command, in every step; 0 means none.
TEST_F(SearchingTest, TimeOutStopsAfterTheCommandedTime) {
    struct Case {
        int nTimeOut;
        int nRecords;
        int nExpiresAt;  // 0: never within the records
    };
    for (const Case& c : {Case{10, 600, 501}, Case{1, 60, 51}, Case{0, 3000, 0}, Case{INT_MAX, 200, 0}}) {
        SCOPED_TRACE(c.nTimeOut);
        // A record count left from an earlier search does not shorten this one.
        EXPECT_EQ(Command(eDIRECTION_UP, 1), eBEHAVIOR_STATUS_NONE);
        for (int i = 0; i < 30; ++i)
            Sensor(0, 0);
        Motions();
        EXPECT_EQ(Command(eDIRECTION_UP, c.nTimeOut), eBEHAVIOR_STATUS_NONE);
        Drawings();
        int nAt = 0;
        for (int i = 1; i <= c.nRecords && nAt == 0; ++i) {
            const int nStatus = Sensor(0, 0);
            if (nStatus == eBEHAVIOR_STATUS_TIMEOUT)
                nAt = i;
            else
                ASSERT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
            if (i == 1)
                ExpectRotation(OneMotion(), 90);
        }
        EXPECT_EQ(nAt, c.nExpiresAt);
        if (c.nExpiresAt != 0) {
            ExpectStop(OneMotion());
            ExpectFirstCircleCleared();
        }
        EXPECT_TRUE(Motions().empty());
    }
}

// Near beams in two records of a 20-record window, or far beams in two of a 50-record window,
// end the search in any step, the first turn included.
TEST_F(SearchingTest, DockSignalEndsTheSearch) {
    struct Case {
        const char* pcName;
        uint32_t nBeam;
        std::vector<int> vecBeamAt;  // record numbers after the command
        int nDetectedAt;             // 0: never within 120 records
    };
    const Case astCases[] = {
        {"near beams", kNearBeam, {1, 2}, 20},
        {"near beams in two windows", kNearBeam, {20, 21}, 0},
        {"one near beam", kNearBeam, {5}, 0},
        {"far beams", kFarBeam, {1, 50}, 50},
        {"far beams in two windows", kFarBeam, {50, 51}, 0},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(Command(eDIRECTION_DOWN), eBEHAVIOR_STATUS_NONE);
        Drawings();
        int nAt = 0;
        for (int i = 1; i <= 120 && nAt == 0; ++i) {
            bool bBeam = false;
            for (int nBeamAt : c.vecBeamAt)
                bBeam = bBeam || nBeamAt == i;
            const int nStatus = Sensor(0, 0, 0, bBeam ? c.nBeam : 0);
            if (nStatus == eBEHAVIOR_STATUS_DOCKDETECTED)
                nAt = i;
            else
                ASSERT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
        }
        EXPECT_EQ(nAt, c.nDetectedAt);
        ASSERT_EQ(OneMotion().nParam, eMOTION_ABS_ROTATE);  // still in the first turn
        if (c.nDetectedAt != 0)
            ExpectFirstCircleCleared();
    }
}

// A new command empties the windows; they are the search's own, so a search leaves the windows
// that the other behaviours share as they were.
TEST_F(SearchingTest, DockWindowsAreItsOwnAndRestartWithTheCommand) {
    EXPECT_EQ(Command(eDIRECTION_DOWN), eBEHAVIOR_STATUS_NONE);
    for (int i = 1; i < 19; ++i)
        Sensor(0, 0);
    EXPECT_EQ(Sensor(0, 0, 0, kNearBeam), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Command(eDIRECTION_DOWN), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(Sensor(0, 0, 0, kNearBeam), eBEHAVIOR_STATUS_RUNNING);
    for (int i = 2; i <= 20; ++i)
        EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING) << i;

    CDockingSignalCheck oShared;
    unsigned char acBeam[4] = {0, 1, 0, 0};
    unsigned char acNone[4] = {0, 0, 0, 0};
    oShared.CheckDockingSignalSearch(acNone, true);
    EXPECT_EQ(oShared.CheckDockingSignalSearch(acBeam, false), 0);
    EXPECT_EQ(Command(eDIRECTION_DOWN), eBEHAVIOR_STATUS_NONE);
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(Sensor(0, 0, 0, i == 25 ? kNearBeam : 0), eBEHAVIOR_STATUS_RUNNING);
    // The shared 20-record window still holds its one near beam.
    EXPECT_EQ(oShared.CheckDockingSignalSearch(acBeam, false), 0);
    for (int i = 3; i < 20; ++i)
        EXPECT_EQ(oShared.CheckDockingSignalSearch(acNone, false), 0) << i;
    EXPECT_EQ(oShared.CheckDockingSignalSearch(acNone, false), 1);
    Motions();
}

// The search inside the behaviour manager: a failed wall following reaches "ResponseBehavior".
class SearchingInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        DeliverToNavi([this](AServiceMessage* message) {
            EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
        });
    }
};

TEST_F(SearchingInManagerTest, RunsUntilTheWallFollowingFails) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.Searching(eDIRECTION_LEFT, 60), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_SEARCHING);
    PublishSensor(MakeSensor(0, 0, 0));
    Deliver();
    std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectRotation(vecMotions[0], -180);
    PublishMotionState(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE);
    Deliver();
    PublishSensor(MakeSensor(-1500, 0, 18000));
    Deliver();
    PublishMotionState(eMOTION_ABS_MOVE, eMOTION_STATE_EXCEPTION_OBSTACLE);
    Deliver();
    vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 2u);
    ExpectDrive(vecMotions[0], -50000, 0);
    ExpectWallFollowing(vecMotions[1], 18);
    EXPECT_TRUE(Responses().empty());

    PublishMotionState(eMOTION_WALL_FOLLOWING, eMOTION_STATE_EMERGENCYMOTION_FAIL);
    Deliver();
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_SEARCHING);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_EXCEPTION);
    vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectStop(vecMotions[0]);
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
}

}  // namespace
