#include "Navi/behaviors/behavior_trap_escape.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviour_manager.h"
#include "Navi/docking_signal_check.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "library/navi_map_cells.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

using namespace navi_test;

namespace {

constexpr int kNoStatus = NO_STATUS;

// The pose every sensor record of these tests carries.
constexpr XYThetaInt32_t kPose = {120, -340, 4500};

SensorData_t Record(int accumulatedHeading, uint32_t docking = 0) {
    SensorData_t stSensor = MakeSensor(kPose.nXmm, kPose.nYmm, kPose.nTheta);
    stSensor.m_nAccumulatedTheta = accumulatedHeading;
    for (int i = 0; i < 4; ++i)
        stSensor.m_anDockingSignal[i] = static_cast<uint8_t>(docking >> (8 * i));
    return stSensor;
}

std::vector<Frame_t> Motions() {
    return MotionCommands();
}

void ExpectWallFollowing(const Frame_t& frame, int distToWall, int velocity) {
    EXPECT_EQ(frame.nParam, eMOTION_WALL_FOLLOWING);
    ASSERT_EQ(frame.vecPayload.size(), 32u);
    EXPECT_EQ(frame.Word(0), velocity);
    EXPECT_EQ(frame.Word(4), distToWall);
    EXPECT_EQ(frame.Word(8), eAVOIDANCEMODE_KEEP_RIGHT);
    EXPECT_EQ(frame.Word(12), 0);        // no time-out
    EXPECT_EQ(frame.Word(16), 1);        // option word
    EXPECT_EQ(frame.vecPayload[20], 0);  // island escaping of the motion off
    EXPECT_EQ(frame.Word(24), 0);        // start option
}

// The shared docking windows start empty.
void ResetDockingWindows() {
    CDockingSignalCheck oCheck;
    unsigned char acWord[4] = {0, 0, 0, 0};
    oCheck.CheckDockingSignalSearch(acWord, true);
}

class TrapEscapeTest : public CBehaviorFixture<CBehaviorTrap, eNAVIGATION_BEHAVIOR_TRAP> {
protected:
    void SetUp() override {
        ResetDockingWindows();
        CBehaviorFixture::SetUp();
    }

    // Hands what reached "/Navi" to the behaviour: the status of the one frame expected there.
    int Deliver() { return DeliverOne(&m_oBehavior); }
    int Command(int distToWall, int velocity, int responsePeriod, bool dockWatch) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.TrapEscape(distToWall, velocity, responsePeriod, dockWatch), 0);
        return Deliver();
    }
    int Sensor(int accumulatedHeading = 0, uint32_t docking = 0) {
        PublishSensor(Record(accumulatedHeading, docking));
        return Deliver();
    }
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    // The response count is process-wide and never reset: a period of 0 reports on every
    // record, which leaves the count at 0.
    void RestartResponseCount(int accumulatedHeading = 0) {
        Command(100, 200, 0, false);
        ASSERT_EQ(Sensor(accumulatedHeading), eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
        Motions();
    }
    // The record numbers (1 first) of `count` records that reported a periodic response; every
    // other record must report running.
    std::vector<int> ResponsesOver(int count) {
        std::vector<int> vecAt;
        for (int i = 1; i <= count; ++i) {
            const int nStatus = Sensor();
            if (nStatus == eBEHAVIOR_STATUS_PERIODIC_RESPONSE)
                vecAt.push_back(i);
            else
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
        }
        return vecAt;
    }
};

TEST_F(TrapEscapeTest, IsTheRegisteredBehaviourSevenNamedTrap) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_TRAP));
    std::unique_ptr<IBehavior> poMade(
        CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_TRAP)(eNAVIGATION_BEHAVIOR_TRAP, nullptr));
    EXPECT_NE(dynamic_cast<CBehaviorTrap*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_TRAP);
    EXPECT_STREQ(poMade->GetName(), "TRAP");
    EXPECT_EQ(poMade->GetRobotPose(), nullptr);  // members come with Initialize

    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    Command(100, 200, 5, true);
    Sensor();
    ASSERT_NE(m_oBehavior.GetData(), nullptr);
    for (int nWord : m_oBehavior.GetData()->anData)
        EXPECT_EQ(nWord, 0);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, kPose.nXmm);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, kPose.nYmm);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, kPose.nTheta);
}

TEST_F(TrapEscapeTest, CommandStartsOneWallFollowingWithTheWallOnTheRight) {
    struct Case {
        int nDistToWall;
        int nVelocity;
        int nPeriod;
        bool bDockWatch;
    };
    for (const Case& c : {Case{150, 250, 5, true}, Case{60, 120, 30, false}, Case{-1, -1, 1, false}}) {
        SCOPED_TRACE(c.nDistToWall);
        EXPECT_EQ(Command(c.nDistToWall, c.nVelocity, c.nPeriod, c.bDockWatch), eBEHAVIOR_STATUS_NONE);
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        ExpectWallFollowing(vecMotions[0], c.nDistToWall, c.nVelocity);
        // Records send nothing more while the wall following runs.
        for (int i = 0; i < 10; ++i)
            Sensor(100 * i);
        EXPECT_TRUE(Motions().empty());
    }
}

