/*
 * Drives a real CNavigationService through its message handler and checks the frames it sends. A
 * test sends a planner request or publishes a sensor, motion or DAS record, Deliver() feeds the
 * waiting frames to OnReceive, and the results are then taken from the receivers' mailboxes.
 * Taking frames removes them, so a later check sees only what came since. The mailboxes outlive a
 * single test, which is why the fixture drains them before and after. Word() takes a byte offset
 * into the payload, not an index.
 */
#include "Navi/navigation_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Navi/behaviour_manager.h"
#include "Navi/homing_pointer.h"
#include "Navi/map_builder.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "message/framework_message.h"
#include "registry/class_entry.h"
#include "service/current_service.h"

using namespace navi_test;

namespace {

// "/Navi" as the service thread runs it: every frame comes out of its real mailbox, and what it
// sends lands in the mailboxes of "/Motion", "/DAS", "/BlackBox" and, for its publications,
// "/Planner".
class NavigationServiceTest : public ::testing::Test {
protected:
    // Runs once for the suite: the tests share this port map, so one that changes a subscription
    // has to put it back.
    static void SetUpTestSuite() { SetUpNaviPortMap(); }

    void SetUp() override {
        DrainAll();
        m_poService.reset(static_cast<CNavigationService*>(
            static_cast<IService*>(CClassEntry::GetClassForName("CNavigationService"))));
        ASSERT_NE(m_poService, nullptr);
        m_poService->SetName("/Navi");
        ASSERT_EQ(m_poService->Start(), 0);
        // The subscription requests of the start went to the publishers.
        EXPECT_EQ(TakeAll("/DAS").size(), 2u);
        EXPECT_EQ(TakeAll("/Motion").size(), 1u);
        EXPECT_EQ(TakeAll("/SLAM").size(), 1u);
        DrainAll();
    }
    void TearDown() override {
        // Finalize needs the service to exist still. The current-service pointer is cleared once
        // the object is gone, so that the next test does not start with a stale one.
        m_poService->Finalize();
        m_poService.reset();
        tl_poService = nullptr;
        DrainAll();
    }

    // The waiting frames are handled before this returns, so a test can check the effects on its
    // next line.
    int Deliver() {
        return DeliverToNavi([this](AServiceMessage* message) { m_poService->OnReceive(message); });
    }
    // One call is one sensor packet, which the tests that count packets rely on. Theta is in
    // hundredths of a degree: 9000 is a quarter turn.
    void Sensor(int x, int y, int theta) {
        PublishSensor(MakeSensor(x, y, theta));
        Deliver();
    }
    void Motion(int motion, int state) {
        PublishMotionState(motion, state);
        Deliver();
    }
    std::vector<Frame_t> Responses() {
        return TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    }
    std::vector<Frame_t> MotionCommands() { return TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND); }
    int ActiveBehavior() { return m_poService->GetBehaviorManager()->GetActivatedBehaviorID(); }

    std::unique_ptr<CNavigationService> m_poService;
    CNavigationServiceMessage m_oPlanner{"/Planner", "/Navi"};
};

// The request sets the fusion mode, the motion command is out by the next sensor record, and after
// the motion reports completion one more record ends the behaviour. The poses act out the move: at
// heading 9000 the robot goes from y 200 back to y 50, the 150 mm asked for.
TEST_F(NavigationServiceTest, BackMovingCommandsTheMoveAndReportsCompletion) {
    Sensor(100, 200, 9000);
    ASSERT_EQ(m_oPlanner.BackMoving(-150, 0, eNAVIGATION_BACKMOVING_MOVE, 0), 0);
    Deliver();
    std::vector<Frame_t> vecFusion = TakeAll("/DAS", eDASSERVICE_SET_FUSION_MODE);
    ASSERT_EQ(vecFusion.size(), 1u);
    EXPECT_EQ(vecFusion[0].nParam, 1);

    Sensor(100, 200, 9000);
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_MOVE_FORWARD);
    EXPECT_EQ(vecMotions[0].Word(0), 150);
    // The distance keeps its sign: a backward move is a MOVE_FORWARD with a negative distance.
    EXPECT_EQ(vecMotions[0].Word(4), -150);
    EXPECT_EQ(vecMotions[0].Word(20), 1);

    Sensor(100, 160, 9000);
    Motion(eMOTION_MOVE_FORWARD, eMOTION_STATE_RUNNING);
    EXPECT_TRUE(Responses().empty());
    Motion(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE);
    EXPECT_TRUE(Responses().empty());  // the behaviour ends on the next sensor record
    Sensor(100, 50, 9000);

    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    const Frame_t& r = vecResponses[0];
    EXPECT_EQ(r.Word(0), eNAVIGATION_BEHAVIOR_BACKMOVING);
    EXPECT_EQ(r.Word(4), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(r.Word(56), 0);  // the move finished
    // The reported pose is that of the record that ended the behaviour (y 50), not of the one
    // before the completion (y 160).
    EXPECT_EQ(r.Word(68), 100);
    EXPECT_EQ(r.Word(72), 50);
    EXPECT_EQ(r.Word(76), 9000);
    vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
    EXPECT_EQ(ActiveBehavior(), eNAVIGATION_BEHAVIOR_STOP);
}

