/*
 * Sends requests to "/SLAM" and publishes events to "/Event", then compares the frames taken from
 * the mailboxes with expected bytes. The suite's port map gives each of the three topics its own
 * id and subscribes "/Event" to all of them, so a frame's topic id shows which topic it used.
 * Table-driven tests cover the normal layouts; the rest cover refused paths, reading a received
 * transform and ids that must publish nothing. One message object serves a whole table, which
 * would expose bytes carried over from an earlier case.
 */
#include "catalog/slam_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"

using namespace catalog_test;

namespace {

// These must equal the ids in the port map text below, since received frames are checked against
// them as senders.
constexpr int kIdEvent = 41;
constexpr int kIdSLAM = 42;

const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/Event" class="CTestService" node="local" id="41" mailbox_size="8192"/>
    <service name="/SLAM" class="CTestService" id="42" mail_size="1024" mailbox_size="8192"/>
  </serviceTable>
  <topicTable>
    <topic name="SLAM_KREvent" id="80" publisher="/SLAM" ack="true"/>
    <topic name="SLAM_VCMapRotationEvent" id="81" publisher="/SLAM" ack="true"/>
    <topic name="SLAM_MapReuseEvent" id="82" publisher="/SLAM" ack="true"/>
  </topicTable>
</QVRP>)";

class SLAMServiceMessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() {
        test_support::BuildPortMap(kPortMapText, "/N");
        CPortMap* poMap = CPortMap::GetInstance();
        for (const char* pcTopic : {"SLAM_KREvent", "SLAM_VCMapRotationEvent", "SLAM_MapReuseEvent"})
            poMap->AddSubscriber(kIdSLAM, poMap->GetTopicId(pcTopic), kIdEvent);
    }
};

// Every request is 256 bytes long; only map reuse and storage carry their folder, and the
// bytes after it are zero whatever the message object held before.
TEST_F(SLAMServiceMessageTest, RequestsCarryTheirLayout) {
    // 255 characters and the zero fill the 256-byte payload. Static storage lets the lambda below
    // use the string without a capture, and `pcPath` points into it.
    static const std::string strLongest(255, 'f');
    struct Case {
        const char* pcName;
        std::function<int(CSLAMServiceMessage&)> fnSend;
        int nId;
        Bytes vecPayload;
        const char* pcPath;  // what GetFilePathName gives the receiver, when checked
    };
    // The two capture distance cases expect 4 bytes, a single float: 300,000 arrives as 250,000
    // and 1,200 unchanged. The path given with 0x801 must not show up in its payload.
    const std::vector<Case> vecCases = {
        {"kidnap ignores the path", [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x801, "/x"); },
         0x801, Golden(256), nullptr},
        {"map reuse", [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x803, "/usr/data/vslam"); },
         0x803, Golden(256).Text(0, "/usr/data/vslam"), "/usr/data/vslam"},
        {"map reuse, longest path",
         [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x803, strLongest.c_str()); }, 0x803,
         Golden(256).Text(0, strLongest), strLongest.c_str()},
        {"map reuse proceeds", [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x804, nullptr); },
         0x804, Golden(256), nullptr},
        {"map storage", [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x807, "/x"); }, 0x807,
         Golden(256).Text(0, "/x"), "/x"},
        {"wheel slippage", [](CSLAMServiceMessage& m) { return m.RequestSLAMEvent(0x808, nullptr); }, 0x808,
         Golden(256), nullptr},
        {"capture distance above the limit",
         [](CSLAMServiceMessage& m) { return m.RequestSLAMCaptureDistance(300000.0f); }, 0x809,
         Golden(4).F32(0, 250000.0f), nullptr},
        {"capture distance", [](CSLAMServiceMessage& m) { return m.RequestSLAMCaptureDistance(1200.0f); },
         0x809, Golden(4).F32(0, 1200.0f), nullptr},
    };
    CSLAMServiceMessage oMessage("/Event", "/SLAM");
    for (const Case& c : vecCases) {
        Dirty(oMessage);
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        ReceivedFrame_t stFrame = ReceiveMessage("/SLAM");
        ExpectFrame(stFrame, eMSGTYPE_FRAME_USER, kIdEvent, c.nId, 0, c.vecPayload, c.pcName);
        // Cases without a path skip the reader; the body check keeps a missing frame from being
        // wrapped.
        if (c.pcPath != nullptr && stFrame.HasBody()) {
            AServiceMessage oReceived = stFrame.Wrap();
            CSLAMServiceMessage oReader(&oReceived);
            EXPECT_STREQ(oReader.GetFilePathName(), c.pcPath) << c.pcName;
        }
    }
}

