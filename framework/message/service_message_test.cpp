/*
 * Sends real messages between test services through their mailboxes, reads the raw frames back
 * with ReceiveFrame and checks header, body and return value. A frame read back is often wrapped
 * in a second AServiceMessage, which tests the receiving side on the same bytes; that wrapper does
 * not own them, so the byte vector has to outlive it. Permissions, subscribers, mailboxes and the
 * debug level are shared by the tests of this process, so a test that changes them also puts them
 * back or relies on the fixture to do it. Synchronous calls need a second thread or process,
 * because the caller blocks until an answer arrives.
 */
#include "message/service_message.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "config/port_map.h"
#include "message/message_test_support.h"
#include "osac/event_flag.h"
#include "osal/debug.h"
#include "port/port.h"

using namespace message_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Copying into a local struct avoids reading the header through a possibly misaligned byte
// pointer. A frame shorter than the header gives zeros for the absent bytes, so an empty receive
// fails on a compared value instead of reading past the vector.
FrameworkMessageHeader_t HeaderOf(const Bytes& frame) {
    FrameworkMessageHeader_t stHeader;
    memset(&stHeader, 0, sizeof(stHeader));
    memcpy(&stHeader, frame.data(), std::min(frame.size(), sizeof(stHeader)));
    return stHeader;
}

// The frame must hold at least the 32 header bytes, since the start of the range is not checked;
// exactly 32 gives an empty body.
Bytes BodyOf(const Bytes& frame) {
    return Bytes(frame.begin() + FRAME_HEADER_SIZE, frame.end());
}

class ServiceMessageTest : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // Saved per test because several tests change the global level to make reports appear in
        // the captured output.
        m_nSavedLevel = debug_level;
    }
    void TearDown() override {
        MessageTest::TearDown();
        // 7 sets all three low permission bits, among them bit 2, without which "/A" cannot send.
        // It is restored here and not at the end of the test that lowers it, so a failed assertion
        // there cannot silence "/A" in later tests.
        CPortMap::GetInstance()->SetServicePermission(kIdA, 7);
        DEBG_SetLevel(m_nSavedLevel);
    }

    int m_nSavedLevel = 0;
};

TEST_F(ServiceMessageTest, FrameSizeFollowsPayloadCapacity) {
    struct Case {
        int nPayload;
        int nFrame;
    };
    // The body has a 12-byte head and is never smaller than 20 bytes, so payloads up to 8 share
    // one size: 8 gives 32 + 20 = 52, and 9 is the first to grow the frame, 32 + 21 = 53.
    for (const Case& c : {Case{0, 52}, Case{8, 52}, Case{9, 53}, Case{100, 32 + 112}}) {
        AServiceMessage oMessage("/A", "/B", c.nPayload);
        int nSize = 0;
        signed char* pcFrame = oMessage.Serialize(&nSize);
        EXPECT_EQ(nSize, c.nFrame) << "payload " << c.nPayload;
        ASSERT_NE(pcFrame, nullptr);
        EXPECT_EQ(oMessage.GetMessageVersion(), 1);
        EXPECT_EQ(oMessage.GetMessageSender(), kIdA);
        EXPECT_EQ(oMessage.GetMessageReceiver(), kIdB);
        EXPECT_EQ(oMessage.GetDestinationPort(), PortOf("/B"));
    }
    // An unregistered name and a null name end the same way: id 0, and no destination port.
    AServiceMessage oUnknown("/Nobody", nullptr, 0);
    EXPECT_EQ(oUnknown.GetMessageSender(), 0);
    EXPECT_EQ(oUnknown.GetMessageReceiver(), 0);
    EXPECT_EQ(oUnknown.GetDestinationPort(), nullptr);

    // Built from a port alone, the message can be sent but names no sender: the destination is set
    // while the sender id stays 0.
    AServiceMessage oToPort(PortOf("/B"));
    int nSize = 0;
    oToPort.Serialize(&nSize);
    EXPECT_EQ(nSize, 52);
    EXPECT_EQ(oToPort.GetMessageSender(), 0);
    EXPECT_EQ(oToPort.GetDestinationPort(), PortOf("/B"));
}