// A valid move runs to its end first and its frames are drained, so the exception and the single
// stop checked below belong to the second request.
TEST_F(NavigationServiceTest, BackMovingWithAnUnknownKindIsAnsweredWithAnException) {
    m_oPlanner.BackMoving(-150, 0, eNAVIGATION_BACKMOVING_MOVE, 0);
    Deliver();
    Sensor(0, 0, 0);
    Motion(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE);
    Sensor(0, -100, 0);
    ASSERT_EQ(Responses().size(), 1u);
    DrainAll();

    // The value 2 is cast in as a kind the service does not know. The answer comes with the
    // request itself, without a sensor record.
    m_oPlanner.BackMoving(-300, 0, static_cast<NavigationBackMovingMotion_t>(2), 0);
    Deliver();
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_BACKMOVING);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_EXCEPTION);
    Sensor(0, -100, 0);
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
}

// The request starts a countdown: the first COMMAND_TRANSFER_DELAY packets publish nothing, the
// next one publishes the command with the map and poses of that moment. In the payload the command
// and its argument are at 0 and 4, homing poses of 12 bytes start at 8, the robot pose is at 56,
// the map size at 68 and the map at 72. From 8 to 56 there is room for 48 / 12 = 4 poses.
TEST_F(NavigationServiceTest, CleaningCommandIsPublishedWithTheMapAndPosesOnTheSixthSensorPacket) {
    ASSERT_EQ(m_oPlanner.RequestCommandTransfer(1, 7), 0);
    Deliver();
    for (int i = 0; i < CNavigationService::COMMAND_TRANSFER_DELAY; ++i) {
        Sensor(10 * i, 0, 0);
        EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER).empty()) << i;
    }
    // Marked only after the countdown has run: finding this cell in the published map shows that
    // the map is copied when the command goes out, not when it is requested.
    m_poService->GetGridMap()->SetCellValueOR(XYInt32_t{-2050, 3050}, 0x81);
    // The copy is taken before the map builder marks the packet that releases it.
    int nMapSize = 0;
    signed char* pcMap = m_poService->GetGridMap()->GetGridMapDataBuffer(nMapSize);
    const std::vector<signed char> vecBefore(pcMap, pcMap + nMapSize);
    Sensor(300, 400, 4500);
    std::vector<Frame_t> vecTransfers = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    ASSERT_EQ(vecTransfers.size(), 1u);
    const Frame_t& t = vecTransfers[0];
    EXPECT_EQ(t.Word(0), 1);
    EXPECT_EQ(t.Word(4), 7);
    const XYThetaInt32_t* pstHoming = m_poService->GetHomingPointer()->GetHomingPose();
    for (int i = 0; i < NAVIGATION_NUM_HOMING_POSES; ++i) {
        EXPECT_EQ(t.Word(8 + 12 * i), pstHoming[i].nXmm) << i;
        EXPECT_EQ(t.Word(16 + 12 * i), pstHoming[i].nTheta) << i;
    }
    // These values belong to the publishing packet. The earlier packets all had y 0 and theta 0,
    // so an older pose would show.
    EXPECT_EQ(t.Word(56), 300);
    EXPECT_EQ(t.Word(60), 400);
    EXPECT_EQ(t.Word(64), 4500);
    ASSERT_EQ(t.Word(68), nMapSize);
    ASSERT_GE(t.vecPayload.size(), 72u + static_cast<size_t>(nMapSize));
    EXPECT_EQ(memcmp(t.vecPayload.data() + 72, vecBefore.data(), static_cast<size_t>(nMapSize)), 0);
    // Loads the published bytes into a second map to show that a receiver can read them by
    // position. The sizes must agree first, and the cell is compared as signed char, in which 0x81
    // is -127.
    CGridMap oCopy(CGridMap::eGRIDMAP_CELL_1BYTE);
    ASSERT_EQ(oCopy.GetSizeofMapData(), nMapSize);
    oCopy.SetCopyGridMapData(
        reinterpret_cast<signed char*>(const_cast<unsigned char*>(t.vecPayload.data() + 72)), nMapSize);
    EXPECT_EQ(oCopy.GetCellValue(XYInt32_t{-2050, 3050}), static_cast<signed char>(0x81));

    // Published once only.
    for (int i = 0; i < 10; ++i)
        Sensor(300, 400, 4500);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER).empty());
}

