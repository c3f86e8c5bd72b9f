/*
 * Checks the corner descriptor, the sub-pixel refinement, the strength and the whole detector on
 * images computed in the tests, so that the expected values follow from the drawing. The
 * descriptor tests draw a function of position and pass it through Buffers, which holds the work
 * memory for one patch size. The detector tests draw bright squares and run GetDericheCorners
 * through a fixture that keeps the contour description and gradient images from one call to the
 * next. Several of them also compare the pools' block counts, because contours stay allocated
 * between calls while the other blocks must be given back.
 */
#include "deriche_feat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "fem_test_support.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
// The patch side for the sampling step 2 used here: 20 x 2.
constexpr int kN = 40;

// work points into the vectors beside it, so a copied Buffers would still write to the memory of
// its source. The integral needs (40 + 2 x 2 + 1)^2 = 45^2 entries, which 53^2 covers.
struct Buffers {
    std::vector<int32_t> patch = std::vector<int32_t>(41 * 41), integral = std::vector<int32_t>(53 * 53),
                         dx = std::vector<int32_t>(kN * kN), dy = dx, weights = dx;
    DescriptorWork_t work{};
    Buffers() {
        work = DescriptorWork_t{2, {}, patch.data(), integral.data(), dx.data(), dy.data(), weights.data()};
        gaussian(kN, kN, weights.data());
    }
    std::vector<int> Describe(const std::vector<uint8_t>& img, int x, int y, float angle) {
        descriptor1(img.data(), kW, kH, x, y, 2, angle, &work);
        return std::vector<int>(work.out, work.out + kDescriptorBytes);
    }
};

// f receives offsets from (cx, cy). Its value is clamped before the cast, so 260 becomes 255
// instead of wrapping to 4.
std::vector<uint8_t> Draw(const std::function<double(double, double)>& f, int cx, int cy) {
    std::vector<uint8_t> img(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            img[y * kW + x] =
                static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, f(x - cx, y - cy)))));
        }
    }
    return img;
}

double Distance(const std::vector<int>& a, const std::vector<int>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return std::sqrt(d);
}

double Norm(const std::vector<int>& a) {
    return Distance(a, std::vector<int>(a.size(), 0));
}

// The peak is 1.0 in Q10 at index 19. Row 0 lies 19 rows away, hence 19^2 = 361; with sigma about
// 19.02 the weight there is 0.607 x 1024, rounded to 622.
TEST(CornerDescriptor, GaussianTable) {
    std::vector<int32_t> w(kN * kN);
    gaussian(kN, kN, w.data());
    EXPECT_EQ(w[19 * kN + 19], 1024);
    float sigma = 39 * 0.4878049f;
    EXPECT_EQ(w[0 * kN + 19], static_cast<int32_t>(std::exp(-361.0f / (2 * sigma * sigma)) * 1024.0 + 0.5));
    EXPECT_EQ(w[19 * kN + 0], w[0 * kN + 19]);
}

TEST(CornerDescriptor, AxisAlignedPatchAndResponseCounts) {
    std::vector<uint8_t> img(kW * kH);
    for (int i = 0; i < kW * kH; ++i) {
        img[i] = static_cast<uint8_t>((i * 7) % 251);
    }
    std::vector<int32_t> patch(kN * kN);
    // Without a turn the patch covers offsets -19 to +20 around (100, 80). Horizontal neighbours
    // in the image differ, so a shift by one column would show.
    rot4(img.data(), kW, kH, patch.data(), 100, 80, 0.0f, 1.0f, kN);
    for (int r : {0, 7, 39}) {
        for (int k : {0, 19, 39}) {
            EXPECT_EQ(patch[r * kN + k], img[(80 - 19 + r) * kW + 100 - 19 + k] * 1024) << r << " " << k;
        }
    }
    std::vector<int32_t> integral(53 * 53), out(41 * 41);
    // The row length 45 is 40 + 4 + 1 and must be the same for the integral and both filters.
    // Sides of 40 and 41 are both expected to give 40 responses.
    integral_image(patch.data(), kN, 4, integral.data(), 45);
    EXPECT_EQ(Filter_2D_H(integral.data(), out.data(), kN, 4, 45), 40);
    EXPECT_EQ(Filter_2D_V(integral.data(), out.data(), 41, 4, 45), 40);
}

TEST(CornerDescriptor, UniformAndBorderPatches) {
    Buffers b;
    std::vector<uint8_t> grey(kW * kH, 90);
    // A uniform patch has no gradient, so its descriptor has length 0 and must come out as zeros
    // rather than be scaled to 127.
    EXPECT_EQ(b.Describe(grey, 160, 120, 0.3f), std::vector<int>(kDescriptorBytes, 0));
    // Near the border the samples outside are 0; what remains is still normalised to 127.
    auto blob =
        Draw([](double x, double y) { return 128 + 100 * std::sin(x / 5.0) * std::cos(y / 7.0); }, 0, 0);
    // Around (5, 6) the patch starts at column -14 and row -13, so part of it lies outside the
    // image.
    std::vector<int> d = b.Describe(blob, 5, 6, 0.0f);
    EXPECT_NEAR(Norm(d), 127.0, 5.0);
}

