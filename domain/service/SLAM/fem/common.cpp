/*
 * Offers rounding, angle, distance and polynomial helpers that keep no state and work on their
 * arguments alone. The polynomial functions share one numbering of terms: TermCount sizes the
 * loops, monom2d evaluates one term, polynom2d sums the weighted terms, and fit_poly2d builds
 * normal equations from them for SolveLinear. Coefficients must be evaluated with the degree they
 * were fitted for, or the term counts differ.
 */
#include "common.h"

#include <cmath>
#include <cstdlib>

#include "solveLinear.h"

namespace {

// The fit keeps its normal equations on the stack, sized for degree 5 (21 terms).
constexpr int kMaxFitDegree = 5;
constexpr int kMaxFitTerms = 25;

int TermCount(int degree) {
    return (degree + 1) * (degree + 2) / 2;
}

}  // namespace

int32_t roundi(double v) {
    return v > 0.0 ? static_cast<int32_t>(v + 0.5) : static_cast<int32_t>(v - 0.5);
}

double sqr(double v) {
    return v * v;
}

double sqrsum(double a, double b) {
    return a * a + b * b;
}

int16_t correct_diff_angle(int d) {
    const int m = std::abs(d);
    return static_cast<int16_t>(m < 3600 - m ? m : 3600 - m);
}

int16_t calc_diff_angles(int a, int b) {
    const int16_t m = static_cast<int16_t>(std::abs(a - b));
    return static_cast<int16_t>(m <= 1800 ? m : 3600 - m);
}

double calc_diff_angles_dbl(double a, double b, double period) {
    double d = std::fabs(a - b);
    // Takes off whole periods, which leaves d at least 0 and below period. With a = 0, b = 3 pi +
    // 0.3 and period pi, d becomes 0.3.
    d -= period * std::trunc(d / period);
    return d < period - d ? d : period - d;
}

void swap_dbl(double* a, double* b) {
    const double t = *a;
    *a = *b;
    *b = t;
}

void swap_int(int32_t* a, int32_t* b) {
    const int32_t t = *a;
    *a = *b;
    *b = t;
}

double dist_point_to_line1(int px, int py, int x1, int y1, int x2, int y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Dividing by the larger of the two extents keeps the slope at most 1 and avoids a zero
    // divisor for axis-parallel lines.
    if (std::fabs(dx) > std::fabs(dy)) {
        return std::fabs((dx / len) * ((y1 - py) + (dy / dx) * (px - x1)));
    }
    return std::fabs((dy / len) * ((x1 - px) + (dx / dy) * (py - y1)));
}

double dist_point_to_line2(double px, double py, double x1, double y1, double x2, double y2, double len) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (len <= 0.0) {
        len = std::sqrt(dx * dx + dy * dy);
    }
    const double ux = dx / len, uy = dy / len;
    const double across = std::fabs(ux * (py - y1) - uy * (px - x1));
    const double along = ux * (px - x1) + uy * (py - y1);
    // For a segment of length 10, a point 13 along and 1 across passes 10 + 1 and gives 3; at 11
    // along and 2 across the across distance wins and gives 2.
    if (along < -across) {
        return -along;
    }
    if (along > len + across) {
        return along - len;
    }
    return across;
}

double monom2d(double x, double y, int k, int degree) {
    int m = degree;
    // Finds the total degree m whose block of terms holds k; block m starts at m(m + 1)/2. For k =
    // 8 and degree 3, m stays 3, i is 2, and the term is x^2 y.
    while (m > 0 && m * (m + 1) / 2 > k) {
        --m;
    }
    const int i = k - m * (m + 1) / 2;
    double value = 1.0;
    for (int p = 0; p < i; ++p) {
        value *= x;
    }
    for (int p = 0; p < m - i; ++p) {
        value *= y;
    }
    return value;
}

double polynom2d(double x, double y, const double coefficients[], int degree) {
    double sum = 0.0;
    for (int k = 0; k < TermCount(degree); ++k) {
        sum += coefficients[k] * monom2d(x, y, k, degree);
    }
    return sum;
}

void fit_poly2d(const double xs[], const double ys[], const double values[], int n, int degree,
                double coefficients[]) {
    if (degree < 0 || degree > kMaxFitDegree) {
        return;
    }
    const int terms = TermCount(degree);
    double matrix[kMaxFitTerms * kMaxFitTerms] = {};
    double vector[kMaxFitTerms] = {};
    double monomials[kMaxFitTerms];
    for (int s = 0; s < n; ++s) {
        for (int k = 0; k < terms; ++k) {
            monomials[k] = monom2d(xs[s], ys[s], k, degree);
        }
        for (int i = 0; i < terms; ++i) {
            for (int j = 0; j < terms; ++j) {
                // Rows are packed terms wide, not kMaxFitTerms, matching the size passed to
                // SolveLinear.
                matrix[i * terms + j] += monomials[j] * monomials[i];
            }
            vector[i] += values[s] * monomials[i];
        }
    }
    SolveLinear(matrix, vector, coefficients, terms);
}
