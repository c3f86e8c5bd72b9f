/*
 * Tests the sound coordinator's messages: requests are looked for in the "/Sound" mailbox, voice
 * results and microphone status at "/Probe". Tables check the numbers and the payload call by
 * call, and the last test fills the mailbox to show what becomes of requests that find no room.
 */
#include "catalog/sound_service_message.h"

#include <gtest/gtest.h>

#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using SoundCase = Case<CSoundServiceMessage>;

class SoundServiceMessageTest : public VoiceLinkMessageTest {};

// The values include 0x7FFFFFFF and -0x7FFFFFFF, so a field narrower than 32 bits would show. Both
// arrays sit at namespace scope because the row lambdas capture nothing.
int g_anEnergy[4] = {1, -2, 300000, 0x7FFFFFFF};
int g_anPower[4] = {-5, 6, 0, -0x7FFFFFFF};

TEST_F(SoundServiceMessageTest, RequestsAreSentWithoutWaiting) {
    const std::vector<SoundCase> vecCases = {
        {"actuation mode", [](auto& m) { return m.SetActuationMode(eACTUATIONMODE_HOME_CLEANING); }, 0x1331,
         0, Golden(4).I32(0, 0x1311)},
        {"jig microphone check", [](auto& m) { return m.RequestJigCheckMic(); }, 0x1334, 0, {}},
        {"keyword control", [](auto& m) { return m.RequestControlKeyword(0x1101); }, 0x1335, 0,
         Golden(4).I32(0, 0x1101)},
        {"recognition control", [](auto& m) { return m.RequestControlVR(0x1501); }, 0x1336, 0,
         Golden(4).I32(0, 0x1501)},
        {"localisation control", [](auto& m) { return m.RequestControlSSL(0x1401); }, 0x1337, 0,
         Golden(4).I32(0, 0x1401)},
        {"record control", [](auto& m) { return m.RequestControlRecord(0x1201); }, 0x1338, 0,
         Golden(4).I32(0, 0x1201)},
        {"test", [](auto& m) { return m.RequestTest(); }, 0x1339, 0, {}},
    };
    RunCases("/App", "/Sound", "/Sound", 0, vecCases);
}

TEST_F(SoundServiceMessageTest, VoiceCodesAndMicrophoneStatusArePublishedOnSoundAck) {
    // The angle takes 16 bits at byte 4, and bytes 6 and 7 are expected to be zero. The status
    // payload holds the energies in bytes 0 to 15 and the powers in 16 to 31.
    const std::vector<SoundCase> vecCases = {
        {"come here", [](auto& m) { return m.PublishVRResult(eVR_COMMAND_COME_HERE, -135); }, 0x1332, 0,
         Golden(8).I32(0, 0x1320).I16(4, -135)},
        {"listening", [](auto& m) { return m.PublishVRResult(eVR_COMMAND_LISTENING, 0); }, 0x1332, 0,
         Golden(8).I32(0, 0x132F)},
        {"microphone status", [](auto& m) { return m.PublishMICStatus(g_anEnergy, g_anPower); }, 0x1333, 0,
         Golden(32)
             .I32(0, 1)
             .I32(4, -2)
             .I32(8, 300000)
             .I32(12, 0x7FFFFFFF)
             .I32(16, -5)
             .I32(20, 6)
             .I32(24, 0)
             .I32(28, -0x7FFFFFFF)},
    };
    RunCases("/Sound", "/Sound", "/Probe", 0, vecCases);
}

TEST_F(SoundServiceMessageTest, MicrophoneStatusWithoutValuesIsRefused) {
    CSoundServiceMessage oMessage("/Sound", "/Sound");
    EXPECT_EQ(oMessage.PublishMICStatus(nullptr, g_anPower), -1);
    EXPECT_EQ(oMessage.PublishMICStatus(g_anEnergy, nullptr), -1);
    ExpectNothingSent("microphone status without values");
}

// Time-out 0: a request that finds the mailbox full is lost at once, and the send says so.
TEST_F(SoundServiceMessageTest, RequestToAFullMailboxIsLostAndReported) {
    CSoundServiceMessage oMessage("/App", "/Sound");
    int nSent = 0;
    int nLost = 0;
    // The test reads nothing from the mailbox during this loop, so it has to fill up within 20
    // sends. The mode cycles through 0x1310 to 0x1313.
    for (int i = 0; i < 20; ++i) {
        if (oMessage.SetActuationMode(0x1310 + i % 4) == 0)
            ++nSent;
        else
            ++nLost;
    }
    // Both counts must be above zero: with nothing sent the comparison at the end would hold as 0
    // == 0, and with nothing lost the mailbox was never full.
    EXPECT_GT(nSent, 0);
    EXPECT_GT(nLost, 0);
    int nReceived = 0;
    // Time-out 0 ends the drain at the first empty read instead of waiting for another frame.
    while (ReceiveMessage("/Sound", 0).HasBody())
        ++nReceived;
    EXPECT_EQ(nReceived, nSent);
}

}  // namespace
