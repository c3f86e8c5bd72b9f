/*
 * Tests the data link's messages against payloads written at fixed offsets, and pins the two rules
 * for long text: a recent abstract is cut to its field, a path is refused. A row holds a call, the
 * expected id, the second number and the payload; RunCases gets the rows with the sender, the
 * receiver and the mailbox to listen on.
 */
#include "catalog/smart_data_manager_service_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using SmartDataCase = Case<CSmartDataManagerServiceMessage>;

class SmartDataManagerServiceMessageTest : public VoiceLinkMessageTest {};

constexpr size_t kPayload = 1152;

// The recent text's field runs from byte 128 to the end: 1,023 characters and the zero.
TEST_F(SmartDataManagerServiceMessageTest, LinkEventsArePublishedOnSmartDataMessage) {
    // 2,000 characters meet a field of 1152 - 128 = 1,024 bytes: the last row expects the first
    // 1,023 of them and a zero in the payload's final byte.
    const std::string strTooLong = Repeat('r', 2000);
    const std::vector<SmartDataCase> vecCases = {
        {"md5 passed", [](auto& m) { return m.PublishSmartDataManagerMessage(0x1801); }, 0x1801, 0,
         Golden(4).I32(0, 0x1801)},
        {"disconnected", [](auto& m) { return m.PublishSmartDataManagerMessage(0x1804); }, 0x1804, 0,
         Golden(4).I32(0, 0x1804)},
        {"recent abstract",
         [](auto& m) { return m.PublishRecentBlackBoxData(0x1803, "2026/12/17 cleaned 42 m2"); }, 0x1803, 0,
         Golden(kPayload).Text(128, "2026/12/17 cleaned 42 m2")},
        {"no recent abstract", [](auto& m) { return m.PublishRecentBlackBoxData(0x1803, "false"); }, 0x1803,
         0, Golden(kPayload).Text(128, "false")},
        {"recent abstract cut",
         [&](auto& m) { return m.PublishRecentBlackBoxData(0x1803, strTooLong.c_str()); }, 0x1803, 0,
         Golden(kPayload).Text(128, strTooLong.substr(0, kPayload - 128 - 1))},
    };
    RunCases("/SmartData", "/SmartData", "/Probe", 0, vecCases);
}

// A path must fit whole with its zero: a cut one would name another file.
TEST_F(SmartDataManagerServiceMessageTest, RequestsCarryTheirPathWhole) {
    // One slash and 1,150 letters make 1,151 characters; with the zero they fill the 1,152 bytes
    // exactly, so this is the longest path still accepted.
    const std::string strLongest = "/" + Repeat('d', kPayload - 2);
    const std::vector<SmartDataCase> vecCases = {
        {"diary", [](auto& m) { return m.SendBlackboxBBLDataTransfer(0x1805, "12"); }, 0x1805, 0x1805,
         Golden(kPayload).Text(0, "12")},
        {"black-box file",
         [](auto& m) { return m.SendBlackboxBLKDataTransfer(0x1806, "/usr/data/blackbox/20261217.blk"); },
         0x1806, 0x1806, Golden(kPayload).Text(0, "/usr/data/blackbox/20261217.blk")},
        {"longest path", [&](auto& m) { return m.SendBlackboxBLKDataTransfer(0x1806, strLongest.c_str()); },
         0x1806, 0x1806, Golden(kPayload).Text(0, strLongest)},
        {"abstract", [](auto& m) { return m.SendSmartDataManagerMessage(0x1807); }, 0x1807, 0, Golden(4)},
        {"close", [](auto& m) { return m.SendSmartDataManagerMessage(0x180A); }, 0x180A, 0, Golden(4)},
    };
    // The -1 goes with the unlimited wait of these requests; the publications above pass 0.
    RunCases("/SmartControl", "/SmartData", "/SmartData", -1, vecCases);
}

TEST_F(SmartDataManagerServiceMessageTest, TextsThatCannotBeSentAreRefused) {
    // One letter more than the longest path: 1,152 characters leave no room for the zero.
    const std::string strTooLong = "/" + Repeat('d', kPayload - 1);
    CSmartDataManagerServiceMessage oMessage("/SmartControl", "/SmartData");
    CSmartDataManagerServiceMessage oLink("/SmartData", "/SmartData");
    EXPECT_EQ(oMessage.SendBlackboxBLKDataTransfer(0x1806, strTooLong.c_str()), -1);
    EXPECT_EQ(oMessage.SendBlackboxBBLDataTransfer(0x1805, nullptr), -1);
    EXPECT_EQ(oLink.PublishRecentBlackBoxData(0x1803, nullptr), -1);
    ExpectNothingSent("refused texts");
}

}  // namespace
