// "/Sound" under cleanerd, with "STRESSTEST" empty (off): what it sends the other voice
// services and publishes on "SoundAck" for the actuation modes, keywords and claps, recognition
// and localisation results, playback notices, the microphone check and the controls.
#include <gtest/gtest.h>

#include "catalog/keyword_service_message.h"
#include "catalog/ls_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/ssl_service_message.h"
#include "catalog/vr_service_message.h"
#include "sound/sound_run.h"

namespace {

using namespace sound_run;

const Expected_t kLedOff = Code(eVR_COMMAND_REQUEST_MIC_LED_OFF);
const Expected_t kRequestMode = Code(eVR_COMMAND_REQUEST_ACTUATIONMODE);
const Expected_t kListening = Code(eVR_COMMAND_LISTENING);

// The run's first tests: "/Sound" as it starts, before any playback notice.
class SoundRunStart : public ASoundRunTest {
protected:
    static void SetUpTestSuite() { StartRun("sound", ""); }
};

// The later tests start settled: playback idle, home mode while stopped, nothing with "/VR".
class SoundRun : public SoundRunStart {
protected:
    static void TearDownTestSuite() { EndRun(); }
    void SetUp() override {
        ASoundRunTest::SetUp();
        Settle();
    }
};

TEST_F(SoundRunStart, DetectionsAreIgnoredUntilTheFirstPlaybackNoticeThenTheModeIsAskedFor) {
    ASSERT_TRUE(Run().CreateFeatureRing(5000));
    EXPECT_TRUE(Matches({}, Run().Exchange([] {
        Run().Keyword(1000, 2000, 3000, 4000, 0);
        Run().Clap(3000);
    })));
    EXPECT_TRUE(
        Matches({{"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, {eACTUATIONMODE_HOME_CLEANING}},
                 {"/LS", eLSSERVICE_KEYWORD_ACTIVATE_ON_RUN, {}}},
                Run().Exchange([] {
                    Run().SetActuationMode(eACTUATIONMODE_HOME_CLEANING);
                    Run().Keyword(1000, 2000, 3000, 4000, 0);
                    Run().Clap(3000);
                })));
    // The start-up prompt: the light goes off, and at its end the application is asked for the
    // mode (the request is due from the start); a second done asks nothing.
    EXPECT_TRUE(Matches({kLedOff, kRequestMode}, Run().Exchange([] {
        Run().PlayBegin();
        Run().PlayDone();
        Run().PlayDone();
    })));
    EXPECT_TRUE(Matches({Code(eVR_COMMAND_PAUSE_FOR_A_MOMENT), {"/LS", eLSSERVICE_RECORD_END_ON_RUN, {3000}}},
                        Run().Exchange([] { Run().Clap(3000); })));
}

TEST_F(SoundRun, EachActuationModeArmsKeywordOrClapListeningAndTheDumpService) {
    const struct {
        int nMode;
        std::vector<Expected_t> vecSent;
    } cases[] = {
        {eACTUATIONMODE_HOME_STOP,
         {{"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, {eACTUATIONMODE_HOME_STOP}},
          {"/LS", eLSSERVICE_KEYWORD_ACTIVATE_ON_STOP, {}}}},
        {eACTUATIONMODE_SHOP_STOP,
         {{"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, {eACTUATIONMODE_SHOP_STOP}},
          {"/LS", eLSSERVICE_KEYWORD_ACTIVATE_ON_STOP, {}}}},
        {eACTUATIONMODE_HOME_CLEANING,
         {{"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, {eACTUATIONMODE_HOME_CLEANING}},
          {"/LS", eLSSERVICE_KEYWORD_ACTIVATE_ON_RUN, {}}}},
        {eACTUATIONMODE_SHOP_CLEANING,
         {{"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, {eACTUATIONMODE_SHOP_CLEANING}},
          {"/LS", eLSSERVICE_KEYWORD_ACTIVATE_ON_RUN, {}}}},
        {0x1399, {}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Matches(c.vecSent, Run().Exchange([&] { Run().SetActuationMode(c.nMode); })))
            << "mode 0x" << std::hex << c.nMode;
    // While the robot speaks only the light goes off; the mode is asked for at the end.
    EXPECT_TRUE(Matches({kLedOff, kLedOff, kRequestMode}, Run().Exchange([] {
        Run().PlayBegin();
        Run().SetActuationMode(eACTUATIONMODE_HOME_CLEANING);
        Run().PlayDone();
    })));
}

TEST_F(SoundRun, AKeywordAtHomeIsHandedToTheRecogniserOnceTheFeatureRingHoldsIt) {
    EXPECT_TRUE(Matches({{"/VR", eVRSERVICE_REQUEST_CACHING_OFF, {}},
                         {"/VR", eVRSERVICE_REQUEST_ACTIVATE, {1000, 2000, 478000, 494000, 0}},
                         {"/Keyword", eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG, {}},
                         {"/Keyword", eKEYWORDSERVICE_REQUEST_FINALIZE_MSG, {}},
                         kListening,
                         {"/LS", eLSSERVICE_RECORD_START, {478000, 494000, 0}}},
                        HandOver(478000)));
    // While "/VR" has the utterance, mode changes and prompts are kept quiet, and a result too
    // short to hold an index is no result.
    EXPECT_TRUE(Matches({}, Run().Exchange([] {
        Run().SetActuationMode(eACTUATIONMODE_HOME_STOP);
        Run().PlayBegin();
        Run().PlayDone();
        AServiceMessage shortResult("/VR", "/VR", 4);
        const int32_t nIndex = 0;
        shortResult.SetPayload(&nIndex, sizeof(nIndex));
        shortResult.PublishMessage("VRResult", eVRSERVICE_PUBLISH_RESULT, 0, sizeof(nIndex));
    })));
}

TEST_F(SoundRun, EveryRecognitionIndexGivesItsVoiceCodeAndComeHereTheLocalisedDirection) {
    const Expected_t kReset = {"/VR", eVRSERVICE_REQUEST_RESET, {}};
    const struct {
        int nIndex;
        std::vector<Expected_t> vecAnswer;  // after the record end to "/LS"
    } cases[] = {
        // Localisation 4,800 frames into the utterance, across the ring's end.
        {0, {{"/SSL", eSSLSERVICE_REQUEST_ACTIVATE, {2800}}}},
        {1, {Code(eVR_COMMAND_CLEAN_START)}},
        {2, {Code(eVR_COMMAND_CLEAN_STOP)}},
        {3, {Code(eVR_COMMAND_CHARGE)}},
        {4, {Code(eVR_COMMAND_CLEAN_HERE)}},
        {5, {Code(eVR_COMMAND_CLEAN_HERE)}},
        {6, {Code(eVR_COMMAND_CLEAN_START)}},
        {7, {Code(eVR_COMMAND_CLEAN_STOP)}},
        {8, {Code(eVR_COMMAND_CHARGE)}},
        {9, {Code(eVR_COMMAND_TIMEOUT)}},
        {10, {Code(eVR_COMMAND_NOMATCH)}},
        {11, {Code(eVR_COMMAND_REJECTED)}},
        {12, {kReset, Code(eVR_COMMAND_RECOVERY)}},
        {-3, {kReset, Code(eVR_COMMAND_RECOVERY)}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Recognition(478000, c.nIndex, "더스트렐 그만해", 87, c.vecAnswer))
            << "index " << c.nIndex;
        // The prompt of the answer, then the application is asked for the mode.
        EXPECT_TRUE(Matches({kLedOff, kRequestMode}, Run().Exchange([] {
            Run().PlayBegin();
            Run().PlayDone();
        })));
    }
    EXPECT_TRUE(Matches({CodeWithAngle(eVR_COMMAND_COME_HERE, -90)},
                        Run().Exchange([] { Run().Localised(270, 1); })));
    EXPECT_TRUE(Matches({CodeWithAngle(eVR_COMMAND_COME_HERE_NO_ANGLE, -90)},
                        Run().Exchange([] { Run().Localised(270, 0); })));
    EXPECT_TRUE(
        Matches({CodeWithAngle(eVR_COMMAND_COME_HERE, 45)}, Run().Exchange([] { Run().Localised(45, 1); })));
}

TEST_F(SoundRun, AFrontEndThatDoesNotGetPastTheKeywordEndsInATimeOutAndListeningAgain) {
    // The write index stays inside the keyword's features.
    ASSERT_TRUE(Run().CreateFeatureRing(1500));
    const std::vector<Sent_t> sent = Run().Exchange([] { Run().Keyword(1000, 2000, 30000, 46000, 1); });
    EXPECT_TRUE(Matches({{"/VR", eVRSERVICE_REQUEST_CACHING_OFF, {}},
                         {"/VR", eVRSERVICE_REQUEST_ACTIVATE, {1000, 2000, 30000, 46000, 1}},
                         {"/VR", eVRSERVICE_REQUEST_RESET, {}},
                         Code(eVR_COMMAND_TIMEOUT),
                         {"/Keyword", eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, {eACTUATIONMODE_HOME_STOP}}},
                        sent));
    if (sent.size() == 5) {
        EXPECT_GE(sent[3].nTimeUs - sent[1].nTimeUs, 1000LL * 2000) << "the wait is bounded, not skipped";
    }
    // The chain listens again: the next keyword is handed over.
    ASSERT_TRUE(Run().CreateFeatureRing(2039));
    EXPECT_EQ(6u, Run().Exchange([] { Run().Keyword(1000, 2000, 30000, 46000, 1); }).size());
}

TEST_F(SoundRun, AKeywordAtHomeWithoutTheFeatureRingIsDropped) {
    EXPECT_TRUE(Matches({}, Run().Exchange([] { Run().Keyword(1000, 2000, 30000, 46000, 0); })));
}

TEST_F(SoundRun, InShopModeTheKeywordIsTheCommandAnsweredAfterTheListeningCode) {
    const int kPcm = 100000;
    const Expected_t kDump = {"/LS", eLSSERVICE_RECORD_START, {kPcm, kPcm + 16000}};
    const struct {
        int nKeyword;  // 1 청소해, 2 그만해, 3 충전해
        int nCode;
    } cases[] = {{1, eVR_COMMAND_CLEAN_START},
                 {2, eVR_COMMAND_CLEAN_STOP},
                 {3, eVR_COMMAND_CHARGE},
                 {4, eVR_COMMAND_RECOVERY}};
    for (const auto& c : cases) {
        Run().Exchange([] { Run().SetActuationMode(eACTUATIONMODE_SHOP_STOP); });
        const std::vector<Sent_t> sent =
            Run().Exchange([&] { Run().Keyword(1000, 2000, kPcm, kPcm + 16000, c.nKeyword); });
        EXPECT_TRUE(Matches({kListening, Code(c.nCode), kDump}, sent)) << "keyword " << c.nKeyword;
        if (sent.size() == 3) {
            EXPECT_GE(sent[1].nTimeUs - sent[0].nTimeUs, 600 * 1000LL) << "keyword " << c.nKeyword;
        }
    }
    // Come here: the direction is asked for at once, the listening code follows.
    EXPECT_TRUE(Matches({{"/SSL", eSSLSERVICE_REQUEST_ACTIVATE, {kPcm + 4800}}, kListening, kDump},
                        Run().Exchange([&] { Run().Keyword(1000, 2000, kPcm, kPcm + 16000, 0); })));
}

TEST_F(SoundRun, WhileCleaningAKeywordOrADoubleClapAsksForAPauseOrWhileSpeakingSwitchesTheLightOff) {
    Run().Exchange([] { Run().SetActuationMode(eACTUATIONMODE_HOME_CLEANING); });
    const Expected_t kPause = Code(eVR_COMMAND_PAUSE_FOR_A_MOMENT);
    EXPECT_TRUE(Matches({kPause,
                         {"/LS", eLSSERVICE_RECORD_END_ON_RUN, {30000}},
                         kPause,
                         {"/LS", eLSSERVICE_RECORD_END_ON_RUN, {52000}}},
                        Run().Exchange([] {
                            Run().Keyword(1000, 2000, 30000, 46000, 0);
                            Run().Clap(52000);
                        })));
    // The first done asks for the mode; afterwards the request is clear.
    Run().Exchange([] { Run().PlayDone(); });
    EXPECT_TRUE(Matches({kLedOff, kLedOff, kLedOff, kRequestMode}, Run().Exchange([] {
        Run().PlayBegin();
        Run().Keyword(1000, 2000, 30000, 46000, 0);
        Run().Clap(52000);
        Run().PlayDone();
        Run().PlayDone();
    })));
    // A double clap while the robot stands is not heard.
    Run().Exchange([] { Run().SetActuationMode(eACTUATIONMODE_SHOP_STOP); });
    EXPECT_TRUE(Matches({}, Run().Exchange([] { Run().Clap(52000); })));
}

TEST_F(SoundRun, TheMicrophoneCheckAndTheControlsArePassedOnAndOtherValuesDropped) {
    int anEnergy[4] = {11, 22, 0, -2147483647 - 1};
    int anPower[4] = {5, 6, 7, 8};
    EXPECT_TRUE(
        Matches({{"/Keyword", eKEYWORDSERVICE_REQUEST_CHECK_MIC, {}},
                 {"SoundAck", eSOUNDSERVICE_PUBLISH_MIC_STATUS, {11, 22, 0, -2147483647 - 1, 5, 6, 7, 8}}},
                Run().Exchange([&] {
                    Run().Control(eSOUNDSERVICE_REQUEST_JIG_CHECK_MIC, 0);
                    Run().MicStatus(anEnergy, anPower);
                })));
    EXPECT_TRUE(Matches(
        {{"/Keyword", eKEYWORDSERVICE_REQUEST_START_MSG, {}},
         {"/VR", eVRSERVICE_REQUEST_START_MSG, {}},
         {"/SSL", eSSLSERVICE_REQUEST_INITIALIZE_MSG, {}},
         {"/Keyword", eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG, {}},
         {"/Keyword", eKEYWORDSERVICE_REQUEST_FINALIZE_MSG, {}}},
        Run().Exchange([] {
            Run().Control(eSOUNDSERVICE_CONTROL_KEYWORDSERVICE, eKEYWORDSERVICE_REQUEST_START_MSG);
            Run().Control(eSOUNDSERVICE_CONTROL_KEYWORDSERVICE, eVRSERVICE_REQUEST_START_MSG);
            Run().Control(eSOUNDSERVICE_CONTROL_VRSERVICE, eVRSERVICE_REQUEST_START_MSG);
            Run().Control(eSOUNDSERVICE_CONTROL_VRSERVICE, eVRSERVICE_REQUEST_RESET);
            Run().Control(eSOUNDSERVICE_CONTROL_SSLSERVICE, eSSLSERVICE_REQUEST_INITIALIZE_MSG);
            Run().Control(eSOUNDSERVICE_CONTROL_SSLSERVICE, eSSLSERVICE_REQUEST_ACTIVATE);
            Run().Control(eSOUNDSERVICE_CONTROL_RECORDSERVICE, eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG);
            Run().Control(eSOUNDSERVICE_REQUEST_TEST, 0);
        })));
}

}  // namespace