TEST(CornerDescriptor, TurnedPatternGivesTheSameDescriptorAtItsOrientation) {
    auto pattern = [](double x, double y) {
        return 120 + 80 * std::tanh(x / 4.0) * std::exp(-(x * x + y * y) / 300.0) +
               40 * std::tanh((y - 5) / 3.0);
    };
    Buffers b;
    std::vector<int> upright = b.Describe(Draw(pattern, 160, 120), 160, 120, 0.0f);
    for (float angle : {0.5f, 1.2f, -2.0f}) {
        double c = std::cos(angle), s = std::sin(angle);
        // The descriptor samples offset (k, r) at (k c + r s, -k s + r c): the pattern drawn that way.
        auto turned =
            Draw([&](double x, double y) { return pattern(c * x - s * y, s * x + c * y); }, 160, 120);
        // Putting the sampled offset into the drawing cancels the turn: c x - s y = k and s x + c
        // y = r, so the patch equals the upright one up to resampling. The descriptor at angle 0
        // is the control that shows the angle matters.
        std::vector<int> at_angle = b.Describe(turned, 160, 120, angle);
        std::vector<int> at_zero = b.Describe(turned, 160, 120, 0.0f);
        EXPECT_LT(Distance(at_angle, upright), 25.0) << angle;
        EXPECT_GT(Distance(at_zero, upright), 2 * Distance(at_angle, upright)) << angle;
    }
}

TEST(CornerDetector, PreciseCoordinatesOfAQuadraticPeak) {
    // With gy at 0 and gx positive in the window, the gradient magnitude is gx itself, a quadratic
    // whose peak is known.
    std::vector<int32_t> gx(9 * 9), gy(9 * 9, 0);
    auto fill = [&](double px, double py) {
        for (int v = -1; v <= 1; ++v) {
            for (int u = -1; u <= 1; ++u) {
                gx[(4 + v) * 9 + 4 + u] =
                    static_cast<int32_t>(50000 - 4000 * ((u - px) * (u - px) + (v - py) * (v - py)));
            }
        }
    };
    double x = 0, y = 0;
    fill(0.4, -0.3);
    ASSERT_EQ(GetPreciseCoords(gx.data(), gy.data(), 9, 4, 4, &x, &y), 1);
    EXPECT_NEAR(x, 4.4, 1e-3);
    EXPECT_NEAR(y, 3.7, 1e-3);
    fill(1.6, 0.0);  // the peak lies outside the 3 x 3 window
    // The -1 marks the outputs, to show that a refused refinement leaves x untouched.
    x = y = -1;
    EXPECT_EQ(GetPreciseCoords(gx.data(), gy.data(), 9, 4, 4, &x, &y), 0);
    EXPECT_EQ(x, -1);
}

class DetectorTest : public PooledTest {
protected:
    void SetUp() override {
        PooledTest::SetUp();
        // This block stays allocated during the tests, which accounts for the 1 in the expected
        // block counts. Zeroing it lets the first extraction start from an empty description.
        m_desc = static_cast<ContourDescription_t*>(StaticAlloc(&g_DscBuf, sizeof(ContourDescription_t)));
        std::memset(m_desc, 0, sizeof(*m_desc));
    }
    // count goes in as the number wanted and comes back as the number written. The capacity of 512
    // must match the size of m_records.
    int Detect(const std::vector<uint8_t>& img, int wanted, int scale = 100) {
        CornerFeature_t* records = m_records.data();
        int count = wanted;
        m_flags = 0;
        GetDericheCorners(img.data(), kW, kH, m_desc, m_gx.data(), m_gy.data(), m_mag.data(), &records,
                          &count, &m_flags, 512, scale);
        return count;
    }
    ContourDescription_t* m_desc = nullptr;
    std::vector<CornerFeature_t> m_records = std::vector<CornerFeature_t>(512);
    std::vector<int32_t> m_gx = std::vector<int32_t>(kW * kH), m_gy = m_gx, m_mag = m_gx;
    int m_flags = 0;
};

// Fills rows from (20, 20) and stops at count or when the image is full. With side 14 and spacing
// 36 a row holds 8 squares, so 24 make three rows.
std::vector<uint8_t> Squares(int count, int side, int spacing) {
    std::vector<uint8_t> img(kW * kH, 40);
    int placed = 0;
    for (int y = 20; y + side < kH - 20 && placed < count; y += spacing) {
        for (int x = 20; x + side < kW - 20 && placed < count; x += spacing, ++placed) {
            for (int r = y; r < y + side; ++r) {
                std::memset(&img[r * kW + x], 220, side);
            }
        }
    }
    return img;
}

TEST_F(DetectorTest, BlankImageGivesFlagsAndNoCorner) {
    std::vector<uint8_t> grey(kW * kH, 128);
    EXPECT_EQ(Detect(grey, 128), 0);
    EXPECT_GE(m_flags, 1);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 1}));
}

