/*
 * Checks the numeric helpers and the per-frame features, first with constructed input and then
 * with audio. Frames with a set number of sign changes and spectra with equal power in one band
 * reach the thresholds exactly where wanted. Synthetic and recorded claps and a steady tone then
 * go through the real front end. The features live in one shared state, so the tests that step
 * frames reset it before each sequence.
 */
#include "clap/dcd_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "clap/clap_test_audio.h"
#include "clap/dcd_spectrum.h"

namespace {

using Frame = std::vector<int16_t>;

// A frame whose samples change sign exactly `crossings` times.
Frame WithCrossings(int32_t crossings) {
    // Samples 1 to `crossings` each flip the sign and the rest repeat the last value: 3 gives 100,
    // -100, 100, -100, -100 and so on. At most 159 changes fit in a frame.
    Frame f(DCD_FRAME_LEN);
    int16_t value = 100;
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i) {
        if (i > 0 && i <= crossings)
            value = static_cast<int16_t>(-value);
        f[i] = value;
    }
    return f;
}

// Runs one frame through both feature halves as the engine does.
int32_t Step(const Frame& frame, const std::vector<float>& spectrum, ret_result* r) {
    // The time half comes first because the frequency half advances the frame count; reversed, the
    // first frame would no longer be seen as frame 0.
    const int32_t timeTotal = dcd_time_domain_featureEx(frame.data(), r);
    return timeTotal + dcd_frequency_domain_featureEx(spectrum.data(), r);
}