// A folder path cut to fit would name another folder.
TEST_F(SLAMServiceMessageTest, PathThatDoesNotFitIsRefused) {
    // One character more than fits: 256 plus the zero would need 257 bytes.
    const std::string strTooLong(256, 'f');
    CSLAMServiceMessage oMessage("/Event", "/SLAM");
    EXPECT_EQ(oMessage.RequestSLAMEvent(0x807, strTooLong.c_str()), -1);
    EXPECT_EQ(oMessage.RequestSLAMEvent(0x803, strTooLong.c_str()), -1);
    EXPECT_EQ(oMessage.RequestSLAMEvent(0x807, nullptr), -1);
    // One look at the mailbox covers all three refusals, since a frame sent by one of them would
    // still be waiting.
    EXPECT_FALSE(ReceiveMessage("/SLAM", 0).HasBody());
}

TEST_F(SLAMServiceMessageTest, EventsArePublishedOnTheirTopics) {
    SLAMServiceUserData_t stTransform = {10000.0f, -1500.0f, 120.0f};
    struct Case {
        int nId;
        int nTopic;
        Bytes vecPayload;
    };
    const std::vector<Case> vecCases = {
        {0x80A, 80, Bytes{}},
        {0x80B, 80, Bytes{}},
        {0x80C, 81, Golden(12).F32(0, 10000.0f).F32(4, -1500.0f).F32(8, 120.0f)},
        {0x80D, 81, Bytes{}},
        {0x80E, 82, Bytes{}},
        {0x810, 82, Bytes{}},
    };
    CSLAMServiceMessage oSLAM("/SLAM", "/SLAM");
    for (const Case& c : vecCases) {
        const std::string strName = "event " + std::to_string(c.nId);
        Dirty(oSLAM);
        // Each id is given the same transform, so the empty payloads show that ids other than
        // 0x80C ignore it.
        ASSERT_EQ(oSLAM.PublishSLAMEvent(c.nId, &stTransform), 0) << strName;
        ReceivedFrame_t stFrame = ReceiveMessage("/Event");
        ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdSLAM, c.nId, 0, c.vecPayload, strName.c_str());
        EXPECT_EQ(stFrame.nFrameParam, c.nTopic) << strName;
    }
}

TEST_F(SLAMServiceMessageTest, ReceiverReadsTheRotationTransform) {
    SLAMServiceUserData_t stTransform = {1.5f, -2.5f, 90.0f};
    CSLAMServiceMessage oSLAM("/SLAM", "/SLAM");
    ASSERT_EQ(oSLAM.PublishSLAMEvent(0x80C, &stTransform), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Event");
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oReceived = stFrame.Wrap();
    CSLAMServiceMessage oReader(&oReceived);
    // Asserted first because the two checks below dereference the pointer.
    ASSERT_NE(oReader.GetVCMapRotationReadyMessage(), nullptr);
    EXPECT_FLOAT_EQ(oReader.GetVCMapRotationReadyMessage()->fYmm, -2.5f);
    EXPECT_FLOAT_EQ(oReader.GetVCMapRotationReadyMessage()->fTheta, 90.0f);
}

TEST_F(SLAMServiceMessageTest, OtherIdsPublishNothing) {
    SLAMServiceUserData_t stTransform = {};
    CSLAMServiceMessage oSLAM("/SLAM", "/SLAM");
    // 0x80F is the gap between event ids, 0x801 a request and 0x811 just past the last event;
    // valid data is given, so their 0 comes from the topic lookup alone.
    for (int nId : {0x80F, 0x801, 0x811, 0})
        EXPECT_EQ(oSLAM.PublishSLAMEvent(nId, &stTransform), 0) << nId;
    // 0x80C has a topic, so missing data is an error here and not an ignored id.
    EXPECT_EQ(oSLAM.PublishSLAMEvent(0x80C, nullptr), -1);
    EXPECT_FALSE(ReceiveMessage("/Event", 0).HasBody());
}

}  // namespace
