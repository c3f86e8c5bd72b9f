/*
 * Runs /Echo in a process of its own and checks, from a probe port, how the service base reacts to
 * frames. Each fixture test sends user, lifecycle, subscription, damaged or debug frames and
 * compares what comes back in order; that order also proves absence, since an unwanted reply would
 * arrive ahead of the expected one. The debug buffer is read back from the test process by the
 * service's name, while its creation and deletion are seen at a collector port. A last test covers
 * a thread without a service.
 */
#include "service/aservice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "debug/debug_buffer_reader.h"
#include "debug/debug_message.h"
#include "message/service_message.h"
#include "port/port.h"
#include "service/service_test_support.h"

namespace {

// The id expected as sender in frames from /Echo; it has to agree with the port map the tests
// load.
constexpr int kEchoId = 11;

class AServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_vecProcesses.push_back(StartServiceProcess({"/Echo"}));
        // Takes the service's greeting off the probe's mailbox; otherwise the first
        // ExpectUserMessage would read it in place of a reply.
        ASSERT_TRUE(AwaitHello({"/Echo"}));
    }
    void TearDown() override {
        // Each test must leave /Echo able to handle its stop, because a non-zero exit status fails
        // the test here.
        EXPECT_EQ(0, StopServiceProcess(m_vecProcesses.front(), {"/Echo"}));
        CleanUpAfterTest(&m_vecProcesses);
    }

    // The next frame at the probe must be a user message of `id` with `param`.
    void ExpectUserMessage(int id, int param) {
        ProbeFrame_t frame;
        // A failed ASSERT leaves only this helper, not the test that called it, and it is the
        // reason the helper returns void.
        ASSERT_TRUE(ProbeReceive(&frame));
        EXPECT_EQ(eMSGTYPE_FRAME_USER, frame.nType);
        EXPECT_EQ(id, frame.nId);
        EXPECT_EQ(param, frame.nParam);
        EXPECT_EQ(kEchoId, frame.nSender);
    }

    std::vector<pid_t> m_vecProcesses;
};

// Relies on the running flag being 1 from construction, with no lifecycle frame sent.
TEST_F(AServiceTest, UserMessageBeforeAnyStartFrameReachesOnMessage) {
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_ECHO, 7));
    ExpectUserMessage(eTEST_ECHO_REPLY, 7);
}

TEST_F(AServiceTest, StartFrameIsAnsweredAfterOnStartWithAnEmptyUserMessage) {
    // The last argument travels as the frame's parameter and must come back as the id of the
    // reply.
    ASSERT_EQ(0, ProbeLifecycle("/Echo", eMSGTYPE_FRAME_START, 0x1234));
    ProbeFrame_t frame;
    ASSERT_TRUE(ProbeReceive(&frame));
    EXPECT_EQ(eMSGTYPE_FRAME_USER, frame.nType);
    EXPECT_EQ(0x1234, frame.nId);
    EXPECT_EQ(0, frame.nParam);
    EXPECT_TRUE(frame.vecPayload.empty());
    EXPECT_EQ(FRAME_HEADER_SIZE + FRAME_MIN_BODY_SIZE, frame.nTotalSize);
    // Once when the thread started, once for the frame.
    EXPECT_EQ(2, ProbeCall("/Echo", eTEST_COUNT_STARTS, 0));
}

TEST_F(AServiceTest, StopAndResetHoldUserFramesBackUntilTheNextStart) {
    // Both frames must clear the running flag in the same way, so each goes through the same full
    // cycle of stop, refusal and restart.
    for (int type : {eMSGTYPE_FRAME_STOP, eMSGTYPE_FRAME_RESET}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(0, ProbeLifecycle("/Echo", type, 0x21));
        ExpectUserMessage(0x21, 0);
        // The test call doubles its argument when it reaches OnMessage, so 5 gives 10 while
        // running; -1 shows that the stopped service answered without it.
        EXPECT_EQ(-1, ProbeCall("/Echo", eTEST_CALL, 5));
        ASSERT_EQ(0, ProbeSend("/Echo", eTEST_ECHO, 1));
        ASSERT_EQ(0, ProbeLifecycle("/Echo", eMSGTYPE_FRAME_START, 0x22));
        // Frames are handled in order: a reply to the dropped message would come first.
        ExpectUserMessage(0x22, 0);
        ASSERT_EQ(0, ProbeSend("/Echo", eTEST_ECHO, 2));
        ExpectUserMessage(eTEST_ECHO_REPLY, 2);
        EXPECT_EQ(10, ProbeCall("/Echo", eTEST_CALL, 5));
    }
}

