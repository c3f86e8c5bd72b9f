/*
 * Feeds the behaviour manager with service messages built by hand and checks two results: the
 * frames it sends to "/Motion", "/Navi", "/DAS" and "/Planner", and which behaviour is active
 * afterwards. Recovery serves in many tests as an ordinary behaviour that stays active until
 * something ends it, and Stop as the sign that nothing runs. Frames are removed when they are
 * taken, so a test drains what its preparation caused before it counts what the step under test
 * sends. The ultrasonic filter is tested on its own at the end, without a manager.
 */
#include "Navi/behaviour_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Navi/behaviors/behavior_come_here.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "message/framework_message.h"

using namespace navi_test;

namespace {

class BehaviorManagerTest : public CBehaviorManagerFixture {
protected:
    void SetUp() override {
        CBehaviorManagerFixture::SetUp();
        // Each pose and each field gets a different value, so a response that mixes up index or
        // field is noticed: pose 1 is (1000, -1000, 100), and pose 3 has theta 300.
        for (int i = 0; i < NAVIGATION_NUM_HOMING_POSES; ++i)
            m_astHoming[i] = {1000 * i, -1000 * i, 100 * i};
    }

    // The one way messages enter the manager here. The homing poses go along with every message,
    // and the handler has to return 0 whatever the message led to.
    void Handle(int id, int param, const void* payload = nullptr, int length = 0) {
        CLocalMessage oMessage(id, param, payload, length);
        EXPECT_EQ(m_poManager->OnMessageHandler(oMessage.Get(), m_astHoming), 0);
    }
    void Sensor(const SensorData_t& sensor) {
        Handle(eDASSERVICE_PUBLISH_SENSORDATA, 0, &sensor, static_cast<int>(sizeof(sensor)));
    }
    // Each parameter is a 32-bit word, so the payload length is four bytes per word; without words
    // the command has length 0.
    void Command(int behaviour, const std::vector<int32_t>& words = {}) {
        Handle(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, behaviour, words.data(),
               static_cast<int>(4 * words.size()));
    }
    // The payload is two words, motion number first and state second, which makes the 8 bytes.
    void MotionReport(int motion, int state) {
        const int32_t anWords[2] = {motion, state};
        Handle(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anWords, 8);
    }
};

TEST_F(BehaviorManagerTest, TableHoldsEveryBehaviourNumberWithItsName) {
    for (int nNumber = 0; nNumber < eNAVIGATION_BEHAVIOR_COUNT; ++nNumber) {
        IBehavior* poBehavior = m_poManager->GetBehavior(nNumber);
        ASSERT_NE(poBehavior, nullptr) << nNumber;
        EXPECT_EQ(poBehavior->GetID(), nNumber);
        EXPECT_STREQ(poBehavior->GetName(), BEHAVIOR_GetTableEntry(nNumber)->pcNameText);
        ASSERT_NE(poBehavior->GetData(), nullptr);
        // Before its first command a behaviour must show zero in its first data word.
        EXPECT_EQ(poBehavior->GetData()->anData[0], 0);
        EXPECT_NE(poBehavior->GetRobotPose(), nullptr);
    }
    // The count is the first number past the end and must give null instead of reading beyond the
    // table.
    EXPECT_EQ(m_poManager->GetBehavior(eNAVIGATION_BEHAVIOR_COUNT), nullptr);
    // Straight after set-up Stop is the active behaviour; later tests rely on this when they send
    // sensor packets without a command.
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
    for (int nNumber : {0, 5, 6, 9, 12})
        EXPECT_TRUE(CBehaviorTable::IsAvailable(nNumber)) << nNumber;
}

// A behaviour that this build lacks answers its command at once, so no planner waits for ever.
TEST_F(BehaviorManagerTest, UnavailableBehaviourEndsWithExceptionAndStopsTheRobot) {
    for (int nNumber = 0; nNumber < eNAVIGATION_BEHAVIOR_COUNT; ++nNumber) {
        if (CBehaviorTable::IsAvailable(nNumber))
            continue;
        Command(nNumber, {0, 0, 0, 0});
        std::vector<Frame_t> vecResponses = Responses();
        // The command alone must bring exactly one response; no sensor packet is sent to trigger
        // it.
        ASSERT_EQ(vecResponses.size(), 1u) << nNumber;
        // The response names the number that was commanded, although Stop is the active behaviour
        // once the command has been handled.
        EXPECT_EQ(vecResponses[0].Word(0), nNumber);
        EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_EXCEPTION);
        std::vector<Frame_t> vecStops = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
        ASSERT_EQ(vecStops.size(), 1u) << nNumber;
        EXPECT_EQ(vecStops[0].nParam, eMOTION_STOP);
        EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
        // Clears the remaining frames, so that the counts for the next number start from nothing.
        DrainAll();
    }
}

