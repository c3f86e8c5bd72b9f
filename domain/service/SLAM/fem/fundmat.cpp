/*
 * Estimates the 3x3 matrix F, stored row by row, that links matched points of two views.
 * FundMat_RANSAC seeds rand(), draws seven pairs at a time, turns them into up to three candidate
 * matrices through SVD and SolveCubic, and keeps the one that the most pairs agree with. If at
 * least eight pairs agree and refinement is asked for, the mask of that winner selects the pairs
 * FundMat_8Point fits again by least squares. F and mask are written only once a result exists, so
 * a failed step leaves the previous content in place. Scratch bytes come from g_FEMBufs, which
 * must be set up before the call.
 */
#include "fundmat.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "matrix.h"
#include "static_mem_bufs.h"
#include "svd.h"

namespace {

constexpr int kSampleSize = 7;
// Upper bound on the samples per call; the limit in FundMat_RANSAC starts here and is only ever
// lowered.
constexpr int kFirstSampleLimit = 150;
constexpr int kDrawsPerPosition = 1000;
constexpr double kFloatEpsilon = 1.1920928955078125e-07;

// One row of the design matrix of m1^T F m0 = 0.
void DesignRow(double x0, double y0, double x1, double y1, double row[9]) {
    // The order of the products matches F stored row by row: the dot product of this row with
    // F[0..8] is m1^T F m0, with 1 as the third coordinate of both points.
    const double values[9] = {x1 * x0, x1 * y0, x1, y1 * x0, y1 * y0, y1, x0, y0, 1.0};
    std::memcpy(row, values, sizeof(values));
}

double Det3(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// 1 with 7 distinct indices below count, 0 when the draws ran out.
int DrawSample(int count, int sample[kSampleSize]) {
    // Needs count > 0 for the modulo. With fewer than seven pairs some position can find no unused
    // index, so its 1000 draws run out and the sample fails: with count 6 this happens at the
    // seventh position at the latest.
    for (int i = 0; i < kSampleSize; ++i) {
        int draws = 0;
        for (; draws < kDrawsPerPosition; ++draws) {
            int index = std::rand() % count;
            bool repeated = false;
            for (int j = 0; j < i; ++j) {
                repeated = repeated || sample[j] == index;
            }
            if (!repeated) {
                sample[i] = index;
                break;
            }
        }
        if (draws == kDrawsPerPosition) {
            return 0;
        }
    }
    return 1;
}

// The candidates F = lambda F1 + F2 (scaled to F33 = 1) of one 7-point sample; their number.
int SevenPointModels(const Point2d_t m0[], const Point2d_t m1[], const int sample[kSampleSize],
                     double models[3][9]) {
    double design[kSampleSize * 9];
    for (int i = 0; i < kSampleSize; ++i) {
        const Point2d_t& p0 = m0[sample[i]];
        const Point2d_t& p1 = m1[sample[i]];
        DesignRow(p0.x, p0.y, p1.x, p1.y, &design[i * 9]);
    }
    double w[kSampleSize];
    double v[81];
    Matrix_t A = Matrix(kSampleSize, 9, design);
    Matrix_t W = Matrix(kSampleSize, 1, w);
    Matrix_t V = Matrix(9, 9, v);
    if (SVD(&A, &W, nullptr, &V, kSvdModifyA | kSvdVTransposed) == 0) {
        return 0;
    }
    // Seven equations leave a two-dimensional null space for nine unknowns. V comes back
    // transposed, so its last two rows span that space.
    double* f1 = &v[7 * 9];
    const double* f2 = &v[8 * 9];
    for (int i = 0; i < 9; ++i) {
        // With f1 replaced by f1 - f2, t * f1 + f2 runs along the line through both solutions,
        // which leaves one unknown t to be fixed by det F = 0.
        f1[i] -= f2[i];
    }
    // det(t F1 + F2) as a cubic in t, from its values at t = 0, 1, -1, 2.
    double m[9];
    auto det_at = [&](double t) {
        for (int i = 0; i < 9; ++i) {
            m[i] = t * f1[i] + f2[i];
        }
        return Det3(m);
    };
    const double d0 = det_at(0.0), d1 = det_at(1.0), dm1 = det_at(-1.0), d2 = det_at(2.0);
    double c[4];
    c[3] = d0;
    // The sum of the values at 1 and -1 cancels the odd terms. Values -6, 0, -24, 0 at t = 0, 1,
    // -1, 2 give c[1] = -12 + 6 = -6, odd = 12, c[0] = (0 + 24 + 6 - 24) / 6 = 1 and c[2] = 11,
    // that is t^3 - 6t^2 + 11t - 6.
    c[1] = 0.5 * (d1 + dm1) - d0;
    const double odd = 0.5 * (d1 - dm1);  // c0 + c2
    // d2 = 8 c0 + 4 c1 + 2 c2 + c3
    c[0] = (d2 - 4.0 * c[1] - c[3] - 2.0 * odd) / 6.0;
    c[2] = odd - c[0];
    double roots[3];
    const int n = SolveCubic(c, roots);
    // Also catches the -1 SolveCubic returns when the determinant vanishes for every t, where no
    // particular t can be chosen.
    if (n < 1 || n > 3) {
        return 0;
    }
    for (int r = 0; r < n; ++r) {
        double lambda = roots[r];
        double mu = 1.0;
        const double s = f1[8] * lambda + f2[8];
        double* F = models[r];
        // Dividing both weights by s makes the last element exactly 1. When s is practically zero
        // the division is skipped: F keeps its own scale and its last element is set to 0.
        if (std::fabs(s) > DBL_EPSILON) {
            mu = 1.0 / s;
            lambda *= mu;
            F[8] = 1.0;
        } else {
            F[8] = 0.0;
        }
        for (int i = 0; i < 8; ++i) {
            F[i] = f1[i] * lambda + f2[i] * mu;
        }
    }
    return n;
}

// Inliers of F: both points within the threshold of the other's epipolar line.
int ScoreModel(const Point2d_t m0[], const Point2d_t m1[], int count, const double F[9], double threshold2,
               uint8_t mask[]) {
    // (a, b, c) = F m0 is the line in the second view on which m1 should lie, and (a1, b1, c1) =
    // F^T m1 is the line for m0 in the first.
    int good = 0;
    for (int i = 0; i < count; ++i) {
        const double x0 = m0[i].x, y0 = m0[i].y, x1 = m1[i].x, y1 = m1[i].y;
        const double a = F[0] * x0 + F[1] * y0 + F[2];
        const double b = F[3] * x0 + F[4] * y0 + F[5];
        const double c = F[6] * x0 + F[7] * y0 + F[8];
        const double s0 = x1 * a + y1 * b + c;
        const double a1 = F[0] * x1 + F[3] * y1 + F[6];
        const double b1 = F[1] * x1 + F[4] * y1 + F[7];
        const double c1 = F[2] * x1 + F[5] * y1 + F[8];
        const double s1 = x0 * a1 + y0 * b1 + c1;
        // The squared distance s0^2 / (a^2 + b^2) is compared without dividing. With a = 3, b = 4,
        // s0 = 4 and threshold 1, 16 < 25 accepts a distance of 0.8. The strict comparison rejects
        // a line with a = b = 0, and a NaN in F fails it too.
        const bool inlier =
            s0 * s0 < threshold2 * (a * a + b * b) && s1 * s1 < threshold2 * (a1 * a1 + b1 * b1);
        mask[i] = inlier ? 1 : 0;
        good += inlier ? 1 : 0;
    }
    return good;
}

}  // namespace

int SolveCubic(const double c[4], double roots[3]) {
    const double third = 0.3333333333333333;
    // Leading zeros lower the degree step by step: cubic, quadratic, linear, constant. The tests
    // are exact, so a tiny c[0] still goes through the cubic formulas.
    if (c[0] == 0.0) {
        if (c[1] == 0.0) {
            if (c[2] == 0.0) {
                return c[3] == 0.0 ? -1 : 0;
            }
            roots[0] = -c[3] / c[2];
            return 1;
        }
        const double d = c[2] * c[2] - 4.0 * c[1] * c[3];
        if (d < 0.0) {
            return 0;
        }
        double r = std::sqrt(d);
        if (c[2] < 0.0) {
            r = -r;
        }
        const double q = (r - c[2]) * 0.5;
        // The second root follows from the product of the roots, c[3] / c[1]. For x^2 - 3x + 2, d
        // = 1, r = -1 and q = 1, giving 1 and 2.
        roots[0] = q / c[1];
        roots[1] = c[3] / q;
        return std::sqrt(d) > 0.0 ? 2 : 1;
    }
    const double a1 = c[1] / c[0], a2 = c[2] / c[0], a3 = c[3] / c[0];
    const double Q = (a1 * a1 - 3.0 * a2) * 0.1111111111111111;
    const double R = (2.0 * a1 * a1 * a1 - 9.0 * a1 * a2 + 27.0 * a3) * 0.018518518518518517;
    const double d = Q * Q * Q - R * R;
    // Three real roots, by the trigonometric form. For x^3 - 6x^2 + 11x - 6, Q = 1/3 and R = 0, so
    // theta is pi/2, t is about -1.155 and the roots come out as 1, 3, 2: they are not sorted.
    if (d >= 0.0) {
        const double theta = std::acos(R / std::sqrt(Q * Q * Q));
        const double t = -2.0 * std::sqrt(Q);
        const double offsets[3] = {0.0, 2.094395160675049, 4.188790321350098};
        for (int k = 0; k < 3; ++k) {
            roots[k] = t * std::cos(theta * third + offsets[k]) - a1 * third;
        }
        return 3;
    }
    // One real root. Here d < 0, so e cannot be zero and Q / e is defined. For x^3 - 8, Q = 0 and
    // R = -4, so e is the cube root of 4 + 4, and the root is 2.
    double e = std::pow(std::sqrt(-d) + std::fabs(R), 0.333333333333);
    if (R > 0.0) {
        e = -e;
    }
    roots[0] = (e + Q / e) - a1 * third;
    return 1;
}

int FundMat_RANSAC(const Point2d_t m0[], const Point2d_t m1[], uint8_t mask[], int count, double F[9],
                   double threshold, double confidence, int seed, int refine) {
    std::srand(static_cast<unsigned>(seed));
    // Refinement needs the mask to pick the inliers: without one FundMat_8Point would take every
    // pair, wrong ones included. The generator has already been reseeded when this check refuses a
    // call.
    if ((mask == nullptr && refine) || count <= 0 || m0 == nullptr || m1 == nullptr) {
        return 0;
    }
    // Each candidate is scored into this scratch mask, so the caller's mask changes only when a
    // better model is accepted.
    auto* work = static_cast<uint8_t*>(StaticAlloc(&g_FEMBufs, count));
    if (work == nullptr) {
        return 0;
    }
    const double threshold2 = threshold * threshold;
    const double L1 = std::log(1.0 - confidence);
    int limit = kFirstSampleLimit;
    int best = 0;
    for (int sampleNo = 0; sampleNo < limit; ++sampleNo) {
        int sample[kSampleSize];
        double models[3][9];
        if (DrawSample(count, sample) == 0) {
            // A failed draw still uses up one pass, which keeps the loop finite when there are too
            // few pairs.
            continue;
        }
        const int n = SevenPointModels(m0, m1, sample, models);
        for (int r = 0; r < n; ++r) {
            const int good = ScoreModel(m0, m1, count, models[r], threshold2, work);
            // On a tie the earlier model stays. Seven inliers is the least accepted, as many as
            // the sample itself has.
            if (good <= best || good <= 6) {
                continue;
            }
            if (mask != nullptr) {
                std::memcpy(mask, work, count);
            }
            std::memcpy(F, models[r], sizeof(models[r]));
            best = good;
            const double outliers = static_cast<double>(count - good) / count;
            const double L2 = std::log(1.0 - std::pow(outliers, 7));
            if (L2 > L1 || L2 >= 0.0) {
                break;
            }
            const int wanted = static_cast<int>(L1 / L2 + 0.5);
            limit = wanted < limit ? wanted : limit;
        }
    }
    StaticFree(&g_FEMBufs, work);
    if (best < kSampleSize) {
        return 0;
    }
    // With exactly seven inliers the 7-point model is the final answer even when refine is set,
    // because FundMat_8Point would refuse them.
    if (best < 8 || !refine) {
        return 1;
    }
    return FundMat_8Point(m0, m1, mask, count, F);
}

int FundMat_8Point(const Point2d_t m0[], const Point2d_t m1[], const uint8_t mask[], int count, double F[9]) {
    int good = 0;
    double p0x = 0, p0y = 0, p1x = 0, p1y = 0;
    for (int i = 0; i < count; ++i) {
        if (mask == nullptr || mask[i]) {
            ++good;
            p0x += m0[i].x;
            p0y += m0[i].y;
            p1x += m1[i].x;
            p1y += m1[i].y;
        }
    }
    // Also keeps the divisions below from dividing by zero.
    if (good < 8) {
        return 0;
    }
    p0x /= good;
    p0y /= good;
    p1x /= good;
    p1y /= good;
    double d0 = 0, d1 = 0;
    for (int i = 0; i < count; ++i) {
        if (mask == nullptr || mask[i]) {
            d0 += std::hypot(m0[i].x - p0x, m0[i].y - p0y);
            d1 += std::hypot(m1[i].x - p1x, m1[i].y - p1y);
        }
    }
    d0 /= good;
    d1 /= good;
    // Points that coincide in one view have no spread, and the scale below would divide by it.
    if (d0 < kFloatEpsilon || d1 < kFloatEpsilon) {
        return 0;
    }
    // Brings the mean distance from the centroid to sqrt(2) in each view, so that the columns of A
    // are of similar size and the SVD is well conditioned.
    const double s0 = 1.4142135623730951 / d0;
    const double s1 = 1.4142135623730951 / d1;
    Matrix_t* A = CreateMatrix(good, 9);
    if (A == nullptr) {
        return 0;
    }
    for (int i = 0, row = 0; i < count; ++i) {
        if (mask == nullptr || mask[i]) {
            DesignRow((m0[i].x - p0x) * s0, (m0[i].y - p0y) * s0, (m1[i].x - p1x) * s1, (m1[i].y - p1y) * s1,
                      &A->data[9 * row++]);
        }
    }
    double w[9], v[81];
    Matrix_t W = Matrix(1, 9, w), V = Matrix(9, 9, v);
    const int decomposed = SVD(A, &W, nullptr, &V, kSvdModifyA | kSvdVTransposed);
    // Released before the result is checked, so that both outcomes give it back.
    ReleaseMatrix(&A);
    if (decomposed == 0) {
        return 0;
    }
    int rank = 0;
    // Counting from the front relies on singular values in descending order. A rank below 7 leaves
    // more than a two-dimensional family of solutions, so no F is picked.
    while (rank < 8 && std::fabs(w[rank]) >= kFloatEpsilon) {
        ++rank;
    }
    if (rank < 7) {
        return 0;
    }
    // Rank 2: F0 = U diag(w1, w2, 0) V^T.
    double f0[9], w3[9], u3[9], v3[9], t[9];
    std::memcpy(f0, &v[8 * 9], sizeof(f0));
    Matrix_t F0 = Matrix(3, 3, f0), W3 = Matrix(3, 3, w3), U3 = Matrix(3, 3, u3), V3 = Matrix(3, 3, v3);
    Matrix_t T = Matrix(3, 3, t);
    if (SVD(&F0, &W3, &U3, &V3, kSvdModifyA | kSvdUTransposed | kSvdVTransposed) == 0) {
        return 0;
    }
    w3[8] = 0.0;
    double t0[9] = {s0, 0, -s0 * p0x, 0, s0, -s0 * p0y, 0, 0, 1};
    double t1[9] = {s1, 0, -s1 * p1x, 0, s1, -s1 * p1y, 0, 0, 1};
    Matrix_t T0 = Matrix(3, 3, t0), T1 = Matrix(3, 3, t1);
    double out[9];
    Matrix_t Out = Matrix(3, 3, out);
    // U3 holds U^T, hence the transpose in the first product. The last two form T1^T F0 T0, which
    // takes F back to pixel coordinates. The targets alternate so that no product overwrites its
    // own operands.
    if (GenMatrMult(&U3, &W3, 1.0, nullptr, 0.0, &T, kTransposeA) == 0 ||
        GenMatrMult(&T, &V3, 1.0, nullptr, 0.0, &F0, 0) == 0 ||
        GenMatrMult(&T1, &F0, 1.0, nullptr, 0.0, &T, kTransposeA) == 0 ||
        GenMatrMult(&T, &T0, 1.0, nullptr, 0.0, &Out, 0) == 0) {
        return 0;
    }
    if (std::fabs(out[8]) > kFloatEpsilon) {
        ScalarMult(&Out, &Out, 1.0 / out[8], 0.0);
    }
    std::memcpy(F, out, sizeof(out));
    return 1;
}
