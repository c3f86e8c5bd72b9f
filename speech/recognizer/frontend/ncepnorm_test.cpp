// The channel estimate: the decayed mean of its formula, its refusals, and frames that pass
// through unchanged.
#include "frontend/ncepnorm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/nerror_test_util.h"

namespace {

NFrame Frame(std::initializer_list<float> values) {
    NFrame f;
    f.resize(static_cast<unsigned int>(values.size()));
    unsigned int i = 0;
    for (float v : values)
        f[i++] = v;
    return f;
}

TEST(CepstralNorm, ConfigureRefusals) {
    NCepstralNorm norm;
    // The range may end exactly at the dimension: 0 + 13 is accepted, while 1 + 13 below is
    // refused.
    norm.configure(13, 0, 13, 1.0);
    EXPECT_EQ(
        ThrownText([&] { norm.configure(13, 1, 13, 1.0); }),
        "NCepstralNorm::configure() - this specification indexes static pars outside vector (1+13 > 13)");
    for (double decay : {1.5, -0.1, std::nan("")})
        EXPECT_EQ(ThrownText([&] { norm.configure(13, 0, 13, decay); }),
                  "NCepstralNorm::configure() - count decay must be between 0.0 and 1.0");
}

TEST(CepstralNorm, DecayedMeans) {
    const NFrame p = Frame({1.0f, 2.0f, 3.0f}), x1 = Frame({4.0f, -2.0f, 9.0f}),
                 x2 = Frame({-1.0f, 5.0f, 0.5f});
    // The range covers only the first two of three coefficients, so the third must report no mean,
    // seen below as negative zero.
    NCepstralNorm plain(3, 0, 2, 1.0);
    // The prior stands for two frames, so the first mean is (2 * 1 + 4) / 3 = 2 and the weight is
    // 3.
    plain.reset(p, 2.0);
    plain.newFrame(x1);
    NFrame mean = plain.getMean();
    EXPECT_DOUBLE_EQ(plain.getNFrames(), 3.0);
    EXPECT_FLOAT_EQ(mean[0], (2 * 1.0f + 4.0f) / 3);
    EXPECT_FLOAT_EQ(mean[1], (2 * 2.0f - 2.0f) / 3);
    EXPECT_TRUE(std::signbit(mean[2]) && mean[2] == 0.0f);

    NCepstralNorm decayed(3, 0, 3, 0.5);
    // Weight 0 drops the prior altogether. The two frames then give a weight of 1 * 0.5 + 1 = 1.5,
    // and the first mean is (0.5 * 4 - 1) / 1.5, about 0.667.
    decayed.reset(p, 0.0);
    decayed.newFrame(x1);
    decayed.newFrame(x2);
    mean = decayed.getMean();
    EXPECT_DOUBLE_EQ(decayed.getNFrames(), 1.5);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(mean[i], static_cast<float>((0.5 * x1[i] + x2[i]) / 1.5)) << i;

    NCepstralNorm model(3, 0, 3, 1.0);
    // No reset is needed first, as configuring already zeroes sums and weight. One frame at weight
    // 1 makes the mean the plain difference, 5, -7 and 8.5.
    model.newFrameAndModel(x1, x2);
    mean = model.getMean();
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(mean[i], x1[i] - x2[i]);
    // With the weight back at 0 the mean must be zero rather than the NaN of 0/0.
    model.scaleCounts(0.0);
    EXPECT_DOUBLE_EQ(model.getNFrames(), 0.0);
    mean = model.getMean();
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::signbit(mean[i]) && mean[i] == 0.0f);
    EXPECT_EQ(ThrownText([&] { model.scaleCounts(-1.0); }),
              "NCepstralNorm::configure() - scale factor must be +ve");
    EXPECT_EQ(ThrownText([&] { model.reset(p, -1.0); }),
              "NCepstralNorm::reset() - prior weight must be a +ve value");
    EXPECT_EQ(ThrownText([&] { model.reset(Frame({1.0f}), 1.0); }),
              "NCepstralNorm::reset() - prior size 1 does not match frame size 3 ");
}

TEST(CepstralNorm, ApplyOffsetCopiesBitForBit) {
    NCepstralNorm norm(3, 0, 3, 1.0);
    // Gives the estimate a large mean, so that any subtraction from the copied frame would show.
    norm.newFrame(Frame({100.0f, 200.0f, 300.0f}));
    // Negative zero and a subnormal value are picked because an ordinary comparison would miss a
    // lost sign or a tiny value flushed to zero; hence the memcmp. `out` starts with one element
    // to show that it takes the size of the input.
    const NFrame in = Frame({-0.0f, 1e-38f, 3.14159f});
    NFrame out = Frame({9.0f});
    norm.applyOffset(in, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::memcmp(&out[0], &in[0], 3 * sizeof(float)), 0);
    EXPECT_EQ(ThrownText([&] { norm.applyOffset(Frame({1.0f}), out); }),
              "NCepstralNorm::newFrame() - data size 1 does not match frame size 3 ");
}

}  // namespace
