/*
 * Draws straight pixel runs, fits lines to them with check_line or fit_line, and compares angle,
 * length, error and trimming with values worked out by hand. LineOf packs such a fit into a line
 * record, which the joining tests pass to lines_are_one together with the contour list it was made
 * from, because the record refers to its points only by contour number and index range. Some tests
 * also check that g_FEMBufs holds no block afterwards, or drain the pool to see what a fit does
 * without it.
 */
#include "lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fem_test_support.h"

namespace {

// GoogleTest builds a new fixture object for each test, so contour numbers start afresh in every
// one of them.
class LinesTest : public PooledTest {
protected:
    // A one-piece line fitted over a whole drawn contour.
    ContourLine_t LineOf(int contour) { return LineOf(m_contours.List(), contour); }
    static ContourLine_t LineOf(const ContourList_t* list, int contour) {
        // Zeroed first, so last_piece is 0: the index of the last piece, meaning one piece.
        ContourLine_t l{};
        int n = list->length[contour];
        // The final 5.0 is the percentage of points with the largest residuals that the fit may
        // drop.
        l.angle_error = check_line(list->xs[contour], list->ys[contour], n, &l.x1, &l.y1, &l.x2, &l.y2,
                                   &l.angle, &l.length, 5.0);
        l.contour[0] = contour;
        l.first[0] = 0;
        // The range is inclusive: a run of 40 points covers indexes 0 to 39.
        l.last[0] = n - 1;
        return l;
    }
    DrawnContours m_contours;
};

TEST_F(LinesTest, FitOfStraightRuns) {
    struct Case {
        int x0, y0, dx, dy, n;
        double angle, length;
    } cases[] = {
        {0, 0, 1, 0, 20, 0.0, 19.0},
        {0, 0, 0, 1, 51, M_PI / 2, 50.0},  // fitted as x over y
        {40, 10, -1, 1, 31, 3 * M_PI / 4, 30 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        int i = m_contours.AddRun(c.x0, c.y0, c.dx, c.dy, c.n);
        // Lengths run between the end pixels: 20 pixels in a row are 19 long, and 31 diagonal ones
        // are 30 steps of sqrt(2).
        ContourLine_t l = LineOf(i);
        EXPECT_NEAR(l.angle, c.angle, 1e-9) << c.n;
        EXPECT_NEAR(l.length, c.length, 1e-9) << c.n;
        // The expected error is the angle that a sideways shift d makes over the length. d is 0.5
        // for axis-parallel runs and 0.5 / sqrt(2) = 0.354 for diagonal ones, so 20 pixels in a
        // row give asin(0.5 / sqrt(19 * 19 + 0.25)), about 0.026.
        double d = 0.5 / std::sqrt(1.0 + (c.dx * c.dy != 0 ? 1.0 : 0.0));
        EXPECT_NEAR(l.angle_error, std::asin(d / std::sqrt(c.length * c.length + d * d)), 1e-12) << c.n;
    }
}

TEST_F(LinesTest, TrimmingTakesOutTheLargestResiduals) {
    std::vector<int16_t> xs, ys;
    for (int i = 0; i < 30; ++i) {
        xs.push_back(static_cast<int16_t>(i));
        ys.push_back(static_cast<int16_t>(i == 7 || i == 20 ? 9 : 3));
    }
    double x1, y1, x2, y2, angle, length;
    // 30 x 5 % = 1.5 rounds to 2: both outliers go and the line is fitted to the rest alone.
    double trimmed = check_line(xs.data(), ys.data(), 30, &x1, &y1, &x2, &y2, &angle, &length, 5.0);
    EXPECT_NEAR(y1, 3.0, 1e-9);
    EXPECT_NEAR(y2, 3.0, 1e-9);
    // 30 x 3 % = 0.9 rounds to 1.
    check_line(xs.data(), ys.data(), 30, &x1, &y1, &x2, &y2, &angle, &length, 3.0);
    EXPECT_GT(std::fabs(y2 - 3.0), 1e-3);  // one removed: the other outlier still pulls the line
    double untrimmed = check_line(xs.data(), ys.data(), 30, &x1, &y1, &x2, &y2, &angle, &length, 0.0);
    EXPECT_GT(untrimmed, trimmed);
    EXPECT_EQ(check_line(nullptr, ys.data(), 30, &x1, &y1, &x2, &y2, &angle, &length, 5.0), kNoFitError);
    // Neither the successful fits nor the refused null input may leave a temporary in the pool.
    EXPECT_EQ(g_FEMBufs.blocks, 0);
}

TEST_F(LinesTest, FitSkipsSeparatorsAndKeepsTheFirstFitWhenThePoolIsEmpty) {
    const int16_t a[] = {0, 1, 2, -1, 3, 4};
    const int16_t b[] = {5, 5, 5, 90, 5, 5};
    double slope, intercept, rms = -1;
    // The -1 in a marks a separator, so the pair (-1, 90) must not count; the five points left lie
    // on y = 5.
    fit_line(a, b, 6, &slope, &intercept, &rms, 0);
    EXPECT_NEAR(slope, 0.0, 1e-12);
    EXPECT_NEAR(intercept, 5.0, 1e-12);
    EXPECT_NEAR(rms, 0.0, 1e-12);
    ReleaseAllBufs();
    InitAllBufs(320, 240, 0, 32);
    // Ends at the first refused block, which leaves the pool too full for the refit below.
    while (StaticAlloc(&g_FEMBufs, 4096) != nullptr) {
    }
    const int16_t c[] = {0, 1, 2, 3};
    const int16_t d[] = {0, 0, 0, 8};
    rms = -1;
    // Least squares over all four points: the means are 1.5 and 2, the slope is 12 / 5 = 2.4, and
    // so the intercept is 2 - 1.5 * 2.4 = -1.6.
    fit_line(c, d, 4, &slope, &intercept, &rms, 1);
    EXPECT_NEAR(intercept, -1.6, 1e-9);  // the first fit
    EXPECT_EQ(rms, -1);                  // not written
}

TEST_F(LinesTest, WhichLinesAreOne) {
    struct Case {
        const char* name;
        int x1, len1, x2, len2;  // two horizontal runs on one row
        int y2;                  // row of the second
        int last_pieces;         // last_piece given to each
        int result;
        double merged_length;  // 0: none written
    } cases[] = {
        {"gap 10 of 40 px lines", 0, 40, 50, 40, 20, 0, 1, 89.0},
        {"gap 25 beyond 20", 0, 40, 65, 40, 20, 0, 0, 0.0},
        {"gap 35 beyond 30", 0, 100, 135, 100, 20, 0, 0, 0.0},
        {"on the middle of a longer one", 40, 20, 0, 100, 20, 0, 1, 99.0},
        {"too many pieces", 0, 40, 50, 40, 20, 2, 0, 0.0},
        {"parallel, 5 rows apart", 0, 40, 50, 40, 25, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        // A new list for every case keeps the two runs at contours 0 and 1.
        DrawnContours contours;
        contours.AddRun(c.x1, 20, 1, 0, c.len1);
        contours.AddRun(c.x2, c.y2, 1, 0, c.len2);
        ContourLine_t l1 = LineOf(contours.List(), 0);
        ContourLine_t l2 = LineOf(contours.List(), 1);
        // The value is an index, so 2 claims three pieces for each line, six for the pair.
        l1.last_piece = l2.last_piece = c.last_pieces;
        // Zeroed so that a refused join shows as length 0, the merged_length of those cases.
        ContourLine_t out{};
        EXPECT_EQ(lines_are_one(&l1, &l2, contours.List(), &out), c.result) << c.name;
        EXPECT_NEAR(out.length, c.merged_length, 1e-9) << c.name;
        EXPECT_EQ(g_FEMBufs.blocks, 0) << c.name;
    }
}

TEST_F(LinesTest, ReversedAndLaterLinesJoinInContourOrder) {
    // l1 runs right to left and lies after l2: its pieces are turned and it follows l2.
    m_contours.AddRun(89, 20, -1, 0, 40);
    m_contours.AddRun(0, 20, 1, 0, 40);
    ContourLine_t l1 = LineOf(0);
    ContourLine_t l2 = LineOf(1);
    ContourLine_t out{};
    ASSERT_EQ(lines_are_one(&l1, &l2, m_contours.List(), &out), 1);
    EXPECT_NEAR(out.length, 89.0, 1e-9);
    EXPECT_NEAR(out.x1, 0.0, 1e-9);
    ASSERT_EQ(out.last_piece, 1);
    EXPECT_EQ(out.contour[0], 1);
    EXPECT_EQ(out.contour[1], 0);
    EXPECT_EQ(out.first[1], 39);  // l1 taken backwards
    EXPECT_EQ(out.last[1], 0);
}

TEST_F(LinesTest, NearlyOppositeAnglesAreOneOrientation) {
    // Angles 0.01 and pi - 0.01 differ by 0.02 modulo pi.
    ContourLine_t l1{0, 0, 40, 0.4, 0.01, 40, 0.02, 0, {0}, {0}, {0}};
    // Filled in by hand instead of fitted, to fix the angles exactly: their plain difference is
    // about 3.12, and only a comparison modulo pi makes it 0.02.
    ContourLine_t l2{50, 0.5, 90, 0.1, M_PI - 0.01, 40, 0.02, 0, {1}, {0}, {0}};
    m_contours.AddRun(0, 0, 1, 0, 41);
    m_contours.AddRun(50, 0, 1, 0, 41);
    // Both runs have 41 points, so 40 is their last valid index.
    l1.last[0] = l2.last[0] = 40;
    ContourLine_t out{};
    EXPECT_EQ(lines_are_one(&l1, &l2, m_contours.List(), &out), 1);
}

}  // namespace
