/*
 * Drives the diagnosis message by message and checks the status, the motion commands, the counts
 * and the published result word after each step. The fixture's helpers publish one message and
 * deliver it to the behaviour; larger helpers replay a whole request, so a test can start from any
 * phase. They must run in the order mode 0, mode 1, mode 2, because each request continues from
 * the step the previous one left. Motion and sensor messages only change stored state, so their
 * effect is asserted on the following "ExtSensor" message. A last test sends the same traffic
 * through the behaviour manager.
 */
#include "Navi/behaviors/behavior_diagnosis.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "service/current_service.h"
#include "support/debug_records.h"
#include "support/port_map_fixture.h"

using namespace navi_test;

namespace {

using CDiag = CBehaviorDiagnosis;

constexpr const char* kTopicResult = "DiagnosisResult";
// Checks of the back-move phase until it completes in mode 0.
constexpr int kBackMoveChecks = 41;
// Messages of the straight run.
constexpr int kStraightRunMessages = 32;

// Readings that lie inside every default criterion.
SensorRawDataForDiagnosis_t NominalExt() {
    // The zeroed record is not in range by itself: a floor reading of 0 counts as low, and cliff,
    // agitator and suction values of 0 would lie too far from their criteria. Each of these
    // therefore gets a value of its own.
    SensorRawDataForDiagnosis_t stExt = {};
    for (int32_t& nCliff : stExt.m_anCliff)
        nCliff = 35;
    stExt.m_nFloorSensor = 40;
    stExt.m_nAgitator = 1000;
    stExt.m_nSuction = 400;
    stExt.m_anWheelCurrent[0] = 200;
    stExt.m_anWheelCurrent[1] = 200;
    // Scaled by 0.01 this is exactly the -90 degrees CheckGyro expects, so the nominal record adds
    // no gyro count after a failed turn.
    stExt.m_nGyroTheta = -9000;
    return stExt;
}

// A packet in which every docking receiver sees the dock and both ultrasonic sensors see it
// close by.
SensorData_t DockInView() {
    // 150 lies below the default ultrasonic criterion, where 199 already counts as near. This is
    // what the 270-degree turn needs to see, but the same packet left in place during the straight
    // run would count against both sensors.
    SensorData_t stSensor = MakeSensor(0, 0, 0);
    for (uint8_t& nReceiver : stSensor.m_anDockingSignal)
        nReceiver = 1;
    stSensor.m_anUltrasonic[0] = 150;
    stSensor.m_anUltrasonic[1] = 150;
    return stSensor;
}

// The duration tells the two stops apart: 300 is the stop the diagnosis itself commands, 100 the
// one that comes with the end of a completed or failed run.
void ExpectStop(const Frame_t& frame, int timeMs) {
    EXPECT_EQ(frame.nParam, eMOTION_STOP);
    EXPECT_EQ(frame.Word(0), timeMs);
    EXPECT_EQ(frame.Word(4), 1);
}

// The three turns of the run differ in their angle only, so the other words are fixed here.
void ExpectTurn(const Frame_t& frame, int angle) {
    EXPECT_EQ(frame.nParam, eMOTION_REL_ROTATE);
    EXPECT_EQ(frame.Word(0), 45);
    EXPECT_EQ(frame.Word(4), angle);
    EXPECT_EQ(frame.Word(8), 0);
    EXPECT_EQ(frame.Word(12), eAVOIDANCEMODE_STOP);
    EXPECT_EQ(frame.Word(16), eDISABLE_DOORSILL);
}

// Goes out through a DAS client, so the behaviour sees the record only once the test delivers the
// message.
void PublishExt(const SensorRawDataForDiagnosis_t& ext) {
    CDataAccessServiceMessage oDas("/DAS", "/DAS");
    EXPECT_EQ(oDas.DasPublishExtraSensorData(&ext), 0);
}

class DiagnosisTest : public CBehaviorFixture<CBehaviorDiagnosis, eNAVIGATION_BEHAVIOR_DIAGNOSIS> {
protected:
    // "/Navi" on the test thread, with its parameters.
    void SetUp() override {
        // Parameters and service are put in place before the base fixture sets up the behaviour,
        // whose criteria come from the parameter list.
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 16));
        CBehaviorFixture::SetUp();
    }
    void TearDown() override {
        CBehaviorFixture::TearDown();
        // m_oService ends with this fixture, so the current-service pointer is cleared for the
        // next test on this thread.
        tl_poService = nullptr;
    }

    int Deliver() { return DeliverOne(&m_oBehavior); }
    int Request(int mode) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Diagnosis(mode), 0);
        return Deliver();
    }
    // The returned status is the answer to this one record. A fault counted from it ends the run
    // only on the following record, which is why many tests send one more Ext().
    int Ext(const SensorRawDataForDiagnosis_t& ext) {
        PublishExt(ext);
        return Deliver();
    }
    int Ext() { return Ext(m_stExt); }
    int Sensor(const SensorData_t& sensor) {
        PublishSensor(sensor);
        return Deliver();
    }
    int Report(int state) {
        // The report names a relative rotation in every phase, even for the back move and the
        // straight run; the tests rely on the behaviour judging the state alone.
        PublishMotionState(eMOTION_REL_ROTATE, state);
        return Deliver();
    }
    int Event(uint32_t code, uint32_t bits) {
        PublishDasEvent(code, bits);
        return Deliver();
    }
    // The words published on "DiagnosisResult" since the last call.
    static std::vector<uint32_t> Results() {
        std::vector<uint32_t> vecWords;
        for (const Frame_t& stFrame : TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT)) {
            EXPECT_EQ(stFrame.nParam, 0);
            EXPECT_EQ(stFrame.vecPayload.size(), 4u);
            vecWords.push_back(static_cast<uint32_t>(stFrame.Word(0)));
        }
        return vecWords;
    }

    // The mode-0 request: back move, cliff readings, COMPLETE.
    void RunModeZero() {
        ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
        // The first record after the request only commands the back move and is not one of the 41
        // checks, so the whole request takes 42 records.
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        for (int nCheck = 1; nCheck < kBackMoveChecks; ++nCheck)
            ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING) << nCheck;
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        // Throws away the commands recorded so far, so that a later OneMotionCommand() sees only
        // what its own step has sent.
        MotionCommands();
    }
    // The mode-1 request: the -90-degree turn.
    void RunModeOne() {
        // Needs a finished mode-0 request before it: from the idle step a mode-1 request starts no
        // turn and merely waits.
        ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        // The report only stores the new state and is answered with RUNNING; the next record reads
        // it and completes the request.
        ASSERT_EQ(Report(eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        MotionCommands();
    }
    // The mode-2 request up to the start of the straight run, with the dock in view during the
    // 270-degree turn when `dockSeen`.
    void StartModeTwo(bool dockSeen) {
        ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        // The packet has to arrive before the next record, because the ultrasonic readings are
        // counted from the stored copy when a record is checked.
        ASSERT_EQ(Sensor(dockSeen ? DockInView() : MakeSensor()), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Report(eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        // Takes the dock out of view again before the straight run. The stored packet is read on
        // each check, so the old 150 would otherwise be counted as a near obstacle there.
        ASSERT_EQ(Sensor(MakeSensor()), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        MotionCommands();
        ASSERT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_STRAIGHT_RUN);
    }
    // The straight run with `sensor` and `ext` on every message, then the 180-degree turn ending
    // in `finalState`: the one result published.
    uint32_t FinishRun(const SensorData_t& sensor, const SensorRawDataForDiagnosis_t& ext,
                       int finalState = eMOTION_STATE_COMPLETE) {
        // The 32nd record also answers RUNNING: it ends the straight run and commands the
        // 180-degree turn within the same request.
        for (int i = 0; i < kStraightRunMessages; ++i) {
            EXPECT_EQ(Sensor(sensor), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(Ext(ext), eBEHAVIOR_STATUS_RUNNING) << i;
        }
        EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_TURN_180);
        MotionCommands();
        // A failed state is as good as COMPLETE here, since the last turn only has to end for the
        // result to be published.
        EXPECT_EQ(Report(finalState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        std::vector<uint32_t> vecResults = Results();
        EXPECT_EQ(vecResults.size(), 1u);
        // All ones cannot be a real result, as the two highest bits have no meaning in
        // eResultBit_t. A missing result thus fails the caller's comparison instead of reading an
        // empty vector.
        return vecResults.empty() ? 0xFFFFFFFFu : vecResults[0];
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    // Sent by Ext() without an argument, so filler records move the run on without adding faults.
    SensorRawDataForDiagnosis_t m_stExt = NominalExt();
};

// Checks the registration and the state before any request: the behaviour comes out of the table
// under its own number, and a fresh one has zeroed data.
TEST_F(DiagnosisTest, IsTheRegisteredBehaviourEightNamedDiagnosis) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_DIAGNOSIS));
    std::unique_ptr<IBehavior> poMade(CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_DIAGNOSIS)(
        eNAVIGATION_BEHAVIOR_DIAGNOSIS, nullptr));
    EXPECT_NE(dynamic_cast<CBehaviorDiagnosis*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_DIAGNOSIS);
    EXPECT_STREQ(poMade->GetName(), "DIAGNOSIS");
    EXPECT_EQ(poMade->GetData(), nullptr);  // records come with Initialize

    const BehaviorData_t* pstData = m_oBehavior.GetData();
    ASSERT_NE(pstData, nullptr);
    for (int nWord : pstData->anData)
        EXPECT_EQ(nWord, 0);
    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    // No parameter has been added in this test, so each criterion must have fallen back to its
    // default.
    for (int i = 0; i < CDiag::eCRITERION_TOTAL; ++i)
        EXPECT_EQ(m_oBehavior.GetCriterion(i), CDiag::CriterionDefault(i)) << CDiag::CriterionKey(i);
}

TEST_F(DiagnosisTest, ModeZeroBacksOffFromTheDockAndReadsTheCliffsAtRest) {
    ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(MotionCommands().empty());
    ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    // Exactly one command may follow the first record; the request alone has sent none.
    const Frame_t stBack = OneMotionCommand();
    EXPECT_EQ(stBack.nParam, eMOTION_MOVE_FORWARD);
    EXPECT_EQ(stBack.Word(0), -100);  // backwards at 100 mm/s
    EXPECT_EQ(stBack.Word(4), 120);
    EXPECT_EQ(stBack.Word(8), 0);
    EXPECT_EQ(stBack.Word(12), eDISABLE_CLIFF | eDISABLE_DOORSILL);
    EXPECT_EQ(stBack.Word(20), 1);  // a timed run
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_BACK_MOVE);

    // The cliff sensor reads 66 on every check; only checks 12-14 count it (three of them).
    SensorRawDataForDiagnosis_t stCliff = NominalExt();
    for (int nCheck = 1; nCheck <= kBackMoveChecks; ++nCheck) {
        SCOPED_TRACE(nCheck);
        // 66 is out of range and is sent in checks 1 to 14 and again in check 41, with 35 in
        // between. Checks 1 to 11 come before the cliff phase and check 41 after it, so a count of
        // three pins both ends of the window.
        stCliff.m_anCliff[1] = nCheck <= 14 || nCheck > 40 ? 66 : 35;
        const int nStatus = Ext(stCliff);
        const std::vector<Frame_t> vecMotions = MotionCommands();
        if (nCheck == 11) {
            ASSERT_EQ(vecMotions.size(), 1u);
            ExpectStop(vecMotions[0], 300);
        } else {
            EXPECT_TRUE(vecMotions.empty());
        }
        EXPECT_EQ(nStatus, nCheck == kBackMoveChecks ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING);
    }
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1 + 1), 3);
    // Completing a request does not advance the step. It stays at the back move until the next
    // request's first record starts the -90-degree turn.
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_BACK_MOVE);
    // The starting record is included: 41 checks and one make 42.
    EXPECT_EQ(m_oBehavior.GetMessageCount(), kBackMoveChecks + 1);
    EXPECT_TRUE(Results().empty());
}

