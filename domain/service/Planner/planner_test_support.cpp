/*
 * Gives the planner tests a working message environment: a port map with mailboxes, publications
 * sent as "/Navi" and "/SLAM", and helpers that read mailboxes back. SetUpPlannerPortMap has to
 * run first, since sending and receiving rely on the map and the subscriptions it records. A
 * published frame waits in the mailbox of "/Planner" until DeliverToPlanner passes it to a
 * handler; what the handler sends is then collected with TakeAll and inspected with Word. The
 * navigation publications share one long-lived sender, while the drawing helpers only fill a map
 * and send nothing.
 */
#include "Planner/planner_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "support/port_map_fixture.h"

namespace planner_test {

namespace {

// Frames of the navigation topics carry a whole map (136180 bytes).
const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/Planner" class="CTestService" node="local" id="18" mail_size="140000" mailbox_size="1200000"/>
    <service name="/Navi" class="CTestService" id="17" mail_size="140000" mailbox_size="1200000"/>
    <service name="/App" class="CTestService" id="13" mail_size="4096" mailbox_size="65536"/>
    <service name="/Event" class="CTestService" id="14" mail_size="4096" mailbox_size="65536"/>
    <service name="/Motion" class="CTestService" id="16" mail_size="4096" mailbox_size="65536"/>
    <service name="/DAS" class="CTestService" id="11" mail_size="4096" mailbox_size="65536"/>
    <service name="/SLAM" class="CTestService" id="23" mail_size="4096" mailbox_size="65536"/>
    <service name="/BlackBox" class="CTestService" id="21" mail_size="140000" mailbox_size="600000"/>
  </serviceTable>
  <topicTable>
    <topic name="CommandTransfer" id="13" publisher="/Navi"/>
    <topic name="BehaviorTransfer" id="14" publisher="/Navi"/>
    <topic name="ResponseBehavior" id="15" publisher="/Navi"/>
    <topic name="CheckPoint" id="16" publisher="/Navi"/>
    <topic name="PlanState" id="20" publisher="/Planner"/>
    <topic name="SLAM_VCMapRotationEvent" id="23" publisher="/SLAM"/>
  </topicTable>
</QVRP>)";

// A map and sender for the publications of "/Navi"; the map stands in when the test gives none.
struct NaviPublisher_t {
    // The sender's name has to be "/Navi": the planning service drops command transfers and
    // behaviour responses that come from anyone else.
    CNavigationServiceMessage oMessage{"/Navi", "/Navi"};
    CGridMap oEmptyMap{CGridMap::eGRIDMAP_CELL_1BYTE};
};

// Built on the first call and never deleted, so it is reused by every navigation publication and
// no destructor runs for it at process exit.
NaviPublisher_t& Navi() {
    static NaviPublisher_t* s_pstPublisher = new NaviPublisher_t();
    return *s_pstPublisher;
}

}  // namespace

void SetUpPlannerPortMap() {
    test_support::BuildPortMap(kPortMapText, "/N");
    for (const char* pcTopic : {"CommandTransfer", "BehaviorTransfer", "ResponseBehavior", "CheckPoint"})
        test_support::Subscribe("/Navi", pcTopic, "/Planner");
    test_support::Subscribe("/SLAM", "SLAM_VCMapRotationEvent", "/Planner");
    test_support::Subscribe("/Planner", "PlanState", "/Event");
    DrainAll();
}

void DrainAll() {
    test_support::DrainAllMailboxes();
}

std::vector<ReceivedFrame_t> TakeAll(const char* service) {
    std::vector<ReceivedFrame_t> vecFrames;
    for (;;) {
        ReceivedFrame_t stFrame = test_support::ReceiveMessage(service, 0);
        // An empty frame means that nothing is waiting, which is what ends the loop.
        if (stFrame.vecFrame.empty())
            return vecFrames;
        EXPECT_TRUE(stFrame.Wrap().IsFrameValid()) << service;
        vecFrames.push_back(std::move(stFrame));
    }
}

// The whole mailbox is emptied, not just the frames with this id: the others are discarded and a
// later TakeAll will not find them.
std::vector<ReceivedFrame_t> TakeAll(const char* service, int id) {
    std::vector<ReceivedFrame_t> vecFrames;
    for (ReceivedFrame_t& stFrame : TakeAll(service))
        if (stFrame.nId == id)
            vecFrames.push_back(std::move(stFrame));
    return vecFrames;
}

int Word(const ReceivedFrame_t& frame, size_t offset) {
    int32_t nWord = 0;
    // The whole word must fit: with an 8-byte payload offset 4 is read, while offset 5 gives 0.
    // memcpy keeps reads at unaligned offsets valid.
    if (offset + sizeof(nWord) <= frame.vecPayload.size())
        memcpy(&nWord, frame.vecPayload.data() + offset, sizeof(nWord));
    return nWord;
}

