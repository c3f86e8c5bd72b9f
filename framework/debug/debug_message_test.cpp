/*
 * Sends debug-control messages and reads the resulting frames back from the receiver's mailbox
 * with ReceiveControl, comparing command, value, data and service numbers. The expected numbers
 * are 11 for the node's collector, 12 for "/Svc" and 13 for "/Tool". Further tests cover analyser
 * handles, the capacity limit and the cutting of long text.
 */
#include "debug/debug_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "debug/debug_test_support.h"
#include "debug/log_an.h"
#include "support/port_map_fixture.h"

namespace {

class DebugMessageTest : public ::testing::Test {
protected:
    // Some tests leave frames unread, such as the handle test, which never reads what it sends to
    // "/Svc". Without draining, a later ReceiveControl could pick up one of those.
    void TearDown() override { test_support::DrainAllMailboxes(); }
};

// Built from the whole range, so zero bytes are kept and the comparisons also cover a name's
// closing zero.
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

// The buffer lives only inside its braces: creating it sends the add command and destroying it the
// delete command. Both frames are waiting, in that order, when the loop starts to read.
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
        // sizeof counts the closing zero, so five bytes are expected.
        EXPECT_EQ(std::string("/Svc", sizeof("/Svc")), Text(frame.vecData));
    }
}

// Needs no members, since the tests use only an object's address and lifetime.
class CTestAnalyser : public ILogAn {};

// The logger tools' commands name an analyser by a 32-bit handle that this process gives back
// (the robot's tools sent its address, which does not fit the value on a 64-bit machine).
TEST_F(DebugMessageTest, EachCommandCarriesItsValueAndData) {
    // Both names exceed their limits: 41 characters against the 31 of a new buffer, and 201
    // against the 127 of an added analyser.
    const std::string longName = "/" + std::string(40, 's');
    const std::string longerName = "/" + std::string(200, 'n');
    CTestAnalyser first;
    CTestAnalyser second;
    // Taken before the table is built, because the cases store them as expected values. This
    // relies on Handle giving the same number again when the command is sent.
    const int32_t nFirst = CLogAnHandles::Handle(&first);
    const int32_t nSecond = CLogAnHandles::Handle(&second);
    // One command to send and the frame it must produce; strData is the exact data behind the
    // block, including any closing zero.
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
             // The data must be in place before the send, which takes only a length. Seven bytes
             // leave out the literal's zero.
             std::memcpy(m.GetDebugMsgBodyPtr(), "records", 7);
             return m.SendDebugBufferData(7, 1);
         },
         8, 1, "records"},
        {"flush", [](CDebugMessage& m) { return m.SendDebugBufferFlush(300); }, 9, 300, ""},
        {"new buffer", [&](CDebugMessage& m) { return m.SendNewDebugBuffer(longName.c_str(), 512); }, 10, 512,
         longName.substr(0, 31) + std::string(1, '\0')},
        {"add analyser", [&](CDebugMessage& m) { return m.SendLoggerAddLogAn("/Navi", &first, 0x01020304); },
         12, nFirst, std::string("\x04\x03\x02\x01/Navi", 9) + std::string(1, '\0')},
        {"add analyser, a long name",
         [&](CDebugMessage& m) { return m.SendLoggerAddLogAn(longerName.c_str(), &first, -1); }, 12, nFirst,
         std::string(4, '\xff') + longerName.substr(0, 127) + std::string(1, '\0')},
        {"player set", [&](CDebugMessage& m) { return m.SendPlayerSetLogAn(&second); }, 12, nSecond, ""},
        {"delete analyser", [&](CDebugMessage& m) { return m.SendLoggerDeleteLogAn(&first); }, 13, nFirst,
         ""},
        {"player release", [](CDebugMessage& m) { return m.SendPlayerReleaseLogAn(); }, 13, 0, ""},
        {"set output", [&](CDebugMessage& m) { return m.SendLoggerSetOutputLogAn(&second); }, 14, nSecond,
         ""},
        {"no output analyser", [](CDebugMessage& m) { return m.SendLoggerSetOutputLogAn(nullptr); }, 14, 0,
         ""},
        {"release output", [](CDebugMessage& m) { return m.SendLoggerReleaseOutputLogAn(); }, 15, 0, ""},
        {"logger name", [](CDebugMessage& m) { return m.SendCollectorSetLoggerName("/logger_a_b"); }, 25, 0,
         std::string("/logger_a_b", sizeof("/logger_a_b"))},
    };
    // The largest case needs 4 + 127 + 1 = 132 bytes, so 160 holds them all. Reusing one message
    // also shows that a short command does not carry data left by a longer one.
    CDebugMessage message("/Tool", "/Svc", 160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(0, c.send(message));
        ControlFrame_t frame;
        // Each frame is taken out before the next send, so every case reads its own.
        ASSERT_TRUE(ReceiveControl("/Svc", &frame));
        EXPECT_EQ(c.nCommand, frame.stControl.nCommand);
        EXPECT_EQ(c.nValue, frame.stControl.nValue);
        EXPECT_EQ(c.strData, Text(frame.vecData));
        EXPECT_EQ(13, frame.nSender);
    }
}

