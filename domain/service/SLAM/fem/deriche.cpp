/*
 * Computes Q10 image gradients with a separable recursive filter, so the work per pixel does not
 * grow as alpha gets smaller. deriche_filter takes three work buffers from g_ImgBufs, derives the
 * coefficients once and runs the pass twice, swapping which axis gets the derivative. Each pass
 * filters the rows into tmp and then the columns of tmp into the result, where a line is the sum
 * of a forward and a backward recursion. Both passes reuse the same buffers, so they must run one
 * after the other.
 */
#include "deriche.h"

#include <algorithm>
#include <cmath>

#include "common.h"
#include "static_mem_bufs.h"

namespace {

// One coefficient set in Q10. The backward inputs start `backOffset` samples after the output:
// the derivative's at I[i] and I[i + 1], the smoothing's one sample further.
struct Q10Set_t {
    int32_t forward0, forward1;    // on I[i], I[i - 1]
    int32_t backward0, backward1;  // on I[i + offset], I[i + offset + 1]
    int32_t gain;
    int backOffset;
};

Q10Set_t SetOf(const double coeffs[kDericheCoefficients], bool derivative) {
    const double* c = derivative ? coeffs : coeffs + 5;
    return {deriche_q10(c[0]), deriche_q10(c[1]), deriche_q10(c[2]),
            deriche_q10(c[3]), deriche_q10(c[4]), derivative ? 0 : 1};
}

// A recursion step: rows add Q10 terms on pixels to the feedback scaled down, columns work on
// Q10 inputs and scale the whole sum once.
inline int32_t Step(int64_t inputs, int64_t feedback, bool wholeSum) {
    return static_cast<int32_t>(wholeSum ? (inputs + feedback) / 1024 : inputs + feedback / 1024);
}

// Filters one line of n samples (n > 2) read `stride` apart and writes its result the same way.
template <typename Sample>
void FilterLine(const Sample* in, int stride, int n, const Q10Set_t& set, int32_t b1, int32_t b2,
                bool wholeSum, int32_t y1[], int32_t y2[], int32_t* out) {
    const auto at = [in, stride](int i) { return static_cast<int64_t>(in[i * stride]); };
    // Sample 0 has no predecessor, so the forward recursion starts from zero here.
    y1[0] = 0;
    for (int i = 1; i < n; ++i) {
        const int64_t before = i >= 2 ? y1[i - 2] : 0;
        y1[i] = Step(set.forward0 * at(i) + set.forward1 * at(i - 1),
                     static_cast<int64_t>(b1) * y1[i - 1] + static_cast<int64_t>(b2) * before, wholeSum);
    }
    // For n = 10 this is 8 for the derivative and 7 for the smoothing; both then read I[8] and
    // I[9]. With n > 2 it cannot be negative.
    const int last = n - 2 - set.backOffset;  // the first backward output with both inputs inside
    for (int i = n - 1; i > last; --i) {
        y2[i] = 0;
    }
    for (int i = last; i >= 0; --i) {
        const int64_t after = i + 2 < n ? y2[i + 2] : 0;
        y2[i] = Step(set.backward0 * at(i + set.backOffset) + set.backward1 * at(i + set.backOffset + 1),
                     static_cast<int64_t>(b1) * y2[i + 1] + static_cast<int64_t>(b2) * after, wholeSum);
    }
    for (int i = 0; i < n; ++i) {
        // Q10 / 1024 * Q10 stays Q10. The division comes first and drops the fraction: a sum of
        // 1535 with gain 1024 gives 1024.
        out[i * stride] = (y1[i] + y2[i]) / 1024 * set.gain;
    }
}

}  // namespace

void deriche_coefficients(double alpha, double coeffs[kDericheCoefficients], double feedback[2]) {
    const double e1 = std::exp(-alpha), e2 = std::exp(-2.0 * alpha);
    const double s = sqr(1.0 - e1);
    const double k = s / (1.0 + 2.0 * alpha * e1 - e2);
    // For alpha 1.5, s is about 0.604 and k about 0.373, which deriche_q10 turns into a derivative
    // gain of -617 and a first smoothing term of 382. The negative gain makes the derivative
    // positive where values rise with the index.
    const double values[kDericheCoefficients] = {
        0.0, 1.0, 0.0, -1.0, -s, k, k * e1 * (alpha - 1.0), k * e1 * (alpha + 1.0), -k * e2, 1.0};
    std::copy(values, values + kDericheCoefficients, coeffs);
    feedback[0] = 2.0 * e1;
    feedback[1] = -e2;
}

int32_t deriche_q10(double coefficient) {
    return static_cast<int32_t>(coefficient * 1024.0 + 0.5);
}

void deriche_recursive_pass(const uint8_t img[], int w, int h, int32_t tmp[], int32_t line1[],
                            int32_t line2[], const double coeffs[kDericheCoefficients],
                            const double feedback[2], int direction, int32_t out[]) {
    if (w <= 2 || h <= 2) {
        std::fill(out, out + std::max(w, 0) * std::max(h, 0), 0);
        return;
    }
    const bool derivativeAlongRows = direction == 0;
    const Q10Set_t rows = SetOf(coeffs, derivativeAlongRows);
    const Q10Set_t columns = SetOf(coeffs, !derivativeAlongRows);
    const int32_t b1 = deriche_q10(feedback[0]), b2 = deriche_q10(feedback[1]);
    for (int y = 0; y < h; ++y) {
        FilterLine(img + y * w, 1, w, rows, b1, b2, false, line1, line2, tmp + y * w);
    }
    for (int x = 0; x < w; ++x) {
        // Stride w walks down column x. Each column reads every row of tmp, so the row loop must
        // have finished.
        FilterLine(tmp + x, w, h, columns, b1, b2, true, line1, line2, out + x);
    }
}

void deriche_filter(const uint8_t img[], int w, int h, double alpha, int32_t gx[], int32_t gy[]) {
    if (gx == nullptr || gy == nullptr || w < 1 || h < 1) {
        return;
    }
    if (w <= 2 || h <= 2) {
        std::fill(gx, gx + w * h, 0);
        std::fill(gy, gy + w * h, 0);
        return;
    }
    const int line = std::max(w, h) * static_cast<int>(sizeof(int32_t));
    int32_t* tmp = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, w * h * static_cast<int>(sizeof(int32_t))));
    int32_t* line1 = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, line));
    int32_t* line2 = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, line));
    if (tmp != nullptr && line1 != nullptr && line2 != nullptr) {
        double coeffs[kDericheCoefficients], feedback[2];
        deriche_coefficients(alpha, coeffs, feedback);
        deriche_recursive_pass(img, w, h, tmp, line1, line2, coeffs, feedback, 0, gx);
        deriche_recursive_pass(img, w, h, tmp, line1, line2, coeffs, feedback, 1, gy);
    }
    // Released in reverse order of allocation, also when one of the allocations failed.
    StaticFree(&g_ImgBufs, line2);
    StaticFree(&g_ImgBufs, line1);
    StaticFree(&g_ImgBufs, tmp);
}

void calculate_mod_grad(const int32_t gx[], const int32_t gy[], int n, int32_t mag[]) {
    for (int i = n - 1; i >= 0; --i) {
        const double x = gx[i], y = gy[i];
        // Doubles keep the squares from overflowing int32_t. Adding 0.499 rounds an exact half
        // down: gx = 1536, gy = 0 is 1.5 levels and gives 1.
        mag[i] = static_cast<int32_t>(std::sqrt(x * x + y * y) / 1024.0 + 0.499);
    }
}
