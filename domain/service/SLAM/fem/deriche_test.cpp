/*
 * Checks the recursive Deriche gradient filter and its magnitude step against known answers on
 * small synthetic images. The constant and step images go through Filter, which paints an image
 * from a pixel function, runs deriche_filter and then calculate_mod_grad, and returns both
 * gradients and the magnitude together. The fixture sets up the static pools before each test and
 * releases them afterwards, because the filter draws its work memory from g_ImgBufs. The last two
 * tests call the filter directly to pin down what it reads, writes and gives back when the image
 * is tiny or the pool is full.
 */
#include "deriche.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "static_mem_bufs.h"

namespace {

class DericheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, InitAllBufs(320, 240, 0, 32)); }
    void TearDown() override { ReleaseAllBufs(); }
};

struct Gradient_t {
    int w, h;
    std::vector<int32_t> gx, gy, mag;
    int32_t Gx(int x, int y) const { return gx[static_cast<size_t>(y * w + x)]; }
    int32_t Gy(int x, int y) const { return gy[static_cast<size_t>(y * w + x)]; }
    int32_t Mag(int x, int y) const { return mag[static_cast<size_t>(y * w + x)]; }
};

// The gradients start at 77, so a pixel the filter skips shows up as a nonzero gradient instead of
// passing for a flat area.
Gradient_t Filter(int w, int h, const std::function<uint8_t(int, int)>& pixel) {
    std::vector<uint8_t> image(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image[static_cast<size_t>(y * w + x)] = pixel(x, y);
        }
    }
    Gradient_t g = {w, h, std::vector<int32_t>(image.size(), 77), std::vector<int32_t>(image.size(), 77),
                    std::vector<int32_t>(image.size())};
    deriche_filter(image.data(), w, h, 1.5, g.gx.data(), g.gy.data());
    calculate_mod_grad(g.gx.data(), g.gy.data(), w * h, g.mag.data());
    return g;
}

constexpr int kW = 64, kH = 48, kBorder = 8;  // the recursions settle within a few pixels

TEST_F(DericheTest, Q10CoefficientsAtAlphaOneAndAHalf) {
    double coeffs[kDericheCoefficients], feedback[2];
    deriche_coefficients(1.5, coeffs, feedback);
    const int32_t expected[kDericheCoefficients] = {0, 1024, 0, -1023, -617, 382, 43, 213, -18, 1024};
    for (int i = 0; i < kDericheCoefficients; ++i) {
        EXPECT_EQ(expected[i], deriche_q10(coeffs[i])) << "coefficient " << i;
    }
    EXPECT_EQ(457, deriche_q10(feedback[0]));
    EXPECT_EQ(-50, deriche_q10(feedback[1]));
    // -1.0 times 1024 is exactly -1024, so the expected -1023 fixes that even a whole negative
    // value moves one step toward zero.
    EXPECT_EQ(-1023, deriche_q10(-1.0)) << "truncated toward zero, not rounded down";
}

TEST_F(DericheTest, ConstantImageHasNoInteriorGradient) {
    for (const uint8_t level : {uint8_t{0}, uint8_t{100}, uint8_t{255}}) {
        const Gradient_t g = Filter(kW, kH, [level](int, int) { return level; });
        bool borderResponse = false;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // With a border of 8 this covers x from 8 to 55 and y from 8 to 39.
                const bool interior = x >= kBorder && x < kW - kBorder && y >= kBorder && y < kH - kBorder;
                if (interior) {
                    ASSERT_EQ(0, g.Gx(x, y)) << "level " << int{level} << " at " << x << "," << y;
                    ASSERT_EQ(0, g.Gy(x, y)) << "level " << int{level} << " at " << x << "," << y;
                } else {
                    borderResponse = borderResponse || g.Mag(x, y) != 0;
                }
            }
        }
        // The zero start state of the recursions answers near the borders.
        EXPECT_EQ(level != 0, borderResponse) << "level " << int{level};
    }
}

