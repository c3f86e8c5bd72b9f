// The voice-activity detector's options and per-frame entries over the process-wide end-point
// record: the cases run in this one process, in order.
#include "frontend/qvrvad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "frontend/advepd.h"

namespace {

// Reads the eight options in index order, so one vector comparison covers the set and a failure
// prints them together.
std::vector<unsigned int> Options(QVRVoiceActivityDetector const& vad) {
    std::vector<unsigned int> options;
    for (unsigned int i = 0; i < 8; ++i)
        options.push_back(vad.option(i));
    return options;
}

TEST(QVRVoiceActivityDetectorTest, WithoutAConfigurationTheDefaultsHold) {
    QVRVoiceActivityDetector vad;
    vad.init("", true);
    EXPECT_EQ(Options(vad), (std::vector<unsigned int>{200, 10, 400, 20, 80, 1000, 20, 20}));
    EXPECT_EQ(QVRVoiceActivityDetector::backgroundEnergy(), 0u);
    EXPECT_EQ(get_vad_info_ptr()->config[4], 80);
}

TEST(QVRVoiceActivityDetectorTest, OptionsBecomeFramesAtAHundredASecond) {
    struct Case {
        std::string text;
        std::vector<unsigned int> options;
        unsigned int energy;
    };
    // Seconds become frames at 100 a second and are cut to whole numbers: 0.85 gives 85, while
    // 0.005 is half a frame and gives 0. The energy is cut as well, 2500.7 to 2500. In the third
    // case the three settings land at index 0 (1 s, 100), index 1 (0.2 s, 20) and index 7 (0.3 s,
    // 30).
    const Case cases[] = {
        {"VAD_MAX_PAUSE = 0.85\n", {200, 10, 400, 20, 85, 1000, 20, 20}, 2000},
        {"VAD_MAX_PAUSE = 0.005\nVAD_BKGD_ENERGY = 2500.7\n", {200, 10, 400, 20, 0, 1000, 20, 20}, 2500},
        {"VAD_INIT_TIMEOUT = 1\nVAD_MIN_SPEECH = 0.2\nVAD_EOSEXTRATIME = 0.3\n",
         {100, 20, 400, 20, 80, 1000, 20, 30},
         2000},
    };
    for (Case const& c : cases) {
        QVRVoiceActivityDetector vad;
        vad.init(N(c.text), true);
        EXPECT_EQ(Options(vad), c.options) << c.text;
        // The energy is read through a static method and outlives a detector. The third case sets
        // none and must see 2000 again after the second case left 2500.
        EXPECT_EQ(QVRVoiceActivityDetector::backgroundEnergy(), c.energy) << c.text;
        // Loaded options reach the end-point detector with the next reset.
        EXPECT_EQ(get_vad_info_ptr()->config[4], 80) << c.text;
        // The record is shared too: the first case's reset leaves 85 in config[4], yet the second
        // case finds 80 there before its own reset.
        vad.reset();
        for (unsigned int i = 0; i < 8; ++i)
            EXPECT_EQ(get_vad_info_ptr()->config[i], static_cast<int>(c.options[i])) << c.text;
    }
    QVRVoiceActivityDetector vad;
    EXPECT_EQ(ThrownText([&] { vad.init("VAD_MAX_PAUSE = soon\n", true); }),
              "NConfigFile::fOpt() - soon is not a float\n");
}

TEST(QVRVoiceActivityDetectorTest, FramesDriveTheEndPointDetector) {
    QVRVoiceActivityDetector vad;
    vad.init("", true);
    vad.reset();
    vad.resetVAD(0, 3, 0);
    NFrame frame;
    // process() needs values at 3 and 4, so 5 is the smallest dimension it takes; the frame of 4
    // further down is refused.
    frame.resize(5);
    frame[4] = 1.0f;  // the signal value
    // 200 pause frames match the initial timeout, option 0, whose default is 200 frames.
    for (int f = 0; f < 200; ++f)
        vad.process(frame);                 // speech indication 0: pause
    EXPECT_EQ(vad.decisionRecord()[7], 1);  // timed out
    EXPECT_EQ(vad.decisionRecord()[9], 4);
    NFrame narrow;
    narrow.resize(4);
    EXPECT_EQ(ThrownText([&] { vad.process(narrow); }),
              "QVRVoiceActivityDetector::process() - frame of dimension 4 has no values at 3 and 4");
    // Only the window is over its limit here: 401 exceeds 400, while 512 is still allowed.
    EXPECT_EQ(ThrownText([&] { vad.resetVAD(401, 512, 0); }),
              "QVRVoiceActivityDetector::resetVAD() - window (401) or spectrum (512) longer than 400 or 512");
}

TEST(QVRVoiceActivityDetectorTest, QuietWindowsAreNonSpeech) {
    QVRVoiceActivityDetector vad;
    vad.init("VAD_BKGD_ENERGY = 2000\n", true);
    vad.resetVAD(400, 512, 512);
    NArray<int> window(400);
    NArray<int> spectrum(512);
    for (unsigned int i = 0; i < 400; ++i)
        window[i] = (i % 2 == 0) ? 40 : -40;  // energy 1600, below 2000
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(vad.vadprocess(window, spectrum, nullptr), 0) << f;
    // The 512 spectrum values suffice, so the short window alone causes the refusal.
    NArray<int> shortWindow(100);
    EXPECT_EQ(
        ThrownText([&] { vad.vadprocess(shortWindow, spectrum, nullptr); }),
        "QVRVoiceActivityDetector::vadprocess() - window (100) or spectrum (512) shorter than 400 or 512");
}

}  // namespace