TEST_F(DiagnosisTest, CliffReadingCountsWhenFurtherFromTheCriterionThanTheOffset) {
    struct Case {
        int32_t nReading;
        int nCounted;
    };
    // Both edges around 35 with an offset of 30: 5 and 65 still pass, 4 and 66 count. For INT_MIN
    // the difference from 35 does not fit in 32 bits, so this row fails if the subtraction is ever
    // narrowed.
    const Case astCases[] = {{66, 1}, {65, 0}, {35, 0}, {5, 0}, {4, 1}, {500, 1}, {INT_MIN, 1}, {INT_MAX, 1}};
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nReading);
        ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
        // One starting record and eleven checks, so the next record is check 12, the first to read
        // the cliffs. The mode-0 request of each case has cleared the counts of the one before.
        for (int i = 0; i < 12; ++i)  // the back move and its stop
            ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        SensorRawDataForDiagnosis_t stExt = NominalExt();
        // Sensors 0 and 2 get the reading while 1 stays nominal, which shows that each sensor has
        // a count of its own.
        stExt.m_anCliff[0] = c.nReading;
        stExt.m_anCliff[2] = c.nReading;
        ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1), c.nCounted);
        EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1 + 1), 0);
        EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1 + 2), c.nCounted);
    }
}

TEST_F(DiagnosisTest, SixteenCliffReadingsOfOneSensorAbortTheRun) {
    for (int nSensor = 0; nSensor < 3; ++nSensor) {
        SCOPED_TRACE(nSensor);
        ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        SensorRawDataForDiagnosis_t stExt = NominalExt();
        stExt.m_anCliff[nSensor] = 66;
        // The sixteenth record is still answered with RUNNING, so fifteen counts are tolerated,
        // and the sixteenth takes effect on the record after it.
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING) << i;
        MotionCommands();
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        ExpectStop(OneMotionCommand(), 300);
        // The bits are 0x200, 0x400 and 0x800 for sensors 0 to 2, and the result holds nothing
        // else: an aborted run does not report the dock as unseen although it never reached that
        // phase.
        EXPECT_EQ(Results(), std::vector<uint32_t>{CDiag::eRESULT_CLIFF_1 << nSensor});
    }
}

