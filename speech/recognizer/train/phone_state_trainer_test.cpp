#include "train/phone_state_trainer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Phone 0 rises through three levels, phone 1 stays at -20; phone 2 never occurs.
OSAC::STrainingUtterance Utterance(int32_t frames0, int32_t frames1, uint32_t seed) {
    OSAC::STrainingUtterance u;
    uint32_t state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) % 1000) / 1000.0f - 0.5f;
    };
    for (int32_t t = 0; t < frames0; ++t) {
        const float level = static_cast<float>(10 * (3 * t / frames0));
        u.frames.push_back(level + noise());
        u.frames.push_back(noise());
    }
    for (int32_t t = 0; t < frames1; ++t) {
        u.frames.push_back(-20.0f + noise());
        u.frames.push_back(5.0f + noise());
    }
    u.segments.push_back({0, frames0, 0});
    u.segments.push_back({frames0, frames0 + frames1, 1});
    return u;
}

}  // namespace

TEST(PhoneStateTrainerTest, StatesFollowTheThirdsOfEachSegment) {
    std::vector<OSAC::STrainingUtterance> utterances;
    for (uint32_t i = 0; i < 6; ++i)
        utterances.push_back(Utterance(9, 6, i + 1));
    // A segment beyond the frames and one of an unknown phone are left out.
    utterances[0].segments.push_back({15, 40, 1});
    utterances[0].segments.push_back({0, 3, 7});
    OSAC::SPhoneStateTraining options;
    options.gmm.components = 4;
    const OSAC::SPhoneStateModels trained = OSAC::TrainPhoneStates({"a", "b", "c"}, 2, utterances, options);
    ASSERT_EQ(trained.models.mixtures.size(), 9u);
    ASSERT_EQ(trained.missing, std::vector<std::string>{"c"});
    // Each third of phone a has its own level.
    for (size_t k = 0; k < 3; ++k) {
        const OSAC::SPooledMixture& m = trained.models.mixtures[k];
        double mean = 0;
        for (size_t c = 0; c < m.gaussians.size(); ++c)
            mean += m.weights[c] * trained.models.pool[m.gaussians[c]].mean[0];
        EXPECT_NEAR(mean, 10.0 * static_cast<double>(k), 1.0) << k;
    }
    // Three frames per state of a, two per state of b; the lacking phone gets the shortest.
    EXPECT_DOUBLE_EQ(trained.durations[0], 3.0);
    EXPECT_DOUBLE_EQ(trained.durations[4], 2.0);
    EXPECT_DOUBLE_EQ(trained.durations[8], 1.5);
    // Few frames allow few components: every state has at most its frames, at most four.
    for (const OSAC::SPooledMixture& m : trained.models.mixtures) {
        EXPECT_GE(m.gaussians.size(), 1u);
        EXPECT_LE(m.gaussians.size(), 4u);
        for (uint32_t g : m.gaussians)
            for (double v : trained.models.pool[g].variance)
                EXPECT_GE(v, options.gmm.varianceFloor);
    }
    EXPECT_EQ(trained.HmmText().substr(0, trained.HmmText().find('\n')),
              "a\t3\t0\t3.000000\t1\t3.000000\t2\t3.000000");
    EXPECT_EQ(trained.RulesText(), "a\ta\nb\tb\nc\tc\n");
    // One seed, one result.
    const OSAC::SPhoneStateModels again = OSAC::TrainPhoneStates({"a", "b", "c"}, 2, utterances, options);
    ASSERT_EQ(again.models.pool.size(), trained.models.pool.size());
    for (size_t g = 0; g < again.models.pool.size(); ++g)
        EXPECT_EQ(again.models.pool[g].mean, trained.models.pool[g].mean);
}

