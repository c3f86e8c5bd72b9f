/*
 * Compares each recording message with a hand-built payload, using the table runner shared with
 * the keyword tests. The main interest is the text field of the end record, tried with a short
 * text, with the longest that fits and with one that must be cut. A last test checks that a null
 * text sends nothing.
 */
#include "catalog/ls_service_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using LSCase = Case<CLSServiceMessage>;

class LSServiceMessageTest : public VoiceLinkMessageTest {};

// Written as plain numbers and not taken from the struct, so a changed layout fails here. The
// longest text is 0x2808 - 4 - 1 = 10,243: the confidence offset less the leading int32 and the
// closing zero.
constexpr size_t kRecordEndLength = 0x280C;
constexpr size_t kConfidenceOffset = 0x2808;
constexpr size_t kLongestText = kConfidenceOffset - 4 - 1;

Golden RecordEnd(int32_t result, const std::string& text, int32_t confidence) {
    return Golden(kRecordEndLength).I32(0, result).Text(4, text).I32(kConfidenceOffset, confidence);
}

// The text field holds 10,243 characters and the zero; a longer text is cut there and never
// reaches the confidence behind it.
TEST_F(LSServiceMessageTest, RequestsAreSentWithoutWaiting) {
    const std::string strLongest = Repeat('s', kLongestText);
    // At 10,352 characters this text is longer than the whole record, so an unchecked copy would
    // pass even the confidence.
    const std::string strTooLong = Repeat('t', kRecordEndLength + 100);
    const std::vector<LSCase> vecCases = {
        {"arm at rest", [](auto& m) { return m.LSKeywordActivateOnStop(); }, 0x1603, 0, {}},
        {"arm while cleaning", [](auto& m) { return m.LSKeywordActivateOnRun(); }, 0x1604, 0, {}},
        {"start", [](auto& m) { return m.LSRecordStart(16000, 40000, 3); }, 0x1605, 0,
         Golden(16).I32(0, 16000).I32(4, 40000).I32(8, 3)},
        {"end at rest", [](auto& m) { return m.LSRecordEndOnSTOP(2, "stop", 900); }, 0x1606, 0,
         RecordEnd(2, "stop", 900)},
        {"end longest text", [&](auto& m) { return m.LSRecordEndOnSTOP(1, strLongest.c_str(), 7); }, 0x1606,
         0, RecordEnd(1, strLongest, 7)},
        {"end text cut", [&](auto& m) { return m.LSRecordEndOnSTOP(1, strTooLong.c_str(), 7); }, 0x1606, 0,
         RecordEnd(1, strTooLong.substr(0, kLongestText), 7)},
        {"end while cleaning", [](auto& m) { return m.LSRecordEndOnRUN(479000); }, 0x1607, 0,
         Golden(16).I32(0, 479000)},
    };
    RunCases("/Sound", "/LS", "/LS", 0, vecCases);
}

// The result and confidence are ordinary values here, so the null text alone causes the refusal.
TEST_F(LSServiceMessageTest, EndWithoutTextIsRefused) {
    CLSServiceMessage oMessage("/Sound", "/LS");
    EXPECT_EQ(oMessage.LSRecordEndOnSTOP(0, nullptr, 0), -1);
    ExpectNothingSent("end without text");
}

}  // namespace