TEST_F(DiagnosisTest, ModeOneTurnsByMinusNinetyAndCompletesWithTheTurn) {
    RunModeZero();
    ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
    ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    ExpectTurn(OneMotionCommand(), -90);
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_TURN_MINUS_90);
    // Neither state ends the turn: only COMPLETE itself, or a state numbered above it, is an
    // outcome.
    for (int nState : {eMOTION_STATE_RUNNING, eMOTION_STATE_EMERGENCYMOTION_COMPLETE}) {
        EXPECT_EQ(Report(nState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    }
    EXPECT_EQ(Report(eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(MotionCommands().empty());
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_TURN_MINUS_90);
}

// A request of another mode continues like mode 0 but neither resets nor starts the back move.
TEST_F(DiagnosisTest, OtherModesNeitherResetNorStartTheRun) {
    // From the idle step there is nothing to continue, so the records are merely taken in and no
    // motion is commanded.
    ASSERT_EQ(Request(5), eBEHAVIOR_STATUS_RUNNING);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(MotionCommands().empty());
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_IDLE);

    RunModeZero();
    // Sent between two requests, and still counted: packets feed the receiver counts whatever the
    // request is.
    ASSERT_EQ(Sensor(DockInView()), eBEHAVIOR_STATUS_RUNNING);
    ASSERT_EQ(Request(5), eBEHAVIOR_STATUS_RUNNING);
    // The back-move call count is already past 40, so this one further check ends the phase again
    // at once.
    EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_RECEIVER_0), 2);  // the packet, and the check
    // 42 records of the mode-0 request and one of this request make 43; the message count runs on
    // across requests too.
    EXPECT_EQ(m_oBehavior.GetMessageCount(), kBackMoveChecks + 2);
    EXPECT_TRUE(MotionCommands().empty());
}