// Shows that subscription frames bypass the running flag: the subscription made while stopped
// takes effect after the start.
TEST_F(AServiceTest, SubscriptionIsRecordedWhileStopped) {
    ASSERT_EQ(0, ProbeLifecycle("/Echo", eMSGTYPE_FRAME_STOP, 0x21));
    ExpectUserMessage(0x21, 0);
    AServiceMessage subscription("/Probe", "/Echo", 0);
    ASSERT_EQ(0, subscription.Subscribe("/Probe", "EchoLossy", 0, 0, 0));
    ASSERT_EQ(0, ProbeLifecycle("/Echo", eMSGTYPE_FRAME_START, 0x22));
    ExpectUserMessage(0x22, 0);

    const int topic = CPortMap::GetInstance()->GetTopicId("EchoLossy");
    // The parameter is the number of copies and the payload the topic id, so one publication is
    // expected, then the closing message with 1.
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_PUBLISH, 1, &topic, sizeof(topic)));
    ProbeFrame_t frame;
    ASSERT_TRUE(ProbeReceive(&frame));
    EXPECT_EQ(eMSGTYPE_FRAME_PUBLISH, frame.nType);
    EXPECT_EQ(topic, frame.nFrameParam);
    EXPECT_EQ(eTEST_PUBLICATION, frame.nId);
    ExpectUserMessage(eTEST_DONE, 1);

    ASSERT_EQ(0, subscription.Unsubscribe("/Probe", "EchoLossy", 0, 0, 0));
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_PUBLISH, 1, &topic, sizeof(topic)));
    // The closing message now comes first: no publication went to the probe after it unsubscribed.
    ExpectUserMessage(eTEST_DONE, 1);
}

TEST_F(AServiceTest, DamagedFramesAreRefusedAndACallerIsAnsweredMinusOne) {
    struct Case {
        const char* pcName;
        int nType;
        uint32_t nTotalSize;  // 0: the true size
        int nSentLength;      // 0: the true size
        uint32_t nChecksumError;
    };
    // The true size of these frames: header and body head, with no payload.
    const int size = FRAME_HEADER_SIZE + FRAME_BODY_HEAD_SIZE;
    // The rows differ from a good frame in one respect each: a checksum off by 1, a header that
    // claims 20 bytes, one that claims 100 when fewer arrived, and a synchronous call whose
    // checksum is off by 0x80.
    const Case cases[] = {
        {"wrong checksum", eMSGTYPE_FRAME_USER, 0, 0, 1},
        {"size below the header", eMSGTYPE_FRAME_USER, 20, size, 0},
        {"size beyond what arrived", eMSGTYPE_FRAME_USER, 100, size, 0},
        {"call with a wrong checksum", eMSGTYPE_FRAME_SYNC_CALL, 0, 0, 0x80},
    };
    IPort* echo = CPortMap::GetInstance()->GetServicePort("/Echo");
    IPort* probe = CPortMap::GetInstance()->GetServicePort("/Probe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        AServiceMessage message("/Probe", "/Echo", 0);
        FrameworkMessageHeader_t* header = message.GetHeader();
        ServiceMessageBody_t* body = message.GetBody();
        body->m_nFrameMessageType = c.nType == eMSGTYPE_FRAME_SYNC_CALL ? eTEST_CALL : eTEST_ECHO;
        // The damaged echo carries 1 and the good one below carries 2, so a reply to the damaged
        // frame could not pass for the right one.
        body->m_nParam = 1;
        body->m_nLength = 0;
        header->m_nFrameworkType = static_cast<uint16_t>(c.nType);
        header->m_nTimeout = -1;
        // The checksum covers the body and not the header, so changing the total size below leaves
        // it correct and the size cases fail by size alone.
        header->m_nChecksum = AServiceMessage::GetChecksum(body, FRAME_BODY_HEAD_SIZE) + c.nChecksumError;
        header->m_nTotalSize = c.nTotalSize != 0 ? c.nTotalSize : size;
        // Sent straight through the port, so the deliberately wrong header fields arrive as they
        // were set.
        ASSERT_EQ(0, echo->Send(message.Serialize(nullptr), c.nSentLength != 0 ? c.nSentLength : size, -1));
        if (c.nType == eMSGTYPE_FRAME_SYNC_CALL) {
            // The refusal must still release a synchronous caller, so -1 is waiting at the probe's
            // port.
            EXPECT_EQ(-1, probe->WaitSyncCall());
        }
        // Proves that the service survived the refused frame and sent nothing for it.
        ASSERT_EQ(0, ProbeSend("/Echo", eTEST_ECHO, 2));
        ExpectUserMessage(eTEST_ECHO_REPLY, 2);
    }
    EXPECT_EQ(10, ProbeCall("/Echo", eTEST_CALL, 5));
}