// Every dimension's floor is a share of that dimension's variance over all frames: phone a's
// states spread far less than the frames do, and end at the floor of each dimension.
TEST(PhoneStateTrainerTest, RelativeFloorsFollowEachDimensionsSpread) {
    std::vector<OSAC::STrainingUtterance> utterances;
    for (uint32_t i = 0; i < 6; ++i)
        utterances.push_back(Utterance(30, 20, i + 1));
    std::vector<double> sum(2, 0.0), square(2, 0.0);
    double n = 0;
    for (const OSAC::STrainingUtterance& u : utterances)
        for (size_t i = 0; i < u.frames.size(); i += 2, ++n)
            for (size_t j = 0; j < 2; ++j) {
                sum[j] += u.frames[i + j];
                square[j] += static_cast<double>(u.frames[i + j]) * u.frames[i + j];
            }
    OSAC::SPhoneStateTraining options;
    options.gmm.components = 1;
    options.gmm.varianceFloor = 0.01;
    options.relativeVarianceFloor = 0.05;
    const OSAC::SPhoneStateModels trained = OSAC::TrainPhoneStates({"a", "b", "c"}, 2, utterances, options);
    for (size_t j = 0; j < 2; ++j) {
        const double floor = 0.05 * (square[j] / n - (sum[j] / n) * (sum[j] / n));
        ASSERT_GT(floor, 0.1) << j;  // far above the noise of a state and the absolute floor
        for (size_t m = 0; m < 6; ++m)
            for (uint32_t g : trained.models.mixtures[m].gaussians)
                EXPECT_NEAR(trained.models.pool[g].variance[j], floor, 1e-9 * floor) << m << " " << j;
    }
}

// A pause (phone 0) of `before` frames, a word (phone 1) of 9, a pause of `after`: the three
// frames after the word hold 50, the three before it -50, the other pause frames 0.
OSAC::STrainingUtterance PausedWord(int32_t before, int32_t after, uint32_t seed) {
    OSAC::STrainingUtterance u;
    uint32_t state = seed;
    auto push = [&](float level) {
        state = state * 1664525u + 1013904223u;
        u.frames.push_back(level + static_cast<float>((state >> 8) % 1000) / 1000.0f - 0.5f);
    };
    for (int32_t t = 0; t < before; ++t)
        push(t >= before - 3 ? -50.0f : 0.0f);
    for (int32_t t = 0; t < 9; ++t)
        push(20.0f);
    for (int32_t t = 0; t < after; ++t)
        push(t < 3 ? 50.0f : 0.0f);
    u.segments = {{0, before, 0}, {before, before + 9, 1}, {before + 9, before + 9 + after, 0}};
    return u;
}

// With edge frames the pause's first state learns only the frames just after speech and its
// last only those just before it (a pause at the utterance's edge gives them none); without, or
// in a pause too short for both edges and a middle, each state takes a third.
TEST(PhoneStateTrainerTest, APausesEdgeStatesTakeTheFramesBesideSpeech) {
    const struct {
        int32_t edge, before, after;
        double means[3], durations[3];
    } cases[] = {
        {3, 10, 12, {50.0, 0.0, -50.0}, {3.0, 8.0, 3.0}},
        {0, 12, 12, {18.75, 0.0, -18.75}, {4.0, 4.0, 4.0}},
        {3, 10, 3, {50.0, 6.25, -25.0}, {1.5, 4.0, 2.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        std::vector<OSAC::STrainingUtterance> utterances;
        for (uint32_t i = 0; i < 4; ++i)
            utterances.push_back(PausedWord(c.before, c.after, i + 1));
        OSAC::SPhoneStateTraining options;
        options.gmm.components = 1;
        options.pausePhone = 0;
        options.pauseEdgeFrames = c.edge;
        const OSAC::SPhoneStateModels trained = OSAC::TrainPhoneStates({"sil", "a"}, 1, utterances, options);
        for (size_t k = 0; k < 3; ++k) {
            const OSAC::SPooledMixture& m = trained.models.mixtures[k];
            EXPECT_NEAR(trained.models.pool[m.gaussians[0]].mean[0], c.means[k], 0.5) << k;
            EXPECT_DOUBLE_EQ(trained.durations[k], c.durations[k]) << k;
        }
        // The word's states keep their thirds.
        EXPECT_DOUBLE_EQ(trained.durations[3], 3.0);
    }
}