// A command without the period and the dock watch reads them as 0: a response on every record.
TEST_F(TrapEscapeTest, ShortCommandReadsZerosBeyondItsEnd) {
    const int32_t anWords[2] = {80, 180};
    CLocalMessage oMessage(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_TRAP, anWords, 8);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oMessage.Get()), eBEHAVIOR_STATUS_NONE);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectWallFollowing(vecMotions[0], 80, 180);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sensor(0, 0x01010101), eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
}

TEST_F(TrapEscapeTest, ReportsAPeriodicResponseOncePerResponsePeriod) {
    struct Case {
        int nPeriod;
        int nRecords;
        std::vector<int> vecAt;
    };
    for (const Case& c : {Case{5, 753, {251, 502, 753}}, Case{1, 110, {51, 102}}, Case{0, 3, {1, 2, 3}}}) {
        SCOPED_TRACE(c.nPeriod);
        RestartResponseCount();
        Command(100, 200, c.nPeriod, false);
        EXPECT_EQ(ResponsesOver(c.nRecords), c.vecAt);
    }
    // A negative period reports on every record; a huge one does not overflow into that.
    RestartResponseCount();
    Command(100, 200, -3, false);
    EXPECT_EQ(ResponsesOver(2), (std::vector<int>{1, 2}));
    Command(100, 200, INT_MAX, false);
    EXPECT_TRUE(ResponsesOver(200).empty());
}

TEST_F(TrapEscapeTest, ResponseCountRunsAcrossCommands) {
    RestartResponseCount();
    Command(100, 200, 5, false);
    EXPECT_TRUE(ResponsesOver(100).empty());
    // The next escape reports 100 records earlier than one period after its command.
    Command(100, 200, 5, false);
    EXPECT_EQ(ResponsesOver(151), (std::vector<int>{151}));
    // A shorter period than the count so far reports on its first record.
    EXPECT_TRUE(ResponsesOver(60).empty());
    Command(100, 200, 1, false);
    EXPECT_EQ(ResponsesOver(1), (std::vector<int>{1}));
}

TEST_F(TrapEscapeTest, AnyEndedOrFailedMotionEndsTheEscapeWithException) {
    Command(100, 200, 5, false);
    Motions();
    for (int nMotion : {eMOTION_WALL_FOLLOWING, eMOTION_STOP, eMOTION_BUMPING, eMOTION_WHEEL_DROP}) {
        for (int nState = eMOTION_STATE_RUNNING; nState <= eMOTION_STATE_LINE_END_PASSED; ++nState) {
            const int nExpected =
                nState >= eMOTION_STATE_COMPLETE ? eBEHAVIOR_STATUS_EXCEPTION : eBEHAVIOR_STATUS_RUNNING;
            EXPECT_EQ(Report(nMotion, nState), nExpected) << nMotion << " " << nState;
        }
    }
    EXPECT_TRUE(Motions().empty());
}

