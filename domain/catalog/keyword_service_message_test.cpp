/*
 * Checks the keyword messages byte by byte against hand-built payloads. Tables of cases go through
 * the shared RunCases helper, once for the requests and once for the publications. The controls
 * sent by id are tested by sweeping a range of ids, and refused calls are followed by a check that
 * nothing was sent.
 */
#include "catalog/keyword_service_message.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using KeywordCase = Case<CKeywordServiceMessage>;

class KeywordServiceMessageTest : public VoiceLinkMessageTest {};

TEST_F(KeywordServiceMessageTest, ListeningModesAreSentWithoutWaiting) {
    const std::vector<KeywordCase> vecCases = {
        {"clap listening", [](auto& m) { return m.KeywordRecognitionActivateOnRunning(0x1311); }, 0x1103, 0,
         Golden(4).I32(0, 0x1311)},
        {"keyword listening", [](auto& m) { return m.KeywordRecognitionActivateOnStop(0x1312); }, 0x1104, 0,
         Golden(4).I32(0, 0x1312)},
    };
    RunCases("/Sound", "/Keyword", "/Keyword", 0, vecCases);
}

// Only the service's own controls go out, without payload; every other id sends nothing.
TEST_F(KeywordServiceMessageTest, OnlyTheServiceControlsAreSentById) {
    const std::set<int> setAccepted = {0x1100, 0x1101, 0x1102, 0x1103, 0x1104, 0x1201, 0x1203, 0x1207};
    CKeywordServiceMessage oMessage("/Sound", "/Keyword");
    // The sweep covers 289 ids, from just below the first control to just above the last. Eight
    // must be accepted and the other 281 refused, including the gaps between the controls.
    for (int nId = 0x10F0; nId <= 0x1210; ++nId) {
        // The message is dirtied before every call, yet an accepted control must arrive with an
        // empty payload, so old contents may not leak into it.
        Dirty(oMessage);
        const bool bAccepted = setAccepted.count(nId) != 0;
        ASSERT_EQ(oMessage.RequestToKeywordServiceByMSG(nId), bAccepted ? 0 : -1) << std::hex << nId;
        // Reading after each id ties a stray frame to the id that caused it.
        ReceivedFrame_t stFrame = ReceiveMessage("/Keyword", 0);
        if (bAccepted) {
            ExpectFrame<CKeywordServiceMessage>(stFrame,
                                                {"control", eMSGTYPE_FRAME_USER, 0, nId, 0, Bytes()});
        } else {
            EXPECT_FALSE(stFrame.HasBody()) << std::hex << nId;
        }
    }
    // 0x11100 equals the valid 0x1100 in its low 16 bits and must still be refused. 0x1105 and
    // 0x1204 belong to the service but are publications, not controls.
    for (int nId : {-1, 0, 0x11100, 0x1105, 0x1204})
        EXPECT_EQ(oMessage.RequestToKeywordServiceByMSG(nId), -1) << nId;
    ExpectNothingSent("refused controls");
}

// At namespace scope the lambdas in the table can use these arrays without capturing them. The
// negative powers show that the sign survives the trip.
int g_anEnergy[4] = {10, 20, 30, 40};
int g_anPower[4] = {-1, -2, -3, -4};

TEST_F(KeywordServiceMessageTest, DetectionsAndStatusArePublishedOnKeyword) {
    // The clap row sets the first four bytes alone, yet expects 20. The status row expects the
    // energies at offsets 0 to 12 and the powers at 16 to 28.
    const std::vector<KeywordCase> vecCases = {
        {"keyword", [](auto& m) { return m.KeywordPublishResult(100, 180, 16000, 28800, 2); }, 0x1105, 0,
         Golden(20).I32(0, 100).I32(4, 180).I32(8, 16000).I32(12, 28800).I32(16, 2)},
        {"clap", [](auto& m) { return m.ClapPublishResult(479999); }, 0x1106, 0, Golden(20).I32(0, 479999)},
        {"performance", [](auto& m) { return m.KeywordPublishPerformance(-1, 2, -3, 4, -5); }, 0x1107, 0,
         Golden(20).I32(0, -1).I32(4, 2).I32(8, -3).I32(12, 4).I32(16, -5)},
        {"microphone status", [](auto& m) { return m.PublishMICStatus(g_anEnergy, g_anPower); }, 0x1204, 0,
         Golden(32).I32(0, 10).I32(4, 20).I32(8, 30).I32(12, 40).I32(16, -1).I32(20, -2).I32(24, -3).I32(28,
                                                                                                         -4)},
    };
    RunCases("/Keyword", "/Keyword", "/Probe", 0, vecCases);
}

TEST_F(KeywordServiceMessageTest, MicrophoneStatusWithoutValuesIsRefused) {
    CKeywordServiceMessage oMessage("/Keyword", "/Keyword");
    EXPECT_EQ(oMessage.PublishMICStatus(nullptr, nullptr), -1);
    ExpectNothingSent("microphone status without values");
}

}  // namespace
