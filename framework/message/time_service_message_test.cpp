/*
 * Checks the bytes that CTimeServiceMessage puts on the wire and how a receiver reads them back.
 * The tests send through a message object, take the frame from the mailbox of "/time" or of the
 * timer's owner, and compare header fields and raw body bytes. Multi-byte values are expected with
 * the low byte first.
 */
#include "message/time_service_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "message/message_test_support.h"

using namespace message_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Adds a helper that splits a 52-byte frame into its 32-byte header and 20-byte body.
class TimeServiceMessageTest : public MessageTest {
protected:
    // The next frame at "/time": its header and its 20-byte body.
    static void ReceiveAtTime(FrameworkMessageHeader_t* header, Bytes* body) {
        const Bytes vecFrame = ReceiveFrame("/time");
        // ASSERT macros need a void function, which is why the results come back through pointers.
        // A failure leaves this helper only, with both outputs untouched.
        ASSERT_EQ(vecFrame.size(), 52u);
        memcpy(header, vecFrame.data(), sizeof(*header));
        body->assign(vecFrame.begin() + FRAME_HEADER_SIZE, vecFrame.end());
    }
};

TEST_F(TimeServiceMessageTest, RequestsCarryTheTimeServiceBody) {
    struct Case {
        const char* pcName;
        std::function<int(CTimeServiceMessage&)> fnSend;
        Bytes vecBody;
    };
    // In the timer rows, bytes 2-3 are the owner, 4-7 the period 3, 8-11 the count and 12-15 the
    // timer id 7. The date row has 15 characters from offset 2 to 16 and then zeros.
    const std::vector<Case> vecCases = {
        {"restart",
         [](CTimeServiceMessage& m) { return m.Reset(); },
         {0x26, 0, kIdA, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"pause",
         [](CTimeServiceMessage& m) { return m.Pause(); },
         {0x27, 0, kIdA, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"date",
         [](CTimeServiceMessage& m) { return m.SetDateTime(12, 31, 23, 59, 2015, 58); },
         {0x28, 0, '1', '2', '3', '1', '2', '3', '5', '9', '2', '0', '1', '5', '.', '5', '8', 0, 0, 0}},
        {"tick",
         [](CTimeServiceMessage& m) { return m.UpdateTimerTick(); },
         {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Whatever receiver is named, the requests go to "/time".
    CTimeServiceMessage oMessage("/A", "/B");
    // The count -1 becomes 0xFFFFFFFF, seen as four 0xFF bytes in the restart and pause rows.
    oMessage.SetTimer("/A", 3, static_cast<unsigned int>(-1), 7);
    // One object sends all the cases in order, so the tick, coming after the date, also shows that
    // no date text is left in the body.
    for (const Case& c : vecCases) {
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        FrameworkMessageHeader_t stHeader;
        Bytes vecBody;
        ReceiveAtTime(&stHeader, &vecBody);
        EXPECT_EQ(stHeader.m_nFrameworkType, eMSGTYPE_FRAME_USER) << c.pcName;
        // The infinite timeout appears in the header as -1.
        EXPECT_EQ(stHeader.m_nTimeout, -1) << c.pcName;
        EXPECT_EQ(stHeader.m_SenderId, kIdA) << c.pcName;
        EXPECT_EQ(vecBody, c.vecBody) << c.pcName;
    }
}

// Sends a date, rebuilds a message from the raw frame and reads it through the request accessors.
// One-digit values must come back padded: month 1 as "01", second 5 as "05".
TEST_F(TimeServiceMessageTest, ReceivedDateRequestGivesItsText) {
    CTimeServiceMessage oMessage("/A", "/time");
    ASSERT_EQ(oMessage.SetDateTime(1, 2, 3, 4, 2020, 5), 0);
    Bytes vecFrame = ReceiveFrame("/time");
    ASSERT_EQ(vecFrame.size(), 52u);
    AServiceMessage oReceived(reinterpret_cast<signed char*>(vecFrame.data()),
                              static_cast<int>(vecFrame.size()));
    CTimeServiceMessage oRequest(&oReceived);
    ASSERT_NE(oRequest.GetRequestBody(), nullptr);
    EXPECT_EQ(oRequest.GetRequestBody()->m_nRequestId, eTIMESERVICE_SET_DATE);
    EXPECT_STREQ(oRequest.GetDateTime(), "010203042020.05");
}

TEST_F(TimeServiceMessageTest, StartSubscribesAndStopUnsubscribesTheTimer) {
    CTimeServiceMessage oMessage("/B", "/time");
    oMessage.SetTimer("/B", 5, 2, 0x33);
    ASSERT_EQ(oMessage.Start(), 0);
    FrameworkMessageHeader_t stHeader;
    Bytes vecBody;
    ReceiveAtTime(&stHeader, &vecBody);
    EXPECT_EQ(stHeader.m_nFrameworkType, eMSGTYPE_FRAME_SUBSCRIBE);
    EXPECT_EQ(stHeader.m_RecieverId, kIdTime);
    // The 16 bytes hold topic, subscriber and the three values: period 5, count 2, timer id 0x33.
    // The last 4 body bytes are not compared.
    EXPECT_EQ(Bytes(vecBody.begin(), vecBody.begin() + 16),
              (Bytes{kTopicTimer, 0, kIdB, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0x33, 0, 0, 0}));

    // The same object is used without a new SetTimer, so Stop has to work from the stored timer.
    ASSERT_EQ(oMessage.Stop(), 0);
    ReceiveAtTime(&stHeader, &vecBody);
    EXPECT_EQ(stHeader.m_nFrameworkType, eMSGTYPE_FRAME_UNSUBSCRIBE);
    // Owner and timer id alone identify it.
    EXPECT_EQ(Bytes(vecBody.begin(), vecBody.begin() + 16),
              (Bytes{kTopicTimer, 0, kIdB, 0, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TimeServiceMessageTest, ExpiryReachesTheOwnerAsItsTimerId) {
    CTimeServiceMessage oMessage("/time", "/time");
    // Fills the body with nonzero values first, so the zeros expected in the expiry prove that the
    // body was rewritten.
    oMessage.SetTimer("/A", 9, 9, 9);
    ASSERT_EQ(oMessage.Reset(), 0);
    // Takes the restart frame out of the mailbox; otherwise the closing check that "/time" is
    // empty would find it.
    ReceiveFrame("/time");

    // An id above 0xFF shows that both bytes of the 16-bit field are used: 0x155 goes out as 0x55,
    // 0x01.
    ASSERT_EQ(oMessage.PublishTimer(kIdB, 0x155), 0);
    Bytes vecFrame = ReceiveFrame("/B");
    ASSERT_EQ(vecFrame.size(), 52u);
    EXPECT_EQ(Bytes(vecFrame.begin() + FRAME_HEADER_SIZE, vecFrame.end()),
              (Bytes{0x55, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The owner reads the frame through the general body layout, where the zeroed fields behind
    // the id give parameter 0 and payload length 0.
    AServiceMessage oExpiry(reinterpret_cast<signed char*>(vecFrame.data()),
                            static_cast<int>(vecFrame.size()));
    EXPECT_EQ(oExpiry.GetMessageFrameworkType(), eMSGTYPE_FRAME_USER);
    EXPECT_EQ(oExpiry.GetMessageReceiver(), kIdB);
    EXPECT_EQ(oExpiry.GetMessageType(), 0x155);
    EXPECT_EQ(oExpiry.GetMessageParam(), 0);
    EXPECT_EQ(oExpiry.GetMessagePayloadLength(), 0);
    EXPECT_TRUE(ReceiveFrame("/time", 0).empty());
}

}  // namespace