// Command 0 does not wait for sensor packets, and it takes the place of command 1, which is one
// packet into its countdown. Eight further packets, more than command 1 had left to wait, bring
// nothing.
TEST_F(NavigationServiceTest, StopCommandIsPublishedAtOnceAndReplacesAPendingOne) {
    m_oPlanner.RequestCommandTransfer(1, 0);
    Deliver();
    Sensor(0, 0, 0);
    m_oPlanner.RequestCommandTransfer(0, 3);
    Deliver();
    std::vector<Frame_t> vecTransfers = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    ASSERT_EQ(vecTransfers.size(), 1u);
    EXPECT_EQ(vecTransfers[0].Word(0), 0);
    EXPECT_EQ(vecTransfers[0].Word(4), 3);
    for (int i = 0; i < 8; ++i)
        Sensor(0, 0, 0);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER).empty());
}

// A behaviour transfer is handed on with the delivery itself, its user data unchanged byte for
// byte. Command 2, still counting down, is dropped by it.
TEST_F(NavigationServiceTest, BehaviourTransferIsPassedOnAndCancelsAPendingCommand) {
    m_oPlanner.RequestCommandTransfer(2, 0);
    Deliver();
    auto pstData = std::make_unique<NavigationServiceUserData_t>();
    memset(pstData.get(), 0, sizeof(*pstData));
    pstData->anWord[0] = 30;
    pstData->anWord[3] = -7;
    // Values in the first words and in the very last byte make a shortened or partly copied block
    // fail the memcmp below.
    pstData->aucData[sizeof(pstData->aucData) - 1] = 0x5A;
    ASSERT_EQ(m_oPlanner.RequestBehaviorTransfer(eNAVIGATION_BEHAVIOR_COMEHERE, pstData.get()), 0);
    Deliver();
    std::vector<Frame_t> vecTransfers = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER);
    ASSERT_EQ(vecTransfers.size(), 1u);
    EXPECT_EQ(vecTransfers[0].nParam, eNAVIGATION_BEHAVIOR_COMEHERE);
    ASSERT_EQ(vecTransfers[0].vecPayload.size(), sizeof(NavigationServiceUserData_t));
    EXPECT_EQ(memcmp(vecTransfers[0].vecPayload.data(), pstData.get(), sizeof(*pstData)), 0);
    EXPECT_TRUE(MotionCommands().empty());  // the planner starts the behaviour, not "/Navi"

    for (int i = 0; i < 8; ++i)
        Sensor(0, 0, 0);
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER).empty());
}