TEST_F(DiagnosisTest, ModeTwoPublishesOneResultOnceTheLastTurnHasEnded) {
    struct Case {
        const char* pcName;
        bool bDockSeen;
        int nFinalState;
        uint32_t nResult;
    };
    // 0x10 * 0xF gives the four receiver bits 0xF0, and with the two ultrasonic bits the word is
    // 0xF3. These sensors are judged by having seen the dock, so a run that never shows it reports
    // all six.
    const uint32_t nUnseen =
        CDiag::eRESULT_USS_LEFT | CDiag::eRESULT_USS_RIGHT | CDiag::eRESULT_RECEIVER_0 * 0xF;
    // The second row ends the 180-degree turn with a failure and still expects an empty result
    // word: the outcome of that turn is not one of the criteria.
    const Case astCases[] = {
        {"healthy", true, eMOTION_STATE_COMPLETE, 0},
        {"last turn failed", true, eMOTION_STATE_EXCEPTION_OBSTACLE, 0},
        {"dock never seen", false, eMOTION_STATE_COMPLETE, nUnseen},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        RunModeZero();
        RunModeOne();
        ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        ExpectTurn(OneMotionCommand(), 270);
        ASSERT_EQ(Sensor(c.bDockSeen ? DockInView() : MakeSensor()), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Report(eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Sensor(MakeSensor()), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        const Frame_t stGo = OneMotionCommand();
        EXPECT_EQ(stGo.nParam, eMOTION_MOVE_BY_VELOCITY);
        EXPECT_EQ(stGo.Word(0), 100);
        EXPECT_EQ(stGo.Word(4), 0);
        EXPECT_EQ(stGo.Word(8), 1);  // drives on whatever the obstacle sensors report

        // 32 messages of straight run; the last one commands the 180-degree turn.
        for (int i = 0; i < kStraightRunMessages; ++i) {
            ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING) << i;
            const std::vector<Frame_t> vecMotions = MotionCommands();
            if (i + 1 < kStraightRunMessages) {
                EXPECT_TRUE(vecMotions.empty()) << i;
            } else {
                ASSERT_EQ(vecMotions.size(), 1u);
                ExpectTurn(vecMotions[0], 180);
            }
        }
        // While the last turn has no outcome the run only waits. The result must not go out before
        // the final report, nor on the report itself.
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Results().empty());
        EXPECT_EQ(Report(c.nFinalState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        // The completed run ends with the 100 stop alone; the diagnosis sends its own 300 stop
        // when it aborts or fails.
        ExpectStop(OneMotionCommand(), 100);
        EXPECT_EQ(Results(), std::vector<uint32_t>{c.nResult});
        EXPECT_EQ(m_oBehavior.GetResult(), c.nResult);
    }
}

// What the straight run reads on every one of its 32 messages, and the bit it sets.
TEST_F(DiagnosisTest, StraightRunCountsEveryReadingOutsideItsCriterion) {
    struct Case {
        const char* pcName;
        std::function<void(SensorData_t&, SensorRawDataForDiagnosis_t&)> fnSet;
        int nCount;
        int nCountValue;
        uint32_t nResult;
    };
    // Several rows sit exactly on a limit, with a partner one unit beyond it, to fix that the
    // limit itself passes. A raw acceleration of 10000000 scales to 10000 and is not counted,
    // 10000001 scales to 10000.001 and is counted on all 32 messages.
    const Case astCases[] = {
        {"nominal", [](SensorData_t&, SensorRawDataForDiagnosis_t&) {}, CDiag::eCOUNT_ACCELERATION, 0, 0},
        {"y acceleration at the limit",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anAcceleration[1] = 10000000; },
         CDiag::eCOUNT_ACCELERATION, 0, 0},
        {"y acceleration above",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anAcceleration[1] = 10000001; },
         CDiag::eCOUNT_ACCELERATION, kStraightRunMessages, CDiag::eRESULT_ACCELERATION},
        {"x and z above count once",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) {
             // A negative reading counts by its magnitude, 1500.001 after scaling. Both axes are
             // out of range, yet the count expected is 32 and not 64, because the check stops at
             // the first axis it finds.
             s.m_anAcceleration[0] = -1500001;
             s.m_anAcceleration[2] = 11300001;
         },
         CDiag::eCOUNT_ACCELERATION, kStraightRunMessages, CDiag::eRESULT_ACCELERATION},
        {"floor sensor silent", [](SensorData_t&, SensorRawDataForDiagnosis_t& e) { e.m_nFloorSensor = 0; },
         CDiag::eCOUNT_OFS_LOW_RUN, kStraightRunMessages, CDiag::eRESULT_OFS},
        {"left PSD near", [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anPSDRangemm[0] = 99; },
         CDiag::eCOUNT_PSD_LEFT, kStraightRunMessages, CDiag::eRESULT_PSD_LEFT},
        {"right PSD at the criterion",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anPSDRangemm[1] = 100; },
         CDiag::eCOUNT_PSD_RIGHT, 0, 0},
        {"right PSD near", [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anPSDRangemm[1] = 99; },
         CDiag::eCOUNT_PSD_RIGHT, kStraightRunMessages, CDiag::eRESULT_PSD_RIGHT},
        {"left ultrasonic near",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anUltrasonic[0] = 199; },
         CDiag::eCOUNT_USS_LEFT_GO, kStraightRunMessages, CDiag::eRESULT_USS_LEFT},
        {"right ultrasonic near",
         [](SensorData_t& s, SensorRawDataForDiagnosis_t&) { s.m_anUltrasonic[1] = 0; },
         CDiag::eCOUNT_USS_RIGHT_GO, kStraightRunMessages, CDiag::eRESULT_USS_RIGHT},
        {"agitator at the offset",
         [](SensorData_t&, SensorRawDataForDiagnosis_t& e) { e.m_nAgitator = 1500; },
         CDiag::eCOUNT_AGITATOR_DEVIATION, 0, 0},
        {"agitator off", [](SensorData_t&, SensorRawDataForDiagnosis_t& e) { e.m_nAgitator = 499; },
         CDiag::eCOUNT_AGITATOR_DEVIATION, kStraightRunMessages, CDiag::eRESULT_AGITATOR},
        {"suction off", [](SensorData_t&, SensorRawDataForDiagnosis_t& e) { e.m_nSuction = 601; },
         CDiag::eCOUNT_SUCTION_DEVIATION, kStraightRunMessages, CDiag::eRESULT_SUCTION},
        {"wheel current 2 high",
         [](SensorData_t&, SensorRawDataForDiagnosis_t& e) { e.m_anWheelCurrent[1] = 1001; },
         CDiag::eCOUNT_WHEEL_CURRENT_2, 3, CDiag::eRESULT_WHEEL_CURRENT_2},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        // Each case replays the whole run, as only the mode-0 request clears the counts and the
        // step left by the case before.
        RunModeZero();
        RunModeOne();
        StartModeTwo(true);
        SensorData_t stSensor = MakeSensor();
        SensorRawDataForDiagnosis_t stExt = NominalExt();
        c.fnSet(stSensor, stExt);
        // Wheel current cannot use FinishRun, which expects all 32 messages to be answered with
        // RUNNING.
        if (c.nCount == CDiag::eCOUNT_WHEEL_CURRENT_2) {
            // Three readings are the limit: the fourth message aborts the run.
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING);
            EXPECT_EQ(m_oBehavior.GetCount(c.nCount), c.nCountValue);
            EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
            EXPECT_EQ(Results(), std::vector<uint32_t>{c.nResult});
            continue;
        }
        EXPECT_EQ(FinishRun(stSensor, stExt), c.nResult);
        EXPECT_EQ(m_oBehavior.GetCount(c.nCount), c.nCountValue);
    }
}