TEST_F(ServiceMessageTest, ChecksumSumsBytesAsUnsigned) {
    struct Case {
        Bytes vecData;
        unsigned int nSum;
    };
    // Bytes of 0x80 and above tell unsigned from signed addition: three times 0x80 must give
    // 0x180, where signed bytes would give -0x180. The empty vector may hand over a null pointer,
    // which is fine only because the length is 0.
    const std::vector<Case> vecCases = {
        {{}, 0}, {{0xFF, 0x01}, 0x100}, {{0x80, 0x80, 0x80}, 0x180}, {{1, 2, 3}, 6}};
    for (const Case& c : vecCases) {
        EXPECT_EQ(AServiceMessage::GetChecksum(c.vecData.data(), static_cast<unsigned int>(c.vecData.size())),
                  c.nSum);
    }
}

TEST_F(ServiceMessageTest, EmptyBodyHasChecksumZeroAndTotalSize32) {
    AServiceMessage oMessage("/A", "/B", 8);
    const unsigned char acPayload[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Fills the body with 0xFF first. The frame sent next from the same buffer has no body, so a
    // checksum that still covered old bytes would show up as non-zero.
    ASSERT_EQ(oMessage.SendMessage(0x10, 0, acPayload, 8, -1), 0);
    ASSERT_EQ(ReceiveFrame("/B").size(), 52u);

    ASSERT_EQ(oMessage.SendFrameworkMessage(eMSGTYPE_FRAME_FINALIZE), 0);
    const Bytes vecFrame = ReceiveFrame("/B");
    ASSERT_EQ(vecFrame.size(), 32u);
    EXPECT_EQ(HeaderOf(vecFrame).m_nTotalSize, 32u);
    EXPECT_EQ(HeaderOf(vecFrame).m_nChecksum, 0u);
}

// Pins the byte layout that sender and receiver must agree on, little-endian throughout. The
// checksum covers the body alone: id 0x34 + 0x12 = 70, parameter -2 = 254 + 3 * 255 = 1019, length
// 8, payload 1 + ... + 8 = 36, together 1133 = 0x046D.
TEST_F(ServiceMessageTest, UserFrameMatchesGoldenBytes) {
    AServiceMessage oMessage("/A", "/B", 8);
    const unsigned char acPayload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(oMessage.SendMessage(0x1234, -2, acPayload, 8, -1), 0);
    const Bytes vecFrame = ReceiveFrame("/B");
    // Bytes 4 to 11 hold the send time.
    const Bytes vecGolden = {
        0x01, 0x00, 0x00, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,     // version, time
        0x0B, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x00, 0x00,                          // ids, type 8, param
        0xFF, 0xFF, 0xFF, 0xFF, 0x6D, 0x04, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,  // time-out, sum, size
        0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00,  // id, param, length
        1,    2,    3,    4,    5,    6,    7,    8};
    ASSERT_EQ(vecFrame.size(), vecGolden.size());
    for (size_t i = 0; i < vecGolden.size(); ++i) {
        // The send time differs from run to run, so these eight bytes are left out here; the
        // seconds are checked for being non-zero below.
        if (i >= 4 && i < 12)
            continue;
        EXPECT_EQ(vecFrame[i], vecGolden[i]) << "byte " << i;
    }
    EXPECT_NE(HeaderOf(vecFrame).m_nSeconds, 0u);

    // The const_cast is acceptable only because nothing but reading calls follow: vecFrame is
    // const, and the wrapper works directly on its bytes.
    AServiceMessage oReceived(reinterpret_cast<signed char*>(const_cast<unsigned char*>(vecFrame.data())),
                              static_cast<int>(vecFrame.size()));
    EXPECT_TRUE(oReceived.IsFrameValid());
    EXPECT_EQ(oReceived.GetMessageType(), 0x1234);
    EXPECT_EQ(oReceived.GetMessageParam(), -2);
    EXPECT_EQ(oReceived.GetMessagePayloadLength(), 8);
    EXPECT_STREQ(oReceived.GetMessageSenderName(), "/A");
    EXPECT_STREQ(oReceived.GetMessageReceiverName(), "/B");
    EXPECT_EQ(oReceived.GetMessageTimeStamp().m_nSeconds, HeaderOf(vecFrame).m_nSeconds);
}

TEST_F(ServiceMessageTest, EachSendWritesItsFrameType) {
    struct Case {
        const char* pcName;
        std::function<int(AServiceMessage&)> fnSend;
        int nType;
        int nParam;
        int nTimeout;
        uint32_t nTotal;
    };
    // Totals follow from the body sent: 52 for the 20-byte minimum body, 44 for a user message
    // with the 12-byte head and no payload, 32 for a bare header. The time-out column is the value
    // in the frame: 5 for lifecycle frames, -1 for the acknowledgement, permission and debug level
    // frames. The parameter 0xFFFF must come back as 65535, not as -1.
    const std::vector<Case> vecCases = {
        {"start", [](AServiceMessage& m) { return m.Start(0x1234); }, 4, 0x1234, 5, 52},
        {"reset", [](AServiceMessage& m) { return m.Reset(0x111); }, 5, 0x111, 5, 52},
        {"stop", [](AServiceMessage& m) { return m.Stop(0); }, 6, 0, 5, 52},
        {"finalize", [](AServiceMessage& m) { return m.Finalize(7); }, 7, 7, 5, 52},
        {"user", [](AServiceMessage& m) { return m.SendMessage(0x42, 0, 0, 0); }, 8, 0, 0, 44},
        {"ack", [](AServiceMessage& m) { return m.SendAck(0xFFFF); }, 10, 0xFFFF, -1, 52},
        {"permission", [](AServiceMessage& m) { return m.SendPermision(5); }, 11, 5, -1, 52},
        {"debug level", [](AServiceMessage& m) { return m.SendDebugLevel(2); }, 12, 2, -1, 52},
        {"framework", [](AServiceMessage& m) { return m.SendFrameworkMessage(7); }, 7, 0, -1, 32},
    };
    for (const Case& c : vecCases) {
        // A new message for each case keeps parameter and time-out values of the previous case out
        // of the frame.
        AServiceMessage oMessage("/A", "/B", 0);
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        const Bytes vecFrame = ReceiveFrame("/B");
        ASSERT_EQ(vecFrame.size(), c.nTotal) << c.pcName;
        const FrameworkMessageHeader_t stHeader = HeaderOf(vecFrame);
        EXPECT_EQ(stHeader.m_nFrameworkType, c.nType) << c.pcName;
        EXPECT_EQ(stHeader.m_nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stHeader.m_nTimeout, c.nTimeout) << c.pcName;
        EXPECT_EQ(stHeader.m_nTotalSize, c.nTotal) << c.pcName;
        const Bytes vecBody = BodyOf(vecFrame);
        EXPECT_EQ(stHeader.m_nChecksum, AServiceMessage::GetChecksum(vecBody.data(), vecBody.size()))
            << c.pcName;
    }
}

TEST_F(ServiceMessageTest, SenderWithoutSendPermissionSendsNothingAndFails) {
    // 5 is 4 + 1, so only bit 2 is missing.
    CPortMap::GetInstance()->SetServicePermission(kIdA, 5);
    // Gives the publication below a real target; without a subscriber, the empty mailbox would
    // prove nothing about the permission.
    CPortMap::GetInstance()->AddSubscriber(kIdA, kTopicLossy, kIdB);
    AServiceMessage oMessage("/A", "/B", 8);
    EXPECT_EQ(oMessage.SendMessage(0x42, 0, 0, -1), -1);
    EXPECT_EQ(oMessage.Start(0), -1);
    EXPECT_EQ(oMessage.SendSyncMessage(12), -1);
    EXPECT_EQ(oMessage.Forward(0, 0), -1);
    // Publishing reports 0 even though the copy was refused, unlike the direct sends above, so a
    // caller cannot learn of a lost copy from this result.
    EXPECT_EQ(oMessage.PublishMessage("LossyTopic", 0x42, 0, 0), 0);
    EXPECT_TRUE(ReceiveFrame("/B", 0).empty());
    CPortMap::GetInstance()->RemoveSubscriber(kIdA, kTopicLossy, kIdB);
}

TEST_F(ServiceMessageTest, SendFailsWithoutPortOrForABodyBeyondTheBuffer) {
    AServiceMessage oNoPort("/A", "/Portless", 0);
    EXPECT_EQ(oNoPort.GetDestinationPort(), nullptr);
    EXPECT_EQ(oNoPort.SendMessage(0x42, 0, 0, -1), -1);
    EXPECT_EQ(oNoPort.SendSyncMessage(12), -1);

    AServiceMessage oMessage("/A", "/B", 8);
    // The buffer of an 8-byte payload holds a 20-byte body. 21 is one too many, and a payload of 9
    // needs 12 + 9 = 21 as well. A negative length is refused too, rather than passing as small
    // enough.
    EXPECT_EQ(oMessage.SendUserMessage(21, -1), -1);
    EXPECT_EQ(oMessage.SendMessage(0x42, 0, 9, -1), -1);
    EXPECT_EQ(oMessage.SendUserMessage(-1, -1), -1);
    EXPECT_TRUE(ReceiveFrame("/B", 0).empty());
}

TEST_F(ServiceMessageTest, BodyBytesBeyondThePayloadAreSentAsZero) {
    AServiceMessage oMessage("/A", "/B", 8);
    const unsigned char acFull[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

    // A shorter copied payload leaves nothing of the longer one behind it.
    ASSERT_EQ(oMessage.SendMessage(0x10, 0, acFull, 8, -1), 0);
    const unsigned char acShort[2] = {0x01, 0x02};
    ASSERT_EQ(oMessage.SendMessage(0x11, 0, acShort, 2, -1), 0);
    // Looks at the sender's own buffer: SetPayload has to clear everything after the 2 copied
    // bytes, or the 0xAA bytes of the first message would remain there.
    const signed char* pcPayload = oMessage.GetPayload();
    for (int i = 2; i < oMessage.GetPayloadCapacity(); ++i)
        EXPECT_EQ(pcPayload[i], 0) << "payload byte " << i;

    // A reply with no payload in a 20-byte body, as the service base answers lifecycle frames.
    ASSERT_EQ(oMessage.SendMessage(0x10, 0, acFull, 8, -1), 0);
    // Writing the body head by hand bypasses SetPayload, so the eight 0xAA bytes are still in the
    // buffer when the send starts. With payload length 0 in a 20-byte body, SendUserMessage itself
    // has to zero bytes 12 to 19.
    ServiceMessageBody_t* pstBody = oMessage.GetBody();
    pstBody->m_nFrameMessageType = 0x1234;
    pstBody->m_nParam = 0;
    pstBody->m_nLength = 0;
    ASSERT_EQ(oMessage.SendUserMessage(20, -1), 0);
    // Discards the three frames queued ahead; the fourth is the reply under test.
    for (int i = 0; i < 3; ++i)
        ReceiveFrame("/B");
    const Bytes vecBody = BodyOf(ReceiveFrame("/B", 0));
    ASSERT_EQ(vecBody.size(), 20u);
    EXPECT_EQ(Bytes(vecBody.begin() + 12, vecBody.end()), Bytes(8, 0));
}

TEST_F(ServiceMessageTest, PublishWithoutSubscribersSendsNothing) {
    AServiceMessage oMessage("/A", "/B", 8);
    EXPECT_EQ(oMessage.PublishMessage("UnusedTopic", 0x42, 0, 0), 0);
    for (const std::string& strName : AllServices())
        EXPECT_TRUE(ReceiveFrame(strName.c_str(), 0).empty());
}

TEST_F(ServiceMessageTest, PublishOnTopicZeroReportsIt) {
    CPortMap::GetInstance()->AddSubscriber(kIdA, kTopicUnused, kIdB);
    CPortMap::GetInstance()->RemoveSubscriber(kIdA, kTopicUnused, kIdB);
    DEBG_SetLevel(eDEBG_ERROR);
    AServiceMessage oMessage("/A", "/B", 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(oMessage.Publish(0, 12), 0);
    // An unknown topic name resolves to id 0 and so ends in the same report as publishing on 0
    // directly. Both calls still return 0.
    EXPECT_EQ(oMessage.PublishMessage("NoSuchTopic", 0x42, 0, 0), 0);
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("\n\nAServiceMessage:There is no Topic(0) for publishing.\n\n"), std::string::npos);
    // The function name and the number after the condition are part of the compared text, so a
    // change to either in the log breaks this test.
    EXPECT_NE(strOut.find("DEBG_Assert(nTopicId != 0):PublishMessage, 477\n"), std::string::npos);
    EXPECT_TRUE(ReceiveFrame("/B", 0).empty());
}

TEST_F(ServiceMessageTest, PublishWaitsOnlyOnAcknowledgedTopics) {
    CPortMap* poMap = CPortMap::GetInstance();
    // Two subscribers that cause trouble are registered along with "/B": one has no port, the
    // other has a mailbox that is soon full. Neither may keep "/B" from getting its copies.
    poMap->AddSubscriber(kIdA, kTopicLossy, kIdPortless);
    poMap->AddSubscriber(kIdA, kTopicLossy, kIdSmall);
    poMap->AddSubscriber(kIdA, kTopicLossy, kIdB);
    poMap->AddSubscriber(kIdA, kTopicAck, kIdB);
    DEBG_SetLevel(eDEBG_ERROR);

    AServiceMessage oMessage("/A", "/B", 8);
    IPort* poBefore = oMessage.GetDestinationPort();
    testing::internal::CaptureStdout();
    // The mailbox of /Small has room for one of these 52-byte frames.
    EXPECT_EQ(oMessage.PublishMessage("LossyTopic", 0x42, 1, 8), 0);
    // The second copy for "/Small" finds its mailbox full and is dropped at once, since this topic
    // publishes with time-out 0. The result remains 0.
    EXPECT_EQ(oMessage.PublishMessage("LossyTopic", 0x42, 2, 8), 0);
    const std::string strOut = testing::internal::GetCapturedStdout();
    // Publish switches the message's destination for each copy, so it has to put the earlier one
    // back or the next direct send would go to a subscriber.
    EXPECT_EQ(oMessage.GetDestinationPort(), poBefore);
    EXPECT_NE(strOut.find("AServiceMessage: The /Portless service is subscribed but can't find the port.\n"),
              std::string::npos);

    for (int nParam : {1, 2}) {
        const Bytes vecFrame = ReceiveFrame("/B", 0);
        ASSERT_EQ(vecFrame.size(), 52u);
        const FrameworkMessageHeader_t stHeader = HeaderOf(vecFrame);
        EXPECT_EQ(stHeader.m_nFrameworkType, eMSGTYPE_FRAME_PUBLISH);
        // The header parameter carries the topic id, while the caller's own parameter, 1 or 2
        // here, travels in the body.
        EXPECT_EQ(stHeader.m_nParam, kTopicLossy);
        EXPECT_EQ(stHeader.m_nTimeout, 0);
        EXPECT_EQ(stHeader.m_RecieverId, kIdB);
        AServiceMessage oCopy(reinterpret_cast<signed char*>(const_cast<unsigned char*>(vecFrame.data())),
                              52);
        EXPECT_TRUE(oCopy.IsFrameValid());
        EXPECT_EQ(oCopy.GetMessageParam(), nParam);
    }
    const Bytes vecSmall = ReceiveFrame("/Small", 0);
    ASSERT_EQ(vecSmall.size(), 52u);
    EXPECT_EQ(HeaderOf(vecSmall).m_RecieverId, kIdSmall);
    EXPECT_TRUE(ReceiveFrame("/Small", 0).empty());

    // Publishing needs no destination of its own, and a null one must also be restored afterwards.
    // The acknowledged topic is sent with time-out -1 instead of 0.
    oMessage.SetServicePort(nullptr);
    EXPECT_EQ(oMessage.PublishMessage("AckTopic", 0x43, 0, 0), 0);
    EXPECT_EQ(oMessage.GetDestinationPort(), nullptr);
    const Bytes vecAck = ReceiveFrame("/B", 0);
    ASSERT_EQ(vecAck.size(), 44u);
    EXPECT_EQ(HeaderOf(vecAck).m_nTimeout, -1);
    EXPECT_EQ(HeaderOf(vecAck).m_nParam, kTopicAck);

    for (int nId : {kIdPortless, kIdSmall, kIdB})
        poMap->RemoveSubscriber(kIdA, kTopicLossy, nId);
    poMap->RemoveSubscriber(kIdA, kTopicAck, kIdB);
}

TEST_F(ServiceMessageTest, LifecycleFrameGivesUpOnAFullMailbox) {
    AServiceMessage oMessage("/A", "/Small", 0);
    // Fills the only place in the mailbox, so that the following Stop has to wait for room.
    ASSERT_EQ(oMessage.Start(0), 0);
    const auto tBegin = std::chrono::steady_clock::now();
    EXPECT_EQ(oMessage.Stop(0), -1);
    const auto nElapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tBegin)
            .count();
    // The wait is 5 ms, but the cast to milliseconds cuts off the fraction, so 4 is accepted. The
    // upper limit is wide to allow for a busy machine and only rules out an endless wait.
    EXPECT_GE(nElapsedMs, 4);
    EXPECT_LT(nElapsedMs, 2000);
    const Bytes vecFrame = ReceiveFrame("/Small", 0);
    ASSERT_EQ(vecFrame.size(), 52u);
    EXPECT_EQ(HeaderOf(vecFrame).m_nFrameworkType, eMSGTYPE_FRAME_START);
    EXPECT_EQ(HeaderOf(vecFrame).m_nTimeout, 5);
}

TEST_F(ServiceMessageTest, AckOfAUserFrameSendsNothing) {
    AServiceMessage oMessage("/A", "/B", 0);
    ASSERT_EQ(oMessage.SendMessage(0x42, 0, 0, -1), 0);
    Bytes vecFrame = ReceiveFrame("/B");
    AServiceMessage oReceived(reinterpret_cast<signed char*>(vecFrame.data()),
                              static_cast<int>(vecFrame.size()));
    // The sender's call flag is where a result would go.
    OSAC::CEventFlag oCallFlag;
    ASSERT_EQ(oCallFlag.Open("/A_sync_call"), 0);
    // Clears what an earlier call may have left, so that a bit found afterwards can only come from
    // the Ack below.
    oCallFlag.Clear(0xFFFFFFFFu);
    EXPECT_EQ(oReceived.Ack(5), 0);
    EXPECT_EQ(oCallFlag.GetFlags(), 0);
    oCallFlag.Close();
    EXPECT_TRUE(ReceiveFrame("/A", 0).empty());
    EXPECT_TRUE(ReceiveFrame("/B", 0).empty());
}

// The receiver runs in a child process, as a service of the same node would; a handler slower
// than the time a service that is not running gets to answer is waited for.
TEST_F(ServiceMessageTest, SynchronousCallOnTheSameNodeReturnsTheHandlersResult) {
    struct Case {
        int nResult;
        unsigned nHandlerSeconds;
    };
    // The result -1 is also what a failed call returns, so it is worth testing as a genuine
    // answer. The last case delays the handler by 3 seconds to show that a slow receiver is not
    // taken for an absent one.
    for (const Case& c : {Case{-1, 0}, Case{1234, 0}, Case{0, 0}, Case{-1, 3}}) {
        const int nResult = c.nResult;
        const pid_t nChild = fork();
        ASSERT_GE(nChild, 0);
        if (nChild == 0) {
            Bytes vecFrame = ReceiveFrame("/B", 10000);
            sleep(c.nHandlerSeconds);
            AServiceMessage oCall(reinterpret_cast<signed char*>(vecFrame.data()),
                                  static_cast<int>(vecFrame.size()));
            const bool bSound = !vecFrame.empty() &&
                                oCall.GetMessageFrameworkType() == eMSGTYPE_FRAME_SYNC_CALL &&
                                oCall.GetMessageType() == 0x99 && oCall.IsFrameValid();
            // Wake the caller even when the frame is wrong, so that the test fails instead of hanging.
            if (!bSound)
                PortOf("/A")->SignalSyncCall(-999);
            // Leaves the child without running the exit handlers and test teardown inherited from
            // the parent. The exit status is the child's only report, because its memory,
            // including any recorded test failure, is not shared.
            _exit(bSound && oCall.Ack(nResult) == 0 ? 0 : 1);
        }
        AServiceMessage oMessage("/A", "/B", 0);
        // Only the id is written; the parameter and payload length stay 0 from the zero-filled
        // buffer, and a body of 12 bytes is just the head.
        oMessage.GetBody()->m_nFrameMessageType = 0x99;
        EXPECT_EQ(oMessage.SendSyncMessage(12), nResult);
        int nStatus = -1;
        ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
        // Separates the two meanings of -1: a call that failed to reach the handler would also
        // return -1, but then the child would not exit with 0.
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "result " << nResult;
    }
}

// The result of a call from "/A" that is not to wait: one still waiting after `seconds` fails
// the test with `hang` and is woken with -999.
int CallThatEnds(AServiceMessage* message, int bodyLength, int seconds, const char* hang) {
    // The launch policy matters: a deferred task would never be reported as ready by wait_for and
    // would count as a hang. The thread uses the caller's message, which stays valid because get()
    // below waits for the thread to finish.
    std::future<int> fuResult = std::async(
        std::launch::async, [message, bodyLength] { return message->SendSyncMessage(bodyLength); });
    if (fuResult.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << hang;
        // Without this wake-up, get() would block for ever on the stuck call and the test run
        // would never end.
        PortOf("/A")->SignalSyncCall(-999);
    }
    return fuResult.get();
}

// Nobody serves "/Watchdog" (no thread of this binary waits for its mails): the call answers -1
// with an error in the log instead of waiting for ever.
TEST_F(ServiceMessageTest, SynchronousCallToAServiceThatIsNotRunningAnswersMinusOne) {
    AServiceMessage oMessage("/A", "/Watchdog", 0);
    EXPECT_EQ(CallThatEnds(&oMessage, 12, 60, "the caller waits for a service that is not running"), -1);
    // The call was really delivered, so -1 comes from the absent answer and not from a failed
    // send. Reading the frame also empties the mailbox for later tests.
    EXPECT_FALSE(ReceiveFrame("/Watchdog", 0).empty());
}

TEST_F(ServiceMessageTest, SynchronousCallThatCannotBeSentDoesNotWait) {
    // Larger than the receiver's mail size: refused by the mailbox, so no answer will come.
    AServiceMessage oMessage("/A", "/B", 300);
    // 300 + 12 = 312 bytes fit the message's own buffer, so the refusal has to come from the
    // mailbox. The caller must take that failure as final instead of going on to wait for a
    // result.
    EXPECT_EQ(CallThatEnds(&oMessage, 312, 10, "the caller waits for an answer that cannot come"), -1);
}

TEST_F(ServiceMessageTest, FrameValidityCoversSizeAndChecksum) {
    struct Case {
        const char* pcName;
        uint32_t nTotal;
        int nChecksumDelta;
        bool bValid;
        const char* pcReport;
    };
    // Each bad case spoils one thing: 31 is one below the header size, 65 one above the 64-byte
    // buffer, and the last has a sound size with a checksum off by 1. The sound frame uses 52 of
    // the 64 bytes, as a total smaller than the buffer is allowed.
    const std::vector<Case> vecCases = {
        {"sound", 52, 0, true, ""},
        {"below header", 31, 0, false, "AServiceMessage::TotalSize(31)\n"},
        {"zero", 0, 0, false, "AServiceMessage::TotalSize(0)\n"},
        {"beyond buffer", 65, 0, false, "AServiceMessage::TotalSize(65)\n"},
        {"checksum", 52, 1, false, "AServiceMessage::VerifyMessage - Check sum error occured!!\n"},
    };
    DEBG_SetLevel(eDEBG_INFO);
    for (const Case& c : vecCases) {
        signed char acBuffer[64] = {};
        AServiceMessage oFrame(acBuffer, sizeof(acBuffer));
        FrameworkMessageHeader_t* pstHeader = oFrame.GetHeader();
        pstHeader->m_SenderId = kIdA;
        pstHeader->m_RecieverId = kIdB;
        pstHeader->m_nFrameworkType = eMSGTYPE_FRAME_USER;
        for (int i = FRAME_HEADER_SIZE; i < 52; ++i)
            acBuffer[i] = static_cast<signed char>(i);
        // Sums the 20 body bytes 32 to 51, which hold their own index: (32 + 51) * 20 / 2 = 830.
        pstHeader->m_nChecksum =
            AServiceMessage::GetChecksum(acBuffer + FRAME_HEADER_SIZE, 20) + c.nChecksumDelta;
        pstHeader->m_nTotalSize = c.nTotal;
        EXPECT_EQ(oFrame.IsFrameValid(), c.bValid) << c.pcName;

        testing::internal::CaptureStdout();
        EXPECT_EQ(AServiceMessage::VerifyMessage(&oFrame), c.bValid ? 0 : -1) << c.pcName;
        const std::string strOut = testing::internal::GetCapturedStdout();
        if (c.bValid) {
            EXPECT_EQ(strOut, "") << c.pcName;
        } else {
            EXPECT_NE(strOut.find(c.pcReport), std::string::npos) << c.pcName << ": " << strOut;
        }
        // Forwarding would read the body over the size field.
        oFrame.SetServicePort(PortOf("/B"));
        // Leaves out the checksum case, because forwarding recomputes the sum and its size is in
        // range.
        if (!c.bValid && c.nChecksumDelta == 0) {
            EXPECT_EQ(oFrame.Forward(0, 0), -1) << c.pcName;
        }
    }
    DrainMailbox("/B");
}

// With 16 bytes there is no room for the 32-byte header, so the wrapper keeps no header pointer
// and everything built on it has to cope: getters give 0, sends give -1 even with a port set, and
// Ack gives 0 as for any frame that is not a call.
TEST_F(ServiceMessageTest, BufferTooSmallForAHeaderIsNeverRead) {
    signed char acBuffer[16] = {};
    testing::internal::CaptureStdout();
    AServiceMessage oFrame(acBuffer, sizeof(acBuffer));
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strOut,
              "DEBG_Assert(static_cast<uint32_t>(nSize) >= "
              "sizeof(FrameworkMessageHeader_t)):AServiceMessage, 64\n");
    EXPECT_EQ(oFrame.GetHeader(), nullptr);
    EXPECT_EQ(oFrame.GetMessageFrameworkType(), 0);
    EXPECT_EQ(oFrame.GetMessageType(), 0);
    EXPECT_FALSE(oFrame.IsFrameValid());
    oFrame.SetServicePort(PortOf("/B"));
    EXPECT_EQ(oFrame.Forward(0, 1), -1);
    EXPECT_EQ(oFrame.Send(eMSGTYPE_FRAME_USER, 0, 0), -1);
    EXPECT_EQ(oFrame.Ack(0), 0);
}

