/*
 * Checks the contrast stretch, the exposure flags, both dark-image compensations and the smoothing
 * on small synthetic images whose results can be worked out by hand. Helpers draw the images and
 * count their levels, and the fixture sets up the buffers before a test and releases them
 * afterwards, so a test may leave the image pool full. Output buffers are often prefilled with an
 * odd value to show which pixels were left unwritten. Comparing g_ImgBufs.blocks before and after
 * a call shows whether scratch blocks were given back.
 */
#include "contr_adj_smooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "static_mem_bufs.h"

namespace {

// Tests that call ExhaustImagePool never free those blocks themselves; they rely on TearDown to
// release the buffers.
class ContrAdjSmoothTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, InitAllBufs(320, 240, 0, 32)); }
    void TearDown() override { ReleaseAllBufs(); }
};

using Image_t = std::vector<uint8_t>;

// A w x h image of `fill` with the first pixels (row-major) set from `lead` = {count, value} pairs.
Image_t Levels(int w, int h, uint8_t fill, std::vector<std::pair<int, uint8_t>> lead = {}) {
    // The pairs fill the image in order from the first pixel, and their counts must not add up to
    // more than w * h, since the writes are unchecked.
    Image_t image(static_cast<size_t>(w * h), fill);
    size_t at = 0;
    for (const auto& part : lead) {
        for (int i = 0; i < part.first; ++i) {
            image[at++] = part.second;
        }
    }
    return image;
}

// Calls pixel(x, y), column first, in row-major order.
Image_t Drawn(int w, int h, const std::function<uint8_t(int, int)>& pixel) {
    Image_t image(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image[static_cast<size_t>(y * w + x)] = pixel(x, y);
        }
    }
    return image;
}

// Supplies the histogram that hist_widening expects from its caller, counted here independently of
// the tested code.
void HistogramOf(const Image_t& image, int32_t hist[256]) {
    std::fill(hist, hist + 256, 0);
    for (uint8_t v : image) {
        ++hist[v];
    }
}

// Takes every block the image pool can give.
void ExhaustImagePool() {
    // Ends when the pool refuses a 16-byte block. The pointers are dropped, so a test that needs
    // room again has to find a block through the pool's own offsets.
    while (StaticAlloc(&g_ImgBufs, 16) != nullptr) {
    }
}

TEST_F(ContrAdjSmoothTest, StretchMapsThePercentileLevelsToTheEnds) {
    struct Case {
        const char* name;
        Image_t image;
        double high;
        std::vector<std::pair<uint8_t, uint8_t>> expected;  // source level -> stretched level
    } cases[] = {
        // All below 200: the 5 % and 95 % levels (9 and 189 of 0..199) go to 0 and 255.
        {"all below 200",
         Drawn(200, 10, [](int x, int) { return static_cast<uint8_t>(x); }),
         0.95,
         {{0, 0}, {9, 0}, {10, 1}, {99, 127}, {189, 255}, {199, 255}}},
        {"one grey level", Levels(40, 40, 77), 0.95, {{77, 0}}},
        // 1 % at 255 and 3 % at 150: the highlights make the high fraction 0.98, whose level is 150.
        {"highlights",
         Levels(100, 100, 50, {{100, 255}, {300, 150}}),
         0.95,
         {{50, 0}, {150, 255}, {255, 255}}},
        // 0.4 % at 255 leave it at 0.95, whose level is 50 like the 5 % level: a shift only.
        {"few highlights", Levels(100, 100, 50, {{40, 255}, {300, 150}}), 0.95, {{50, 0}, {150, 100}}},
    };
    // With 2000 pixels, ten per level, the 5 % target of 100 is reached at level 9 and the 95 %
    // target of 1900 at level 189. Level 99 gives (90 x 92842 + 32768) / 65536, just under 128,
    // hence the expected 127.
    for (const Case& c : cases) {
        int32_t hist[256];
        HistogramOf(c.image, hist);
        // The case whose name starts with 'a' is 200 wide; the others are square, 40 or 100 on a
        // side. A new case has to fit this rule or the height comes out wrong.
        const int w = c.name[0] == 'a' ? 200 : static_cast<int>(std::sqrt(c.image.size()));
        Image_t out(c.image.size());
        hist_widening(c.image.data(), w, static_cast<int>(c.image.size()) / w, hist, c.high, 0.05,
                      out.data());
        for (const auto& level : c.expected) {
            // The stretch depends on the level alone, so the first pixel of a level stands for the
            // rest. The assertion below stops a case that lists a level its image lacks.
            const size_t at =
                static_cast<size_t>(std::find(c.image.begin(), c.image.end(), level.first) - c.image.begin());
            ASSERT_LT(at, c.image.size()) << c.name;
            EXPECT_EQ(level.second, out[at]) << c.name << ": level " << int{level.first};
        }
    }
}