// A fault the run cannot go on with ends it on the next "ExtSensor" message: result word of
// the fault alone, a stop, COMPLETE. It stays until a mode-0 request clears the counts.
TEST_F(DiagnosisTest, FaultEventsAbortTheRunWithTheirBits) {
    struct Case {
        uint32_t nCode;
        uint32_t nBits;
        int nEvents;
        uint32_t nResult;
    };
    // Wheel current needs three events because two are tolerated, and it sets the bits of both
    // wheels. The same 0x100 under the wheel-stuck code means a stuck left wheel after one event,
    // and in the last two rows the current-state answer must not be read as a bumper event.
    const Case astCases[] = {
        {eDASEVENT_BUMPER, 0x100, 3, CDiag::eRESULT_WHEEL_CURRENT_1 | CDiag::eRESULT_WHEEL_CURRENT_2},
        {eDASEVENT_BUMPER, 0x100000, 1, CDiag::eRESULT_GYRO},
        {eDASEVENT_BUMPER, 0x1000000, 1, CDiag::eRESULT_WHEEL_DROP_LEFT},
        {eDASEVENT_BUMPER, 0x4000000, 1, CDiag::eRESULT_WHEEL_DROP_RIGHT},
        {eDASEVENT_AGITATOR, 0x1, 1, CDiag::eRESULT_AGITATOR_EVENT},
        {eDASEVENT_SUCTION, 0x2, 1, CDiag::eRESULT_SUCTION_EVENT},
        {eDASEVENT_WHEEL_STUCK, 0x100, 1, CDiag::eRESULT_WHEEL_STUCK_LEFT},
        {eDASEVENT_WHEEL_STUCK, 0x200, 1, CDiag::eRESULT_WHEEL_STUCK_RIGHT},
        {eDASEVENT_WHEEL_ENCODER, 0x1000, 1, CDiag::eRESULT_WHEEL_FAULT_1},
        {eDASEVENT_WHEEL_ENCODER, 0x2000, 1, CDiag::eRESULT_WHEEL_FAULT_1 << 1},
        {eDASEVENT_WHEEL_ENCODER, 0x4000, 1, CDiag::eRESULT_WHEEL_FAULT_1 << 2},
        {eDASEVENT_WHEEL_ENCODER, 0x8000, 1, CDiag::eRESULT_WHEEL_FAULT_1 << 3},
        // The answer to a current-state request carries the same bits.
        {eDASEVENT_RESPONSE_STATE, 0x100 | 0x200000 | 0x4000000, 1, CDiag::eRESULT_WHEEL_STUCK_LEFT},
        {eDASEVENT_RESPONSE_STATE, 0x1 | 0x100000 | 0x200000, 1, CDiag::eRESULT_AGITATOR_EVENT},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCode << " " << c.nBits);
        ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        MotionCommands();
        for (int i = 0; i < c.nEvents; ++i) {
            // With one event still to come, this record shows that the events sent so far do not
            // end the run; for the wheel-current row that means two.
            if (i + 1 == c.nEvents) {  // one event fewer does not end the run
                ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
            }
            ASSERT_EQ(Event(c.nCode, c.nBits), eBEHAVIOR_STATUS_RUNNING);
        }
        EXPECT_TRUE(Results().empty());
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        ExpectStop(OneMotionCommand(), 300);
        EXPECT_EQ(Results(), std::vector<uint32_t>{c.nResult});

        // A mode-2 request keeps the counts, so the fault is found again on the first record,
        // before any turn is commanded, and the same word is published once more.
        ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
        EXPECT_EQ(Results(), std::vector<uint32_t>{c.nResult});
        MotionCommands();
    }
}