// While the services start, the planner may not have subscribed yet: the transfer waits for it
// instead of being lost, and goes out with the first sensor packet after the subscription.
TEST_F(NavigationServiceTest, ABehaviourTransferWaitsForItsFirstSubscriber) {
    CPortMap* poMap = CPortMap::GetInstance();
    const int nNavi = poMap->GetServiceId("/Navi");
    const int nTopic = poMap->GetTopicId("BehaviorTransfer");
    const int nPlanner = poMap->GetServiceId("/Planner");
    // Stands for a planner that has not subscribed yet. AddSubscriber below also restores the
    // shared port map for the tests that follow.
    poMap->RemoveSubscriber(nNavi, nTopic, nPlanner);
    auto pstData = std::make_unique<NavigationServiceUserData_t>();
    memset(pstData.get(), 0, sizeof(*pstData));
    pstData->anWord[0] = -250;
    ASSERT_EQ(m_oPlanner.RequestBehaviorTransfer(eNAVIGATION_BEHAVIOR_BACKMOVING, pstData.get()), 0);
    Deliver();
    Sensor(0, 0, 0);
    poMap->AddSubscriber(nNavi, nTopic, nPlanner);
    // Subscribing sends nothing by itself; the held transfer goes out with a later sensor packet,
    // and only once although three follow.
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER).empty());
    for (int i = 0; i < 3; ++i)
        Sensor(0, 0, 0);
    std::vector<Frame_t> vecTransfers = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER);
    ASSERT_EQ(vecTransfers.size(), 1u);
    EXPECT_EQ(vecTransfers[0].nParam, eNAVIGATION_BEHAVIOR_BACKMOVING);
    EXPECT_EQ(vecTransfers[0].Word(0), -250);
}

// Unlike with a plain behaviour transfer, "/Navi" acts itself: one request yields the drive
// command for "/Motion" and a transfer that tells the planner, and the generic behaviour is active
// without a sensor record in between.
TEST_F(NavigationServiceTest, InstantJoystickDrivesAndIsPassedOnAsABehaviourTransfer) {
    ASSERT_EQ(m_oPlanner.RequestJoyDriveMotionInstantly(200, -20), 0);
    Deliver();
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_JOY_DRIVE);
    EXPECT_EQ(vecMotions[0].Word(0), 200);
    EXPECT_EQ(vecMotions[0].Word(4), -20);
    std::vector<Frame_t> vecTransfers = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER);
    ASSERT_EQ(vecTransfers.size(), 1u);
    EXPECT_EQ(vecTransfers[0].nParam, eNAVIGATION_BEHAVIOR_GENERIC);
    ASSERT_EQ(vecTransfers[0].vecPayload.size(), sizeof(NavigationServiceUserData_t));
    EXPECT_EQ(vecTransfers[0].Word(0), 1);
    EXPECT_EQ(vecTransfers[0].Word(8), 200);
    EXPECT_EQ(vecTransfers[0].Word(32), 0);  // beyond the request: zeros
    EXPECT_EQ(ActiveBehavior(), eNAVIGATION_BEHAVIOR_GENERIC);
}

// The stop needs no sensor record. Checking by index fixes the order too: the spot mode comes
// before two stop commands, both with the request's 1 in Word(4), and the planner gets the
// response before the around-state notice.
TEST_F(NavigationServiceTest, StopBehaviourStopsTheRobotAndAnswersAtOnce) {
    ASSERT_EQ(m_oPlanner.StopBehavior(1), 0);
    Deliver();
    std::vector<Frame_t> vecMotion = TakeAll("/Motion");
    ASSERT_EQ(vecMotion.size(), 3u);
    EXPECT_EQ(vecMotion[0].nId, eMOTIONSERVICE_SET_SPOTMODE);
    for (int i : {1, 2}) {
        EXPECT_EQ(vecMotion[i].nParam, eMOTION_STOP);
        EXPECT_EQ(vecMotion[i].Word(4), 1);
    }
    std::vector<Frame_t> vecPublished = TakeAll("/Planner");
    ASSERT_EQ(vecPublished.size(), 2u);
    EXPECT_EQ(vecPublished[0].nId, eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    EXPECT_EQ(vecPublished[0].Word(0), eNAVIGATION_BEHAVIOR_STOP);
    EXPECT_EQ(vecPublished[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(vecPublished[1].nId, eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE);
    EXPECT_EQ(vecPublished[1].nParam, 1);
}

// The behaviour goes on while the motion reports a state such as WALL_RIGHT. An obstacle exception
// ends it and becomes the exception status of the response.
TEST_F(NavigationServiceTest, GenericWallFollowingEndsWithItsMotion) {
    ASSERT_EQ(m_oPlanner.GenericMotionWallFollowing(30, 300, 2, 0, false, 1), 0);
    Deliver();
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_WALL_FOLLOWING);
    EXPECT_EQ(vecMotions[0].Word(8), 2);
    Sensor(0, 0, 0);
    Motion(eMOTION_WALL_FOLLOWING, eMOTION_STATE_WALL_RIGHT);
    Sensor(100, 0, 0);
    EXPECT_TRUE(Responses().empty());
    Motion(eMOTION_WALL_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE);
    Sensor(200, 0, 0);
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_GENERIC);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_EXCEPTION);
}

