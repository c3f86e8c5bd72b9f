// The fundamental matrix on correspondences of two pinhole cameras of the test's own looking at
// points at several heights (ceiling, beams, a table top), with wrong pairs mixed in.
#include "fundmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "fem_test_support.h"

namespace {

// Gives these cases the pools that FundMat_RANSAC takes its scratch mask from.
class FundMatTest : public PooledTest {};

// m0[i], m1[i] and inlier[i] belong together; inlier is the truth the returned mask is compared
// with.
struct Pairs {
    std::vector<Point2d_t> m0, m1;
    std::vector<bool> inlier;
};

// A camera looking up from (cx, cy, 0) turned by yaw about the vertical: focal length 160 px,
// centre (160, 120).
Point2d_t Project(double X, double Y, double Z, double cx, double cy, double yaw, double tilt) {
    // The point is moved to the camera's origin, turned by yaw, then tilted, and finally divided
    // by its depth z. With no yaw or tilt, X = 900 at Z = 2500 lands at 160 + 160 * 900 / 2500 =
    // 217.6.
    double x = X - cx, y = Y - cy;
    double u = std::cos(yaw) * x + std::sin(yaw) * y;
    double v = -std::sin(yaw) * x + std::cos(yaw) * y;
    // A slight tilt about the camera's x axis keeps the two views from being a pure planar motion.
    double vz = std::cos(tilt) * v - std::sin(tilt) * Z;
    double z = std::sin(tilt) * v + std::cos(tilt) * Z;
    return {160.0 + 160.0 * u / z, 120.0 + 160.0 * vz / z};
}

Pairs MakePairs(int inliers, int outliers, unsigned seed, double noise = 0.05) {
    // A fixed seed gives the same pairs on every run with one standard library; the distributions
    // may differ between libraries.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> xy(-900.0, 900.0), px(0.0, 320.0), py(0.0, 240.0);
    std::normal_distribution<double> n(0.0, noise);
    // Several heights are needed: points on a single plane do not determine F.
    const double heights[] = {2500.0, 2200.0, 700.0};
    Pairs p;
    int made_in = 0, made_out = 0;
    for (int i = 0; made_in < inliers || made_out < outliers; ++i) {
        // Wrong pairs spread through the list, as the matcher's ranking leaves them.
        const bool want_out = made_out < outliers && (made_in >= inliers || i % 3 == 2);
        if (want_out) {
            p.m0.push_back({px(gen), py(gen)});
            p.m1.push_back({px(gen), py(gen)});
            p.inlier.push_back(false);
            ++made_out;
            continue;
        }
        // The inliers cycle through the heights, so even seven of them cover all three (3, 2 and 2
        // points).
        const double Z = heights[made_in % 3];
        // Scaling by Z / 2500 makes each height fill the same part of the first view: up to 57.6
        // px either side of the centre in x and about 40.3 px in y.
        const double X = xy(gen) * Z / 2500.0, Y = xy(gen) * 0.7 * Z / 2500.0;
        Point2d_t a = Project(X, Y, Z, 0.0, 0.0, 0.0, 0.0);
        Point2d_t b = Project(X, Y, Z, 250.0, 60.0, 0.26, 0.05);
        p.m0.push_back({a.x + n(gen), a.y + n(gen)});
        p.m1.push_back({b.x + n(gen), b.y + n(gen)});
        p.inlier.push_back(true);
        ++made_in;
    }
    return p;
}

// Distances of each point from the epipolar line of its partner.
void Residuals(const double F[9], const Point2d_t& p0, const Point2d_t& p1, double* r0, double* r1) {
    // F p0 is a line in the second view, so it yields r1; the transposed product further down
    // yields r0 in the first. Dividing by hypot(a, b) turns the value into pixels.
    double a = F[0] * p0.x + F[1] * p0.y + F[2], b = F[3] * p0.x + F[4] * p0.y + F[5],
           c = F[6] * p0.x + F[7] * p0.y + F[8];
    *r1 = std::fabs(a * p1.x + b * p1.y + c) / std::hypot(a, b);
    a = F[0] * p1.x + F[3] * p1.y + F[6];
    b = F[1] * p1.x + F[4] * p1.y + F[7];
    c = F[2] * p1.x + F[5] * p1.y + F[8];
    *r0 = std::fabs(a * p0.x + b * p0.y + c) / std::hypot(a, b);
}

// Each case mixes 30% random pairs into the list, from 6 of 20 up to 30 of 100. All true pairs
// must be marked and lie within half a pixel of their lines, and the block counts must return to
// their earlier values.
TEST_F(FundMatTest, InliersAreFoundAmongThirtyPercentWrongPairs) {
    struct Case {
        int inliers, outliers;
        unsigned seed;
    } cases[] = {{14, 6, 1}, {14, 6, 2}, {14, 6, 3}, {35, 15, 4}, {70, 30, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        Pairs p = MakePairs(c.inliers, c.outliers, c.seed);
        const int n = static_cast<int>(p.m0.size());
        // Filled with 9, a value the code never writes, so a byte left unset fails the check
        // against 1.
        std::vector<uint8_t> mask(n, 9);
        double F[9] = {0};
        std::vector<int> before = BlocksInUse();
        ASSERT_EQ(FundMat_RANSAC(p.m0.data(), p.m1.data(), mask.data(), n, F, 1.0, 0.99, -1, 1), 1);
        EXPECT_EQ(BlocksInUse(), before);
        EXPECT_NEAR(F[8], 1.0, 1e-12);
        int found = 0, wrong = 0;
        for (int i = 0; i < n; ++i) {
            ASSERT_LE(mask[i], 1);
            if (p.inlier[i]) {
                found += mask[i];
                double r0, r1;
                Residuals(F, p.m0[i], p.m1[i], &r0, &r1);
                EXPECT_LT(r0, 0.5) << i;
                EXPECT_LT(r1, 0.5) << i;
            } else {
                wrong += mask[i];
            }
        }
        EXPECT_EQ(found, c.inliers);
        // One wrong pair is tolerated because a random point can fall near its epipolar line by
        // chance.
        EXPECT_LE(wrong, 1);
    }
}

// Compares with exact equality, not a tolerance: the reseeding inside the call must reproduce the
// same samples and therefore the same bits.
TEST_F(FundMatTest, EqualInputsGiveEqualModels) {
    Pairs p = MakePairs(14, 6, 11);
    double F1[9], F2[9];
    std::vector<uint8_t> mask1(20), mask2(20);
    ASSERT_EQ(FundMat_RANSAC(p.m0.data(), p.m1.data(), mask1.data(), 20, F1, 1.0, 0.99, -1, 1), 1);
    std::srand(12345);  // another user of the generator in between changes nothing
    (void)std::rand();
    ASSERT_EQ(FundMat_RANSAC(p.m0.data(), p.m1.data(), mask2.data(), 20, F2, 1.0, 0.99, -1, 1), 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(F1[i], F2[i]);
    }
    EXPECT_EQ(mask1, mask2);
}

// Walks through the ways a call can fail: refused arguments, too few pairs for a sample, and no
// pool to allocate from. F is filled with 42 and the mask with 7 beforehand, so that any write
// shows.
TEST_F(FundMatTest, NoModelLeavesFAndMaskUntouched) {
    Pairs p = MakePairs(20, 0, 21);
    struct Case {
        const char* what;
        int count;
        bool withMask;
        int refine;
        bool released;
    } cases[] = {
        {"no pairs", 0, true, 1, false},
        {"six pairs", 6, true, 1, false},
        {"no mask with refinement", 20, false, 1, false},
        {"no pools", 20, true, 1, true},
    };
    for (const Case& c : cases) {
        double F[9];
        for (double& x : F) {
            x = 42.0;
        }
        std::vector<uint8_t> mask(20, 7);
        if (c.released) {
            ReleaseAllBufs();
        }
        EXPECT_EQ(FundMat_RANSAC(p.m0.data(), p.m1.data(), c.withMask ? mask.data() : nullptr, c.count, F,
                                 1.0, 0.99, -1, c.refine),
                  0)
            << c.what;
        if (c.released) {
            // The pools come back before the next checks, since the calls that follow and TearDown
            // expect them.
            ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
        }
        for (double x : F) {
            EXPECT_EQ(x, 42.0) << c.what;
        }
        EXPECT_EQ(mask, std::vector<uint8_t>(20, 7)) << c.what;
    }
    // Pure wrong pairs: whatever a 7-point fit finds, no 8-point refinement can agree with all.
    Pairs wrong = MakePairs(0, 20, 22);
    double F[9];
    std::vector<uint8_t> mask(20);
    int r = FundMat_RANSAC(wrong.m0.data(), wrong.m1.data(), mask.data(), 20, F, 1.0, 0.99, -1, 1);
    // Either result is accepted here, since seven random pairs can always be fitted by chance; a
    // model that claims all 20 pairs is not.
    if (r == 1) {
        int in = 0;
        for (uint8_t m : mask) {
            in += m;
        }
        EXPECT_LT(in, 20);
    }
}

// Seven pairs must succeed although refine is 1, by returning the 7-point model directly.
// FundMat_8Point is then called without a mask, which makes it use all 12 pairs.
TEST_F(FundMatTest, SevenInliersNeedNoRefinementAndEightPointWorksAlone) {
    Pairs p = MakePairs(7, 0, 31, 0.0);
    double F[9];
    std::vector<uint8_t> mask(7);
    EXPECT_EQ(FundMat_RANSAC(p.m0.data(), p.m1.data(), mask.data(), 7, F, 1.0, 0.99, -1, 1), 1);
    EXPECT_EQ(mask, std::vector<uint8_t>(7, 1));

    Pairs q = MakePairs(12, 0, 32, 0.0);
    double G[9];
    ASSERT_EQ(FundMat_8Point(q.m0.data(), q.m1.data(), nullptr, 12, G), 1);
    for (int i = 0; i < 12; ++i) {
        double r0, r1;
        Residuals(G, q.m0[i], q.m1[i], &r0, &r1);
        // Much tighter than the 0.5 px used with noisy pairs, because these are made with noise
        // 0.0.
        EXPECT_LT(r0, 1e-6);
        EXPECT_LT(r1, 1e-6);
    }
    // Rank 2: det F = 0.
    double det = G[0] * (G[4] * G[8] - G[5] * G[7]) - G[1] * (G[3] * G[8] - G[5] * G[6]) +
                 G[2] * (G[3] * G[7] - G[4] * G[6]);
    // Clearing the smallest singular value makes the determinant vanish, and the change back to
    // pixel coordinates keeps it so up to rounding.
    EXPECT_NEAR(det, 0.0, 1e-12);
    // Degenerate sets: too few, or all points of one view at one place.
    std::vector<Point2d_t> same(12, Point2d_t{100.0, 100.0});
    // G still holds the good model from above; it is overwritten so that a write by either failing
    // call would be noticed.
    for (double& x : G) {
        x = 5.0;
    }
    EXPECT_EQ(FundMat_8Point(q.m0.data(), q.m1.data(), nullptr, 7, G), 0);
    // Twelve equal points have a mean distance of 0 from their centroid, which stops the fit
    // before it scales by that distance.
    EXPECT_EQ(FundMat_8Point(same.data(), q.m1.data(), nullptr, 12, G), 0);
    for (double x : G) {
        EXPECT_EQ(x, 5.0);
    }
}

// One case per branch of SolveCubic: the zero polynomial, a constant, a line, quadratics with two,
// one and no real roots, and cubics with three and one. The double root of x^2 + 2x + 1 counts
// once.
TEST_F(FundMatTest, CubicRootsByCase) {
    struct Case {
        double c[4];
        int n;
        std::vector<double> roots;
    } cases[] = {
        {{0, 0, 0, 0}, -1, {}},
        {{0, 0, 0, 3}, 0, {}},
        {{0, 0, 2, -4}, 1, {2.0}},
        {{0, 1, -3, 2}, 2, {1.0, 2.0}},
        {{0, 1, 2, 1}, 1, {-1.0}},
        {{0, 1, 0, 1}, 0, {}},
        {{1, -6, 11, -6}, 3, {1.0, 3.0, 2.0}},
        {{1, 0, 0, -8}, 1, {2.0}},
    };
    for (const Case& c : cases) {
        double roots[3];
        ASSERT_EQ(SolveCubic(c.c, roots), c.n) << c.c[0] << " " << c.c[1] << " " << c.c[2] << " " << c.c[3];
        // Roots are compared by position, so the order 1, 3, 2 of the three-root cubic is fixed
        // here too. The tolerance of 1e-6 leaves room for the angle offsets in SolveCubic, which
        // match 2 pi / 3 and 4 pi / 3 only to about 1e-7.
        for (size_t i = 0; i < c.roots.size(); ++i) {
            EXPECT_NEAR(roots[i], c.roots[i], 1e-6) << i;
        }
    }
}

}  // namespace
