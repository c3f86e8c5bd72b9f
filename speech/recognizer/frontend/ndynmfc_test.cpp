// The difference stage: when frames come out, what constant and ramp inputs give, and how the
// end of input flushes the frames still owed.
#include "frontend/ndynmfc.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"

namespace {

NArray<int> Frame(int value, unsigned int dim = 13) {
    NArray<int> a(dim);
    for (unsigned int i = 0; i < dim; ++i)
        a[i] = value;
    return a;
}

// Frames out for `n` inputs of value f(t), isFrame and finish together.
template <class F>
std::vector<NArray<int>> Stream(NDynamicMFCC& stage, unsigned int n, F f) {
    std::vector<NArray<int>> out;
    for (unsigned int t = 0; t < n; ++t)
        if (stage.isFrame(Frame(f(t))))
            out.push_back(stage.getFrame());
    while (!stage.finish())
        out.push_back(stage.getFrame());
    return out;
}

TEST(DynamicMfcc, FirstFrameWithTheFifthInput) {
    NDynamicMFCC stage;
    stage.init(2, 2, 13);
    EXPECT_EQ(ThrownText([&] { stage.getFrame(); }), "NDynamicMFCC::getFrame() - no frame available");
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(stage.isFrame(Frame(100 * t)));
    ASSERT_TRUE(stage.isFrame(Frame(400)));
    NArray<int> const& frame = stage.getFrame();
    EXPECT_EQ(frame[0], 0);
    // The past padded by the first frame: (1 * (100 - 0) + 2 * (200 - 0)) / 10.
    EXPECT_EQ(frame[13], 50);
    EXPECT_EQ(ThrownText([&] { stage.isFrame(Frame(0, 12)); }),
              "NDynamicMFCC::isFrame() - Segmentation fault, input length should be 13, not 12");
}

TEST(DynamicMfcc, FrameCountsAndFlush) {
    const struct { unsigned int inputs, outputs; } cases[] = {{0, 0}, {4, 0}, {5, 5}, {6, 6}, {40, 40}};
    NDynamicMFCC stage;
    stage.init(2, 2, 13);
    for (auto const& c : cases)
        EXPECT_EQ(Stream(stage, c.inputs, [](unsigned int t) { return static_cast<int>(t); }).size(),
                  c.outputs)
            << c.inputs;
}

TEST(DynamicMfcc, ConstantAndRampInputs) {
    NDynamicMFCC stage;
    stage.init(2, 2, 13);
    for (NArray<int> const& frame : Stream(stage, 12, [](unsigned int) { return 777; }))
        for (unsigned int i = 13; i < 39; ++i)
            ASSERT_EQ(frame[i], 0);
    const std::vector<NArray<int>> ramp =
        Stream(stage, 12, [](unsigned int t) { return static_cast<int>(t) * 1000; });
    ASSERT_EQ(ramp.size(), 12u);
    for (unsigned int t = 0; t < 12; ++t) {
        EXPECT_EQ(ramp[t][0], static_cast<int>(t) * 1000);
        if (t >= 2 && t + 2 < 12)
            EXPECT_EQ(ramp[t][13], 1000) << t;
        else
            EXPECT_LT(ramp[t][13], 1000) << t;
    }
}

// A reset forgets the history of an utterance that never reached finish().
TEST(DynamicMfcc, ResetDropsAnUnfinishedUtterance) {
    NDynamicMFCC stage;
    stage.init(2, 2, 13);
    const std::vector<NArray<int>> fresh =
        Stream(stage, 8, [](unsigned int t) { return static_cast<int>(t * t); });
    for (int t = 0; t < 6; ++t)
        stage.isFrame(Frame(-5000));
    stage.reset();
    const std::vector<NArray<int>> again =
        Stream(stage, 8, [](unsigned int t) { return static_cast<int>(t * t); });
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t f = 0; f < fresh.size(); ++f)
        for (unsigned int i = 0; i < 39; ++i)
            EXPECT_EQ(again[f][i], fresh[f][i]);
}

// Differences of cepstra near the 32-bit limit keep their sign instead of wrapping.
TEST(DynamicMfcc, LargeStepsDoNotWrap) {
    NDynamicMFCC stage;
    stage.init(2, 2, 13);
    const std::vector<NArray<int>> out =
        Stream(stage, 10, [](unsigned int t) { return t < 5 ? -2000000000 : 2000000000; });
    for (NArray<int> const& frame : out)
        EXPECT_GE(frame[13], 0);
}

}  // namespace