// For a recovery turn an obstacle exception is no end, so no response follows it. The timeout is
// one, and it is answered on its own delivery, without a sensor record.
TEST_F(NavigationServiceTest, RecoveryTurnEndsWithTimeOut) {
    ASSERT_EQ(m_oPlanner.Recovery(90, 30, 5000), 0);
    Deliver();
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_REL_ROTATE);
    EXPECT_EQ(vecMotions[0].Word(8), 5000);
    Motion(eMOTION_REL_ROTATE, eMOTION_STATE_EXCEPTION_OBSTACLE);
    EXPECT_TRUE(Responses().empty());
    Motion(eMOTION_REL_ROTATE, eMOTION_STATE_TIMEOUT);
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_RECOVERY);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_TIMEOUT);
}

// Two motions chained by their completion reports: the rotation's starts the forward move, the
// move's ends the behaviour, both without waiting for a sensor record. The response carries the
// last pose received, hence y 400.
TEST_F(NavigationServiceTest, ComeHereTurnsDrivesAndCompletes) {
    ASSERT_EQ(m_oPlanner.ComeHere(30, 400, 40, 150), 0);
    Deliver();
    std::vector<Frame_t> vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_REL_ROTATE);
    Motion(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    vecMotions = MotionCommands();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_MOVE_FORWARD);
    EXPECT_EQ(vecMotions[0].Word(0), 150);
    EXPECT_EQ(vecMotions[0].Word(4), 400);
    Sensor(0, 400, 3000);
    Motion(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE);
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_COMEHERE);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(vecResponses[0].Word(72), 400);
}

// The state builds up from step to step: left wheel, right wheel and lifting are tracked apart,
// and mapping returns when the last of them is cleared. After step five both wheels are back, yet
// mapping stays off until the floor report in step seven. A notice goes out only when mapping
// turns from on to off, which happens in steps one and nine.
TEST_F(NavigationServiceTest, WheelDropsAndLiftingStopTheMappingUntilAllAreCleared) {
    struct Step {
        uint32_t nCode;
        uint32_t nValue;
        int nMapping;
        size_t nNotices;  // empty "AroundState" notices
    };
    // A bit's meaning depends on the event: 0x4000000 is a dropped right wheel in a BUMPER event
    // but the return to the floor in a WHEEL_DROP event. 0x3000000 is 0x1000000 | 0x2000000, left
    // dropped and left back at once, and there the return wins.
    const Step astSteps[] = {
        {eDASEVENT_BUMPER, 0x1000000, 0, 1},                                           // left wheel dropped
        {eDASEVENT_BUMPER, 0x4000000, 0, 0},                                           // and the right one
        {eDASEVENT_BUMPER, 0x2000000, 0, 0},                                           // left back
        {eDASEVENT_WHEEL_DROP, 0x40, 0, 0},                                            // lifted
        {eDASEVENT_BUMPER, 0x8000000, 0, 0},                                           // right back
        {eDASEVENT_BATTERY, 80, 0, 0},       {eDASEVENT_WHEEL_DROP, 0x4000000, 1, 0},  // on the floor again
        {eDASEVENT_BUMPER, 0x3000000, 1, 0},  // both bits of a pair: cleared
        {eDASEVENT_WHEEL_DROP, 0x40, 0, 1},
    };
    for (const Step& s : astSteps) {
        SCOPED_TRACE(std::to_string(s.nCode) + "/" + std::to_string(s.nValue));
        PublishDasEvent(s.nCode, s.nValue);
        Deliver();
        EXPECT_EQ(m_poService->GetMapBuilder()->GetMappingEnable(), s.nMapping);
        std::vector<Frame_t> vecNotices = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE);
        ASSERT_EQ(vecNotices.size(), s.nNotices);
        for (const Frame_t& n : vecNotices) {
            EXPECT_EQ(n.nParam, 0);
            EXPECT_TRUE(n.vecPayload.empty());
        }
    }
}