// A step from 0 to 100 across x (vertical edge), across y (horizontal edge) or across the
// diagonal: away from the borders the derivative across the edge has one sign, the other
// gradient is 0 (or, on the diagonal, the first's mirror), and along every line across the edge
// the magnitude peaks on one of the two pixels beside the step.
TEST_F(DericheTest, StepEdgeResponses) {
    struct Case {
        const char* name;
        std::function<uint8_t(int, int)> pixel;
        // A sign of 0 demands a gradient of exactly 0. The diagonal case brightens with x and
        // darkens with y, hence 1 and -1.
        int sx, sy;        // signs of gx and gy away from the borders
        bool alongColumn;  // lines across the edge run down the columns
    } cases[] = {
        {"vertical", [](int x, int) { return x >= 32 ? 100 : 0; }, 1, 0, false},
        {"horizontal", [](int, int y) { return y >= 24 ? 100 : 0; }, 0, 1, true},
        {"45 degrees", [](int x, int y) { return x - y >= 8 ? 100 : 0; }, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Gradient_t g = Filter(kW, kH, c.pixel);
        for (int y = kBorder; y < kH - kBorder; ++y) {
            for (int x = kBorder; x < kW - kBorder; ++x) {
                // Zero passes too, since pixels far from the edge may have no response; only the
                // wrong sign fails.
                ASSERT_TRUE(c.sx == 0 ? g.Gx(x, y) == 0 : c.sx * g.Gx(x, y) >= 0) << x << "," << y;
                ASSERT_TRUE(c.sy == 0 ? g.Gy(x, y) == 0 : c.sy * g.Gy(x, y) >= 0) << x << "," << y;
                if (c.sx != 0 && c.sy != 0) {
                    // The two gradients must cancel up to a tenth of gx plus 1024, which is one
                    // grey level of magnitude: for gx = 20480 a sum of up to 3072 passes.
                    EXPECT_LE(std::abs(g.Gx(x, y) + g.Gy(x, y)), std::abs(g.Gx(x, y)) / 10 + 1024)
                        << x << "," << y;
                }
            }
        }
        const int lines = c.alongColumn ? kW : kH, length = c.alongColumn ? kH : kW;
        for (int line = kBorder; line < lines - kBorder; ++line) {
            // Swaps the coordinates for column lines, so the peak search below can run along i in
            // all three cases.
            const auto at = [&](int i, const std::function<int(int, int)>& f) {
                return c.alongColumn ? f(line, i) : f(i, line);
            };
            const auto magnitude = [&](int i) { return at(i, [&g](int x, int y) { return g.Mag(x, y); }); };
            const auto level = [&](int i) {
                return at(i, [&c](int x, int y) { return int{c.pixel(x, y)}; });
            };
            int peak = kBorder;
            for (int i = kBorder; i < length - kBorder; ++i) {
                // The strict comparison keeps the first of equal maxima, so a tie between the two
                // pixels beside the step yields the lower index.
                peak = magnitude(i) > magnitude(peak) ? i : peak;
            }
            // For the vertical edge the level changes between 31 and 32, so a peak at either
            // passes. The search stays kBorder away from both ends, which keeps peak - 1 and peak
            // + 1 inside the image.
            EXPECT_TRUE(level(peak - 1) != level(peak) || level(peak) != level(peak + 1))
                << "line " << line << " peaks at " << peak;
            EXPECT_GT(magnitude(peak), 10) << "line " << line;
        }
    }
}

TEST_F(DericheTest, MagnitudeInGreyLevels) {
    struct Case {
        int32_t gx, gy, mag;
    } cases[] = {
        {3 * 1024, 4 * 1024, 5}, {-3 * 1024, 4 * 1024, 5}, {512, 0, 0}, {515, 0, 1}, {0, -2047, 2}, {0, 0, 0},
    };
    std::vector<int32_t> gx, gy;
    for (const Case& c : cases) {
        gx.push_back(c.gx);
        gy.push_back(c.gy);
    }
    std::vector<int32_t> mag(gx.size(), -1);
    calculate_mod_grad(gx.data(), gy.data(), static_cast<int>(gx.size()), mag.data());
    for (size_t i = 0; i < gx.size(); ++i) {
        EXPECT_EQ(cases[i].mag, mag[i]) << cases[i].gx << "," << cases[i].gy;
    }
}

// An image whose neighbours in memory are pages without access: a read outside it faults.
class FencedImage {
public:
    FencedImage(int w, int h, bool atPageEnd)
        : m_page(sysconf(_SC_PAGESIZE)), m_size(static_cast<size_t>(w * h)) {
        // Of the three pages the outer two lose all access and the image lies in the middle one,
        // so w * h must not exceed a page.
        m_base = static_cast<uint8_t*>(
            mmap(nullptr, 3 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base, m_page, PROT_NONE);
        mprotect(m_base + 2 * m_page, m_page, PROT_NONE);
        // At the page end the last pixel touches the upper fence, so a read past it faults; at the
        // page start the first pixel touches the lower fence and catches reads before it.
        m_image = atPageEnd ? m_base + 2 * m_page - m_size : m_base + m_page;
        for (size_t i = 0; i < m_size; ++i) {
            m_image[i] = static_cast<uint8_t>(i * 37);
        }
    }
    ~FencedImage() { munmap(m_base, 3 * m_page); }
    const uint8_t* Data() const { return m_image; }

private:
    size_t m_page, m_size;
    uint8_t* m_base;
    uint8_t* m_image;
};

TEST_F(DericheTest, NarrowImagesGiveZeroAndReadNothingOutside) {
    struct Case {
        int w, h;
        // True when a side is shorter than 3 pixels. The other images only have to stay inside the
        // fences and give their work memory back; their values are not checked.
        bool zero;
    } cases[] = {{1, 1, true}, {2, 2, true},  {1, 9, true}, {9, 2, true},
                 {2, 9, true}, {3, 3, false}, {9, 3, false}};
    for (const Case& c : cases) {
        for (const bool atPageEnd : {false, true}) {
            const FencedImage image(c.w, c.h, atPageEnd);
            std::vector<int32_t> gx(static_cast<size_t>(c.w * c.h), 77), gy(gx.size(), 77);
            const int blocks = g_ImgBufs.blocks;
            deriche_filter(image.Data(), c.w, c.h, 1.5, gx.data(), gy.data());
            EXPECT_EQ(blocks, g_ImgBufs.blocks);
            if (c.zero) {
                EXPECT_EQ(std::vector<int32_t>(gx.size(), 0), gx) << c.w << "x" << c.h;
                EXPECT_EQ(std::vector<int32_t>(gy.size(), 0), gy) << c.w << "x" << c.h;
            }
        }
    }
}

TEST_F(DericheTest, WithoutWorkMemoryNothingIsComputedOrKept) {
    // Fill the image pool until no line buffer fits.
    while (StaticAlloc(&g_ImgBufs, 64) != nullptr) {
    }
    const int blocks = g_ImgBufs.blocks;
    ASSERT_GE(blocks, 1);
    // Giving back the last block leaves a little room, so the filter may get one buffer before a
    // later request fails, and then has to return that one.
    StaticFree(&g_ImgBufs, g_ImgBufs.aligned_base + g_ImgBufs.offsets[blocks - 1]);
    std::vector<uint8_t> image(kW * kH, 9);
    image[100] = 200;
    std::vector<int32_t> gx(image.size(), 77), gy(image.size(), 77);
    deriche_filter(image.data(), kW, kH, 1.5, gx.data(), gy.data());
    EXPECT_EQ(std::vector<int32_t>(gx.size(), 77), gx);
    EXPECT_EQ(std::vector<int32_t>(gy.size(), 77), gy);
    EXPECT_EQ(blocks - 1, g_ImgBufs.blocks) << "a buffer taken was not given back";
    // A null output array must leave the other output untouched as well.
    deriche_filter(image.data(), kW, kH, 1.5, nullptr, gy.data());
    EXPECT_EQ(std::vector<int32_t>(gy.size(), 77), gy);
}

}  // namespace
