// The statistical-model decision and the pitch estimate. Their state is process-wide: the cases
// run one after the other in this one process, each sequence starting at frame 0.
#include "frontend/nsvad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(NSVadTest, SilentSpectraHoldTheFloorsAndGiveNoSpeech) {
    struct Case {
        int length;
        int channels;
    };
    for (Case const& c : {Case{512, 26}, Case{256, 21}, Case{300, 26}}) {
        std::vector<float> spectrum(static_cast<size_t>(c.length), 0.0f);
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_EQ(detect_vad(spectrum.data(), nullptr, 10000, frame, c.length), 0);
            NSVadState const& s = nsvad_state();
            ASSERT_EQ(s.channels, c.channels);
            for (int ch = 0; ch < c.channels; ++ch) {
                EXPECT_EQ(s.inputPower[ch], 0.0625f);
                // The first four frames seed the noise at 16.0 before it is updated.
                if (frame <= 3) {
                    EXPECT_EQ(s.postSnr[ch], 0.0625f / 16.0f) << frame;
                } else {
                    EXPECT_GT(s.postSnr[ch], 0.0625f / 16.0f) << frame;
                }
            }
            // A likelihood product below one is raised to one, and below a million logs as 0.
            EXPECT_GE(s.glr, 1.0);
            EXPECT_EQ(s.logGlr, 0.0);
        }
    }
}

TEST(NSVadTest, ALoudToneAfterSilenceIsSpeech) {
    std::vector<float> quiet(512, 0.0f);
    for (int frame = 0; frame < 10; ++frame)
        detect_vad(quiet.data(), nullptr, 10000, frame, 512);
    std::vector<float> tone = quiet;
    for (int bin = 10; bin < 60; ++bin)
        tone[2 * bin] = 3000.0f;
    int speech = 0;
    for (int frame = 10; frame < 14; ++frame)
        speech += detect_vad(tone.data(), nullptr, 10000, frame, 512);
    EXPECT_GE(speech, 3);
    EXPECT_GT(nsvad_state().logGlr, 0.0);
}

TEST(NSVadTest, GainsStayBetweenTheFloorAndOne) {
    std::vector<float> quiet(512, 0.0f);
    detect_vad(quiet.data(), nullptr, 10000, 0, 512);  // frame 0 restores the floor
    const float floor = nsvad_state().gainFloor;
    EXPECT_EQ(floor, 0.2481510043144226f);
    for (float xi : {0.0f, 0.001f, 0.5f, 1.0f, 10.0f, 1000.0f})
        for (float gamma : {0.0f, 0.01f, 1.0f, 5.0f, 100.0f, 1.0e6f}) {
            const float gain = compute_gain(xi, gamma);
            EXPECT_GE(gain, floor) << xi << " " << gamma;
            EXPECT_LE(gain, 1.0f) << xi << " " << gamma;
        }
}

TEST(NSVadTest, UtilitiesDoWhatTheySay) {
    EXPECT_EQ(SAFE_EXP(-11.0f), 0.00004539993096841499f);
    EXPECT_EQ(SAFE_EXP(11.0f), 22026.46484375f);
    EXPECT_FLOAT_EQ(SAFE_EXP(1.0f), std::exp(1.0f));
    EXPECT_EQ(SAFE_SAP(-0.5f), 0.0f);
    EXPECT_EQ(SAFE_SAP(1.5f), 1.0f);
    EXPECT_EQ(SAFE_SAP(0.25f), 0.25f);
    float i0 = 0.0f, i1 = 0.0f;
    modified_bessel(1.0f, &i0, &i1);
    EXPECT_NEAR(i0, 1.2660659f, 1e-5f);
    EXPECT_NEAR(i1, 0.5651591f, 1e-5f);
    float x[3] = {1.0f, 1.0f, 2.0f};
    float memory = 0.0f;
    preemphasis(3, x, &memory);
    EXPECT_FLOAT_EQ(x[1], 0.2f);
    EXPECT_FLOAT_EQ(x[2], 1.2f);
    EXPECT_EQ(memory, 2.0f);
    memory = 0.0f;
    float y[2] = {1.0f, 1.0f};
    deemphasis(2, y, &memory);
    EXPECT_FLOAT_EQ(y[1], 1.8f);
    float z[2] = {5.0f, 6.0f};
    buffercopy(z, y, 2);
    EXPECT_EQ(y[1], 6.0f);
    bufferreset(z, 2);
    EXPECT_EQ(z[0], 0.0f);
    bufferreset(z, -1);
    buffercopy(y, z, 0);
    EXPECT_EQ(z[1], 0.0f);
}

// Pulses every `period` samples (of the samples the estimate analyses), `odd` elsewhere.
std::vector<int> Pulses(int count, int step, int period, int odd) {
    std::vector<int> samples(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        samples[i] = (i % step != 0) ? odd : ((i / step) % period == 0 ? 8000 : 0);
    return samples;
}

int Pitch(std::vector<int> samples) {
    // A long silence first settles the filter memory the estimate shares.
    std::vector<float> silence(4000, 0.0f);
    pre_process(silence.data(), static_cast<int>(silence.size()));
    return advCalPitch(samples.data(), 0, static_cast<int>(samples.size()));
}

TEST(NSVadTest, PitchLagsFollowThePulsesOfTheAnalysedSamples) {
    for (int period : {25, 50, 70}) {
        // 400 samples: only the even ones count.
        EXPECT_EQ(Pitch(Pulses(400, 2, period, 0)), period) << period;
        EXPECT_EQ(Pitch(Pulses(400, 2, period, 0)), Pitch(Pulses(400, 2, period, 3000))) << period;
        // 200 samples and fewer: all of them.
        EXPECT_EQ(Pitch(Pulses(200, 1, period, 0)), period) << period;
    }
    // A window of 160 samples leaves the end of the history as it was.
    const int lag = Pitch(Pulses(160, 1, 50, 0));
    EXPECT_GE(lag, 20);
    EXPECT_LE(lag, 143);
}

}  // namespace
