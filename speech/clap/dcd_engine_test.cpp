/*
 * Checks the recogniser and the engine's state machine separately. The recogniser tests feed
 * hand-made feature records, eleven per candidate, so a verdict depends on chosen numbers and not
 * on audio. The engine tests synthesise noise with claps, pass each frame through the spectrum
 * front end and then ClapDetect, and compare the returned codes. State persists between calls and
 * the pair counters can outlive an init, so each case starts with EvenPairs.
 */
#include "clap/dcd_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "clap/clap_test_audio.h"
#include "clap/dcd_spectrum.h"

namespace {

// One frame of a candidate as the recogniser sees it.
struct Rec {
    float rise;
    int32_t frequencyTotal = 0;
    int32_t continuousHigh = 0;
    int32_t timeTotal = 0;
    int32_t steepRise = 0;
};

// Clears the pair counters left by earlier evaluations.
void EvenPairs() {
    dcd_clap_init();
    // An init alone keeps the counters while the evaluation count is odd. A leftover count of 1 is
    // therefore followed by one more whole candidate of zero records and a recogniser reset.
    // Without this, a case could start on the second half of a pair and get noise where it expects
    // a clap.
    if (dcd_recog_Evaluations() == 1) {
        ret_result r{};
        for (int32_t n = 0; n < 11; ++n)
            dcd_get_recogniton_result(&r);
        dcd_clap_recog_init();
    }
    ASSERT_EQ(dcd_recog_Evaluations(), 0);
}

// Runs one candidate of ten frames (missing frames repeat a quiet one) and returns the verdict.
int32_t Judge(std::vector<Rec> frames) {
    // Ten frames plus the zero record below make up the eleven-frame candidate. The padding falls
    // slightly, so it does not count as rising late.
    frames.resize(10, Rec{-0.1f});
    for (const Rec& f : frames) {
        ret_result r{};
        r.highBandRise = f.rise;
        r.frequencyTotal = f.frequencyTotal;
        r.continuousHigh = f.continuousHigh;
        r.timeTotal = f.timeTotal;
        r.steepRise = f.steepRise;
        EXPECT_EQ(dcd_get_recogniton_result(&r), DCD_RECOG_COLLECTING);
    }
    ret_result last{};
    return dcd_get_recogniton_result(&last);
}

TEST(ClapRecogniser, CandidateCases) {
    const Rec onset{6.0f, 1};
    struct Case {
        const char* name;
        std::vector<Rec> frames;
        int32_t verdict;
    };
    // The braces follow Rec's field order, so {-1, 0, 0, 1} is a rise of -1 with one time
    // decision. Four positive rises in frames 5 to 8, counted from 0, are noise, while three still
    // pass.
    const Case cases[] = {
        {"no steep onset in the first two frames", {{1.0f, 1}, {1.5f}, {-0.5f}}, DCD_RECOG_NOISE},
        {"steep onset with frequency activity", {onset, {-1.0f}}, DCD_RECOG_CLAP},
        {"steep second frame", {{0.5f}, {3.5f, 1}}, DCD_RECOG_CLAP},
        {"steep onset with a time decision", {{6.0f}, {-1.0f, 0, 0, 1}}, DCD_RECOG_CLAP},
        {"steep onset, nothing else", {{6.0f}, {-1.0f}}, DCD_RECOG_UNDECIDED},
        {"four or more time decisions",
         {{6.0f, 0, 0, 1}, {-1, 0, 0, 1}, {-1, 0, 0, 1}, {-1, 0, 0, 1}},
         DCD_RECOG_UNDECIDED},
        {"still rising late",
         {onset, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {0.1f}, {0.1f}, {0.1f}, {0.1f}, {-0.1f}},
         DCD_RECOG_NOISE},
        {"three late rises pass",
         {onset, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {0.1f}, {0.1f}, {0.1f}},
         DCD_RECOG_CLAP},
        {"too many steep frames",
         {{50.0f, 1, 0, 0, 1}, {45.0f, 1, 0, 0, 1}, {41.0f, 1, 0, 0, 1}},
         DCD_RECOG_NOISE},
        {"frequency activity after frame 6 does not count",
         {{6.0f}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1, 1}},
         DCD_RECOG_UNDECIDED},
    };
    for (const Case& c : cases) {
        EvenPairs();
        EXPECT_EQ(Judge(c.frames), c.verdict) << c.name;
    }
}