// Faults that do not stop the run show in the result of a completed one.
TEST_F(DiagnosisTest, OtherEventsShowInTheCompletedResult) {
    struct Case {
        uint32_t nCode;
        uint32_t nBits;
        uint32_t nResult;
    };
    // Each event is sent twice, once after mode 0 and once after mode 1, so the wheel-current row
    // reaches exactly the tolerated two. Rows expecting 0 also cover bits under a code that does
    // not count them, such as 0x4000000 with the wheel-drop code instead of the bumper code.
    const Case astCases[] = {
        {eDASEVENT_BUMPER, 0x1000, CDiag::eRESULT_ACCELERATION},
        {eDASEVENT_BUMPER, 0x100, 0},  // two wheel-current bumps are tolerated
        {eDASEVENT_BUMPER, 0x10 | 0x2000000, 0},
        {eDASEVENT_DUSTBIN, 0x4, CDiag::eRESULT_DUST_BIN},
        {eDASEVENT_DUSTBIN, 0x8, 0},
        {eDASEVENT_MOP, 0x1000000, CDiag::eRESULT_MOP},
        {eDASEVENT_MOP, 0, 0},
        {eDASEVENT_WHEEL_DROP, 0x4000000, 0},
        {eDASEVENT_CHARGER, 0x2000000, 0},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCode << " " << c.nBits);
        RunModeZero();
        // Delivered between two requests, which shows that events are counted there too and
        // survive into the final result.
        ASSERT_EQ(Event(c.nCode, c.nBits), eBEHAVIOR_STATUS_RUNNING);
        RunModeOne();
        ASSERT_EQ(Event(c.nCode, c.nBits), eBEHAVIOR_STATUS_RUNNING);
        StartModeTwo(true);
        EXPECT_EQ(FinishRun(MakeSensor(), NominalExt()), c.nResult);
    }
}

