/*
 * Checks the recognition messages against payloads built by hand, with the case tables and
 * mailboxes of the shared fixture. Beyond the ids and layouts, it covers the text field of a
 * result: empty, exactly full, too long, and reused after a longer text. Refused calls are judged
 * by their -1 and by the mailboxes staying empty.
 */
#include "catalog/vr_service_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using VRCase = Case<CVRServiceMessage>;

class VRServiceMessageTest : public VoiceLinkMessageTest {};

constexpr size_t kResultLength = 0x2B30;
constexpr size_t kTextOffset = 12;

// Builds the expected result body. Bytes 4 to 7 are not set, so the reserved field is expected to
// be zero, as is the rest of the text field. The confidence is taken as signed, so 0xFFFFFFFF is
// written as -1, which has the same four bytes.
Golden Result(int32_t index, int32_t confidence, const std::string& text) {
    return Golden(kResultLength).I32(0, index).I32(8, confidence).Text(kTextOffset, text);
}

TEST_F(VRServiceMessageTest, RequestsAreSentWithoutWaiting) {
    const std::vector<VRCase> vecCases = {
        {"reset", [](auto& m) { return m.VRReset(); }, 0x1503, 0, {}},
        {"activate", [](auto& m) { return m.VRActivate(1000, 1300, 160000, 208000, 1); }, 0x1507, 0,
         Golden(20).I32(0, 1000).I32(4, 1300).I32(8, 160000).I32(12, 208000).I32(16, 1)},
        {"caching on", [](auto& m) { return m.CachingActivate(); }, 0x1508, 0, {}},
        {"caching off", [](auto& m) { return m.CachingDeActivate(); }, 0x1509, 0, {}},
        {"initialize", [](auto& m) { return m.RequestToVRServiceByMSG(0x1500); }, 0x1500, 0, {}},
        {"finalize", [](auto& m) { return m.RequestToVRServiceByMSG(0x1501); }, 0x1501, 0, {}},
        {"start", [](auto& m) { return m.RequestToVRServiceByMSG(0x1502); }, 0x1502, 0, {}},
    };
    RunCases("/Sound", "/VR", "/VR", 0, vecCases);
}

TEST_F(VRServiceMessageTest, OtherIdsAreNotSentById) {
    CVRServiceMessage oMessage("/Sound", "/VR");
    // 0x14FF and 0x1503 lie just outside the accepted range. 0x1503, 0x1507 and 0x1509 are
    // requests with methods of their own, and 0x1504 is a publication; 0x11500 would pass if it
    // were cut to 16 bits before the check.
    for (int nId : {0x14FF, 0x1503, 0x1504, 0x1507, 0x1509, 0x11500, -1})
        EXPECT_EQ(oMessage.RequestToVRServiceByMSG(nId), -1) << std::hex << nId;
    ExpectNothingSent("refused ids");
}

// The result field holds 11,043 characters and the zero; a longer text is cut there.
TEST_F(VRServiceMessageTest, ResultsArePublishedWithTheirTextInItsField) {
    // 0x2B30 - 12 - 1 = 11,043 characters leave one byte for the zero; the next text, with 11,056,
    // is 13 characters too long.
    const std::string strLongest = Repeat('w', kResultLength - kTextOffset - 1);
    const std::string strTooLong = Repeat('x', kResultLength);
    const std::vector<VRCase> vecCases = {
        {"command", [](auto& m) { return m.VRPublishResult(2, "clean start", 870); }, 0x1504, 0,
         Result(2, 870, "clean start")},
        {"empty text", [](auto& m) { return m.VRPublishResult(9, "", 0xFFFFFFFFu); }, 0x1504, 0,
         Result(9, -1, "")},
        {"longest text", [&](auto& m) { return m.VRPublishResult(1, strLongest.c_str(), 5); }, 0x1504, 0,
         Result(1, 5, strLongest)},
        {"text cut", [&](auto& m) { return m.VRPublishResult(1, strTooLong.c_str(), 5); }, 0x1504, 0,
         Result(1, 5, strTooLong.substr(0, kResultLength - kTextOffset - 1))},
        {"performance", [](auto& m) { return m.VRPublishPerformance(11, -22, 33, -44); }, 0x1505, 0,
         Golden(16).I32(0, 11).I32(4, -22).I32(8, 33).I32(12, -44)},
    };
    RunCases("/VR", "/VR", "/Probe", 0, vecCases);
}

TEST_F(VRServiceMessageTest, ShorterResultAfterALongerOneCarriesOnlyItsOwnText) {
    CVRServiceMessage oMessage("/VR", "/VR");
    ASSERT_EQ(oMessage.VRPublishResult(4, "a rather long recognised sentence", 700), 0);
    ASSERT_EQ(oMessage.VRPublishResult(5, "go", 800), 0);
    // Takes the first, longer result out of the mailbox, so that the next read gets the second
    // one.
    ReceiveMessage("/Probe");
    ReceivedFrame_t stFrame = ReceiveMessage("/Probe");
    const Bytes vecExpected = Result(5, 800, "go");
    ExpectFrame<CVRServiceMessage>(stFrame,
                                   {"shorter text", eMSGTYPE_FRAME_PUBLISH, 0, 0x1504, 0, vecExpected});
    AServiceMessage oRaw = stFrame.Wrap();
    CVRServiceMessage oRead(&oRaw);
    const VRResult_t* pstResult = reinterpret_cast<const VRResult_t*>(oRead.GetPayload());
    // ExpectFrame has already compared every byte, so leftovers of the longer text behind the zero
    // would show there; this reads the text as a receiver would, up to the zero.
    EXPECT_STREQ(pstResult->m_acText, "go");
    EXPECT_EQ(pstResult->m_nConfidence, 800u);
}

TEST_F(VRServiceMessageTest, ResultWithoutTextIsRefused) {
    CVRServiceMessage oMessage("/VR", "/VR");
    // The null text is refused before the payload is touched or anything is published.
    EXPECT_EQ(oMessage.VRPublishResult(1, nullptr, 0), -1);
    ExpectNothingSent("result without text");
}

}  // namespace
