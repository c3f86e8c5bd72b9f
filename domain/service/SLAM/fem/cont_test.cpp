#include "cont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fem_test_support.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

// Gradient images drawn by the test: horizontal ridges of the magnitude, gradient across them.
struct Ridges {
    std::vector<int32_t> mag = std::vector<int32_t>(kW * kH, 0);
    std::vector<int32_t> gx = std::vector<int32_t>(kW * kH, 0);
    std::vector<int32_t> gy = std::vector<int32_t>(kW * kH, 0);

    void Add(int row, int x0, int length, int value) {
        for (int x = x0; x < x0 + length; ++x) {
            mag[row * kW + x] = value;
            gy[row * kW + x] = value * 1024;
        }
    }
    // A ridge whose only seed is its first pixel.
    void AddSeeded(int row, int x0, int length) {
        Add(row, x0, length, 100);
        mag[row * kW + x0] = 255;
    }
    ContourList_t* Select(int high, int low, int replace = 0) {
        return select_cont(mag.data(), gx.data(), gy.data(), kW, kH, high, low, 4, replace);
    }
};

struct Image {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
    std::vector<int32_t> gx = std::vector<int32_t>(kW * kH), gy = gx, mag = gx;

    ContourList_t* Detect(int replace = 0) {
        return detect_contours(pixels.data(), kW, kH, 1.5, 1.0, replace, gx.data(), gy.data(), mag.data(),
                               nullptr, 0);
    }
};

class ContTest : public PooledTest {
protected:
    // Every stored contour is whole: its points are 8-neighbours and its blocks are there.
    static void ExpectWhole(const ContourList_t* list) {
        for (int i = 0; i < list->count; ++i) {
            ASSERT_GT(list->length[i], 10) << i;
            ASSERT_NE(list->xs[i], nullptr);
            ASSERT_NE(list->ys[i], nullptr);
            ASSERT_NE(list->dirs[i], nullptr);
            for (int k = 1; k < list->length[i]; ++k) {
                EXPECT_LE(std::abs(list->xs[i][k] - list->xs[i][k - 1]), 1);
                EXPECT_LE(std::abs(list->ys[i][k] - list->ys[i][k - 1]), 1);
            }
        }
    }
};

TEST_F(ContTest, BlackImageHasNoSeedAndNoContour) {
    Image image;
    EXPECT_EQ(image.Detect(), nullptr);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ContTest, FilledSquareIsOneClosedContour) {
    Image image;
    for (int y = 80; y < 160; ++y) {
        std::memset(&image.pixels[y * kW + 120], 200, 80);
    }
    ContourList_t* list = image.Detect();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    ExpectWhole(list);
    int n = list->length[0];
    EXPECT_NEAR(n, 4 * 80, 24);
    EXPECT_LE(std::abs(list->xs[0][0] - list->xs[0][n - 1]) + std::abs(list->ys[0][0] - list->ys[0][n - 1]),
              2);
    free_cont(list);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ContTest, DenseTextureStaysWithinThreeHundredContours) {
    Image image;
    srand(7);
    for (uint8_t& p : image.pixels) {
        p = static_cast<uint8_t>(rand() % 256);
    }
    for (int replace : {0, 1}) {
        ContourList_t* list = image.Detect(replace);
        ASSERT_NE(list, nullptr);
        EXPECT_LE(list->count, kMaxContours);
        ExpectWhole(list);
        free_cont(list);
        EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
    }
}

TEST_F(ContTest, NeighboursOfAContourAreAbsorbedUnlessStronger) {
    struct Case {
        int beside;  // magnitude two rows below the contour
        int contours;
    } cases[] = {{80, 2}, {95, 3}};
    for (const Case& c : cases) {
        Ridges r;
        r.Add(50, 20, 80, 100);
        r.Add(51, 20, 80, 90);
        r.Add(52, 20, 80, c.beside);
        r.Add(60, 20, 80, 100);  // a parallel edge beyond the reach of the suppression
        ContourList_t* list = r.Select(60, 30);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, c.contours) << c.beside;
        for (int i = 0; i < list->count; ++i) {
            EXPECT_NE(list->ys[i][0], 51);
        }
        free_cont(list);
    }
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ContTest, ShortTracesAndBorderPixelsAreNotKept) {
    Ridges r;
    r.Add(30, 20, 10, 100);   // 10 points: traced, not stored
    r.Add(40, 0, 30, 100);    // touches the left border: loses its outer pixels
    r.Add(50, 100, 11, 100);  // 11 points: stored
    ContourList_t* list = r.Select(60, 30);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->ys[0][0], 40);
    EXPECT_EQ(list->length[0], 30 - 6);  // two outermost, then up to border depth (4) more
    EXPECT_EQ(list->length[1], 11);
    free_cont(list);
}

// The pool of contour blocks runs dry while the shortest contours are being replaced: every slot
// left in the list is whole, and freeing the list gives every block back.
TEST_F(ContTest, ReplaceModeWithAnExhaustedPoolKeepsOnlyWholeSlots) {
    Ridges r;
    int row = 10;
    for (; row < 90; row += 4) {
        for (int x = 10; x + 12 < kW - 10; x += 18) {
            r.AddSeeded(row, x, 12);
        }
    }
    for (; row < kH - 10; row += 4) {
        for (int x = 10; x + 40 < kW - 10; x += 46) {
            r.AddSeeded(row, x, 40);
        }
    }
    int room = static_cast<int>(sizeof(ContourList_t)) + 300 * 72 + 20 * 240 + 2 * 20 * 40 * 4;
    void* filler = StaticAlloc(&g_FEMBufs, g_FEMBufs.size - room);
    ASSERT_NE(filler, nullptr);
    ContourList_t* list = r.Select(250, 30, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->count, 299);
    ExpectWhole(list);
    int long_ones = 0;
    for (int i = 0; i < list->count; ++i) {
        long_ones += list->length[i] == 40 ? 1 : 0;
    }
    EXPECT_GT(long_ones, 0);
    EXPECT_LT(long_ones, 216);  // the pool ran dry before every long ridge had replaced a short one
    free_cont(list);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 1, 0}));
}

// One level holds more seeds than its list can grow to: the seeds it kept are still traced.
TEST_F(ContTest, SeedListThatCannotGrowKeepsItsSeeds) {
    Ridges r;
    for (int i = 0; i < 60; ++i) {
        r.Add(10 + 4 * (i / 15), 10 + 20 * (i % 15), 12, 255);
    }
    int lists = 11 * (kW + kH) * 4;  // levels 245 to 255
    int room = lists + 2000;         // no room for a larger list, enough for the contour list
    ASSERT_GE(room, static_cast<int>(sizeof(ContourList_t)));
    void* filler = StaticAlloc(&g_FEMBufs, g_FEMBufs.size - room);
    ASSERT_NE(filler, nullptr);
    ContourList_t* list = r.Select(245, 120);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->count, 0);
    EXPECT_LE(list->count, (kW + kH) / 12 + 1);
    ExpectWhole(list);
    free_cont(list);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 1, 0}));
}

TEST_F(ContTest, ExhaustedImagePoolGivesNoneAndKeepsNothing) {
    Image image;
    std::memset(&image.pixels[100 * kW], 255, 10 * kW);
    void* filler = StaticAlloc(&g_ImgBufs, g_ImgBufs.size - kW * kH);
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(image.Detect(), nullptr);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{1, 0, 0}));
}

}  // namespace
