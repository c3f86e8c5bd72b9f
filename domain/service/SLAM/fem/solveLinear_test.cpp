/*
 * Checks SolveLinear on regular, singular and badly scaled systems, and zeroEquations on a filled
 * one. Solutions are compared with known unknowns, while x starts at a marker value wherever a
 * failing call must not write it.
 */
#include "solveLinear.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds its own copy of A and b, since the solver overwrites both.
struct System_t {
    std::vector<double> a;
    std::vector<double> b;
};

TEST(SolveLinearTest, RegularSystemsAreSolved) {
    struct Case {
        const char* name;
        System_t system;
        std::vector<double> x;
    } cases[] = {
        {"diagonal", {{2, 0, 0, 0, 4, 0, 0, 0, -1}, {2, 8, 3}}, {1, 2, -3}},
        {"first pivot zero, rows exchanged", {{0, 1, 2, 1, 0, 1, 2, 1, 0}, {8, 4, 4}}, {1, 2, 3}},
        {"dense 4 x 4",
         {{4, -2, 1, 3, 3, 6, -4, 2, 2, 1, 8, -5, 1, 3, -2, 7},
          {4 * 1 - 2 * -1 + 1 * 2 + 3 * 0.5, 3 * 1 + 6 * -1 - 4 * 2 + 2 * 0.5, 2 * 1 - 1 + 8 * 2 - 5 * 0.5,
           1 - 3 - 4 + 7 * 0.5}},
         {1, -1, 2, 0.5}},
        {"one unknown", {{4}, {10}}, {2.5}},
    };
    // In the exchange case column 0 holds 0, 1, 2, so the third row, with the largest entry, moves
    // to the top.
    for (Case& c : cases) {
        const int n = static_cast<int>(c.x.size());
        std::vector<double> x(c.x.size(), 0.0);
        ASSERT_EQ(1, SolveLinear(c.system.a.data(), c.system.b.data(), x.data(), n)) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(c.x[i], x[i], 1e-12) << c.name << " x" << i;
        }
    }
}

TEST(SolveLinearTest, SingularSystemsReturnZeroAndLeaveX) {
    struct Case {
        const char* name;
        System_t system;
    } cases[] = {
        {"first column zero", {{0, 1, 2, 0, 3, 4, 0, 5, 7}, {1, 2, 3}}},
        {"dependent rows", {{1, 2, 3, 2, 4, 6, 1, 0, 1}, {1, 2, 3}}},
        {"last pivot vanishes", {{1, 2, 2, 4}, {1, 2}}},
        {"all zero", {{0, 0, 0, 0}, {0, 0}}},
        {"column only below epsilon", {{1e-9, 1, 2e-9, 1}, {1, 1}}},
    };
    // The cases fail at different stages. {1, 2, 2, 4} passes the first pivot, but 4 - 2 * 2 = 0
    // is left as the last one. With 1e-9 and 2e-9 an exchange is tried, and even the larger entry
    // lies below 2^-23, about 1.2e-7.
    for (Case& c : cases) {
        // 42 is the marker that must survive.
        std::vector<double> x(c.system.b.size(), 42.0);
        EXPECT_EQ(0, SolveLinear(c.system.a.data(), c.system.b.data(), x.data(), static_cast<int>(x.size())))
            << c.name;
        for (double v : x) {
            EXPECT_EQ(42.0, v) << c.name;
        }
    }
    double a = 1.0, b = 1.0, x = 42.0;
    // n = 0 is refused before any element is read.
    EXPECT_EQ(0, SolveLinear(&a, &b, &x, 0));
    EXPECT_EQ(42.0, x);
}

TEST(SolveLinearTest, SmallPivotAboveEpsilonIsKeptInPlace) {
    // With a pivot of 1e-6 used as it is, row 0 stays row 0: the first equation is divided by
    // it and the answer still solves the system; a row exchange would leave A's first row as
    // the larger one.
    double a[] = {1e-6, 1, 1, 1};
    double b[] = {1, 2};
    double x[2];
    ASSERT_EQ(1, SolveLinear(a, b, x, 2));
    // 1e-6 exceeds 2^-23, so no exchange takes place although the 1 below is far larger.
    EXPECT_EQ(1e-6, a[0]);
    EXPECT_EQ(1.0, a[1]);
    EXPECT_NEAR(1.0, 1e-6 * x[0] + x[1], 1e-9);
    EXPECT_NEAR(2.0, x[0] + x[1], 1e-9);
}

TEST(SolveLinearTest, ZeroEquationsClearsSystemAndRightHandSide) {
    // Filled with 5 first, so that zeros left over by chance cannot pass.
    double a[9], b[3];
    for (double& v : a) {
        v = 5.0;
    }
    for (double& v : b) {
        v = 5.0;
    }
    zeroEquations(a, b, 3);
    for (double v : a) {
        EXPECT_EQ(0.0, v);
    }
    for (double v : b) {
        EXPECT_EQ(0.0, v);
    }
}

}  // namespace