TEST_F(DiagnosisTest, WheelCurrentAboveTheCriterionOnThreeMessagesAborts) {
    ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    SensorRawDataForDiagnosis_t stExt = NominalExt();
    // Equal to the criterion, so five such records must leave the count at zero.
    stExt.m_anWheelCurrent[0] = 1000;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_WHEEL_CURRENT_1), 0);
    stExt.m_anWheelCurrent[0] = 1001;
    // The third record brings the count above the limit of two but is still answered with RUNNING;
    // the nominal record after it finds the count and aborts.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING);
    MotionCommands();
    EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
    ExpectStop(OneMotionCommand(), 300);
    EXPECT_EQ(Results(), std::vector<uint32_t>{CDiag::eRESULT_WHEEL_CURRENT_1});
}

TEST_F(DiagnosisTest, ReceiversAreCountedOnEverySensorPacket) {
    SensorData_t stSensor = MakeSensor();
    // Any value but zero counts as a signal, so 0x10 serves as well as 1.
    stSensor.m_anDockingSignal[2] = 0x10;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sensor(stSensor), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_RECEIVER_0 + 2), 3);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_RECEIVER_0), 0);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 0);

    // In the checks of the first three phases the last packet counts once more per message.
    ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    // The three counts from before the request are gone: mode 0 clears them on the request itself,
    // not on the first record.
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_RECEIVER_0 + 2), 0);
    stSensor = MakeSensor(-120, 40, 9000);
    stSensor.m_anDockingSignal[3] = 1;
    ASSERT_EQ(Sensor(stSensor), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, -120);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, 40);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, 9000);
    ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);  // starts the back move, checks nothing
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    // One for the packet's arrival and one for each of the four checks; the record that started
    // the back move adds none.
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_RECEIVER_0 + 3), 5);
}

// A motion that fails where a phase checks it ends the run with an exception and no result;
// the error step stays until a mode-0 request.
TEST_F(DiagnosisTest, FailedMotionEndsWithAnException) {
    struct Case {
        const char* pcName;
        std::function<void()> fnReachPhase;
        int nStep;
    };
    // Each way into a phase begins with a mode-0 request, which also takes the run out of the
    // error step that the previous case left behind.
    const Case astCases[] = {
        {"back move",
         [this] {
             ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
             // One starting record and four checks. The failure has to arrive within the first ten
             // checks, since the back move no longer looks at the motion state after its stop.
             for (int i = 0; i < 5; ++i)
                 ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
         },
         CDiag::eSTEP_BACK_MOVE},
        {"-90 turn",
         [this] {
             RunModeZero();
             ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
             ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
         },
         CDiag::eSTEP_TURN_MINUS_90},
        {"270 turn",
         [this] {
             RunModeZero();
             RunModeOne();
             ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
             ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
         },
         CDiag::eSTEP_TURN_270},
        {"straight run",
         [this] {
             RunModeZero();
             RunModeOne();
             StartModeTwo(true);
             // Ten records leave the run well short of its 32nd, which would end the phase without
             // looking at the failure.
             for (int i = 0; i < 10; ++i)
                 ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
         },
         CDiag::eSTEP_STRAIGHT_RUN},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        c.fnReachPhase();
        ASSERT_EQ(m_oBehavior.GetStep(), c.nStep);
        MotionCommands();
        EXPECT_EQ(Report(eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_EXCEPTION);
        std::vector<Frame_t> vecMotions = MotionCommands();
        // The message that finds the failure sends the diagnosis's own stop first and then the
        // ending's, in this order.
        ASSERT_EQ(vecMotions.size(), 2u);
        ExpectStop(vecMotions[0], 300);
        ExpectStop(vecMotions[1], 100);
        EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_ERROR);
        // A later request ends the same way at once, without the first stop.
        ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_EXCEPTION);
        ExpectStop(OneMotionCommand(), 100);
        EXPECT_TRUE(Results().empty());
    }
}

// After a failed turn the gyro angle is compared with -90 degrees; a deviation ends the next
// request's run at once with the gyro bit.
TEST_F(DiagnosisTest, GyroDeviationAfterAFailedTurnAbortsTheNextRequest) {
    struct Case {
        int16_t nGyro;
        int nCounted;
    };
    // Scaled to degrees these are -90, -89.99 and -180. The middle one is only 0.01 off and still
    // counts, so the default offset leaves no room at all.
    for (const Case& c : {Case{-9000, 0}, Case{-8999, 1}, Case{-18000, 1}}) {
        SCOPED_TRACE(c.nGyro);
        RunModeZero();
        ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(Report(eMOTION_STATE_TIMEOUT), eBEHAVIOR_STATUS_RUNNING);
        SensorRawDataForDiagnosis_t stExt = NominalExt();
        stExt.m_nGyroTheta = c.nGyro;
        EXPECT_EQ(Ext(stExt), eBEHAVIOR_STATUS_EXCEPTION);
        // The deviation is counted on the record that ends the run with an exception; that ending
        // does not yet publish it.
        EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_GYRO), c.nCounted);
        MotionCommands();
        ASSERT_EQ(Request(2), eBEHAVIOR_STATUS_RUNNING);
        // Both outcomes start from the error step. Without a gyro count the step answers with an
        // exception and no result; with one, the abort takes precedence and the request completes
        // with the gyro bit.
        if (c.nCounted == 0) {
            EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_EXCEPTION);
            EXPECT_TRUE(Results().empty());
        } else {
            EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_COMPLETE);
            EXPECT_EQ(Results(), std::vector<uint32_t>{CDiag::eRESULT_GYRO});
        }
        MotionCommands();
    }
}