TEST(ClapRecogniser, EvaluationsPairUpWithoutTheContinuousHighBand) {
    const std::vector<Rec> plain = {{6.0f, 1}, {-1.0f}};
    const std::vector<Rec> patternA = {{6.0f, 1, 1}, {-1.0f, 1, 1}};
    const std::vector<Rec> brokenA = {{6.0f, 1, 1}, {-1.0f}, {-1.0f, 1, 1}};
    struct Case {
        const char* name;
        std::vector<std::vector<Rec>> candidates;
        std::vector<int32_t> verdicts;
    };
    // Candidates of a case share the pair counters, so plain is a clap as the first of a pair and
    // noise as the second. The flagged frames of brokenA are 0 and 2, not adjacent, so it fails
    // where patternA passes.
    const Case cases[] = {
        {"second of a pair without it is noise, then the pair restarts",
         {plain, plain, plain, plain},
         {DCD_RECOG_CLAP, DCD_RECOG_NOISE, DCD_RECOG_CLAP, DCD_RECOG_NOISE}},
        {"two consecutive continuous-high frames keep the second",
         {plain, patternA},
         {DCD_RECOG_CLAP, DCD_RECOG_CLAP}},
        {"not consecutive does not count", {plain, brokenA}, {DCD_RECOG_CLAP, DCD_RECOG_NOISE}},
        {"a rejected first of a pair does not count", {{{1.0f}}, plain}, {DCD_RECOG_NOISE, DCD_RECOG_CLAP}},
    };
    for (const Case& c : cases) {
        EvenPairs();
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            EXPECT_EQ(Judge(c.candidates[i]), c.verdicts[i]) << c.name << " candidate " << i;
            // Engine resets between analyses keep the pair counters.
            dcd_clap_init();
        }
    }
}

// Results of ClapDetect for every frame of an 8 kHz signal: quiet noise with claps at `at` s.
std::vector<int32_t> RunFrames(const std::vector<double>& at, double seconds, uint32_t seed) {
    std::mt19937 rng(seed);
    ClapAudio::Signal mix = ClapAudio::CleaningNoise(8000, seconds, rng);
    for (double& v : mix)
        v *= 200.0;
    // One clap in a room, repeated: every clap of a case is judged alike.
    const ClapAudio::Signal clap =
        ClapAudio::Convolve(ClapAudio::Clap(8000, rng), ClapAudio::RoomResponse(8000, 0.4, 1.5, rng));
    for (double t : at)
        ClapAudio::AddAt(&mix, clap, t, 28000.0, 8000);
    const std::vector<int16_t> pcm = ClapAudio::ToPcm(mix);
    dcd_feat_init();
    dcd_clap_init();
    std::vector<int32_t> results;
    std::vector<float> spectrum(DCD_SPECTRUM_LEN);
    // Each step is 20 ms at 8 kHz, and a partial last frame is dropped. Frames must go in order
    // because the front end carries one sample into the next.
    for (size_t i = 0; i + DCD_FRAME_LEN <= pcm.size(); i += DCD_FRAME_LEN) {
        dcd_FeatureExt(&pcm[i], spectrum.data());
        results.push_back(ClapDetect(&pcm[i], spectrum.data()));
    }
    return results;
}

// Keeps a nonzero code only if it differs from the last one kept. Zeros do not break a run: 1, 0,
// 0, 1, 3 becomes 1, 3.
std::vector<int32_t> NonZero(const std::vector<int32_t>& results) {
    std::vector<int32_t> codes;
    for (int32_t r : results)
        if (r != 0 && (codes.empty() || codes.back() != r))
            codes.push_back(r);
    return codes;
}

TEST(ClapEngine, SpacingWindowCases) {
    struct Case {
        const char* name;
        std::vector<double> claps;
        std::vector<int32_t> codes;  // distinct runs of nonzero results
    };
    // A gap of 0.24 s is 12 frames and one of 0.9 s is 45, past the 26-frame expiry tested below.
    // The third clap of the triple case arrives before confirmation, so no 4 follows the 3.
    const Case cases[] = {
        {"single clap expires", {0.3}, {DCD_ENGINE_FIRST_CLAP, DCD_ENGINE_FIRST_ONLY}},
        {"double clap 0.35 s apart", {0.3, 0.65}, {1, 3, 4}},
        {"double clap 0.5 s apart", {0.3, 0.8}, {1, 3, 4}},
        // The early candidate cancels the first clap, then is judged as a first clap itself.
        {"second clap too soon after the acceptance", {0.3, 0.54}, {1, 2, 1, 2}},
        {"second clap after the first expired", {0.3, 1.2}, {1, 2, 1, 2}},
        {"triple clap", {0.3, 0.65, 1.0}, {1, 3}},
    };
    for (const Case& c : cases) {
        EvenPairs();
        EXPECT_EQ(NonZero(RunFrames(c.claps, 2.2, 16)), c.codes) << c.name;
    }
}

TEST(ClapEngine, FirstClapExpiresOnTheTwentySixthFrame) {
    EvenPairs();
    const std::vector<int32_t> results = RunFrames({0.3}, 1.5, 5);
    size_t accepted = 0;
    while (accepted < results.size() && results[accepted] != DCD_ENGINE_FIRST_CLAP)
        ++accepted;
    // If no first clap was found, accepted equals results.size() and this stops the test before
    // the indexing below.
    ASSERT_LT(accepted + 26, results.size());
    EXPECT_EQ(results[accepted + 26], DCD_ENGINE_FIRST_ONLY);
    for (size_t i = accepted + 1; i < accepted + 26; ++i)
        EXPECT_EQ(results[i], 0) << i;
}

}  // namespace
