#include "outside/sim_logger_service.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_buffer.h"
#include "debug/debug_message.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "outside/sim_outside_test_support.h"
#include "support/port_map_fixture.h"

namespace {

using namespace sim_outside_test;

// Appends one debug record, as a harvest ships it, to `data`.
void AddRecord(std::vector<signed char>* data, const char* service, const char* tag, const void* payload,
               int length) {
    // Zeroed first, so a name shorter than its field is followed by zeros; one as long as the
    // field fills it with no zero behind.
    DebugRecordHead_t stHead = {};
    stHead.nSeconds = 1500000000;
    stHead.nMicroSeconds = 42;
    std::memcpy(stHead.acService, service, strnlen(service, sizeof(stHead.acService)));
    std::memcpy(stHead.acTag, tag, strnlen(tag, sizeof(stHead.acTag)));
    stHead.nLength = length;
    const signed char* pcHead = reinterpret_cast<const signed char*>(&stHead);
    data->insert(data->end(), pcHead, pcHead + sizeof(stHead));
    const signed char* pcPayload = static_cast<const signed char*>(payload);
    data->insert(data->end(), pcPayload, pcPayload + length);
}

// The closing zero is sent and counted: "(/Motion) 9\n" has 12 characters and goes out as 13
// bytes.
int SendText(AServiceMessage* message, const char* text) {
    std::memcpy(message->GetPayload(), text, std::strlen(text) + 1);
    return message->SendMessage(0, 0, static_cast<int>(std::strlen(text)) + 1, -1);
}

TEST(SimLogger, WritesEveryTextAndDebugRecordWhateverItsState) {
    BuildTestPortMap();
    char acPath[PATH_MAX];
    // The log is opened for appending, so lines of an earlier run would otherwise upset the
    // comparison.
    std::remove(HOST_ResolvePath(CSimLogFile::PathForService("/logger_pc").c_str(), acPath, sizeof(acPath)));
    CServiceActivity* poActivity = StartStandIn("/logger_pc");
    ASSERT_NE(nullptr, poActivity);

    AServiceMessage oText("/Probe", "/logger_pc", 128);
    ASSERT_EQ(0, SendText(&oText, "(/Motion) 9\n"));
    // A stopped logger still writes what it gets.
    ASSERT_EQ(0, oText.Stop(0));
    ASSERT_EQ(0, SendText(&oText, "cleanerd : (/Motion) Unexpected closed (9)\n"));

    CDebugMessage oShipping("/Probe", "/logger_pc", 1024);
    ASSERT_EQ(0, oShipping.SendNewDebugBuffer("/Navi", 4096));
    std::vector<signed char> records;
    // The length 11 is nine characters, the newline and the closing zero.
    AddRecord(&records, "/Navi", "DBGPRNT", "map saved\n", 11);
    const unsigned char acDrawing[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    AddRecord(&records, "/Navi", "MBDRAWOBJ", acDrawing, sizeof(acDrawing));
    std::memcpy(oShipping.GetDebugMsgBodyPtr(), records.data(), records.size());
    // The 1 marks an overflow, which puts one line ahead of these records; the second shipment
    // passes 0 and gets none.
    ASSERT_EQ(0, oShipping.SendDebugBufferData(static_cast<int>(records.size()), 1));
    // A shipment that ends inside a record: what is whole is written, the rest reported.
    AddRecord(&records, "/Navi", "DBGPRNT", "cut", 4);
    // The vector still holds the first two records, so they are logged a second time. The third
    // keeps its head but only 2 of its 4 payload bytes.
    std::memcpy(oShipping.GetDebugMsgBodyPtr(), records.data(), records.size() - 2);
    ASSERT_EQ(0, oShipping.SendDebugBufferData(static_cast<int>(records.size()) - 2, 0));
    // A flush is expected to add no line.
    ASSERT_EQ(0, oShipping.SendDebugBufferFlush(static_cast<int>(records.size())));

    StopStandIn(poActivity);
    const std::vector<std::string> expected = {
        "[/Probe] (/Motion) 9",
        "[/Probe] cleanerd : (/Motion) Unexpected closed (9)",
        "[/Probe] buffer /Navi of 4096 bytes",
        "overflow: records were dropped before these",
        "1500000000.000042 /Navi DBGPRNT map saved",
        "1500000000.000042 /Navi MBDRAWOBJ 10 bytes",
        "1500000000.000042 /Navi DBGPRNT map saved",
        "1500000000.000042 /Navi MBDRAWOBJ 10 bytes",
        "damaged records: the rest of this shipment is skipped",
    };
    EXPECT_EQ(expected, ReadLog("/logger_pc"));
}

}  // namespace
