/*
 * Checks the numeric helpers mainly with small tables of inputs and hand-computed results.
 * Comparisons are exact where the values are representable in binary and use a tolerance of 1e-12
 * where square roots, pi or a linear solve come in. The polynomial tests build on each other: the
 * term order is pinned first, then the fit is checked against values made by polynom2d, so a wrong
 * order would show in the first of them.
 */
#include "common.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CommonTest, RoundingAndSquares) {
    struct Case {
        double v;
        int32_t rounded;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {0.0, 0}, {2.49, 2}, {-2.49, -2}, {-0.4, 0}, {1e6 + 0.5, 1000001}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.rounded, roundi(c.v)) << c.v;
    }
    EXPECT_EQ(6.25, sqr(-2.5));
    EXPECT_EQ(25.0, sqrsum(3.0, -4.0));
}

TEST(CommonTest, AngleDifferencesInTenthsOfADegree) {
    struct Case {
        int d;
        int16_t expected;
    } corrections[] = {{1800, 1800}, {-3599, 1}, {2000, 1600}, {0, 0}, {-900, 900}, {1799, 1799}};
    // The sign is dropped before the shorter way is taken: -3599 becomes 3599, and 3600 - 3599 =
    // 1.
    for (const Case& c : corrections) {
        EXPECT_EQ(c.expected, correct_diff_angle(c.d)) << c.d;
    }
    struct PairCase {
        int a, b;
        int16_t expected;
    } pairs[] = {{-1700, 1700, 200}, {0, 1800, 1800}, {3500, 100, 200}, {100, 3500, 200}, {450, 450, 0}};
    // -1700 and 1700 are 3400 apart directly, so the way across the half turn gives 200. The pair
    // 3500 and 100 is tested in both orders to show that the result is symmetric.
    for (const PairCase& c : pairs) {
        EXPECT_EQ(c.expected, calc_diff_angles(c.a, c.b)) << c.a << " " << c.b;
    }
}

TEST(CommonTest, OrientationDifferencesInRadians) {
    struct Case {
        double a, b, period, expected;
    } cases[] = {
        {0.1, M_PI / 2 - 0.1, M_PI / 2, 0.2}, {0.1, M_PI - 0.1, M_PI, 0.2},
        {0.0, 3 * M_PI + 0.3, M_PI, 0.3},     {1.0, 1.0, M_PI, 0.0},
        {0.0, M_PI / 2, M_PI, M_PI / 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, calc_diff_angles_dbl(c.a, c.b, c.period), 1e-12) << c.a << " " << c.b;
    }
}

TEST(CommonTest, Swaps) {
    double a = 1.5, b = -2.0;
    swap_dbl(&a, &b);
    EXPECT_EQ(-2.0, a);
    EXPECT_EQ(1.5, b);
    int32_t i = 7, j = -9;
    swap_int(&i, &j);
    EXPECT_EQ(-9, i);
    EXPECT_EQ(7, j);
}

TEST(CommonTest, DistanceFromAnInfiniteLine) {
    struct Case {
        int px, py, x1, y1, x2, y2;
        double expected;
    } cases[] = {
        {5, 3, 0, 0, 10, 0, 3.0},  // along x
        {-4, 7, 2, 0, 2, 9, 6.0},  // along y
        {0, 2, 0, 0, 2, 2, std::sqrt(2.0)},
        {30, 0, 0, 0, 10, 0, 0.0},  // on the line beyond the points
        {3, 4, 0, 0, 4, -3, 5.0},   // |dx| > |dy|, slanted
        {1, 1, 0, 0, -1, 5, 6.0 / std::sqrt(26.0)},
    };
    // For the slanted case (3, 4) against (0, 0)-(4, -3), the length is 5 and the sum is 0.8 (-4 -
    // 0.75 * 3) = -5, so the distance is 5.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, dist_point_to_line1(c.px, c.py, c.x1, c.y1, c.x2, c.y2), 1e-12)
            << c.px << "," << c.py;
    }
}

TEST(CommonTest, DistanceFromASegmentInItsFrame) {
    struct Case {
        double px, py, len, expected;
    } cases[] = {
        {13.0, 1.0, 10.0, 3.0},   // beyond the far end, 3 along and 1 across
        {11.0, 2.0, 10.0, 2.0},   // 1 along and 2 across
        {-4.0, -1.0, 10.0, 4.0},  // before the near end
        {5.0, -2.5, 10.0, 2.5},   // beside it
        {13.0, 1.0, 0.0, 3.0},    // length computed
    };
    // The segment is fixed from (0, 0) to (10, 0), so px is the position along it and |py| the
    // distance across.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, dist_point_to_line2(c.px, c.py, 0.0, 0.0, 10.0, 0.0, c.len), 1e-12)
            << c.px << "," << c.py;
    }
    // The same distances on a turned segment.
    EXPECT_NEAR(3.0, dist_point_to_line2(-1.0, 13.0, 0.0, 0.0, 0.0, 10.0, 10.0), 1e-12);
}

TEST(CommonTest, MonomialsInTheirOrder) {
    const double x = 2.0, y = 3.0;
    const double degree2[] = {1.0, y, x, y * y, x * y, x * x};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(degree2[k], monom2d(x, y, k, 2)) << k;
    }
    // Degree 3 terms start at index 6, so index 8 is the third of them, with x squared.
    EXPECT_EQ(x * x * y, monom2d(x, y, 8, 3));  // 1, y, x, y2, xy, x2, y3, xy2, x2y, x3
    const double coefficients[] = {1.0, -2.0, 0.5, 0.0, 3.0, -1.0};
    EXPECT_EQ(1.0 - 2.0 * y + 0.5 * x + 3.0 * x * y - x * x, polynom2d(x, y, coefficients, 2));
}

TEST(CommonTest, FitOfAnExactQuadraticOnAGrid) {
    const double truth[] = {0.75, -1.5, 2.0, 0.25, -3.0, 1.25};
    double xs[9], ys[9], values[9];
    // The nine samples cover x and y in -1, 0 and 1. Three distinct values on each axis are what a
    // quadratic needs to fix its x^2 and y^2 terms.
    for (int i = 0; i < 9; ++i) {
        xs[i] = i % 3 - 1;
        ys[i] = i / 3 - 1;
        values[i] = polynom2d(xs[i], ys[i], truth, 2);
    }
    double fitted[6] = {};
    fit_poly2d(xs, ys, values, 9, 2, fitted);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(truth[k], fitted[k], 1e-12) << k;
    }
}

TEST(CommonTest, FitLeavesCoefficientsWhenItCannotSolve) {
    // With y = 0 in every sample, the terms holding y are zero throughout, so the normal matrix
    // has zero rows and no unique solution.
    const double xs[] = {0.0, 1.0, 2.0}, ys[] = {0.0, 0.0, 0.0}, values[] = {1.0, 2.0, 3.0};
    struct Case {
        int n, degree;
    } cases[] = {
        {3, 2},  // points on one line: singular
        {0, 1},  // no points
        {3, 6},  // more terms than the system is sized for
        {3, -1},
    };
    for (const Case& c : cases) {
        // Degree 6 has 7 * 8 / 2 = 28 terms, so the array covers the largest degree in the table
        // and any written coefficient is seen.
        double coefficients[28];
        for (double& v : coefficients) {
            v = 42.0;
        }
        fit_poly2d(xs, ys, values, c.n, c.degree, coefficients);
        for (double v : coefficients) {
            EXPECT_EQ(42.0, v) << c.n << " points, degree " << c.degree;
        }
    }
}

}  // namespace
