/*
 * Closed-form fits of shift, scale and rotation. One pass over the points gives their means, and
 * each fit works from these alone, except that the rotation fit without scale reads the points
 * again to choose between two opposite angles. Rotation and scale are found first and the shift
 * last, because the shift depends on both. An empty set turns the means into NaN, which carries
 * through to every result.
 */
#include "tr_similarity.h"

#include <cmath>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the estimators rely on NaN from an empty point set; build without -ffast-math"
#endif

namespace {

// Means of the coordinates and of their products, each divided by n (NaN for n = 0).
struct Moments_t {
    double mx1, my1, mx2, my2;
    double c;  // m(x1 x2) + m(y1 y2)
    double s;  // m(x1 y2) - m(x2 y1)
    double q;  // m(x1 x1) + m(y1 y1)
};

Moments_t TakeMoments(const double x1[], const double y1[], const double x2[], const double y2[], int n) {
    double sx1 = 0.0, sy1 = 0.0, sx2 = 0.0, sy2 = 0.0, sc = 0.0, ss = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) {
        sx1 += x1[i];
        sy1 += y1[i];
        sx2 += x2[i];
        sy2 += y2[i];
        sc += x1[i] * x2[i] + y1[i] * y2[i];
        ss += x1[i] * y2[i] - x2[i] * y1[i];
        sq += x1[i] * x1[i] + y1[i] * y1[i];
    }
    const double count = n;
    // With n = 0 each quotient is 0.0 / 0.0, which is NaN and raises no error.
    return {sx1 / count, sy1 / count, sx2 / count, sy2 / count, sc / count, ss / count, sq / count};
}

// The rotation angle modulo pi that the centred moments give.
double HalfTurnAngle(const Moments_t& m) {
    // Subtracting products of means centres the moments, so the shift drops out. Numerator and
    // denominator are the centred s and the negated centred c: turning (1, 0) by t gives (cos t,
    // -sin t), hence s = -sin t, c = cos t and a ratio of tan t.
    const double d = m.mx1 * m.mx2 + m.my1 * m.my2;
    return std::atan((m.mx2 * m.my1 - m.mx1 * m.my2 + m.s) / (d - m.c));
}

// Chooses the shift that carries the mean of the first set, once rotated and scaled, exactly onto
// the mean of the second.
void ShiftFor(const Moments_t& m, double s, double theta, double* tx, double* ty) {
    const double c = std::cos(theta), sn = std::sin(theta);
    *tx = m.mx2 - s * (m.mx1 * c + m.my1 * sn);
    *ty = m.my2 + s * (m.mx1 * sn - m.my1 * c);
}

}  // namespace

void findShift(const double x1[], const double y1[], const double x2[], const double y2[], int n, double* tx,
               double* ty) {
    const Moments_t m = TakeMoments(x1, y1, x2, y2, n);
    *tx = m.mx2 - m.mx1;
    *ty = m.my2 - m.my1;
}

void findShiftScale(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                    double* s, double* tx, double* ty) {
    const Moments_t m = TakeMoments(x1, y1, x2, y2, n);
    *s = (m.c - m.mx1 * m.mx2 - m.my1 * m.my2) / (m.q - m.mx1 * m.mx1 - m.my1 * m.my1);
    *tx = m.mx2 - *s * m.mx1;
    *ty = m.my2 - *s * m.my1;
}

void findShiftRot(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                  double* theta, double* tx, double* ty) {
    const Moments_t m = TakeMoments(x1, y1, x2, y2, n);
    // The arctangent cannot tell t from t + pi, and only one of them fits best; the other fits
    // worst. A true angle of 170 degrees comes out as -10, and adding pi restores it. The result
    // therefore lies between -pi / 2 and 3 pi / 2.
    const double angles[2] = {HalfTurnAngle(m), HalfTurnAngle(m) + M_PI};
    double shiftX[2], shiftY[2], errors[2];
    for (int k = 0; k < 2; ++k) {
        ShiftFor(m, 1.0, angles[k], &shiftX[k], &shiftY[k]);
        errors[k] = similar_sumErr(x1, y1, x2, y2, n, 1.0, angles[k], shiftX[k], shiftY[k]);
    }
    const int best = errors[0] < errors[1] ? 0 : 1;
    *theta = angles[best];
    *tx = shiftX[best];
    *ty = shiftY[best];
}

void findShiftRotScale(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                       double* s, double* theta, double* tx, double* ty) {
    const Moments_t m = TakeMoments(x1, y1, x2, y2, n);
    const double d = m.mx1 * m.mx2 + m.my1 * m.my2;
    *theta = HalfTurnAngle(m);
    // No second candidate is needed here, since the scale takes the sign. For a true scale of 0.6
    // at -120 degrees the angle comes out as 60 and the scale as -0.6, which gives the same affine
    // form.
    const double c = std::cos(*theta), sn = std::sin(*theta);
    *s = (m.c * c - m.s * sn - d * c + (m.mx1 * m.my2 - m.mx2 * m.my1) * sn) /
         (m.q - m.mx1 * m.mx1 - m.my1 * m.my1);
    ShiftFor(m, *s, *theta, tx, ty);
}

void simil2affine6(double tx, double ty, double s, double theta, double T[6]) {
    // The minus sign belongs in the second row: s = 2 and t = 90 degrees send (1, 0) to (0, -2)
    // before the shift.
    const double c = s * std::cos(theta), sn = s * std::sin(theta);
    T[0] = c;
    T[1] = sn;
    T[2] = tx;
    T[3] = -sn;
    T[4] = c;
    T[5] = ty;
}

double similar_sumErr(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                      double s, double theta, double tx, double ty) {
    const double c = s * std::cos(theta), sn = s * std::sin(theta);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double du = c * x1[i] + sn * y1[i] + tx - x2[i];
        const double dv = -sn * x1[i] + c * y1[i] + ty - y2[i];
        sum += std::sqrt(du * du + dv * dv);
    }
    return sum;
}
