/*
 * Checks the requests and publications of the message class against payloads built by hand, with
 * the case tables and mailboxes of the shared fixture. Refused ids are judged twice, by the -1
 * they return and by the mailboxes staying empty.
 */
#include "catalog/ssl_service_message.h"

#include <gtest/gtest.h>

#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using SSLCase = Case<CSSLServiceMessage>;

class SSLServiceMessageTest : public VoiceLinkMessageTest {};

TEST_F(SSLServiceMessageTest, RequestsAreSentWithoutWaiting) {
    const std::vector<SSLCase> vecCases = {
        {"activate", [](auto& m) { return m.SSLActivate(123456); }, 0x1405, 0, Golden(4).I32(0, 123456)},
        {"initialize", [](auto& m) { return m.RequestToSSLServiceByMSG(0x1400); }, 0x1400, 0, {}},
        {"finalize", [](auto& m) { return m.RequestToSSLServiceByMSG(0x1401); }, 0x1401, 0, {}},
        {"start", [](auto& m) { return m.RequestToSSLServiceByMSG(0x1402); }, 0x1402, 0, {}},
    };
    // The frames arrive at the receiver itself, which makes RunCases expect user frames and
    // compare their time-out with 0.
    RunCases("/Sound", "/SSL", "/SSL", 0, vecCases);
}

TEST_F(SSLServiceMessageTest, OtherIdsAreNotSentById) {
    CSSLServiceMessage oMessage("/Sound", "/SSL");
    // 0x13FF and 0x1403 lie just outside the accepted range; 0x11400 catches a cast to 16 bits
    // made before the check.
    for (int nId : {0x13FF, 0x1403, 0x1405, 0x11400, -1})
        EXPECT_EQ(oMessage.RequestToSSLServiceByMSG(nId), -1) << std::hex << nId;
    ExpectNothingSent("refused ids");
}

TEST_F(SSLServiceMessageTest, ResultsArePublishedOnSSLResult) {
    const std::vector<SSLCase> vecCases = {
        {"valid direction", [](auto& m) { return m.SSLPublishResult(7, -90, 1); }, 0x1403, 0,
         Golden(8).I32(0, 7).I16(4, -90).I16(6, 1)},
        {"no direction", [](auto& m) { return m.SSLPublishResult(-1, 0, 0); }, 0x1403, 0,
         Golden(8).I32(0, -1)},
        {"performance", [](auto& m) { return m.SSLPublishPerformance(1, 2, 3, 4); }, 0x1404, 0,
         Golden(16).I32(0, 1).I32(4, 2).I32(8, 3).I32(12, 4)},
    };
    RunCases("/SSL", "/SSL", "/Probe", 0, vecCases);
}

}  // namespace