// Passes each status straight to the status check. Being published and ending the behaviour are
// separate: a periodic response is published while the behaviour goes on, whereas complete,
// exception, timeout and dock detected are published and also end it.
TEST_F(BehaviorManagerTest, StatusDecidesBetweenReportAndEnd) {
    struct Case {
        int nStatus;
        bool bPublished;
        bool bEnds;
    };
    const Case astCases[] = {
        {-1, false, false},
        {eBEHAVIOR_STATUS_NONE, false, false},
        {eBEHAVIOR_STATUS_PERIODIC_RESPONSE, true, false},
        {eBEHAVIOR_STATUS_RUNNING, false, false},
        {eBEHAVIOR_STATUS_COMPLETE, true, true},
        {eBEHAVIOR_STATUS_EXCEPTION, true, true},
        {eBEHAVIOR_STATUS_TIMEOUT, true, true},
        {eBEHAVIOR_STATUS_DOCKDETECTED, true, true},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nStatus);
        // The command is repeated in every round because a status that ends the behaviour leaves
        // Stop active for the next one.
        Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 2000});
        // Recovery sends frames of its own when it starts; they must be gone before the stop
        // command is counted below.
        DrainAll();
        ASSERT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_RECOVERY);
        m_poManager->CheckBehaviorStatus(c.nStatus, m_astHoming, 1234, 5678);

        std::vector<Frame_t> vecResponses = Responses();
        ASSERT_EQ(vecResponses.size(), c.bPublished ? 1u : 0u);
        if (c.bPublished) {
            // Word() takes a byte offset. Homing pose i starts at 8 + 12 * i with theta 8 bytes
            // further on, so theta of pose 3 is at 8 + 36 + 8 = 52. The map size follows at 80,
            // and the accumulated angle and distance are the two words from 0x213C0.
            const Frame_t& r = vecResponses[0];
            EXPECT_EQ(r.Word(0), eNAVIGATION_BEHAVIOR_RECOVERY);
            EXPECT_EQ(r.Word(4), c.nStatus);
            EXPECT_EQ(r.Word(8 + 12), 1000);         // homing pose 1, x
            EXPECT_EQ(r.Word(8 + 3 * 12 + 8), 300);  // homing pose 3, theta
            int nMapSize = 0;
            m_poMap->GetGridMapDataBuffer(nMapSize);
            EXPECT_EQ(r.Word(80), nMapSize);
            EXPECT_EQ(r.Word(0x213C0), 1234);
            EXPECT_EQ(r.Word(0x213C4), 5678);
        }
        // An ending status must stop the motion and request long-range mapping with parameter 0,
        // once each; any other status must send neither and leave recovery active.
        std::vector<Frame_t> vecMotion = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
        std::vector<Frame_t> vecLongRange = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING);
        if (c.bEnds) {
            ASSERT_EQ(vecMotion.size(), 1u);
            EXPECT_EQ(vecMotion[0].nParam, eMOTION_STOP);
            EXPECT_EQ(vecMotion[0].Word(0), 300);
            EXPECT_EQ(vecMotion[0].Word(4), 1);
            ASSERT_EQ(vecLongRange.size(), 1u);
            EXPECT_EQ(vecLongRange[0].nParam, 0);
            EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
        } else {
            EXPECT_TRUE(vecMotion.empty());
            EXPECT_TRUE(vecLongRange.empty());
            EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_RECOVERY);
        }
    }
}

// The report of a message other than a sensor packet carries the words of the last packet.
TEST_F(BehaviorManagerTest, ReportOfAMotionStateCarriesTheLastPacketsHeadingAndDistance) {
    // The packet comes before the command, so its heading and distance must outlast the change of
    // behaviour to appear in the report.
    SensorData_t stSensor = MakeSensor(100, 200, 300);
    stSensor.m_nAccumulatedTheta = 72000;
    stSensor.m_nDistancemm = 4321;
    Sensor(stSensor);
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 2000});
    // This message carries no heading or distance itself. It completes the behaviour, and the
    // report has to fall back on the stored values.
    MotionReport(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(vecResponses[0].Word(0x213C0), 72000);
    EXPECT_EQ(vecResponses[0].Word(0x213C4), 4321);
}

