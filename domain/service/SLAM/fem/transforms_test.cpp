/*
 * Checks the transform fits against points made from known maps. A fixed scatter of points is
 * mapped by a true transform, with or without repeatable noise, then fitted, and the result is
 * compared with the truth. For noisy points, small steps around the fitted parameters must raise
 * the residual, which shows that the fit is a minimum and not merely close. Further tests cover
 * empty sets, unknown codes, inversion and the normal equations used directly.
 */
#include "transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solveLinear.h"
#include "tr_affine.h"
#include "tr_similarity.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

// Four parallel arrays: index i in each belongs to the same correspondence, so the length of x1
// stands for all.
struct Points_t {
    std::vector<double> x1, y1, x2, y2;
    int Count() const { return static_cast<int>(x1.size()); }
};

// A scattered set of first-image points mapped by T, with a repeatable noise of the given size.
Points_t MapPoints(const double T[6], double noise) {
    Points_t p;
    for (int i = 0; i < 24; ++i) {
        // The steps modulo 11 and 13 scatter the points without a random generator: x stays within
        // -60 to 70 and y within -50 to 58. For i = 1 the point is (31, -5). The pair of
        // remainders repeats only after 143 steps, so the 24 points are distinct.
        const double x = 13.0 * ((i * 7) % 11) - 60.0, y = 9.0 * ((i * 5) % 13) - 50.0;
        double u, v;
        get_affine6_dbl(x, y, T, &u, &v);
        p.x1.push_back(x);
        p.y1.push_back(y);
        // Neither axis moves by more than noise, so a point moves by at most noise * sqrt(2).
        p.x2.push_back(u + noise * std::sin(i * 2.3));
        p.y2.push_back(v + noise * std::cos(i * 3.7));
    }
    return p;
}

// Computes the residual apart from points2transform, so that its return value can be checked and
// altered transforms can be scored.
double Rms(const double T[6], const Points_t& p) {
    return std::sqrt(affine6_sumErr(T, p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count()) /
                     p.Count());
}

struct ModelCase {
    int model;
    double tx, ty, s, theta;  // the similarity models; the affine case uses kAffine
    // The affine case has 0 here because its six coefficients are stepped directly instead.
    int free;                 // bits of the parameters it estimates: 1 tx/ty, 2 s, 4 theta
};

constexpr double kAffine[6] = {1.1, -0.3, 12.5, 0.2, 0.9, -7.25};

// The -120 degree case makes the similarity fit answer with a negative scale, which is why the
// tests compare affine forms and not scale and angle.
const ModelCase kModels[] = {
    {0, 3.5, -8.0, 1.0, 0.0, 1},
    {1, -4.0, 6.5, 1.0, 35.0 * kDegree, 1 | 4},
    {2, 2.0, 1.0, 1.75, 0.0, 1 | 2},
    {3, -11.0, 3.0, 0.6, -120.0 * kDegree, 1 | 2 | 4},
    {4, 0, 0, 0, 0, 0},
};

void TruthOf(const ModelCase& c, double T[6]) {
    if (c.model == 4) {
        for (int i = 0; i < 6; ++i) {
            T[i] = kAffine[i];
        }
    } else {
        simil2affine6(c.tx, c.ty, c.s, c.theta, T);
    }
}

// The affine form of a similarity perturbed in one of the parameters its model estimates.
void Perturbed(const double T[6], int parameter, double step, double out[6]) {
    // Undoes simil2affine6: T[0] and T[1] are s cos t and s sin t. The scale comes out
    // non-negative and atan2 covers the full turn, so a fit with a negative scale is described as
    // the same map turned by pi.
    double tx = T[2], ty = T[5], s = std::hypot(T[0], T[1]), theta = std::atan2(T[1], T[0]);
    switch (parameter) {
        case 0:
            tx += step;
            break;
        case 1:
            ty += step;
            break;
        case 2:
            s += step;
            break;
        default:
            theta += step;
            break;
    }
    simil2affine6(tx, ty, s, theta, out);
}