TEST_F(ServiceMessageTest, ForwardSendsTheFrameAsItStands) {
    AServiceMessage oMessage("/A", "/B", 8);
    const unsigned char acPayload[4] = {9, 8, 7, 6};
    ASSERT_EQ(oMessage.SendMessage(0x42, 3, acPayload, 4, -1), 0);
    Bytes vecFrame = ReceiveFrame("/B");
    ASSERT_FALSE(vecFrame.empty());

    AServiceMessage oRelay(reinterpret_cast<signed char*>(vecFrame.data()),
                           static_cast<int>(vecFrame.size()));
    oRelay.SetServicePort(PortOf("/B"));
    // Changes vecFrame itself, since the relay wraps it in place. The body sums to 0x42 + 3 + 4 +
    // 30 = 103, so the frame now claims 104, and the comparison below expects exactly that wrong
    // sum to be passed on.
    oRelay.GetHeader()->m_nChecksum += 1;
    ASSERT_EQ(oRelay.Forward(0, 1), 0);
    Bytes vecKept = ReceiveFrame("/B");
    EXPECT_EQ(vecKept, vecFrame);
    ASSERT_EQ(oRelay.Forward(-1, 0), 0);
    Bytes vecRecomputed = ReceiveFrame("/B");
    ASSERT_EQ(vecRecomputed.size(), vecFrame.size());
    EXPECT_EQ(HeaderOf(vecRecomputed).m_nChecksum, HeaderOf(vecFrame).m_nChecksum);
    EXPECT_EQ(HeaderOf(vecRecomputed).m_nTimeout, -1);
    EXPECT_EQ(HeaderOf(vecRecomputed).m_nSeconds, HeaderOf(vecFrame).m_nSeconds);
    AServiceMessage oCheck(reinterpret_cast<signed char*>(vecRecomputed.data()),
                           static_cast<int>(vecRecomputed.size()));
    // This is the real proof of the recomputation. vecFrame shares the relay's buffer, so
    // comparing the two checksums alone could match without either being right.
    EXPECT_TRUE(oCheck.IsFrameValid());
}

