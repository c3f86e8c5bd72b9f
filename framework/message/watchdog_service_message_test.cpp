/*
 * Checks the ids, parameters and payloads of the watchdog messages as their receivers see them.
 * Requests are read at "/Watchdog" and the published backup block at "/B", through ReceiveRequest,
 * which also checks that each frame with a body is consistent. Refused calls are checked by their
 * return value and by an empty mailbox.
 */
#include "message/watchdog_service_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/port_map.h"
#include "message/message_test_support.h"
#include "support/received_frame.h"

using namespace message_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Adds nothing to MessageTest; the separate name groups these tests.
class WatchdogServiceMessageTest : public MessageTest {};

using Received_t = test_support::ReceivedFrame_t;

// The next frame at `service`, read through the body layout; id -1 when none came.
Received_t ReceiveRequest(const char* service) {
    // The timeout of 0 means the frame must already have been sent when this is called.
    Received_t stReceived = test_support::ReceiveMessage(service, 0);
    if (!stReceived.HasBody()) {
        stReceived.nId = -1;
        return stReceived;
    }
    AServiceMessage oMessage = stReceived.Wrap();
    EXPECT_TRUE(oMessage.IsFrameValid());
    // The framework size has to agree with the payload length in the body: everything before the
    // payload plus the payload itself.
    EXPECT_EQ(oMessage.GetMessageFrameworkSize(), FRAME_PAYLOAD_OFFSET + oMessage.GetMessagePayloadLength());
    return stReceived;
}

TEST_F(WatchdogServiceMessageTest, RequestsCarryTheirIdParameterAndPayload) {
    // The bytes run from 1 to 40, so a shifted or shortened copy shows up in the comparison. The
    // array is longer than the 36 bytes a keep-alive may take.
    unsigned char acData[40];
    for (int i = 0; i < 40; ++i)
        acData[i] = static_cast<unsigned char>(i + 1);
    struct Case {
        const char* pcName;
        std::function<int(CWatchdogServiceMessage&)> fnSend;
        int nId;
        int nParam;
        Bytes vecPayload;
    };
    // "reset later" expects 1000 = 0x3E8 with the low byte first, while "reset now" expects no
    // payload for a delay of 0. "extra data" expects its length 20 as the parameter.
    const std::vector<Case> vecCases = {
        {"start", [](CWatchdogServiceMessage& m) { return m.SendStartWatchdogService(13); }, 0xD00, 13, {}},
        {"reset now",
         [](CWatchdogServiceMessage& m) { return m.SendRequestResetSystem(0, 0); },
         0xD04,
         0,
         {}},
        {"reset later",
         [](CWatchdogServiceMessage& m) { return m.SendRequestResetSystem(0, 1000); },
         0xD04,
         0,
         {0xE8, 0x03, 0x00, 0x00}},
        {"extra data", [](CWatchdogServiceMessage& m) { return m.SendRequestExtraData(20); }, 0xD02, 20, {}},
        {"keep-alive 36",
         [&](CWatchdogServiceMessage& m) { return m.SendKeepAliveToWatchdogService(acData, 36); }, 0xD01, 0,
         Bytes(acData, acData + 36)},
        {"keep-alive 8",
         [&](CWatchdogServiceMessage& m) { return m.SendKeepAliveToWatchdogService(acData, 8); }, 0xD01, 0,
         Bytes(acData, acData + 8)},
        {"keep-alive empty",
         [](CWatchdogServiceMessage& m) { return m.SendKeepAliveToWatchdogService(nullptr, 0); },
         0xD01,
         0,
         {}},
    };
    // One object sends all the cases, so the empty keep-alive at the end also shows that bytes
    // from the 36-byte and 8-byte ones are not sent again.
    CWatchdogServiceMessage oMessage("/A", "/Watchdog");
    for (const Case& c : vecCases) {
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        const Received_t stReceived = ReceiveRequest("/Watchdog");
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

TEST_F(WatchdogServiceMessageTest, KeepAliveWithoutDataSendsThePayloadTheCallerPlaced) {
    CWatchdogServiceMessage oMessage("/A", "/Watchdog");
    BackupDataFromWatchdogService_t stBackup;
    memset(&stBackup, 0, sizeof(stBackup));
    stBackup.m_nFirst = 0x0102;
    stBackup.m_nSecond = 0x1000;
    stBackup.m_nThird = 0x0A0B0C0D;
    // Written straight into the message's payload area. The 8 bytes are the first three fields, 2
    // + 2 + 4, which is the part the program stores.
    memcpy(oMessage.GetPayload(), &stBackup, 8);
    // Null data with a length other than 0 copies nothing, so the bytes placed above must go out:
    // 0x0102 as 02 01, 0x1000 as 00 10.
    ASSERT_EQ(oMessage.SendKeepAliveToWatchdogService(nullptr, 8), 0);
    EXPECT_EQ(ReceiveRequest("/Watchdog").vecPayload,
              (Bytes{0x02, 0x01, 0x00, 0x10, 0x0D, 0x0C, 0x0B, 0x0A}));
}

// 37 is the first length above the limit of 36, so it tests the exact boundary in the three
// methods that take a length.
TEST_F(WatchdogServiceMessageTest, LengthsBeyondTheStoredBlockAreRefused) {
    unsigned char acData[40] = {};
    CWatchdogServiceMessage oMessage("/A", "/Watchdog");
    EXPECT_EQ(CWatchdogServiceMessage::GetMaxExtraDataLength(), 36);
    EXPECT_EQ(oMessage.SendKeepAliveToWatchdogService(acData, 37), -1);
    EXPECT_EQ(oMessage.SendRequestExtraData(37), -1);
    EXPECT_EQ(oMessage.PublishResponseExtraData(acData, 37), -1);
    // The length 20 is allowed, so the -2 can only come from the null data.
    EXPECT_EQ(oMessage.PublishResponseExtraData(nullptr, 20), -2);
    // None of the refused calls may have left a frame behind.
    EXPECT_EQ(ReceiveRequest("/Watchdog").nId, -1);
}

TEST_F(WatchdogServiceMessageTest, BackupDataIsPublishedToItsSubscribers) {
    // The subscription must exist before publishing, since a topic without subscribers returns 0
    // and sends nothing. The port map is a singleton, so the entry is removed again at the end.
    CPortMap::GetInstance()->AddSubscriber(kIdWatchdog, kTopicBackup, kIdB);
    CWatchdogServiceMessage oMessage("/Watchdog", "/Watchdog");
    BackupDataFromWatchdogService_t stBackup;
    memset(&stBackup, 0, sizeof(stBackup));
    stBackup.m_nFirst = 1;
    // The last array element fills bytes 16 to 19, so the comparison would notice if the end of
    // the 20-byte block were lost.
    stBackup.m_anUniqueId[2] = 0x11223344;
    ASSERT_EQ(oMessage.PublishResponseExtraData(&stBackup, sizeof(stBackup)), 0);
    const Received_t stReceived = ReceiveRequest("/B");
    EXPECT_EQ(stReceived.nId, 0xD05);
    EXPECT_EQ(stReceived.nParam, 0);
    ASSERT_EQ(stReceived.vecPayload.size(), sizeof(stBackup));
    EXPECT_EQ(memcmp(stReceived.vecPayload.data(), &stBackup, sizeof(stBackup)), 0);
    CPortMap::GetInstance()->RemoveSubscriber(kIdWatchdog, kTopicBackup, kIdB);
}

}  // namespace