// A fit of exact points is exact; of noisy points it is the least-squares one.
TEST(TransformsTest, EveryModelFitsExactAndNoisyPoints) {
    for (const ModelCase& c : kModels) {
        double truth[6];
        TruthOf(c, truth);
        const Points_t exact = MapPoints(truth, 0.0);
        double T[6] = {};
        EXPECT_NEAR(0.0,
                    points2transform(exact.x1.data(), exact.y1.data(), exact.x2.data(), exact.y2.data(),
                                     exact.Count(), c.model, T),
                    1e-9)
            << "model " << c.model;
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(truth[i], T[i], 1e-9) << "model " << c.model << " T" << i;
        }

        const Points_t p = MapPoints(truth, 0.8);
        const double rms =
            points2transform(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), c.model, T);
        EXPECT_NEAR(Rms(T, p), rms, 1e-12);
        // Noise of 0.8 moves a point by at most 1.13, and a least-squares fit cannot do worse than
        // the true map, so 1.2 is a sure upper limit. The lower limit shows that the noise really
        // reached the fit.
        EXPECT_GT(rms, 0.1) << "model " << c.model;
        EXPECT_LT(rms, 1.2) << "model " << c.model;
        for (int i = 0; i < 6; ++i) {
            // Errors in the linear coefficients are multiplied by coordinates of up to 70, so 0.01
            // there already moves a point by 0.7; they are held tighter than the shifts.
            EXPECT_NEAR(truth[i], T[i], i == 2 || i == 5 ? 0.5 : 0.01) << "model " << c.model << " T" << i;
        }
        // A least-squares fit: no step in any parameter its model estimates lowers the residual.
        for (double step : {1e-3, -1e-3}) {
            // Both signs of step are tried because a fit lying to one side of the minimum would
            // still pass in one direction.
            if (c.model == 4) {
                for (int i = 0; i < 6; ++i) {
                    double moved[6];
                    for (int j = 0; j < 6; ++j) {
                        moved[j] = T[j] + (i == j ? step : 0.0);
                    }
                    EXPECT_GT(Rms(moved, p), rms) << "affine T" << i;
                }
                continue;
            }
            // Parameters 0 and 1, the two shifts, share bit 1. For model 1 the mask is 5, so the
            // shifts and the angle are stepped and the scale is skipped: the fit holds it at 1,
            // and changing it might well lower the residual.
            const int bits[4] = {1, 1, 2, 4};
            for (int parameter = 0; parameter < 4; ++parameter) {
                if (c.free & bits[parameter]) {
                    double moved[6];
                    Perturbed(T, parameter, step, moved);
                    EXPECT_GT(Rms(moved, p), rms) << "model " << c.model << " parameter " << parameter;
                }
            }
        }
    }
}

// A shift is a special case of every model, so the richer ones must find no rotation, scale or
// shear in it.
TEST(TransformsTest, PureShiftComesOutOfEveryModel) {
    const double shift[6] = {1, 0, 3, 0, 1, -2};
    const Points_t p = MapPoints(shift, 0.0);
    for (int model = 0; model <= 4; ++model) {
        double T[6] = {};
        EXPECT_NEAR(0.0,
                    points2transform(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), model, T),
                    1e-9);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(shift[i], T[i], 1e-9) << "model " << model << " T" << i;
        }
    }
    // The affine form cannot tell scale 1 at angle 0 from scale -1 at angle pi, so the parameters
    // themselves are checked.
    double s, theta, tx, ty;
    findShiftRotScale(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), &s, &theta, &tx, &ty);
    EXPECT_NEAR(1.0, s, 1e-12);
    EXPECT_NEAR(0.0, theta, 1e-12);
}

TEST(TransformsTest, RotationBeyondAQuarterTurnAndScaleAlone) {
    double T[6];
    simil2affine6(5.0, -3.0, 1.0, 170.0 * kDegree, T);
    // The arctangent alone gives -10 degrees here, so this passes only if the candidate turned by
    // pi wins.
    Points_t p = MapPoints(T, 0.0);
    double theta, tx, ty;
    findShiftRot(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), &theta, &tx, &ty);
    EXPECT_NEAR(170.0 * kDegree, theta, 1e-12);
    EXPECT_NEAR(5.0, tx, 1e-9);
    EXPECT_NEAR(-3.0, ty, 1e-9);

    simil2affine6(0.0, 0.0, 2.0, 0.0, T);
    p = MapPoints(T, 0.0);
    double s;
    findShiftRotScale(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), &s, &theta, &tx, &ty);
    EXPECT_NEAR(2.0, s, 1e-12);
    EXPECT_NEAR(0.0, theta, 1e-12);
}

TEST(TransformsTest, NoPointsGiveNaNThatMatchesNothing) {
    // With a count of 0 no element is read; the array just supplies a valid pointer.
    const double none[1] = {0.0};
    for (int model = 0; model <= 3; ++model) {
        double T[6] = {};
        EXPECT_TRUE(std::isnan(points2transform(none, none, none, none, 0, model, T))) << model;
        // Only the shift terms are checked because models 0 to 2 do not estimate everything: a
        // pure shift keeps T[0] = 1. A NaN in T[2] and T[5] is enough to make every mapped point
        // NaN.
        EXPECT_TRUE(std::isnan(T[2]) && std::isnan(T[5])) << "model " << model;
        double u, v;
        get_transf_dbl(1.0, 2.0, T, &u, &v, model);
        EXPECT_TRUE(std::isnan(u) && std::isnan(v)) << "model " << model;
        EXPECT_FALSE(u < 1e9 || u >= 1e9) << "a NaN transform must compare false both ways";
    }
    // The affine code stands apart: its empty equations are singular, so T keeps the identity and
    // only the returned residual is NaN.
    double T[6] = {1, 0, 0, 0, 1, 0};
    EXPECT_TRUE(std::isnan(points2transform(none, none, none, none, 0, 4, T)));
    EXPECT_EQ(1.0, T[0]) << "singular affine equations leave T";
}

