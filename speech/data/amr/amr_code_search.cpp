/*
 * Tries all 32 x 32 pairs of an even and an odd pulse position and keeps the one whose filtered
 * response matches the target best. Correlations and energies are worked out once per position, so
 * a pair adds just its cross term.
 */
#include "amr_code_search.h"

#include <cmath>

#include "hsyn_amr_dec.h"

int16_t AmrSearchCode(const double* x2, const double* h, int16_t tilt, int16_t T0, int16_t T0_frac) {
    constexpr int kN = kAmrSubfr;
    // A pulse at position p contributes the shaped, filtered response hh shifted by p.
    int16_t shaped[kN] = {512};
    mTenAW_Code_Shape(shaped, tilt, T0, T0_frac);
    double hh[kN];
    for (int n = 0; n < kN; n++) {
        double s = 0;
        for (int i = 0; i <= n; i++)
            s += shaped[i] / 512.0 * h[n - i];
        hh[n] = s;
    }
    double d[kN], e[kN];
    for (int p = 0; p < kN; p++) {
        double s = 0, en = 0;
        for (int i = p; i < kN; i++) {
            s += x2[i] * hh[i - p];
            en += hh[i - p] * hh[i - p];
        }
        d[p] = s;
        e[p] = en;
    }
    int best0 = 0, best1 = 1;
    double bestNum = -1, bestDen = 1;
    for (int p0 = 0; p0 < kN; p0 += 2) {
        for (int p1 = 1; p1 < kN; p1 += 2) {
            const int lo = p0 < p1 ? p0 : p1;
            const int hi = p0 < p1 ? p1 : p0;
            double cross = 0;
            for (int i = hi; i < kN; i++)
                cross += hh[i - lo] * hh[i - hi];
            // Each pulse takes the sign of its own correlation, so both add to the match; unlike
            // signs turn the cross term negative.
            const double sign = (d[p0] >= 0) == (d[p1] >= 0) ? 1.0 : -1.0;
            const double c = std::fabs(d[p0]) + std::fabs(d[p1]);
            const double den = e[p0] + e[p1] + 2 * sign * cross + 1e-9;
            // Compares c * c / den by cross-multiplying. Starting from -1 lets the first pair in,
            // so a zero target gives index 0.
            if (c * c * bestDen > bestNum * den) {
                bestNum = c * c;
                bestDen = den;
                best0 = p0;
                best1 = p1;
            }
        }
    }
    // Pulses at +10 and -35 give fields 5 and 17 | 32 = 49, packed as 5 + 49 * 64 = 3141.
    const int field0 = (best0 >> 1) | (d[best0] < 0 ? 32 : 0);
    const int field1 = (best1 >> 1) | (d[best1] < 0 ? 32 : 0);
    return static_cast<int16_t>(field0 | (field1 << 6));
}
