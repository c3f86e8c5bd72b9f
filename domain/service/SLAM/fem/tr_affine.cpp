/*
 * Fits, applies, scores and inverts affine maps. Points go one at a time into a 6 x 6 system that
 * must be zeroed first, and the solver turns the finished sums into T. Taking a point out repeats
 * its products with the opposite sign, so a point can leave without a rebuild. Residuals go
 * through the same mapping code that applies T.
 */
#include "tr_affine.h"

#include <cmath>

#include "solveLinear.h"

namespace {

constexpr double kDeterminantEpsilon = 1.1920928955078125e-07;  // 2^-23

// Adds weight (+1 or -1) times one correspondence; both diagonal blocks stay equal.
void AccumulatePoint(double A[36], double b[6], double x, double y, double x2, double y2, double weight) {
    const double terms[3] = {x, y, 1.0};
    for (int block = 0; block < 2; ++block) {
        const int base = block * 3;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Block 0 covers rows and columns 0 to 2 (a, b, c, fed by x2) and block 1 covers 3
                // to 5 (d, e, f, fed by y2). For block 1, i = 2, j = 0 the index is 5 * 6 + 3 =
                // 33.
                A[(base + i) * 6 + base + j] += weight * terms[i] * terms[j];
            }
            b[base + i] += weight * terms[i] * (block == 0 ? x2 : y2);
        }
    }
}

}  // namespace

void findAffine6(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                 double T[6]) {
    double A[36], b[6];
    zeroEquations(A, b, 6);
    for (int i = 0; i < n; ++i) {
        aff_addPoint(A, b, x1[i], y1[i], x2[i], y2[i]);
    }
    SolveLinear(A, b, T, 6);
}

void aff_addPoint(double A[36], double b[6], double x, double y, double x2, double y2) {
    AccumulatePoint(A, b, x, y, x2, y2, 1.0);
}

void aff_remPoint(double A[36], double b[6], double x, double y, double x2, double y2) {
    AccumulatePoint(A, b, x, y, x2, y2, -1.0);
}

void get_affine6_dbl(double x, double y, const double T[6], double* u, double* v) {
    *u = T[0] * x + T[1] * y + T[2];
    *v = T[3] * x + T[4] * y + T[5];
}

double affine6_err2(const double T[6], double x, double y, double x2, double y2) {
    double u, v;
    get_affine6_dbl(x, y, T, &u, &v);
    return (u - x2) * (u - x2) + (v - y2) * (v - y2);
}

double affine6_sumErr(const double T[6], const double x1[], const double y1[], const double x2[],
                      const double y2[], int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += affine6_err2(T, x1[i], y1[i], x2[i], y2[i]);
    }
    return sum;
}

int inverse_affine6(const double T[6], double Tinv[6]) {
    // All six values are read before the first write, so Tinv may be the same array as T.
    const double a = T[0], b = T[1], c = T[2], d = T[3], e = T[4], f = T[5];
    const double det = a * e - b * d;
    // The limit is absolute: a uniform scale s has determinant s * s, so a scale under about
    // 0.000345 counts as singular.
    if (std::fabs(det) < kDeterminantEpsilon) {
        return 0;
    }
    Tinv[0] = e / det;
    Tinv[1] = -b / det;
    Tinv[2] = (b * f - c * e) / det;
    Tinv[3] = -d / det;
    Tinv[4] = a / det;
    Tinv[5] = (c * d - a * f) / det;
    return 1;
}