TEST(TransformsTest, UnknownModelCodeIsReported) {
    const Points_t p = MapPoints(kAffine, 0.0);
    // Filled with 9 so that any write to T would show.
    double T[6] = {9, 9, 9, 9, 9, 9};
    testing::internal::CaptureStdout();
    const double rms = points2transform(p.x1.data(), p.y1.data(), p.x2.data(), p.y2.data(), p.Count(), 5, T);
    EXPECT_EQ("Unknown transformation type\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(-1.0, rms);
    for (double v : T) {
        EXPECT_EQ(9.0, v);
    }
}

TEST(TransformsTest, ApplyingAndInvertingByCode) {
    // Sends (3, 4) to (2 * 3 + 1, 2 * 4 - 1) = (7, 7) under each known code; the starting 42 shows
    // that unknown codes really write zeros.
    const double T[6] = {2, 0, 1, 0, 2, -1};
    struct Case {
        int model;
        double u, v;
    } cases[] = {{0, 7, 7}, {2, 7, 7}, {4, 7, 7}, {7, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        double u = 42, v = 42;
        get_transf_dbl(3.0, 4.0, T, &u, &v, c.model);
        EXPECT_EQ(c.u, u) << c.model;
        EXPECT_EQ(c.v, v) << c.model;
    }
    double inverse[6] = {};
    ASSERT_EQ(1, inv_transform(kAffine, inverse, 4));
    double x, y, u, v;
    get_affine6_dbl(5.0, -6.0, kAffine, &u, &v);
    get_affine6_dbl(u, v, inverse, &x, &y);
    EXPECT_NEAR(5.0, x, 1e-12);
    EXPECT_NEAR(-6.0, y, 1e-12);
    double untouched[6] = {42, 42, 42, 42, 42, 42};
    // The same matrix inverts under code 4, so the refusal comes from the model code and not from
    // the determinant.
    EXPECT_EQ(0, inv_transform(kAffine, untouched, 3));
    EXPECT_EQ(42.0, untouched[0]);
}

TEST(TrAffineTest, InverseOfIdentityAndOfASingularMap) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    double inverse[6] = {};
    ASSERT_EQ(1, inverse_affine6(identity, inverse));
    for (int i = 0; i < 6; ++i) {
        // Negating the zero terms gives -0.0 in the inverse, and adding 0.0 turns it into plain 0.
        EXPECT_EQ(identity[i], inverse[i] + 0.0) << i;
    }
    // Both products are 12, so the determinant is exactly 0.
    const double flat[6] = {2, 3, 1, 4, 6, 1};  // a e = b d
    double untouched[6] = {42, 42, 42, 42, 42, 42};
    EXPECT_EQ(0, inverse_affine6(flat, untouched));
    for (double v : untouched) {
        EXPECT_EQ(42.0, v);
    }
}

TEST(TrAffineTest, NormalEquationsAddAndRemovePoints) {
    const Points_t p = MapPoints(kAffine, 0.0);
    double A[36], b[6];
    zeroEquations(A, b, 6);
    for (int i = 0; i < p.Count(); ++i) {
        aff_addPoint(A, b, p.x1[i], p.y1[i], p.x2[i], p.y2[i]);
    }
    // One outlier added and taken out again leaves the equations of the inliers.
    aff_addPoint(A, b, 3.0, 4.0, 500.0, -500.0);
    aff_remPoint(A, b, 3.0, 4.0, 500.0, -500.0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The first-image coordinates are whole numbers, so these sums are exact and can be
            // compared without a tolerance, even after the outlier has come and gone.
            EXPECT_EQ(A[r * 6 + c], A[(r + 3) * 6 + c + 3]) << "blocks differ at " << r << "," << c;
            EXPECT_EQ(0.0, A[r * 6 + c + 3]);
            EXPECT_EQ(0.0, A[(r + 3) * 6 + c]);
        }
    }
    // This element sums 1 * 1 per point, so it holds the number of points now in the equations.
    EXPECT_EQ(p.Count(), A[2 * 6 + 2]);
    double T[6];
    ASSERT_EQ(1, SolveLinear(A, b, T, 6));
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(kAffine[i], T[i], 1e-9) << i;
    }
    EXPECT_NEAR(0.0, affine6_err2(T, p.x1[0], p.y1[0], p.x2[0], p.y2[0]), 1e-18);
    // The origin maps to the shift itself, so offsets of 3 and 4 give 9 + 16 = 25.
    EXPECT_EQ(25.0, affine6_err2(kAffine, 0.0, 0.0, kAffine[2] + 3.0, kAffine[5] + 4.0));
}

TEST(TrSimilarityTest, SumOfResidualsIsNotSquared) {
    // The distances are 5 and 0 under the identity, so the sum is 5 where squares would give 25.
    // The mean shift is (3 + 0) / 2 = 1.5 and (4 + 0) / 2 = 2.
    const double x1[] = {0, 1}, y1[] = {0, 0}, x2[] = {3, 1}, y2[] = {4, 0};
    EXPECT_DOUBLE_EQ(5.0, similar_sumErr(x1, y1, x2, y2, 2, 1.0, 0.0, 0.0, 0.0));
    double tx, ty;
    findShift(x1, y1, x2, y2, 2, &tx, &ty);
    EXPECT_DOUBLE_EQ(1.5, tx);
    EXPECT_DOUBLE_EQ(2.0, ty);
}

}  // namespace