// Frames that the handler itself causes to arrive at "/Planner" are picked up by the same loop and
// counted, so one published response can give a result of 2.
int DeliverToPlanner(const std::function<void(AServiceMessage*)>& handler) {
    int nCount = 0;
    for (;;) {
        ReceivedFrame_t stFrame = test_support::ReceiveMessage("/Planner", 0);
        if (stFrame.vecFrame.empty())
            return nCount;
        AServiceMessage oMessage = stFrame.Wrap();
        handler(&oMessage);
        ++nCount;
    }
}

const XYThetaInt32_t* UnsetHomingPoses() {
    static const XYThetaInt32_t s_astPoses[NAVIGATION_NUM_HOMING_POSES] = {
        {0x7fffffff, 0, 0}, {0x7fffffff, 0, 0}, {0x7fffffff, 0, 0}, {0x7fffffff, 0, 0}};
    return s_astPoses;
}

void PublishCommandTransfer(int command, int commandType, CGridMap* map, XYThetaInt32_t robotPose,
                            const XYThetaInt32_t* homingPoses) {
    XYThetaInt32_t astHoming[NAVIGATION_NUM_HOMING_POSES];
    // Reads NAVIGATION_NUM_HOMING_POSES poses, so the caller's array must hold that many; the copy
    // gives the sender an array it may write to.
    memcpy(astHoming, homingPoses, sizeof(astHoming));
    // A failed ASSERT leaves only this helper; the calling test carries on unless it checks for
    // the failure itself.
    ASSERT_EQ(Navi().oMessage.PublishCommandTransfer(
                  command, commandType, map != nullptr ? map : &Navi().oEmptyMap, &robotPose, astHoming),
              0);
}

void PublishResponseBehavior(int behavior, int condition, CGridMap* map, XYThetaInt32_t robotPose,
                             BehaviorData_t data, const XYThetaInt32_t* homingPoses) {
    XYThetaInt32_t astHoming[NAVIGATION_NUM_HOMING_POSES];
    memcpy(astHoming, homingPoses, sizeof(astHoming));
    ASSERT_EQ(
        Navi().oMessage.PublishResponseBehavior(behavior, condition, astHoming, &data,
                                                map != nullptr ? map : &Navi().oEmptyMap, &robotPose, 0, 0),
        0);
}

void PublishBehaviorTransfer(int behavior, const int (&words)[4]) {
    auto pstData = std::make_unique<NavigationServiceUserData_t>();
    // Words after the first four go out as zero rather than as leftover heap contents.
    memset(pstData.get(), 0, sizeof(*pstData));
    for (int i = 0; i < 4; ++i)
        pstData->anWord[i] = words[i];
    ASSERT_EQ(Navi().oMessage.PublishBehaviorTransfer(behavior, pstData.get()), 0);
}

void PublishMapRotationReady(XYThetaFloat32_t transform) {
    CSLAMServiceMessage oSLAM("/SLAM", "/SLAM");
    ASSERT_EQ(oSLAM.PublishSLAMEvent(eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG, &transform), 0);
}

void PublishMapRotationAck() {
    CSLAMServiceMessage oSLAM("/SLAM", "/SLAM");
    ASSERT_EQ(oSLAM.PublishSLAMEvent(eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG, nullptr), 0);
}

// Fills the frame header by hand, so a test can state a length that the real senders would not
// produce, such as a truncated record. The sender is fixed as "/Navi".
CLocalMessage::CLocalMessage(int id, int param, const void* payload, int length)
    : m_oMessage("/Navi", "/Planner", length) {
    ServiceMessageBody_t* pstBody = m_oMessage.GetBody();
    pstBody->m_nFrameMessageType = static_cast<decltype(pstBody->m_nFrameMessageType)>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = static_cast<uint32_t>(length);
    // A length of 0 may come with a null payload, which must not reach memcpy.
    if (length > 0)
        memcpy(m_oMessage.GetPayload(), payload, static_cast<size_t>(length));
}

// Characters without an entry in the table leave their cell as it was. Without an 'R' the result
// is (0, 0), and with several the last one read, row by row from the top, wins.
XYInt32_t DrawCells(CGridMap* map, const std::vector<std::string>& rows) {
    static const std::map<char, int> kValues = {{'#', 0x09}, {'.', 0x03}, {'?', 0x00},
                                                {'o', 0x01}, {'s', 0x05}, {'c', 0x21},
                                                {'b', 0x81}, {'2', 0x02}, {'R', 0x03}};
    XYInt32_t stRobot = {0, 0};
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            // The first string is the top row, but row 0 of the map is the bottom one: of three
            // strings, r = 0 lands in row 2 and r = 2 in row 0.
            const XYInt32_t p = CellCentre(c, nRows - 1 - r);
            if (rows[r][c] == 'R')
                stRobot = p;
            if (kValues.count(rows[r][c]) != 0)
                map->SetCellValue(p, kValues.at(rows[r][c]));
        }
    }
    return stRobot;
}

XYInt32_t CellCentre(int col, int row) {
    constexpr int kCell = CGridMap::STANDARD_CELL_MM;
    // The half cell moves the point from the cell's lower-left corner to its middle: column 2
    // gives two and a half cell widths.
    return XYInt32_t{col * kCell + kCell / 2, row * kCell + kCell / 2};
}

}  // namespace planner_test
