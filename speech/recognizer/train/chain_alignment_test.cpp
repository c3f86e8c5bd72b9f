// Flat starts and Viterbi alignments of frames to state chains.
#include "train/chain_alignment.h"

#include <gtest/gtest.h>

namespace {

TEST(ChainAlignment, FlatStartCutsEvenly) {
    EXPECT_EQ(OSAC::FlatStartAlignment(6, 3), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(OSAC::FlatStartAlignment(5, 2), (std::vector<int32_t>{0, 0, 0, 1, 1}));
    EXPECT_TRUE(OSAC::FlatStartAlignment(2, 3).empty());
    EXPECT_TRUE(OSAC::FlatStartAlignment(2, 0).empty());
}

TEST(ChainAlignment, ViterbiFollowsTheFramesThatFitEachState) {
    // Frames carry the state that fits them; a frame fits its own state best.
    struct Case {
        std::vector<int32_t> fits;
        int32_t states;
        std::vector<int32_t> path;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 2, 2}, 3, {0, 0, 0, 1, 2, 2}},
        {{0, 1, 1, 1, 1, 2}, 3, {0, 1, 1, 1, 1, 2}},
        // Every state takes a frame even where none fits it.
        {{0, 0, 0, 2}, 3, {0, 0, 1, 2}},
        {{0, 1, 2}, 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const auto score = [&](int32_t s, int32_t t) { return s == c.fits[t] ? 0.0 : -10.0; };
        double total = 0;
        EXPECT_EQ(OSAC::ViterbiChainAlignment(static_cast<int32_t>(c.fits.size()), c.states, score, &total),
                  c.path);
        EXPECT_LE(total, 0.0);
    }
    EXPECT_TRUE(OSAC::ViterbiChainAlignment(2, 3, [](int32_t, int32_t) { return 0.0; }).empty());
}

}  // namespace