TEST_F(BehaviorManagerTest, LogicalStuckIsReportedOnceAndConfirmedOnce) {
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 2000});
    DrainAll();
    // Any pose well away from zero will do. The first packet then counts as a move and sets the
    // count to 0, so in the loop below i equals the number of standstill packets.
    const SensorData_t stStill = MakeSensor(500, 500, 0);
    Sensor(stStill);  // the first packet moves the robot away from the zero pose
    std::vector<int> vecStatusAt;
    // Runs past the limit of 4000, so that both the single reports and the end of the counting can
    // be seen.
    for (int i = 1; i <= 4100; ++i) {
        SensorData_t stSensor = stStill;
        stSensor.m_nPoseXmm += i % 2 == 0 ? 9 : 0;  // jitter below 10 mm is no move
        stSensor.m_nPoseTheta += i % 3 == 0 ? 99 : 0;
        Sensor(stSensor);
        for (const Frame_t& r : Responses()) {
            EXPECT_EQ(r.Word(0), eNAVIGATION_BEHAVIOR_RECOVERY);
            // Packs status and packet number into one value: status 7 at packet 3000 becomes
            // 73000. As i stays below 10000 the two parts cannot overlap, and one comparison
            // checks status, time and number of reports.
            vecStatusAt.push_back(r.Word(4) * 10000 + i);
        }
    }
    EXPECT_EQ(vecStatusAt, (std::vector<int>{7 * 10000 + 3000, 8 * 10000 + 3500}));
    // After 4100 still packets the count rests at 4000; it does not run on.
    EXPECT_EQ(m_poManager->GetNoMotionCount(), CBehavior::NO_MOTION_COUNT_LIMIT);
    // A stuck report does not end the behaviour.
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_RECOVERY);

    // Starts from the pose of the last move, not from the last jittered packet, so the difference
    // is exactly 100 in theta, just enough to count.
    SensorData_t stMoved = stStill;
    stMoved.m_nPoseTheta += 100;  // one degree is a move
    Sensor(stMoved);
    EXPECT_EQ(m_poManager->GetNoMotionCount(), 0);
}

// A new run starts its standstill count afresh; the stuck report does not come early.
TEST_F(BehaviorManagerTest, ResetClearsTheNoMotionCount) {
    const SensorData_t stStill = MakeSensor(500, 500, 0);
    for (int i = 0; i < CBehavior::LOGICAL_STUCK_COUNT; ++i)
        Sensor(stStill);
    // The first of the 3000 packets is the move away from the zero pose, so only 2999 count as
    // standstill and no report is due yet.
    ASSERT_EQ(m_poManager->GetNoMotionCount(), CBehavior::LOGICAL_STUCK_COUNT - 1);
    ASSERT_TRUE(Responses().empty());
    m_poManager->Reset();
    EXPECT_EQ(m_poManager->GetNoMotionCount(), 0);
    // Again 2999 packets, but this time all of them count: Reset clears the count and keeps the
    // pose of the last move, so the first packet is no move. The next one reaches 3000 and brings
    // the report.
    for (int i = 1; i < CBehavior::LOGICAL_STUCK_COUNT; ++i)
        Sensor(stStill);
    EXPECT_TRUE(Responses().empty());
    Sensor(stStill);
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    // No command was given, so the report carries Stop; the watch also works while nothing runs.
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_STOP);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_LOGICAL_STUCK);
}