TEST_F(ContrAdjSmoothTest, ExposureFlagsAndModes) {
    struct Case {
        const char* name;
        Image_t image;
        int mode;
        int32_t flags;
        // Whether dst is written at all: an unknown mode writes it when highlights are at most 0.5
        // %, as with 10 pixels of 10000, but not at 1 %.
        bool written;
    } cases[] = {
        {"1 % at 255, rest 50", Levels(100, 100, 50, {{100, 255}}), 0, 1 + 4 + 2, true},
        {"every pixel 240", Levels(100, 100, 240), 0, 1 + 2, true},
        {"mid grey, no highlights", Levels(100, 100, 120), 0, 1, true},
        {"half highlights", Levels(100, 100, 120, {{5000, 250}}), 0, 1, true},
        {"no highlights, any mode", Levels(100, 100, 120, {{10, 250}}), 9, 1, true},
        {"highlights, unknown mode", Levels(100, 100, 120, {{100, 250}}), 9, 1 + 4, false},
        {"bright image, mode 1", Levels(100, 100, 120, {{100, 250}}), 1, 1 + 4, true},
        {"bright image, mode 2", Levels(100, 100, 120, {{100, 250}}), 2, 1 + 4, true},
    };
    for (const Case& c : cases) {
        // 33 marks untouched pixels; no case stretches to an image of 33 throughout, so equality
        // with the prefill means nothing was written.
        Image_t out(c.image.size(), 33);
        // Modes 1 and 2 borrow a work image even for a bright source, so the block count must
        // return to this value.
        const int blocks = g_ImgBufs.blocks;
        EXPECT_EQ(c.flags, image_transform(c.image.data(), 100, 100, out.data(), c.mode)) << c.name;
        EXPECT_EQ(blocks, g_ImgBufs.blocks) << c.name << ": the work image was kept";
        EXPECT_EQ(!c.written, out == Image_t(out.size(), 33)) << c.name;
    }
    // A bright image in modes 1 and 2 is stretched as in mode 0.
    const Image_t bright =
        Drawn(100, 100, [](int x, int y) { return static_cast<uint8_t>(x + y > 190 ? 250 : 80 + x); });
    Image_t plain(bright.size()), local(bright.size()), logarithmic(bright.size());
    image_transform(bright.data(), 100, 100, plain.data(), 0);
    image_transform(bright.data(), 100, 100, local.data(), 1);
    image_transform(bright.data(), 100, 100, logarithmic.data(), 2);
    EXPECT_EQ(plain, local);
    EXPECT_EQ(plain, logarithmic);
}

TEST_F(ContrAdjSmoothTest, CompensationModesNeedAWorkImage) {
    // The 100 highlights are 1.9 % of 5400 pixels. With 0.5 % or fewer, modes 1 and 2 would take
    // the plain stretch before asking for memory, and the -1 would not appear.
    const Image_t dark = Levels(90, 60, 30, {{100, 255}});
    ExhaustImagePool();
    Image_t out(dark.size(), 33);
    for (int mode : {1, 2}) {
        EXPECT_EQ(-1, image_transform(dark.data(), 90, 60, out.data(), mode)) << mode;
    }
    EXPECT_EQ(1 + 4 + 2, image_transform(dark.data(), 90, 60, out.data(), 0)) << "mode 0 takes no memory";
}

// The logarithmic mode stretches the compressed image by its own levels: a dark ramp comes out
// spread over the whole range, not saturated by the levels of the original.
TEST_F(ContrAdjSmoothTest, LogarithmicModeOnADarkImage) {
    // The 60 pixels at 255 are 0.6 % of the image, just enough to get past the plain stretch; the
    // remaining levels, 10 to 59, keep the mean dark.
    const Image_t dark = Drawn(
        100, 100, [](int x, int y) { return static_cast<uint8_t>(y == 0 && x < 60 ? 255 : 10 + x / 2); });
    Image_t out(dark.size());
    ASSERT_EQ(1 + 4 + 2, image_transform(dark.data(), 100, 100, out.data(), 2));
    // The logarithm moves levels 10 to 59 to 100 to 177. Stretched by the original percentiles, 12
    // and 59, all of them would saturate; by their own, 108 and 177, roughly 260 pixels reach 255
    // and 594 reach 0.
    const long saturated = std::count(out.begin(), out.end(), 255);
    const long black = std::count(out.begin(), out.end(), 0);
    EXPECT_LT(saturated, 1000);
    EXPECT_LT(black, 1000);
    EXPECT_EQ(0, *std::min_element(out.begin(), out.end()));
    // The compared pixels have source levels 40 and 30.
    EXPECT_GT(out[50 * 100 + 60], out[50 * 100 + 40]) << "the order of grey levels is kept";
}

