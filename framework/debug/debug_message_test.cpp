#include "debug/debug_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "debug/debug_test_support.h"
#include "support/port_map_fixture.h"

namespace {

class DebugMessageTest : public ::testing::Test {
protected:
    void TearDown() override { test_support::DrainAllMailboxes(); }
};

std::string Text(const std::vector<signed char>& data) {
    return std::string(data.begin(), data.end());
}

TEST_F(DebugMessageTest, CollectorAndLoggerAreNamedAfterTheLocalNode) {
    std::string name;
    CDebugMessage::GetCollectorName(name);
    EXPECT_EQ("/collector_a_b", name);
    CDebugMessage::GetLoggerName(name);
    EXPECT_EQ("/logger_a_b", name);
}

TEST_F(DebugMessageTest, ServiceBufferIsAnnouncedToTheCollectorAndWithdrawn) {
    { CDebugBuffer buffer("/Svc", 100); }
    for (int command : {eDEBUG_ADD_BUFFER, eDEBUG_DELETE_BUFFER}) {
        ControlFrame_t frame;
        ASSERT_TRUE(ReceiveControl("/collector_a_b", &frame));
        EXPECT_EQ(static_cast<uint32_t>(command), frame.stControl.nCommand);
        EXPECT_EQ(0, frame.stControl.nValue);
        EXPECT_EQ(12, frame.nSender);
        EXPECT_EQ(11, frame.nReceiver);
        EXPECT_EQ(0x7FFFFFFF, frame.nTimeout);
        EXPECT_EQ(std::string("/Svc", sizeof("/Svc")), Text(frame.vecData));
    }
}

TEST_F(DebugMessageTest, EachCommandCarriesItsValueAndData) {
    const std::string longName = "/" + std::string(40, 's');
    struct Case {
        const char* pcName;
        std::function<int(CDebugMessage&)> send;
        uint32_t nCommand;
        int nValue;
        std::string strData;
    };
    const Case cases[] = {
        {"buffer size", [](CDebugMessage& m) { return m.SendSetServiceDebugBufferSize(4096); }, 2, 4096, ""},
        {"send message", [](CDebugMessage& m) { return m.SendSetSendMessage(1); }, 3, 1, ""},
        {"send log", [](CDebugMessage& m) { return m.SendSetSendLog(1); }, 4, 1, ""},
        {"harvest", [](CDebugMessage& m) { return m.SendDoHarvest(); }, 7, 0, ""},
        {"buffer data",
         [](CDebugMessage& m) {
             std::memcpy(m.GetDebugMsgBodyPtr(), "records", 7);
             return m.SendDebugBufferData(7, 1);
         },
         8, 1, "records"},
        {"flush", [](CDebugMessage& m) { return m.SendDebugBufferFlush(300); }, 9, 300, ""},
        {"new buffer", [&](CDebugMessage& m) { return m.SendNewDebugBuffer(longName.c_str(), 512); }, 10, 512,
         longName.substr(0, 31) + std::string(1, '\0')},
        {"logger name", [](CDebugMessage& m) { return m.SendCollectorSetLoggerName("/logger_a_b"); }, 25, 0,
         std::string("/logger_a_b", sizeof("/logger_a_b"))},
    };
    CDebugMessage message("/Tool", "/Svc", 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(0, c.send(message));
        ControlFrame_t frame;
        ASSERT_TRUE(ReceiveControl("/Svc", &frame));
        EXPECT_EQ(c.nCommand, frame.stControl.nCommand);
        EXPECT_EQ(c.nValue, frame.stControl.nValue);
        EXPECT_EQ(c.strData, Text(frame.vecData));
        EXPECT_EQ(13, frame.nSender);
    }
}

TEST_F(DebugMessageTest, DataBeyondTheCapacityIsNotSent) {
    CDebugMessage message("/Tool", "/Svc", 8);
    EXPECT_EQ(-1, message.SendDebugMessage(eDEBUG_BUFFER_DATA, 0, 9));
    EXPECT_EQ(-1, message.SendAddDebugBuffer("/a_longer_name"));
    EXPECT_EQ(0, message.SendAddDebugBuffer("/short"));
    ControlFrame_t frame;
    ASSERT_TRUE(ReceiveControl("/Svc", &frame));
    EXPECT_EQ(std::string("/short", sizeof("/short")), Text(frame.vecData));
    EXPECT_FALSE(ReceiveControl("/Svc", &frame, 0));
}

TEST_F(DebugMessageTest, PrintSendsAtMost511CharactersToTheCollectorItself) {
    ASSERT_EQ(0, CDebugMessage::Print("%s", std::string(600, 'p').c_str()));
    ControlFrame_t frame;
    ASSERT_TRUE(ReceiveControl("/collector_a_b", &frame));
    EXPECT_EQ(static_cast<uint32_t>(eDEBUG_PRINT), frame.stControl.nCommand);
    EXPECT_EQ(11, frame.nSender);
    EXPECT_EQ(11, frame.nReceiver);
    EXPECT_EQ(std::string(511, 'p') + std::string(1, '\0'), Text(frame.vecData));
}

}  // namespace