TEST_F(ServiceMessageTest, SubscribeGoesToTheTopicsPublisher) {
    AServiceMessage oMessage("/A", "/B", 0);
    oMessage.SetServicePort(PortOf("/time"));
    ASSERT_EQ(oMessage.Subscribe("/B", "Timer", 1, -2, 3), 0);
    const Bytes vecFrame = ReceiveFrame("/time");
    ASSERT_EQ(vecFrame.size(), 52u);
    EXPECT_EQ(HeaderOf(vecFrame).m_nFrameworkType, eMSGTYPE_FRAME_SUBSCRIBE);
    EXPECT_EQ(HeaderOf(vecFrame).m_RecieverId, kIdTime);
    EXPECT_EQ(HeaderOf(vecFrame).m_nTimeout, -1);
    const Bytes vecBody = BodyOf(vecFrame);
    // Topic id 102 and the subscriber's id take two bytes each, followed by the three values as
    // 32-bit integers, with -2 as FE FF FF FF. The subscriber is "/B" although "/A" sends the
    // frame. The body's last 4 bytes are not compared.
    const Bytes vecExpected = {102, 0, kIdB, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};
    EXPECT_EQ(Bytes(vecBody.begin(), vecBody.begin() + 16), vecExpected);

    DEBG_SetLevel(eDEBG_ERROR);
    testing::internal::CaptureStdout();
    // An unknown topic is logged but does not stop the frame: it goes out with topic id 0 and the
    // call returns 0.
    ASSERT_EQ(oMessage.Unsubscribe("/B", "NoSuchTopic", 3, 0, 0), 0);
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("DEBG_Assert(pBody->m_nFrameMessageType != 0):Unsubscribe, 223\n"),
              std::string::npos);
    const Bytes vecUnsubscribe = ReceiveFrame("/time");
    ASSERT_EQ(vecUnsubscribe.size(), 52u);
    EXPECT_EQ(HeaderOf(vecUnsubscribe).m_nFrameworkType, eMSGTYPE_FRAME_UNSUBSCRIBE);
}

}  // namespace