// A request that finds nothing started waits until the message limit ends it.
TEST_F(DiagnosisTest, MoreThanTwelveHundredMessagesEndTheRun) {
    // Mode 1 on a run that was never started: the step stays idle, so no motion report could end
    // it.
    ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
    // The limit must be exceeded, not reached: 1200 records are answered with RUNNING and the
    // 1201st ends the run like a failed motion, with two stops and no result.
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_TRUE(MotionCommands().empty());
    EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_EXCEPTION);
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 2u);
    ExpectStop(vecMotions[0], 300);
    ExpectStop(vecMotions[1], 100);
    EXPECT_EQ(m_oBehavior.GetStep(), CDiag::eSTEP_ERROR);
    EXPECT_TRUE(Results().empty());

    // Only a mode-0 request starts afresh.
    ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetMessageCount(), 0);
    EXPECT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(OneMotionCommand().nParam, eMOTION_MOVE_FORWARD);
}

TEST_F(DiagnosisTest, CriteriaAreParameters) {
    // The criteria are read by Initialize, so the behaviour is closed first and opened again once
    // the parameters are in the list.
    m_oBehavior.Finalize();
    // All strings are built before the first pointer is handed out, since a growing vector could
    // move them. Each key gets a different number, so two keys swapped in the table would show.
    std::vector<std::string> vecValues;
    for (int i = 0; i < CDiag::eCRITERION_TOTAL; ++i)
        vecValues.push_back(std::to_string(1000 + i));
    for (int i = 0; i < CDiag::eCRITERION_TOTAL; ++i)
        m_oParameters.AddParameter(CDiag::CriterionKey(i), vecValues[static_cast<size_t>(i)].c_str());
    ASSERT_EQ(m_oBehavior.Initialize(), 0);
    for (int i = 0; i < CDiag::eCRITERION_TOTAL; ++i)
        EXPECT_EQ(m_oBehavior.GetCriterion(i), 1000 + i) << CDiag::CriterionKey(i);

    // A wider cliff offset takes effect: 1002 +- 1003.
    ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    // The nominal cliff reading of 35 is 967 away from 1002, within the new offset, so nothing is
    // counted before the record under test.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(Ext(), eBEHAVIOR_STATUS_RUNNING);
    SensorRawDataForDiagnosis_t stExt = NominalExt();
    // 2005 is exactly 1003 away from 1002 and passes, 2006 is 1004 away and counts.
    stExt.m_anCliff[0] = 2005;
    stExt.m_anCliff[1] = 2006;
    ASSERT_EQ(Ext(stExt), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1), 0);
    EXPECT_EQ(m_oBehavior.GetCount(CDiag::eCOUNT_CLIFF_1 + 1), 1);
}

// Runs the diagnosis behind the behaviour manager instead of calling it directly, so the outcome
// is seen in the manager's responses rather than in a returned status.
class DiagnosisThroughManagerTest : public CBehaviorManagerFixture {
protected:
    // Everything in "/Navi"'s mailbox, as the service thread hands it on (an ending also sends
    // the service its own long-range mapping request).
    void Deliver() {
        // At least one message rather than exactly one, because the delivery that ends the
        // behaviour finds the extra request in the mailbox as well.
        EXPECT_GE(DeliverToNavi([this](AServiceMessage* message) {
                      EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
                  }),
                  1);
    }
};

// The manager hands the request and every "ExtSensor" message to the diagnosis and reports
// its ending like any behaviour's.
TEST_F(DiagnosisThroughManagerTest, ModeZeroRequestCompletesThroughTheManager) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.Diagnosis(0), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_DIAGNOSIS);
    // Runs from 0 to 41, which is the starting record and the 41 checks. The responses are looked
    // at before each record, so the single one found afterwards can only come from the last.
    for (int i = 0; i <= kBackMoveChecks; ++i) {
        EXPECT_TRUE(Responses().empty()) << i;
        PublishExt(NominalExt());
        Deliver();
    }
    const std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_DIAGNOSIS);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    // Once the diagnosis has ended the manager falls back to the stop behaviour, so further
    // records no longer belong to a diagnosis.
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT).empty());
}

}  // namespace
