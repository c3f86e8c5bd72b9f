// The end-point state machine and the feature decision over sequences of frames. Their record
// is process-wide: the cases run one after the other in this one process, each from Init_AVAD
// and frame 0.
#include "frontend/advepd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Initial time-out 200, speech 10 to 400, pause 20 to 80, time-out 1000, extras 20 and 20.
void Start(std::vector<unsigned int> const& config = {200, 10, 400, 20, 80, 1000, 20, 20}) {
    std::vector<unsigned int> record(14, 0);
    for (size_t i = 0; i < config.size(); ++i)
        record[6 + i] = config[i];
    m3e_asr_setEPDConfig(record.data());
    Init_AVAD();
}

struct Step {
    int state;     // as AdvVoiceActDetect hands it back
    int returned;  // 300, 301 or 302
};

// Speech ('s') and pause ('.') frames through AdvVoiceActDetect, from frame 0.
std::vector<Step> Feed(std::string const& frames, std::vector<int>& decision) {
    decision = {1, 2, 0, -1, -1, -1, 0, 0, 0, -1, -1, -1, -1};
    std::vector<Step> steps;
    for (size_t f = 0; f < frames.size(); ++f) {
        int state = 1;
        const int returned =
            AdvVoiceActDetect(frames[f] == 's' ? 1 : 0, 1, static_cast<int>(f), decision.data(), &state);
        steps.push_back({state, returned});
    }
    return steps;
}

TEST(EndPointTest, ShortBurstsCountAsPauseBeforeTheInitialTimeOut) {
    Start();
    int back = 0;
    for (int f = 0; f < 9; ++f)
        adv_vad_state(1, 0, f, &back);
    adv_vad_state(0, 0, 9, &back);
    EXPECT_EQ(get_vad_info_ptr()->state, 0);
    EXPECT_EQ(get_vad_info_ptr()->pauseRun, 10);
    // 191 pause frames then reach the time-out of 200 with the burst's 9.
    for (int f = 10; f < 199; ++f)
        adv_vad_state(0, 0, f, &back);
    EXPECT_EQ(get_vad_info_ptr()->state, 0);
    EXPECT_EQ(adv_vad_state(0, 0, 199, &back), 4);
    EXPECT_EQ(get_vad_info_ptr()->state, 3);
}

TEST(EndPointTest, PausesMakeCandidatesEndSpeechAndTimeOut) {
    struct Case {
        char const* what;
        std::string frames;
        int lastReturned;
        size_t endings;  // frames returning 301 or 302
    };
    const std::string speech(30, 's');
    const Case cases[] = {
        {"candidate then resumed", std::string(5, '.') + speech + std::string(20, '.') + std::string(10, 's'),
         300, 0},
        {"ended by a pause", std::string(5, '.') + speech + std::string(80, '.') + "...", 302, 4},
        {"initial time-out", std::string(200, '.'), 301, 1},
    };
    for (Case const& c : cases) {
        Start();
        std::vector<int> decision;
        const std::vector<Step> steps = Feed(c.frames, decision);
        ASSERT_EQ(steps.size(), c.frames.size());
        EXPECT_EQ(steps.back().returned, c.lastReturned) << c.what;
        size_t endings = 0;
        for (Step const& step : steps)
            endings += step.returned != 300 ? 1 : 0;
        EXPECT_EQ(endings, c.endings) << c.what;
    }
    // The codes themselves, frame by frame, from adv_vad_state.
    Start();
    int back = 0;
    std::string codes;
    const std::string frames =
        std::string(5, '.') + speech + std::string(20, '.') + std::string(10, 's') + std::string(80, '.');
    for (size_t f = 0; f < frames.size(); ++f)
        codes +=
            static_cast<char>('0' + adv_vad_state(frames[f] == 's' ? 1 : 0, 0, static_cast<int>(f), &back));
    EXPECT_EQ(codes, std::string(14, '1') + std::string(21, '2') + std::string(19, '2') + "7" +
                         std::string(9, '2') + "8" + std::string(19, '2') + "7" + std::string(59, '2') + "3");
    EXPECT_EQ(back, 80 - 20);
}

TEST(EndPointTest, TheThirdCandidateRaisesTheLongestPause) {
    Start();
    int back = 0;
    std::string frames = std::string(12, 's');
    for (int i = 0; i < 3; ++i)
        frames += std::string(20, '.') + std::string(10, 's');
    for (size_t f = 0; f < frames.size(); ++f)
        adv_vad_state(frames[f] == 's' ? 1 : 0, 0, static_cast<int>(f), &back);
    EXPECT_EQ(get_vad_info_ptr()->candidateCount, 3);
    EXPECT_EQ(get_vad_info_ptr()->config[4], 96);
}

TEST(EndPointTest, TheRecordKeepsStartAndEndFrames) {
    Start();
    std::vector<int> decision;
    std::vector<Step> steps = Feed(std::string(200, '.'), decision);
    EXPECT_EQ(steps.back().returned, 301);
    EXPECT_EQ(get_vad_info_ptr()->publishedStart, 0);
    EXPECT_EQ(get_vad_info_ptr()->publishedEnd, 0);
    EXPECT_EQ(decision[9], -1);
    // Speech from frame 5: the tenth speech frame (frame 14) starts speech with 20 extra frames,
    // so the start lies 30 frames back, but never before frame 1.
    for (int lead : {5, 40}) {
        Start();
        steps =
            Feed(std::string(static_cast<size_t>(lead), '.') + std::string(30, 's') + std::string(90, '.'),
                 decision);
        const int start = lead + 9 - (20 + 10);
        EXPECT_EQ(get_vad_info_ptr()->startFrame, start < 1 ? 1 : start) << lead;
        EXPECT_EQ(decision[3], start < 1 ? 1 : start) << lead;
        EXPECT_EQ(decision[8], 1) << lead;  // one candidate
        EXPECT_EQ(get_vad_info_ptr()->pauseEndFrame, lead + 30 + 79 - (80 - 20)) << lead;
        EXPECT_EQ(steps.back().returned, 302) << lead;
    }
}

TEST(EndPointTest, QuietWindowsAreNeverSpeech) {
    std::vector<float> spectrum(512, 0.0f);
    for (int frame = 0; frame < 5; ++frame) {
        std::vector<int> samples(400);
        for (int i = 0; i < 400; ++i)
            samples[i] = (i % 40 < 20) ? 3000 : -3000;  // loud, few crossings
        for (size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = 100.0f;
        EXPECT_EQ(FeatureVAD(samples.data(), spectrum.data(), frame, nullptr, 400, 512, 0xFFFFFFFFu), 0)
            << frame;
        EXPECT_EQ(get_vad_info_ptr()->energy, 9000000);
    }
    // Zero crossings: a sign change in each pair of samples.
    std::vector<int> buzz(400);
    for (int i = 0; i < 400; ++i)
        buzz[i] = (i % 2 == 0) ? 1000 : -1000;
    FeatureVAD(buzz.data(), spectrum.data(), 0, nullptr, 400, 512, 0);
    EXPECT_EQ(get_vad_info_ptr()->smoothedCrossings, 399);
    // No samples: no energy, raised to 1.
    FeatureVAD(buzz.data(), spectrum.data(), 0, nullptr, 0, 512, 0);
    EXPECT_EQ(get_vad_info_ptr()->energy, 1);
}

}  // namespace
