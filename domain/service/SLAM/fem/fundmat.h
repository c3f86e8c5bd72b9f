#pragma once
// The fundamental matrix F of two views from point correspondences (m1^T F m0 = 0), robust to
// wrong pairs: RANSAC over minimal 7-point solutions, then the normalised 8-point method on the
// inliers of the best model.
#include <cstdint>

struct Point2d_t {
    double x;
    double y;
};

// mask (count bytes, may be null) receives 1 per inlier of the returned model. The process-wide
// rand() is seeded with `seed` first on every call, so equal inputs give equal results (and the
// sequence other users of rand() see is reset). Returns 1 when a model of at least 7 inliers was
// found (and, with refine, re-estimated); 0 otherwise, F and mask then untouched unless a model
// was found and only its refinement failed (F and mask then hold the 7-point model).
int FundMat_RANSAC(const Point2d_t m0[], const Point2d_t m1[], uint8_t mask[], int count, double F[9],
                   double threshold, double confidence, int seed, int refine);
// F from the correspondences whose mask byte is set (all with no mask): 1, or 0 with F untouched
// for fewer than 8 of them, a degenerate set, or memory that cannot be had.
int FundMat_8Point(const Point2d_t m0[], const Point2d_t m1[], const uint8_t mask[], int count, double F[9]);
// Real roots of c[0] x^3 + c[1] x^2 + c[2] x + c[3]: their number (-1 for the zero polynomial).
int SolveCubic(const double c[4], double roots[3]);