// Zero is kept for "no analyser": null maps to it, and looking it up gives null.
TEST_F(DebugMessageTest, AnAnalysersHandleNamesItInThisProcessWhileItLives) {
    CTestAnalyser first;
    CTestAnalyser second;
    const int32_t handle = CLogAnHandles::Handle(&first);
    EXPECT_NE(0, handle);
    EXPECT_EQ(handle, CLogAnHandles::Handle(&first)) << "one analyser, one handle";
    EXPECT_NE(handle, CLogAnHandles::Handle(&second));
    EXPECT_EQ(0, CLogAnHandles::Handle(nullptr));
    EXPECT_EQ(&first, CLogAnHandles::Find(handle));
    EXPECT_EQ(nullptr, CLogAnHandles::Find(0));

    // The command as sent names the analyser; once it is gone, nothing.
    int32_t goneHandle = 0;
    // Eight bytes of capacity are chosen for the last checks: "/Navi" needs 4 + 5 + 1 = 10 and is
    // refused, while "/Na" needs 4 + 3 + 1 = 8 and just fits.
    CDebugMessage message("/Tool", "/Svc", 8);
    {
        CTestAnalyser gone;
        goneHandle = CLogAnHandles::Handle(&gone);
        ASSERT_EQ(0, message.SendLoggerSetOutputLogAn(&gone));
        EXPECT_EQ(&gone, message.GetLogAn());
    }
    // The message still holds the old handle as its value, so both lookups depend on the handle
    // ending with its analyser; otherwise they would return a pointer to a destroyed object.
    EXPECT_EQ(nullptr, CLogAnHandles::Find(goneHandle));
    EXPECT_EQ(nullptr, message.GetLogAn());
    // The option and a name that do not fit are not sent.
    EXPECT_EQ(-1, message.SendLoggerAddLogAn("/Navi", &first, 0));
    EXPECT_EQ(0, message.SendLoggerAddLogAn("/Na", &first, 0));
    EXPECT_EQ(&first, message.GetLogAn());
}

// With room for 8 bytes, 9 are refused, as is "/a_longer_name", which takes 15 with its zero;
// "/short" takes 7.
TEST_F(DebugMessageTest, DataBeyondTheCapacityIsNotSent) {
    CDebugMessage message("/Tool", "/Svc", 8);
    EXPECT_EQ(-1, message.SendDebugMessage(eDEBUG_BUFFER_DATA, 0, 9));
    EXPECT_EQ(-1, message.SendAddDebugBuffer("/a_longer_name"));
    EXPECT_EQ(0, message.SendAddDebugBuffer("/short"));
    ControlFrame_t frame;
    ASSERT_TRUE(ReceiveControl("/Svc", &frame));
    EXPECT_EQ(std::string("/short", sizeof("/short")), Text(frame.vecData));
    // Finding no second frame shows that neither refused send left one behind.
    EXPECT_FALSE(ReceiveControl("/Svc", &frame, 0));
}

TEST_F(DebugMessageTest, PrintSendsAtMost511CharactersToTheCollectorItself) {
    // 600 characters overrun the 511 limit, so the frame carries 512 bytes, the last one the zero.
    ASSERT_EQ(0, CDebugMessage::Print("%s", std::string(600, 'p').c_str()));
    ControlFrame_t frame;
    ASSERT_TRUE(ReceiveControl("/collector_a_b", &frame));
    EXPECT_EQ(static_cast<uint32_t>(eDEBUG_PRINT), frame.stControl.nCommand);
    EXPECT_EQ(11, frame.nSender);
    EXPECT_EQ(11, frame.nReceiver);
    EXPECT_EQ(std::string(511, 'p') + std::string(1, '\0'), Text(frame.vecData));
}

}  // namespace