TEST_F(TrapEscapeTest, IslandRoundingTurnsAwayAndFollowsTheWallAfresh) {
    Command(130, 220, 100, false);
    Motions();
    // Turning the usual way round never counts, however far.
    for (int nHeading = 0; nHeading <= 108000; nHeading += 9000)
        Sensor(nHeading);
    // Back from the highest heading by exactly 540 degrees: not yet an island.
    for (int nHeading = 100000; nHeading >= 108000 - 54000; nHeading -= 2000)
        Sensor(nHeading);
    EXPECT_FALSE(m_oBehavior.CheckIslandRounding());
    EXPECT_TRUE(Motions().empty());

    // One hundredth more: stop, turn 90 degrees to the left, follow the wall again.
    const int nStatus = Sensor(108000 - 54001);
    EXPECT_TRUE(nStatus == eBEHAVIOR_STATUS_RUNNING || nStatus == eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 3u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
    EXPECT_EQ(vecMotions[0].Word(0), 300);
    EXPECT_EQ(vecMotions[0].Word(4), 1);
    EXPECT_EQ(vecMotions[1].nParam, eMOTION_REL_ROTATE);
    EXPECT_EQ(vecMotions[1].Word(0), 45);
    EXPECT_EQ(vecMotions[1].Word(4), 90);
    EXPECT_EQ(vecMotions[1].Word(8), 0);
    EXPECT_EQ(vecMotions[1].Word(12), eAVOIDANCEMODE_STOP);
    EXPECT_EQ(vecMotions[1].Word(16), 0);
    ExpectWallFollowing(vecMotions[2], 130, 220);

    // The highest heading starts again from the next record.
    EXPECT_FALSE(m_oBehavior.CheckIslandRounding());
    Sensor(53999);
    Sensor(-1);
    EXPECT_TRUE(Motions().empty());
    Sensor(-2);
    ASSERT_EQ(Motions().size(), 3u);
}

// The mark below every heading leaves the first record's heading, whatever it is, the highest;
// differences over the whole i32 range do not overflow.
TEST_F(TrapEscapeTest, HighestHeadingStartsBelowEveryHeading) {
    Command(100, 200, 100, false);
    Motions();
    Sensor(INT_MIN);
    EXPECT_TRUE(Motions().empty());
    Sensor(INT_MAX);
    Sensor(INT_MIN);
    EXPECT_EQ(Motions().size(), 3u);
    Sensor(-5000000);
    Sensor(-5000000 - 54000);
    EXPECT_TRUE(Motions().empty());
}

TEST_F(TrapEscapeTest, DockWatchEndsOnTheDockingSignal) {
    struct Case {
        const char* pcName;
        bool bDockWatch;
        uint32_t nBeam;
        int nDetectedAt;  // record number; 0: never within 60 records
    };
    const Case astCases[] = {
        {"near beams", true, 0x00000100, 20},
        {"far beams", true, 0x02000000, 50},
        {"dock watch off", false, 0x00000100, 0},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        RestartResponseCount(90000);
        ResetDockingWindows();
        Command(100, 200, 100, c.bDockWatch);
        Motions();
        int nAt = 0;
        for (int i = 1; i <= 60 && nAt == 0; ++i) {
            // The beams in the first two records; the record that sees the dock also turned back
            // far enough for an island, which it no longer handles.
            const int nHeading = i == c.nDetectedAt ? 0 : 90000;
            const int nStatus = Sensor(nHeading, i <= 2 ? c.nBeam : 0);
            if (nStatus == eBEHAVIOR_STATUS_DOCKDETECTED)
                nAt = i;
            else
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
        }
        EXPECT_EQ(nAt, c.nDetectedAt);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(TrapEscapeTest, OtherMessagesKeepItRunning) {
    Command(100, 200, 100, false);
    Motions();
    PublishDasEvent(0x1000000, 0x1000000);
    EXPECT_EQ(Deliver(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(nullptr), eBEHAVIOR_STATUS_RUNNING);
    // A sensor frame too short for a record changes nothing.
    const SensorData_t stSensor = Record(0);
    CLocalMessage oShort(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor, 40);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oShort.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 0);
    EXPECT_TRUE(Motions().empty());
}

// The escape inside the behaviour manager: periodic responses keep it active, a failed motion
// ends it, and while it runs the emergency obstacle check leaves the safe mode alone.
class TrapEscapeInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        DeliverToNavi([this](AServiceMessage* message) {
            EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
        });
    }
};

TEST_F(TrapEscapeInManagerTest, RunsUntilItsMotionFailsWithTheSafeModeFrozen) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.SetUseOfSafeMode(1), 0);
    // Five bump cells right ahead of the robot: level 3 for any behaviour but the escape.
    for (XYInt32_t stCell : {XYInt32_t{250, 50}, XYInt32_t{350, 50}, XYInt32_t{250, 150}, XYInt32_t{350, 150},
                             XYInt32_t{250, -50}})
        m_poMap->SetCellValue(stCell, eNAVI_CELL_BUMP | eNAVI_CELL_OBSERVED);
    ASSERT_EQ(oPlanner.TrapEscape(120, 200, 0, false), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_TRAP);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectWallFollowing(vecMotions[0], 120, 200);

    // A period of 0: a periodic response on every record, the behaviour stays active.
    for (int i = 0; i < 3; ++i) {
        PublishSensor(MakeSensor(10 * i, 0, 0));
        Deliver();
        std::vector<Frame_t> vecResponses = Responses();
        ASSERT_EQ(vecResponses.size(), 1u);
        EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_TRAP);
        EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
    }
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_TRAP);
    EXPECT_EQ(m_poManager->GetEmergencyLevel(), 0);
    EXPECT_TRUE(TakeAll("/Motion", eMOTIONSERVICE_SET_SAFEMODE).empty());

    PublishMotionState(eMOTION_WALL_FOLLOWING, eMOTION_STATE_EMERGENCYMOTION_FAIL);
    Deliver();
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_TRAP);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_EXCEPTION);
    vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);

    // With the escape over, the next record sends the level the bump cells give.
    PublishSensor(MakeSensor(0, 0, 0));
    Deliver();
    std::vector<Frame_t> vecSafe = TakeAll("/Motion", eMOTIONSERVICE_SET_SAFEMODE);
    ASSERT_EQ(vecSafe.size(), 1u);
    EXPECT_EQ(vecSafe[0].nParam, 3);
}

}  // namespace
