/*
 * Reduces the system to upper triangular form and then substitutes backwards, doing all the work
 * inside A and b. ExchangeForPivot is called only when the current pivot is too small, and its
 * failure ends the solution as singular. x is written in the very last step, so a failed call
 * leaves it alone.
 */
#include "solveLinear.h"

#include <cmath>

namespace {

constexpr double kPivotEpsilon = 1.1920928955078125e-07;  // 2^-23

// Brings a row with a usable pivot into row k; false when column k has none.
bool ExchangeForPivot(double A[], double b[], int n, int k) {
    int best = k;
    double bestMagnitude = 0.0;
    for (int r = k; r < n; ++r) {
        const double magnitude = std::fabs(A[r * n + k]);
        // NaN compares false and is never chosen, so a column of zeros or NaNs leaves
        // bestMagnitude at 0 and is refused below.
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = r;
        }
    }
    if (!(bestMagnitude > 0.0) || bestMagnitude < kPivotEpsilon) {
        return false;
    }
    if (best != k) {
        // Columns left of k are already eliminated and not read again, so they need no exchange.
        for (int c = k; c < n; ++c) {
            const double t = A[k * n + c];
            A[k * n + c] = A[best * n + c];
            A[best * n + c] = t;
        }
        const double t = b[k];
        b[k] = b[best];
        b[best] = t;
    }
    return true;
}

}  // namespace

int SolveLinear(double A[], double b[], double x[], int n) {
    if (n < 1) {
        return 0;
    }
    for (int k = 0; k < n - 1; ++k) {
        if (std::fabs(A[k * n + k]) < kPivotEpsilon && !ExchangeForPivot(A, b, n, k)) {
            return 0;
        }
        for (int i = k + 1; i < n; ++i) {
            const double f = A[i * n + k] / A[k * n + k];
            for (int c = k; c < n; ++c) {
                A[i * n + c] -= f * A[k * n + c];
            }
            b[i] -= f * b[k];
        }
    }
    const int last = n - 1;
    // No row is left below the last one to exchange with, so a small pivot here means failure.
    if (std::fabs(A[last * n + last]) < kPivotEpsilon) {
        return 0;
    }
    b[last] /= A[last * n + last];
    // Runs upwards because each row needs the unknowns to its right, which b already holds.
    for (int r = n - 2; r >= 0; --r) {
        double sum = b[r];
        for (int c = r + 1; c < n; ++c) {
            sum -= A[r * n + c] * b[c];
        }
        b[r] = sum / A[r * n + r];
    }
    for (int i = 0; i < n; ++i) {
        x[i] = b[i];
    }
    return 1;
}

void zeroEquations(double A[], double b[], int n) {
    for (int i = 0; i < n * n; ++i) {
        A[i] = 0.0;
    }
    for (int i = 0; i < n; ++i) {
        b[i] = 0.0;
    }
}