// 256 bytes is the longest text that is logged; at 257 there is no record at all, not a cut one.
// The send succeeds for all three lengths, so the limit is applied on the receiving side.
TEST_F(NavigationServiceTest, LogTextGoesToTheBlackBoxWithThePose) {
    Sensor(120, -80, 4500);
    struct Case {
        int nLength;
        bool bLogged;
    };
    for (const Case& c : {Case{5, true}, Case{256, true}, Case{257, false}}) {
        std::string strText(static_cast<size_t>(c.nLength), 'a');
        AServiceMessage oApp("/Planner", "/Navi", 300);
        ASSERT_EQ(
            oApp.SendMessage(eNAVIGATIONSERVICE_REQUEST_LOGTOBLACKBOX, 0, strText.data(), c.nLength, -1), 0);
        Deliver();
        std::vector<Frame_t> vecLogs = TakeAll("/BlackBox", eBLACKBOX_LOG);
        ASSERT_EQ(vecLogs.size(), c.bLogged ? 1u : 0u) << c.nLength;
        if (c.bLogged) {
            const std::string strRecord(vecLogs[0].vecPayload.begin(), vecLogs[0].vecPayload.end());
            EXPECT_NE(strRecord.find("EventPose"), std::string::npos);
            EXPECT_NE(strRecord.find(" 120, -80, 4500, " + strText), std::string::npos);
        }
        // Nothing else sees it.
        EXPECT_TRUE(TakeAll("/Planner").empty());
        EXPECT_TRUE(TakeAll("/Motion").empty());
    }
}

TEST_F(NavigationServiceTest, DoorSillClimbingRequestReachesTheMotion) {
    m_oPlanner.SetDoorsillClimbingMotionEnable(1);
    Deliver();
    std::vector<Frame_t> vecMotion = TakeAll("/Motion");
    ASSERT_EQ(vecMotion.size(), 1u);
    EXPECT_EQ(vecMotion[0].nId, eMOTIONSERVICE_SET_DOORSILLCLIMBINGMOTION);
    EXPECT_EQ(vecMotion[0].nParam, 1);
}

// The running recovery and the marked cell give the reset something to undo. Draining before it
// leaves only the reset's own notice to count.
TEST_F(NavigationServiceTest, ResetEmptiesTheMapAndReturnsToStop) {
    m_oPlanner.Recovery(90, 30, 0);
    Deliver();
    m_poService->GetGridMap()->SetCellValue(XYInt32_t{500, 500}, 0x81);
    DrainAll();
    ASSERT_EQ(m_poService->OnReset(), 0);
    EXPECT_EQ(ActiveBehavior(), eNAVIGATION_BEHAVIOR_STOP);
    EXPECT_EQ(m_poService->GetGridMap()->GetCellValue(XYInt32_t{500, 500}), 0);
    std::vector<Frame_t> vecNotices = TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE);
    ASSERT_EQ(vecNotices.size(), 1u);
    EXPECT_EQ(vecNotices[0].nParam, 0);
}

// The map is emptied first, so the marks found afterwards come from the request. On the row y 2150
// the cell at x 1150 has both low bits set and the one at x 1350 is still 0, so the drawing has to
// end between them.
TEST_F(NavigationServiceTest, TestRequestDrawsIntoTheMap) {
    CGridMap* poMap = m_poService->GetGridMap();
    poMap->ClearMap();
    AServiceMessage oApp("/Planner", "/Navi", 16);
    oApp.SendMessage(eNAVIGATIONSERVICE_REQUEST_TEST, 0, nullptr, 0, -1);
    Deliver();
    EXPECT_EQ(poMap->GetCellValue(XYInt32_t{-1150, -4150}) & 0x03, 0x03);
    EXPECT_EQ(poMap->GetCellValue(XYInt32_t{1150, 2150}) & 0x03, 0x03);
    EXPECT_EQ(poMap->GetCellValue(XYInt32_t{1350, 2150}), 0);
    EXPECT_TRUE(TakeAll("/Motion").empty());
}

}  // namespace