// The local-mean mode evens out lighting: a dark half and a darker half come out with close means.
TEST_F(ContrAdjSmoothTest, LocalMeanModeEvensOutLighting) {
    const int w = 240, h = 90;
    // The left half holds levels 15 to 23 and the right half 45 to 53. The 120 pixels at 255 are
    // 0.56 % of 21600, so the compensation is reached, and both sides divide by 3, so no pixel
    // falls outside the blocks.
    const Image_t dark = Drawn(w, h, [](int x, int y) {
        const int base = x < 120 ? 15 : 45;
        return static_cast<uint8_t>(y == 0 && x < 120 ? 255 : base + (x * 7 + y * 3) % 9);
    });
    Image_t out(dark.size());
    ASSERT_EQ(1 + 4 + 2, image_transform(dark.data(), w, h, out.data(), 1));
    double left = 0.0, right = 0.0;
    // The sampled columns stay 30 pixels away from the middle and the sides. A window covers 20
    // reduced pixels, 60 source pixels, so the gains used here come from windows lying within one
    // half.
    for (int y = 30; y < 60; ++y) {
        for (int x = 30; x < 90; ++x) {
            left += out[static_cast<size_t>(y * w + x)];
            right += out[static_cast<size_t>(y * w + x + 120)];
        }
    }
    EXPECT_LT(std::fabs(left - right) / right, 0.25) << left << " " << right;
}

TEST_F(ContrAdjSmoothTest, WindowGainsAndABlackWindow) {
    // 30 x 24 with a black 12 x 10 patch in the top-left corner.
    const int w = 30, h = 24, win = 10;
    // The black patch holds three whole windows, at columns 0 to 2 of row 0; these are the ones
    // with sum 0.
    const Image_t image =
        Drawn(w, h, [](int x, int y) { return static_cast<uint8_t>(x < 12 && y < 10 ? 0 : 90); });
    // There are 20 x 14 = 280 positions; the 8 extra entries keep -7 unless the function writes
    // too far.
    std::vector<double> gains((w - win) * (h - win) + 8, -7.0);
    ASSERT_EQ(0, norm_mean_zoom_image(image.data(), w, h, win, win, gains.data()));
    double total = 0.0;
    for (uint8_t v : image) {
        total += v;
    }
    // The function truncates its target to a whole number, so the expected value does too: mean 75
    // times 100 pixels is 7500.
    const double target = std::floor(total / (w * h) * win * win);
    for (int r = 0; r < h - win; ++r) {
        for (int c = 0; c < w - win; ++c) {
            // Adds up the whole window afresh at each position, so a drift in the function's
            // running sums would show.
            double sum = 0.0;
            for (int y = r; y < r + win; ++y) {
                for (int x = c; x < c + win; ++x) {
                    sum += image[static_cast<size_t>(y * w + x)];
                }
            }
            const double expected = sum > 0.0 ? target / sum : 1.0;
            EXPECT_DOUBLE_EQ(expected, gains[static_cast<size_t>(r * (w - win) + c)]) << c << "," << r;
        }
    }
    EXPECT_EQ(1.0, gains[0]) << "a window of sum 0 keeps its pixels";
    EXPECT_EQ(-7.0, gains[(w - win) * (h - win)]) << "one gain per window position";
}

TEST_F(ContrAdjSmoothTest, RestoreAppliesGainsBlockByBlock) {
    // 7 x 4 in blocks of 3: two blocks across, one down; the last column and row stay as dst was.
    const Image_t src = Levels(7, 4, 100);
    // 100 x 0.5 gives 50, and 100 x 3.0 = 300 saturates at 255.
    const double gains[] = {0.5, 3.0};
    Image_t dst(src.size(), 9);
    ASSERT_EQ(0, norm_image_restore(src.data(), 7, 4, gains, dst.data(), 3));
    const Image_t expected = {50, 50, 50, 255, 255, 255, 9, 50, 50, 50, 255, 255, 255, 9,
                              50, 50, 50, 255, 255, 255, 9, 9,  9,  9,  9,   9,   9,   9};
    EXPECT_EQ(expected, dst);
}