// Puts marks into the map, sends one packet with the robot at the origin and checks the level. In
// these cases one mark ahead gives level 1, three give 2 and five give 3; only level 3 asks for
// long-range mapping with 1.
TEST_F(BehaviorManagerTest, EmergencyCheckSlowsTheRobotNearBumpAndCliffMarksAhead) {
    struct Cell {
        int nX;
        int nY;
        int nValue;
    };
    struct Case {
        const char* pcName;
        int nTheta;
        std::vector<Cell> vecCells;
        int nSafeMode;  // -1: no level change, nothing sent
        int nLongRange;
        int nLevel;
    };
    // All five lie within 450 mm of the origin; the farthest, (350, 150), is about 381 mm away. At
    // theta 0 they are ahead, and at theta 18000, half a turn, the same cells are behind and must
    // not count.
    const std::vector<Cell> vecAhead = {
        {250, 50, 0x81}, {350, 50, 0x81}, {250, 150, 0x81}, {350, 150, 0x21}, {250, -50, 0x21}};
    // The door-sill case has the same three marks as "three ahead" plus a cell at the side. The
    // level stays 2, but the safe mode sent drops from 2 to 0, so the level and the parameter are
    // checked separately.
    const std::vector<Case> vecCases = {
        {"five ahead", 0, vecAhead, 3, 1, 3},
        {"same cells behind", 18000, vecAhead, -1, 0, 0},
        {"three ahead", 0, {{250, 50, 0x81}, {350, 50, 0x81}, {250, 150, 0x21}}, 2, 0, 2},
        {"one ahead", 0, {{150, 50, 0x81}}, 1, 0, 1},
        {"door sill in the sector",
         0,
         {{250, 50, 0x81}, {350, 50, 0x81}, {250, 150, 0x21}, {50, 250, 0x05}},
         0,
         0,
         2},
        {"more than 450 mm away", 0, {{550, 50, 0x81}}, -1, 0, 0},
        {"covered cells only", 0, {{250, 50, 0x03}, {350, 50, 0x19}}, -1, 0, 0},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        // The level is remembered from packet to packet and frames are sent when it changes, so
        // each case needs a new manager that starts at level 0. The map is shared and is cleared
        // instead.
        m_poManager = std::make_unique<CBehavior>(m_poMap.get());
        m_poManager->Initialize();
        m_poMap->ClearMap();
        Handle(eNAVIGATIONSERVICE_REQUEST_SAFEMODE, 1);
        std::vector<Frame_t> vecMode = TakeAll("/Motion", eMOTIONSERVICE_SET_CLEANINGMODE);
        ASSERT_EQ(vecMode.size(), 1u);
        EXPECT_EQ(vecMode[0].nParam, 1);
        for (const Cell& stCell : c.vecCells)
            m_poMap->SetCellValue(XYInt32_t{stCell.nX, stCell.nY}, stCell.nValue);

        // The check looks at the cell centres around the robot, odd multiples of 50 mm away.
        Sensor(MakeSensor(0, 0, c.nTheta));
        std::vector<Frame_t> vecSafe = TakeAll("/Motion", eMOTIONSERVICE_SET_SAFEMODE);
        std::vector<Frame_t> vecLongRange = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING);
        EXPECT_EQ(m_poManager->GetEmergencyLevel(), c.nLevel);
        // With nothing in range the level stays at its starting value 0, which is no change, so
        // neither frame may be sent.
        if (c.nSafeMode < 0) {
            EXPECT_TRUE(vecSafe.empty());
            EXPECT_TRUE(vecLongRange.empty());
            continue;
        }
        ASSERT_EQ(vecSafe.size(), 1u);
        EXPECT_EQ(vecSafe[0].nParam, c.nSafeMode);
        ASSERT_EQ(vecLongRange.size(), 1u);
        EXPECT_EQ(vecLongRange[0].nParam, c.nLongRange);

        // The same level again sends nothing.
        Sensor(MakeSensor(0, 0, c.nTheta));
        EXPECT_TRUE(TakeAll("/Motion", eMOTIONSERVICE_SET_SAFEMODE).empty());
    }
}

TEST_F(BehaviorManagerTest, SafeModeOffStopsTheEmergencyCheck) {
    // About 255 mm ahead of the robot, where it would raise the level if the check ran.
    m_poMap->SetCellValue(XYInt32_t{250, 50}, 0x81);
    // Of the three values only 0 is taken as a mode and passed on. 3 and -1 must send no cleaning
    // mode and must not switch the check on.
    for (int nMode : {0, 3, -1}) {
        Handle(eNAVIGATIONSERVICE_REQUEST_SAFEMODE, nMode);
        Sensor(MakeSensor(0, 0, 0));
    }
    EXPECT_EQ(m_poManager->GetEmergencyLevel(), 0);
    std::vector<Frame_t> vecMode = TakeAll("/Motion", eMOTIONSERVICE_SET_CLEANINGMODE);
    ASSERT_EQ(vecMode.size(), 1u);
    EXPECT_EQ(vecMode[0].nParam, 0);
    EXPECT_TRUE(TakeAll("/Motion", eMOTIONSERVICE_SET_SAFEMODE).empty());
}