TEST(ClapFeatures, NumericRoutines) {
    struct Case {
        const char* name;
        float got;
        float want;
        float tolerance;
    };
    float i0 = 0, i1 = 0, z0 = 0, z1 = 0;
    bessel_function(1.0f, &i0, &i1);
    bessel_function(0.0f, &z0, &z1);
    // A tolerance of 0 asks for exact equality, which suits the limits because the code returns
    // those very constants. The growth case turns a comparison into 1 or 0 to fit the table.
    const Case cases[] = {
        {"gain floor at zero SNR", cal_nsgain(0.0f, 0.0f), 0.2481510043f, 0.0f},
        {"gain ceiling at high SNR", cal_nsgain(1000.0f, 1000.0f), 1.0f, 0.0f},
        {"gain grows with SNR", cal_nsgain(1.0f, 2.0f) > cal_nsgain(0.1f, 2.0f) ? 1.0f : 0.0f, 1.0f, 0.0f},
        {"I0(1)", i0, 1.2660659f, 1e-6f},
        {"I1(1)", i1, 0.5651591f, 1e-6f},
        {"I0(0)", z0, 1.0f, 0.0f},
        {"I1(0)", z1, 0.0f, 0.0f},
        {"exp limited below", CHECK_EXP(-20.0f), std::exp(-10.0f), 0.0f},
        {"exp limited above", CHECK_EXP(20.0f), std::exp(10.0f), 0.0f},
        {"exp inside", CHECK_EXP(0.5f), std::exp(0.5f), 0.0f},
        {"probability below", CHECK_SAP(-1.0f), 0.0f, 0.0f},
        {"probability above", CHECK_SAP(2.0f), 1.0f, 0.0f},
        {"probability inside", CHECK_SAP(0.3f), 0.3f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.want, c.tolerance) << c.name;
}

TEST(ClapFeatures, SilenceGivesFloorPowersAndNoDecisions) {
    dcd_clap_feat_init();
    const std::vector<float> zero(DCD_SPECTRUM_LEN, 0.0f);
    float P[DCD_BANDS];
    fre_get_band_power(zero.data(), P);
    for (float p : P)
        EXPECT_EQ(p, 0.0625f);
    ret_result r{};
    // Ten frames run past the point where the frame count stops, so the final check of 6 shows
    // that it saturates.
    for (int32_t frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(dcd_frequency_domain_featureEx(zero.data(), &r), 0) << frame;
        EXPECT_EQ(r.activity + r.continuousHigh + r.steepRise, 0) << frame;
        EXPECT_EQ(dcd_feat_Noise(19), 16.0f);
    }
    EXPECT_EQ(dcd_feat_FrameCount(), 6);
}

TEST(ClapFeatures, TopBandNoiseCases) {
    // Equal power p in every bin of band 19 during the first four frames and after.
    struct Case {
        float power;
        bool frozen;
    };
    const Case cases[] = {{12.0f, true}, {16.0f, true}, {100.0f, false}};
    for (const Case& c : cases) {
        dcd_clap_feat_init();
        // Only the real parts are set, to the square root of the power, so each bin of band 19
        // carries that power and so does their mean.
        std::vector<float> spectrum(DCD_SPECTRUM_LEN, 0.0f);
        for (int32_t k = 88; k <= 104; ++k)
            spectrum[2 * k] = std::sqrt(c.power);
        ret_result r{};
        for (int32_t frame = 0; frame < 4; ++frame)
            dcd_frequency_domain_featureEx(spectrum.data(), &r);
        for (int32_t k = 88; k <= 104; ++k)
            spectrum[2 * k] = std::sqrt(4.0f * c.power);
        // The noise can now move only by smoothing. With 400 following 100 it goes to 0.99 * 100 +
        // 4 = 103 in one frame and about 117.5 in six; starts of 12 and 16 sit on the floor and
        // stay at 16.
        for (int32_t frame = 0; frame < 6; ++frame)
            dcd_frequency_domain_featureEx(spectrum.data(), &r);
        if (c.frozen)
            EXPECT_EQ(dcd_feat_Noise(19), 16.0f) << c.power;
        else
            EXPECT_GT(dcd_feat_Noise(19), c.power * 1.01f) << c.power;
    }
}

// Finds a crossing count that moves the smoothed crossings from their value to `target`.
int32_t CountFor(int32_t target) {
    // Repeats the update of zcr_fex, including its seeding from 0 and its truncation, and returns
    // the smallest count that fits, or -1. From 34 to 33, a count of 30 gives 32.8 and 31 gives
    // 33.1, so the answer is 31. The two formulas must change together.
    const int32_t now = dcd_feat_SmoothedCrossings();
    for (int32_t c = 0; c < DCD_FRAME_LEN; ++c) {
        const int32_t start = now == 0 ? c : now;
        if (static_cast<int32_t>(0.7 * start + 0.3 * c) == target)
            return c;
    }
    return -1;
}

TEST(ClapFeatures, ZeroCrossingTurnCases) {
    struct Case {
        std::vector<int32_t> smoothed;
        std::vector<int32_t> decisions;
    };
    // The first two cases differ only at the end. The previous turn was at 16, so 33 lies 17 above
    // it and decides, while 31 lies exactly 15 above and does not.
    const Case cases[] = {
        {{14, 12, 16, 26, 34, 33}, {0, 0, 0, 0, 0, 1}},
        {{14, 12, 16, 26, 34, 31}, {0, 0, 0, 0, 0, 0}},
        // The first frame never decides, however far the count has moved.
        {{40, 30}, {0, 0}},
        {{10, 30, 50, 40}, {0, 0, 0, 1}},
    };
    const std::vector<float> zero(DCD_SPECTRUM_LEN, 0.0f);
    for (const Case& c : cases) {
        dcd_clap_feat_init();
        ret_result r{};
        for (size_t i = 0; i < c.smoothed.size(); ++i) {
            const int32_t count = CountFor(c.smoothed[i]);
            ASSERT_GE(count, 0) << c.smoothed[i];
            const int32_t decision = dcd_time_domain_featureEx(WithCrossings(count).data(), &r);
            // The silent spectrum is passed only to advance the frame count; while that is 0, time
            // decisions are suppressed.
            dcd_frequency_domain_featureEx(zero.data(), &r);
            ASSERT_EQ(r.zcrCount, count);
            ASSERT_EQ(dcd_feat_SmoothedCrossings(), c.smoothed[i]);
            EXPECT_EQ(decision, c.decisions[i]) << "frame " << i;
            EXPECT_EQ(r.zcrDecision, decision);
        }
    }
}

TEST(ClapFeatures, FirstFrameHasNoRiseAndNoTimeDecision) {
    dcd_clap_feat_init();
    std::mt19937 rng(7);
    // Loud noise has plenty of band energy, so a rise of 0 comes from the frame 0 rule and not
    // from weak input.
    Frame loud(DCD_FRAME_LEN);
    for (int16_t& v : loud)
        v = static_cast<int16_t>(std::uniform_int_distribution<int>(-20000, 20000)(rng));
    std::vector<float> spectrum(DCD_SPECTRUM_LEN);
    dcd_fe_fu_GetFeature(loud.data(), 0, spectrum.data());
    ret_result r{};
    Step(loud, spectrum, &r);
    EXPECT_EQ(r.zcrDecision, 0);
    EXPECT_EQ(r.highBandRise, 0.0f);
    EXPECT_EQ(r.steepRise, 0);
}

// Feature totals of frames from a 8 kHz signal.
std::vector<ret_result> Features(const std::vector<int16_t>& pcm) {
    // Both resets are needed: the first clears the sample the front end carries between frames,
    // the second the feature state.
    dcd_feat_init();
    dcd_clap_feat_init();
    std::vector<ret_result> out;
    std::vector<float> spectrum(DCD_SPECTRUM_LEN);
    for (size_t at = 0; at + DCD_FRAME_LEN <= pcm.size(); at += DCD_FRAME_LEN) {
        Frame f(pcm.begin() + at, pcm.begin() + at + DCD_FRAME_LEN);
        dcd_FeatureExt(f.data(), spectrum.data());
        ret_result r{};
        Step(f, spectrum, &r);
        out.push_back(r);
    }
    return out;
}

TEST(ClapFeatures, AClapRisesSteeplyAndATone) {
    std::mt19937 rng(3);
    struct Case {
        const char* name;
        ClapAudio::Signal clap;
    };
    const Case cases[] = {{"synthetic", ClapAudio::Clap(8000, rng)},
                          {"recorded", ClapAudio::RecordedClap(8000)}};
    for (const Case& c : cases) {
        // 8 frames of quiet room noise, then a clap at the start of frame 8.
        ClapAudio::Signal clapMix = ClapAudio::CleaningNoise(8000, 0.4, rng);
        for (double& v : clapMix)
            v *= 100.0;
        // 8 * 0.02 s is sample 1280, the exact start of frame 8. By then the first four frames
        // have set the noise estimate.
        ClapAudio::AddAt(&clapMix, c.clap, 8 * 0.02, 30000.0, 8000);
        const std::vector<ret_result> f = Features(ClapAudio::ToPcm(clapMix));
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(f[i].activity + f[i].continuousHigh + f[i].steepRise, 0)
                << c.name << " quiet frame " << i;
        // The clap frame: activity in the top bands and the steep onset the recogniser asks for;
        // the reverberant decay after it falls.
        EXPECT_EQ(f[8].activity, 1) << c.name;
        EXPECT_GT(f[8].highBandRise, 3.0f) << c.name;
        EXPECT_LT(f[9].highBandRise, 0.0f) << c.name;
    }

    ClapAudio::Signal tone(8000 * 4 / 10);
    // At 1000 Hz a 160-sample frame holds 20 periods, hence 40 crossings. The tone falls on bin 32
    // in band 12, below the bands that the high-band and activity decisions use.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 10000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 8000.0);
    const std::vector<ret_result> steady = Features(ClapAudio::ToPcm(tone));
    for (size_t i = 1; i < steady.size(); ++i) {
        EXPECT_EQ(steady[i].activity + steady[i].continuousHigh + steady[i].steepRise, 0)
            << "tone frame " << i;
        EXPECT_EQ(steady[i].zcrDecision, 0) << "tone frame " << i;
        EXPECT_NEAR(steady[i].zcrCount, 40, 1);
    }
}

}  // namespace
