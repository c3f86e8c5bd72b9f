/*
 * Sends playback requests and publications through the message class and compares the received id,
 * parameter and payload with expected bytes. The first two tests are tables run by a shared
 * helper; the others call the class directly to cover refused texts and the reading of a received
 * name. In that last test the sender and the reader are separate message objects joined only by
 * the mailbox, so the check sees what a receiver would.
 */
#include "catalog/playback_service_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using PlaybackCase = Case<CPlaybackServiceMessage>;

class PlaybackServiceMessageTest : public VoiceLinkMessageTest {};

TEST_F(PlaybackServiceMessageTest, RequestsCarryTheirIdParameterAndPayload) {
    // 149 characters plus the zero fill the 150-byte field exactly, the longest text that is
    // accepted.
    const std::string strLongest = Repeat('p', 149);
    // Options 5 and -3 show that a nonzero value arrives as parameter 1, as does mute flag 7. An
    // empty name is accepted, unlike a null one, and goes out as 150 zero bytes.
    const std::vector<PlaybackCase> vecCases = {
        {"control", [](auto& m) { return m.PlaybackSendControl(2); }, 0xA05, 0, Golden(4).I32(0, 2)},
        {"sound file queued", [](auto& m) { return m.PlaybackSendSoundFilePlay("abcde", 5); }, 0xA06, 1,
         Golden(150).Text(0, "abcde")},
        {"sound file now", [](auto& m) { return m.PlaybackSendSoundFilePlay("/usr/snd/1/start.wav", 0); },
         0xA06, 0, Golden(150).Text(0, "/usr/snd/1/start.wav")},
        {"longest name", [&](auto& m) { return m.PlaybackSendSoundFilePlay(strLongest.c_str(), 1); }, 0xA06,
         1, Golden(150).Text(0, strLongest)},
        {"empty name", [](auto& m) { return m.PlaybackSendSoundFilePlay("", 0); }, 0xA06, 0, Golden(150)},
        {"text queued", [](auto& m) { return m.PlaybackSendStringPlay("hello", -3); }, 0xA07, 1,
         Golden(150).Text(0, "hello")},
        {"text now", [](auto& m) { return m.PlaybackSendStringPlay("bye", 0); }, 0xA07, 0,
         Golden(150).Text(0, "bye")},
        {"mute", [](auto& m) { return m.PlaybackSendSetMute(1, 7); }, 0xA09, 1, Golden(4).I32(0, 1)},
        {"unmute", [](auto& m) { return m.PlaybackSendSetMute(0, 0); }, 0xA09, 0, Golden(4)},
    };
    RunCases("/App", "/Playback", "/Playback", -1, vecCases);
}

TEST_F(PlaybackServiceMessageTest, StatePublicationsReachTheSubscribers) {
    // The value travels in the payload, so the parameter stays 0 even for -9.
    const std::vector<PlaybackCase> vecCases = {
        {"play done", [](auto& m) { return m.PlaybackPublishPlayDone(0); }, 0xA03, 0, Golden(4)},
        {"play begin", [](auto& m) { return m.PlaybackPublishPlayBegin(-9); }, 0xA04, 0,
         Golden(4).I32(0, -9)},
    };
    RunCases("/Playback", "/Playback", "/Probe", -1, vecCases);
}

// A name of 150 characters or more leaves no room for its zero: a cut one would play another
// file, so it is refused.
TEST_F(PlaybackServiceMessageTest, NamesThatDoNotFitTheirFieldAreRefused) {
    const std::string strFull = Repeat('n', 150);
    const std::string strLong = Repeat('n', 4000);
    CPlaybackServiceMessage oMessage("/App", "/Playback");
    struct Refusal {
        const char* pcName;
        int nResult;
    };
    // The calls run here, in order, while the list is built; the loop below only checks their
    // stored results.
    const std::vector<Refusal> vecCases = {
        {"null name", oMessage.PlaybackSendSoundFilePlay(nullptr, 0)},
        {"null text", oMessage.PlaybackSendStringPlay(nullptr, 1)},
        {"150 characters", oMessage.PlaybackSendSoundFilePlay(strFull.c_str(), 0)},
        {"150-character text", oMessage.PlaybackSendStringPlay(strFull.c_str(), 0)},
        {"4000 characters", oMessage.PlaybackSendSoundFilePlay(strLong.c_str(), 1)},
    };
    for (const Refusal& c : vecCases)
        EXPECT_EQ(c.nResult, -1) << c.pcName;
    // Checked before the next send, whose frame would otherwise sit in the same mailbox.
    ExpectNothingSent("refused names");
    // The refusals left nothing behind that the next request could carry.
    ASSERT_EQ(oMessage.PlaybackSendStringPlay("ok", 0), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Playback");
    ExpectFrame<CPlaybackServiceMessage>(
        stFrame, {"after refusals", eMSGTYPE_FRAME_USER, -1, 0xA07, 0, Golden(150).Text(0, "ok")});
}

TEST_F(PlaybackServiceMessageTest, ReceivedNameIsReadThroughItsAccessor) {
    CPlaybackServiceMessage oMessage("/App", "/Playback");
    ASSERT_EQ(oMessage.PlaybackSendSoundFilePlay("/usr/snd/1/a_long_prompt_name.wav", 1), 0);
    ASSERT_EQ(oMessage.PlaybackSendSoundFilePlay("/b.wav", 1), 0);
    // Takes the long name's frame out, so the next receive gives the second request.
    ReceiveMessage("/Playback");
    ReceivedFrame_t stFrame = ReceiveMessage("/Playback");
    // The frame is wrapped only once it is known to have a body.
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oRaw = stFrame.Wrap();
    CPlaybackServiceMessage oRead(&oRaw);
    EXPECT_STREQ(oRead.PlaybackGetSoundFileName(), "/b.wav");
}

}  // namespace