TEST_F(DetectorTest, SquaresGiveCentresVerticesAndMidpoints) {
    int count = Detect(Squares(1, 40, 60), 0);
    int types[5] = {};
    for (int i = 0; i < count; ++i) {
        ++types[m_records[i].type];
    }
    ASSERT_EQ(types[kCornerClosedContour], 1);
    EXPECT_NEAR(m_records[0].x / 100.0, 39.5, 1.0);  // centre of the square 20 .. 59
    EXPECT_NEAR(m_records[0].y / 100.0, 39.5, 1.0);
    EXPECT_GE(types[kCornerVertex], 4);
    EXPECT_EQ(types[kCornerLineMidpoint], 4);
    // The contours outlive the call: beside the description itself, one block per contour and one
    // more are expected.
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 1 + 1 + m_desc->count}));
}

TEST_F(DetectorTest, StrongestAreKeptWhenMoreAreFound) {
    std::vector<uint8_t> img = Squares(24, 14, 36);
    int all = Detect(img, 0);
    ASSERT_GT(all, 20);
    std::vector<int> strengths;
    for (int i = 0; i < all; ++i) {
        strengths.push_back(m_records[i].strength);
    }
    // Sorting through reverse iterators gives descending order, the order in which the detector is
    // expected to return a limited selection.
    std::sort(strengths.rbegin(), strengths.rend());
    ASSERT_EQ(Detect(img, 20), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(m_records[i].strength, strengths[i]);
    }
    EXPECT_EQ(Detect(img, all + 5), all);  // fewer found than wanted: all kept in the order found
    EXPECT_EQ(m_records[0].type, kCornerClosedContour);
}

TEST(CornerStrength, MeanSquaredMagnitudeSaturates) {
    struct Case {
        int value, x, y;
        uint16_t strength;
    } cases[] = {
        {100, 50, 50, 12656},  // 81 x 100^2 / 64
        {300, 50, 50, 65535},  // 113,906 would wrap to 48,370 in 16 bits
        {100, 0, 0, 15625},    // window clamped to 5 x 5: 25 x 100^2 / (4 x 4)
    };
    // The divisor is (columns - 1) x (rows - 1) of the clamped window, and the fraction is cut
    // off: 12,656.25 gives 12,656.
    for (const Case& c : cases) {
        std::vector<int32_t> mag(kW * kH, c.value);
        EXPECT_EQ(corner_strength(mag.data(), kW, kH, c.x, c.y), c.strength) << c.value;
    }
}

TEST_F(DetectorTest, GrownArrayHoldsTheSameRecords) {
    std::vector<uint8_t> img = Squares(6, 24, 50);
    int given = Detect(img, 0);
    ASSERT_GT(given, 0);
    std::vector<int> before = BlocksInUse();
    CornerFeature_t* grown = nullptr;
    int count = 0;
    int flags = 0;
    GetDericheCorners(img.data(), kW, kH, m_desc, m_gx.data(), m_gy.data(), m_mag.data(), &grown, &count,
                      &flags, 0, 100);
    ASSERT_EQ(count, given);
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < count; ++i) {
        const CornerFeature_t& a = grown[i];
        const CornerFeature_t& b = m_records[i];
        EXPECT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y && a.orientation == b.orientation &&
                    a.strength == b.strength &&
                    std::memcmp(a.descriptor, b.descriptor, kDescriptorBytes) == 0)
            << i;
    }
    // The grown array belongs to the caller. Freeing it must bring the counts back to those taken
    // after the first extraction.
    StaticFree(&g_FEMBufs, grown);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST_F(DetectorTest, ExhaustedPoolsWriteNoRecordAndKeepNothing) {
    std::vector<uint8_t> img = Squares(4, 30, 60);
    std::vector<int> before = BlocksInUse();
    // Leaves at most 1,000 bytes in the pool. The type 99 set below is no corner type, so finding
    // it unchanged shows that no record was written.
    void* filler = StaticAlloc(&g_FEMBufs, g_FEMBufs.size - 1000);
    ASSERT_NE(filler, nullptr);
    m_records[0].type = 99;
    EXPECT_EQ(Detect(img, 128), 0);
    EXPECT_EQ(m_records[0].type, 99);
    StaticFree(&g_FEMBufs, filler);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST_F(DetectorTest, ThousandExtractionsLeaveThePoolsAsBefore) {
    std::vector<uint8_t> img = Squares(12, 20, 50);
    Detect(img, 128);
    // The baseline is taken after one extraction because that one leaves its contours allocated.
    // Unchanged peaks also show that repeated calls do not creep further into the pools.
    std::vector<int> after_first = BlocksInUse();
    int peak_img = g_ImgBufs.peak_end, peak_fem = g_FEMBufs.peak_end;
    for (int i = 0; i < 1000; ++i) {
        Detect(img, 128);
    }
    EXPECT_EQ(BlocksInUse(), after_first);
    EXPECT_EQ(g_ImgBufs.peak_end, peak_img);
    EXPECT_EQ(g_FEMBufs.peak_end, peak_fem);
    clear_desc_info(m_desc);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 1}));
}

}  // namespace