TEST_F(BehaviorManagerTest, DiagnosisSubscribesExtraSensorDataOnceAndAnyOtherBehaviourUnsubscribes) {
    Command(eNAVIGATION_BEHAVIOR_DIAGNOSIS, {0});
    // The subscription is already there, so the repeated command must not subscribe again; the
    // single frame below covers both commands.
    Command(eNAVIGATION_BEHAVIOR_DIAGNOSIS, {0});
    std::vector<Frame_t> vecDas = TakeAll("/DAS");
    ASSERT_EQ(vecDas.size(), 1u);
    EXPECT_EQ(vecDas[0].nFrameType, eMSGTYPE_FRAME_SUBSCRIBE);
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 0});
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 0});
    vecDas = TakeAll("/DAS");
    ASSERT_EQ(vecDas.size(), 1u);
    EXPECT_EQ(vecDas[0].nFrameType, eMSGTYPE_FRAME_UNSUBSCRIBE);
}

// Parameter 1 switches fusion off and 0 switches it back on. Only a change is sent: the second
// back-moving command adds nothing, Generic restores fusion, and Stop after it finds nothing left
// to restore.
TEST_F(BehaviorManagerTest, BackMovingTurnsFusionOffUntilTheNextOtherBehaviour) {
    Command(eNAVIGATION_BEHAVIOR_BACKMOVING, {-100, 0, 0, 0});
    Command(eNAVIGATION_BEHAVIOR_BACKMOVING, {-100, 0, 0, 0});
    std::vector<Frame_t> vecFusion = TakeAll("/DAS", eDASSERVICE_SET_FUSION_MODE);
    ASSERT_EQ(vecFusion.size(), 1u);
    EXPECT_EQ(vecFusion[0].nParam, 1);
    Command(eNAVIGATION_BEHAVIOR_GENERIC, {0});
    Command(eNAVIGATION_BEHAVIOR_STOP, {1});
    vecFusion = TakeAll("/DAS", eDASSERVICE_SET_FUSION_MODE);
    ASSERT_EQ(vecFusion.size(), 1u);
    EXPECT_EQ(vecFusion[0].nParam, 0);
}

TEST_F(BehaviorManagerTest, PauseAndResumeReachTheMotionAndKeepTheBehaviour) {
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 0});
    DrainAll();
    struct Case {
        int nParam;
        int nSent;  // 0: nothing
    };
    // 0 pauses and 1 resumes; 2 stands for any other value and must send nothing. In all three
    // rounds recovery stays active.
    for (const Case& c : {Case{0, eMOTIONSERVICE_PAUSE}, Case{1, eMOTIONSERVICE_RESUME}, Case{2, 0}}) {
        Handle(eNAVIGATIONSERVICE_REQUEST_PAUSERESUME, c.nParam);
        std::vector<Frame_t> vecMotion = TakeAll("/Motion");
        ASSERT_EQ(vecMotion.size(), c.nSent != 0 ? 1u : 0u) << c.nParam;
        if (c.nSent != 0) {
            EXPECT_EQ(vecMotion[0].nId, c.nSent);
        }
        EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_RECOVERY);
    }
}

// A command for a number without a behaviour is neither obeyed nor passed to the active one.
TEST_F(BehaviorManagerTest, BehaviourNumberOutsideTheTableChangesNothing) {
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 0});
    DrainAll();
    // The numbers just below and just above the table, and one far outside it.
    for (int nNumber : {-1, static_cast<int>(eNAVIGATION_BEHAVIOR_COUNT), 100}) {
        Command(nNumber, {1, 2, 3, 4});
        EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_RECOVERY);
    }
    EXPECT_TRUE(TakeAll("/Motion").empty());
    EXPECT_TRUE(TakeAll("/Planner").empty());
}

// The mop state cannot be read directly, so come here shows it: on a door-sill report it ends with
// an exception when the mop is attached and runs on when it is not.
TEST_F(BehaviorManagerTest, MopStateReachesTheBehaviourThatIsActivated) {
    struct Case {
        uint32_t nCode;
        uint32_t nValue;
        int nStatus;  // come here on a door-sill report during its move
    };
    // Both event codes carry the state in bit 24: 0x1000040 and 0x40 differ in nothing else.
    // Attached and detached alternate, so each case also has to overwrite the state left by the
    // one before.
    const Case astCases[] = {
        {eDASEVENT_MOP, 0x1000000, eBEHAVIOR_STATUS_EXCEPTION},
        {eDASEVENT_MOP, 0, eBEHAVIOR_STATUS_RUNNING},
        {eDASEVENT_RESPONSE_STATE, 0x1000040, eBEHAVIOR_STATUS_EXCEPTION},
        {eDASEVENT_RESPONSE_STATE, 0x40, eBEHAVIOR_STATUS_RUNNING},
    };
    for (const Case& c : astCases) {
        const DasEvent_t stEvent = {c.nCode, c.nValue};
        // The event has to come before the command, because the test is about the state handed
        // over on activation.
        Handle(eDASSERVICE_PUBLISH_EVENT, 0, &stEvent, 8);
        Command(eNAVIGATION_BEHAVIOR_COMEHERE, {0, 500, 30, 200});
        MotionReport(eMOTION_DOORSILL, eMOTION_STATE_EMERGENCYMOTION_COMPLETE);
        // An exception ends the behaviour and makes Stop active, so the active number tells the
        // two outcomes apart.
        const bool bEnded = m_poManager->GetActivatedBehaviorID() == eNAVIGATION_BEHAVIOR_STOP;
        EXPECT_EQ(bEnded, c.nStatus == eBEHAVIOR_STATUS_EXCEPTION) << std::hex << c.nValue;
        DrainAll();
    }
}