// The next frame at the collector must announce (5) or withdraw (6) the debug buffer of /Echo.
void ExpectCollectorCommand(int command) {
    test_support::ReceivedFrame_t received = test_support::ReceiveMessage("/collector_A", 30000);
    ASSERT_FALSE(received.vecFrame.empty());
    AServiceMessage frame = received.Wrap();
    ASSERT_TRUE(frame.IsFrameValid());
    EXPECT_EQ(eMSGTYPE_FRAME_DEBUG, frame.GetMessageFrameworkType());
    EXPECT_EQ(kEchoId, frame.GetMessageSender());
    CDebugMessage control(&frame);
    EXPECT_EQ(static_cast<uint32_t>(command), control.GetDebugMsgHeader()->nCommand);
    // The length counts the closing zero: 6 for /Echo.
    EXPECT_EQ(sizeof("/Echo"), control.GetDebugMsgHeader()->nLength);
    EXPECT_STREQ("/Echo", reinterpret_cast<const char*>(control.GetDebugMsgBodyPtr()));
}

struct Record_t {
    std::string strTag;
    std::vector<signed char> vecPayload;
};

// Opens the buffer by service name and copies its records out. The array is sized to the whole
// ring, so everything recorded fits, and the overflow count must be 0 or records would be missing
// from the comparison.
std::vector<Record_t> HarvestEcho() {
    CDebugBuffer view("/Echo");
    std::vector<signed char> data(view.GetRingSize());
    // Starts at a value that fails the check below if GetBufferData does not set it.
    int overflow = -1;
    const int length = view.GetBufferData(data.data(), &overflow);
    EXPECT_EQ(0, overflow);
    CDebugRecordReader reader(data.data(), length);
    std::vector<Record_t> records;
    DebugRecordHead_t head;
    const signed char* payload = nullptr;
    while (reader.Next(&head, &payload)) {
        EXPECT_EQ("/Echo", CDebugRecordReader::Text(head.acService));
        records.push_back({CDebugRecordReader::Text(head.acTag), {payload, payload + head.nLength}});
    }
    // Next also ends the loop on a damaged record, so the clean end has to be checked separately.
    EXPECT_FALSE(reader.IsDamaged());
    return records;
}