TEST_F(ContrAdjSmoothTest, ZoomingAndMirrorPadding) {
    // The seventh column fits no whole block of 3 and is dropped, leaving a 2 x 1 result.
    const Image_t src = {0, 3, 6, 1, 9, 9, 9, 2, 3, 5, 3, 9, 9, 9, 4, 6, 7, 5, 9, 9, 9};  // 7 x 3
    int w = 7, h = 3;
    uint8_t* zoomed = image_zooming(src.data(), &w, &h, 3);
    ASSERT_NE(nullptr, zoomed);
    EXPECT_EQ(2, w);
    EXPECT_EQ(1, h);
    EXPECT_EQ(4, zoomed[0]);  // 0+3+6 + 2+3+5 + 4+6+7 = 36, over 9
    EXPECT_EQ(7, zoomed[1]);  // 1+9+9 + 3+9+9 + 5+9+9 = 63, over 9
    StaticFree(&g_ImgBufs, zoomed);
    EXPECT_EQ(nullptr, image_zooming(src.data(), &w, &h, 0));
    // Still the reduced width from the first call: a refused factor leaves the sizes alone.
    EXPECT_EQ(2, w);

    const Image_t row = {1, 2, 3};
    w = 3;
    h = 1;
    uint8_t* padded = BoardMir_8(2, 2, row.data(), &w, &h);
    ASSERT_NE(nullptr, padded);
    ASSERT_EQ(7, w);
    ASSERT_EQ(5, h);
    // The source has a single row, so the two padding rows above and below all reflect to it and
    // the five rows are equal.
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(Image_t({2, 1, 1, 2, 3, 3, 2}), Image_t(padded + y * w, padded + (y + 1) * w))
            << "row " << y;
    }
    StaticFree(&g_ImgBufs, padded);

    ExhaustImagePool();
    w = 3;
    h = 1;
    // Both calls have valid arguments here and fail for lack of room alone, so the sizes must stay
    // 3 and 1.
    EXPECT_EQ(nullptr, BoardMir_8(2, 2, row.data(), &w, &h));
    EXPECT_EQ(nullptr, image_zooming(src.data(), &w, &h, 1));
    EXPECT_EQ(3, w);
    EXPECT_EQ(1, h);
}

TEST_F(ContrAdjSmoothTest, LogarithmicGreyScale) {
    const Image_t src = {0, 1, 10, 100, 255, 3};
    Image_t dst(src.size(), 42);
    // The 42 survives where the source is 0, because that pixel is skipped, whereas level 1 is
    // written as 0. Level 3 gives 47.7, rounded to 48.
    ASSERT_EQ(0, image_log(src.data(), 6, 1, dst.data()));
    EXPECT_EQ(Image_t({42, 0, 100, 200, 241, 48}), dst);
}

TEST_F(ContrAdjSmoothTest, GaussianSmoothing) {
    const int w = 40, h = 30;
    const int blocks = g_ImgBufs.blocks;
    // A flat image stays flat up to its borders, where the kernel is renormalised.
    const Image_t flat = Levels(w, h, 123);
    uint8_t* smooth = gaus_filter(flat.data(), w, h, 1.5);
    ASSERT_NE(nullptr, smooth);
    // Exact equality holds because each pixel is divided by the weights it used: (123 x used +
    // used / 2) / used is 123 at corners as well.
    EXPECT_EQ(flat, Image_t(smooth, smooth + w * h));
    StaticFree(&g_ImgBufs, smooth);
    // An impulse spreads into a symmetric bell that keeps its sum.
    Image_t impulse = Levels(w, h, 0);
    // Sigma 1 gives radius 3, and the impulse lies farther than that from the borders, so no
    // clipping disturbs the symmetry.
    impulse[15 * w + 20] = 255;
    smooth = gaus_filter(impulse.data(), w, h, 1.0);
    ASSERT_NE(nullptr, smooth);
    const auto at = [&](int x, int y) { return int{smooth[y * w + x]}; };
    EXPECT_GT(at(20, 15), at(21, 15));
    EXPECT_GT(at(21, 15), at(22, 15));
    EXPECT_EQ(at(21, 15), at(19, 15));
    EXPECT_EQ(at(20, 16), at(20, 14));
    EXPECT_EQ(at(21, 15), at(20, 16));
    int sum = 0;
    for (int i = 0; i < w * h; ++i) {
        sum += smooth[i];
    }
    // The tolerance covers the rounding of each output pixel to a whole level.
    EXPECT_NEAR(255, sum, 12);
    StaticFree(&g_ImgBufs, smooth);
    EXPECT_EQ(blocks, g_ImgBufs.blocks);

    EXPECT_EQ(nullptr, gaus_filter(flat.data(), w, h, 0.0));
    ExhaustImagePool();
    const int full = g_ImgBufs.blocks;
    StaticFree(&g_ImgBufs, g_ImgBufs.aligned_base + g_ImgBufs.offsets[full - 1]);
    EXPECT_EQ(nullptr, gaus_filter(flat.data(), w, h, 1.5)) << "room for the kernel, none for the image";
    // Any scratch block still held after the failure would raise the count above full - 1.
    EXPECT_EQ(full - 1, g_ImgBufs.blocks) << "the kernel was not given back";
}

}  // namespace