TEST_F(BehaviorManagerTest, AroundStateIsPublishedWhileStopRunsAndTheFrontStateChanges) {
    SensorData_t stSensor = MakeSensor(50, 50, 0);
    // Fifty packets are not enough; the 51st publishes. The front state is clear from the first
    // packet, so what holds the notice back is the packet count.
    for (int i = 0; i < 50; ++i)
        Sensor(stSensor);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE).empty());
    Sensor(stSensor);
    std::vector<Frame_t> vecAround = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE);
    ASSERT_EQ(vecAround.size(), 1u);
    EXPECT_EQ(vecAround[0].nParam, 1);
    EXPECT_EQ(vecAround[0].Word(0), 0);

    // An obstacle in front: published once the count has run again.
    stSensor.m_anUltrasonic[2] = 1;
    for (int i = 0; i < 50; ++i)
        Sensor(stSensor);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE).empty());
    Sensor(stSensor);
    vecAround = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE);
    ASSERT_EQ(vecAround.size(), 1u);
    EXPECT_EQ(vecAround[0].Word(0), 1);

    // Not while another behaviour runs.
    Command(eNAVIGATION_BEHAVIOR_RECOVERY, {90, 30, 0});
    stSensor.m_anUltrasonic[2] = 0;
    // More than twice the usual wait, and with a changed front state, so only the running
    // behaviour can be what keeps the notice back.
    for (int i = 0; i < 120; ++i)
        Sensor(stSensor);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE).empty());
}

TEST(FrontUltrasonicFilterTest, MajorityOfTheLastFiveReadingsOfEitherSensor) {
    CBehavior::CFrontUSSInfoToPublishAroundState oFilter;
    EXPECT_EQ(oFilter.GetState(), -1);
    auto Update = [&oFilter](short first, short second) {
        // The ranges stay at 250 throughout, as the filter reads only the last two words.
        const short anWords[4] = {250, 250, first, second};
        return oFilter.UpdateUSSSensingData(anWords);
    };
    // The first reading after a reset fills the whole history.
    EXPECT_EQ(Update(2, 0), 1);
    // The history starts as five readings of 2. Each clear reading replaces one, leaving 4, 3 and
    // then 2, so the state turns on the third.
    EXPECT_EQ(Update(0, 0), 1);
    EXPECT_EQ(Update(0, 0), 1);
    EXPECT_EQ(Update(0, 0), 0);  // 2 of 5 left
    EXPECT_EQ(Update(0, 1), 0);
    EXPECT_EQ(Update(0, 1), 0);
    EXPECT_EQ(Update(0, 1), 1);  // 3 of 5 on the second sensor
    // The second sensor's history is 0, 0, 1, 1, 1 here. The first two negative readings push out
    // the zeros and the majority holds; the third pushes out a 1 and leaves two of five.
    EXPECT_EQ(Update(-1, -1), 1);
    EXPECT_EQ(Update(-1, -1), 1);
    EXPECT_EQ(Update(-1, -1), 0);  // negative readings count as clear
    EXPECT_EQ(oFilter.UpdateUSSSensingData(nullptr), 0);

    // After the reset the next reading fills the whole history again. With five clear readings in
    // it, three obstacle readings are needed before the state becomes 1.
    oFilter.ResetUSSInfo(-1);
    EXPECT_EQ(Update(0, 0), 0);
    EXPECT_EQ(Update(1, 0), 0);
    EXPECT_EQ(Update(1, 0), 0);
    EXPECT_EQ(Update(1, 0), 1);
}

}  // namespace