TEST_F(AServiceTest, DebugBufferRecordsPrintsLogsAndHandledFrames) {
    CDebugMessage control("/Probe", "/Echo", 0);
    ASSERT_EQ(0, control.SendSetServiceDebugBufferSize(4096));
    ASSERT_EQ(0, control.SendSetServiceDebugBufferSize(100));  // refused: the buffer exists
    // Frames are handled in order, so the answer to this call proves that both size requests were
    // processed.
    ASSERT_EQ(1, ProbeCall("/Echo", eTEST_HAS_BUFFER, 0));
    ExpectCollectorCommand(eDEBUG_ADD_BUFFER);

    ASSERT_EQ(0, control.SendSetSendLog(1));
    EXPECT_EQ(0, ProbeCall("/Echo", eTEST_PRINT, 600));
    // The current service is per thread, so a worker started by the service has none and Print
    // gives it -1.
    EXPECT_EQ(-1, ProbeCall("/Echo", eTEST_PRINT_FROM_WORKER, 0));
    EXPECT_EQ(0, ProbeCall("/Echo", eTEST_LOG_OBJECT, 0));
    ASSERT_EQ(0, control.SendSetSendMessage(1));
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_ECHO, 3));
    ExpectUserMessage(eTEST_ECHO_REPLY, 3);
    // With recording off, a returned call means every earlier record is complete.
    ASSERT_EQ(0, control.SendSetSendMessage(0));
    ASSERT_EQ(0, control.SendSetSendLog(0));
    ASSERT_EQ(2, ProbeCall("/Echo", eTEST_CALL, 1));

    const std::vector<Record_t> records = HarvestEcho();
    // Ten records from four handled frames: the long print gives three, the worker's print only
    // start and end, the logged object three, and the echo two. The echo's start tag differs
    // because message recording was on by then. The debug control frames themselves leave no
    // records, as they are handled without start and end.
    const std::vector<std::string> tags = {"LOGMSGSTART_ONLYHEADER",
                                           "DBGPRNT",
                                           "LOGMSGEND",
                                           "LOGMSGSTART_ONLYHEADER",
                                           "LOGMSGEND",
                                           "LOGMSGSTART_ONLYHEADER",
                                           kTestLoggableTag,
                                           "LOGMSGEND",
                                           "LOGMSGSTART",
                                           "LOGMSGEND"};
    ASSERT_EQ(tags.size(), records.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i], records[i].strTag) << i;
    }
    // The call frame is shorter than a header record and is recorded as it arrived.
    EXPECT_EQ(static_cast<size_t>(FRAME_PAYLOAD_OFFSET), records[0].vecPayload.size());
    const std::vector<signed char>& text = records[1].vecPayload;
    // A print of 600 characters is cut to 510, and its closing zero makes 511.
    ASSERT_EQ(511u, text.size());
    EXPECT_EQ(std::string(510, 'x'), std::string(text.begin(), text.end() - 1));
    EXPECT_EQ(0, text.back());
    EXPECT_EQ(std::string(kTestLoggableData, sizeof(kTestLoggableData)),
              std::string(records[6].vecPayload.begin(), records[6].vecPayload.end()));
    std::vector<signed char> frame = records[8].vecPayload;
    ASSERT_EQ(static_cast<size_t>(FRAME_PAYLOAD_OFFSET), frame.size());
    // The recorded bytes are a complete frame, so they can be wrapped as a message again and its
    // checksum verified.
    AServiceMessage logged(frame.data(), static_cast<int>(frame.size()));
    EXPECT_TRUE(logged.IsFrameValid());
    EXPECT_EQ(eTEST_ECHO, logged.GetMessageType());
    EXPECT_EQ(3, logged.GetMessageParam());
    EXPECT_TRUE(records[9].vecPayload.empty());

    ASSERT_EQ(0, control.SendSetServiceDebugBufferSize(0));
    EXPECT_EQ(0, ProbeCall("/Echo", eTEST_HAS_BUFFER, 0));
    ExpectCollectorCommand(eDEBUG_DELETE_BUFFER);
    CDebugBuffer removed("/Echo");
    // After the deletion a view can still be constructed by name, but it reports an empty ring.
    EXPECT_EQ(0, removed.GetRingSize());
}

TEST(AServicePrint, ThreadWithoutServiceGetsMinusOne) {
    // The test's thread never ran Start, so the lookup ends with -1 before any data is used; that
    // is why null data is acceptable in the next call.
    EXPECT_EQ(-1, AService::Print("%s", "no service here"));
    EXPECT_EQ(-1, AService::Log("TAG", nullptr, 0));
}

}  // namespace
