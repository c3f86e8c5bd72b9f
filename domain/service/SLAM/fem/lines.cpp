/*
 * Fits straight lines to contour points and decides whether two lines are pieces of one.
 * check_line picks the axis to fit along, lets fit_line drop the worst points, and turns the
 * remaining scatter into an angular error bound. lines_are_one compares angles and end points
 * first and only then has Join collect the points of both lines and fit them again. Scratch arrays
 * come from g_FEMBufs and are returned in reverse order.
 */
#include "lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "static_mem_bufs.h"

namespace {

constexpr double kMaxJoinGap = 30.0;
constexpr int kReversed = 2;
constexpr int kAfter = 4;

// Running sums of a least-squares fit. Adding a point with sign -1 takes it out again, so dropping
// outliers needs no second pass over the points.
struct Sums {
    double n = 0;
    double a = 0;
    double b = 0;
    double aa = 0;
    double ab = 0;

    void Add(double x, double y, double sign) {
        n += sign;
        a += sign * x;
        b += sign * y;
        aa += sign * x * x;
        ab += sign * x * y;
    }
    // Points (0,1) and (2,5) give slope (2*10 - 2*6) / (2*4 - 2*2) = 2 and intercept (6 - 2*2) / 2
    // = 1. At least two different a values are needed, otherwise the divisor is 0.
    void Solve(double* slope, double* intercept) const {
        *slope = (n * ab - a * b) / (n * aa - a * a);
        *intercept = (b - *slope * a) / n;
    }
};

int PiecePoints(const ContourLine_t& l, int k) {
    // Both ends count, in either direction: 39 down to 0 is 40 points.
    return std::abs(l.last[k] - l.first[k]) + 1;
}

// Appends one piece's points and a separator; returns the new fill.
int AppendPiece(const ContourList_t* contours, int contour, int first, int last, int16_t* xs, int16_t* ys,
                int fill) {
    int step = last < first ? -1 : 1;
    // The end is tested after writing, so last is included and a piece of one point works.
    for (int i = first;; i += step) {
        xs[fill] = contours->xs[contour][i];
        ys[fill] = contours->ys[contour][i];
        ++fill;
        if (i == last) {
            break;
        }
    }
    // Negative in both arrays, because check_line may pass either one as the a values that
    // fit_line tests.
    xs[fill] = -1;
    ys[fill] = -1;
    return fill + 1;
}

int AppendLine(const ContourList_t* contours, const ContourLine_t& l, bool reversed, int16_t* xs, int16_t* ys,
               int fill) {
    // Reversed means the last piece first and each piece from its last point to its first, which
    // walks the whole line backwards.
    for (int j = 0; j <= l.last_piece; ++j) {
        int k = reversed ? l.last_piece - j : j;
        int first = reversed ? l.last[k] : l.first[k];
        int last = reversed ? l.first[k] : l.last[k];
        fill = AppendPiece(contours, l.contour[k], first, last, xs, ys, fill);
    }
    return fill;
}

void ReversePieces(ContourLine_t* l) {
    std::reverse(l->contour, l->contour + l->last_piece + 1);
    std::reverse(l->first, l->first + l->last_piece + 1);
    std::reverse(l->last, l->last + l->last_piece + 1);
    for (int k = 0; k <= l->last_piece; ++k) {
        std::swap(l->first[k], l->last[k]);
    }
}

// The joined points of both lines fitted again: the merged line when it is straight enough.
void Join(ContourLine_t* l1, ContourLine_t* l2, const ContourList_t* contours, int flags,
          ContourLine_t* out) {
    int entries = 0;
    for (const ContourLine_t* l : {l1, l2}) {
        for (int k = 0; k <= l->last_piece; ++k) {
            // One more than the points, for the separator AppendPiece writes.
            entries += PiecePoints(*l, k) + 1;
        }
    }
    int16_t* xs = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, entries * 2));
    int16_t* ys = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, entries * 2));
    double error = kNoFitError;
    ContourLine_t fit{};
    if (xs != nullptr && ys != nullptr) {
        bool reversed = (flags & kReversed) != 0;
        int fill = 0;
        // Points are laid out in the direction of l2, the nearer line first, so that the first and
        // last entries are the outer ends.
        if (flags & kAfter) {
            fill = AppendLine(contours, *l2, false, xs, ys, fill);
            fill = AppendLine(contours, *l1, reversed, xs, ys, fill);
        } else {
            fill = AppendLine(contours, *l1, reversed, xs, ys, fill);
            fill = AppendLine(contours, *l2, false, xs, ys, fill);
        }
        error =
            check_line(xs, ys, fill - 1, &fit.x1, &fit.y1, &fit.x2, &fit.y2, &fit.angle, &fit.length, 5.0);
    }
    StaticFree(&g_FEMBufs, ys);
    StaticFree(&g_FEMBufs, xs);
    // Written as a negation so that a NaN from a degenerate fit is refused as well. out then keeps
    // the length 0 set by lines_are_one.
    if (!(error <= kMaxLineError)) {
        return;
    }
    // The piece lists now follow the same order as the points did in the fit.
    if (flags & kReversed) {
        ReversePieces(l1);
    }
    if (flags & kAfter) {
        std::swap(*l1, *l2);
    }
    fit.angle_error = error;
    int pieces = 0;
    for (const ContourLine_t* l : {l1, l2}) {
        for (int k = 0; k <= l->last_piece; ++k, ++pieces) {
            fit.contour[pieces] = l->contour[k];
            fit.first[pieces] = l->first[k];
            fit.last[pieces] = l->last[k];
        }
    }
    fit.last_piece = pieces - 1;
    *out = fit;
}

}  // namespace

void fit_line(const int16_t a[], const int16_t b[], int n, double* slope, double* intercept, double* rms,
              int remove_count) {
    Sums sums;
    for (int i = 0; i < n; ++i) {
        if (a[i] >= 0) {
            sums.Add(a[i], b[i], 1.0);
        }
    }
    sums.Solve(slope, intercept);
    auto residual = [&](int i) { return *intercept + *slope * a[i] - b[i]; };
    if (remove_count == 0) {
        if (rms != nullptr) {
            double squares = 0;
            for (int i = 0; i < n; ++i) {
                if (a[i] >= 0) {
                    squares += residual(i) * residual(i);
                }
            }
            *rms = std::sqrt(squares / sums.n);
        }
        return;
    }
    double* residuals = static_cast<double*>(StaticAlloc(&g_FEMBufs, n * static_cast<int>(sizeof(double))));
    if (residuals == nullptr) {
        return;
    }
    // Residuals are measured once, against the first fit. The value -1 marks separators here and
    // removed points later.
    for (int i = 0; i < n; ++i) {
        residuals[i] = a[i] >= 0 ? std::fabs(residual(i)) : -1.0;
    }
    for (int r = 0; r < remove_count; ++r) {
        int largest = 0;
        for (int i = 1; i < n; ++i) {
            if (residuals[i] > residuals[largest]) {
                largest = i;
            }
        }
        // Nothing with a residual above 0 remains, so there is no outlier to take out.
        if (n == 0 || !(residuals[largest] > 0)) {
            continue;
        }
        residuals[largest] = -1.0;
        sums.Add(a[largest], b[largest], -1.0);
    }
    sums.Solve(slope, intercept);
    if (rms != nullptr) {
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            if (residuals[i] >= 0) {
                squares += residuals[i] * residuals[i];
            }
        }
        *rms = std::sqrt(squares / sums.n);
    }
    StaticFree(&g_FEMBufs, residuals);
}

double check_line(const int16_t xs[], const int16_t ys[], int n, double* x1, double* y1, double* x2,
                  double* y2, double* angle, double* length, double percent) {
    // Two runs of 40 points with a separator make 81 entries; 5 percent is 4.05, so 4 points go.
    int remove_count = roundi(n * percent * 0.01);
    if (xs == nullptr || ys == nullptr || n <= 0) {
        return kNoFitError;
    }
    int dx = std::abs(xs[0] - xs[n - 1]);
    int dy = std::abs(ys[0] - ys[n - 1]);
    double slope = 0;
    double intercept = 0;
    double rms = 0;
    // A steep run is fitted as x over y, which keeps the slope finite even for a vertical line.
    if (dx < dy) {
        fit_line(ys, xs, n, &slope, &intercept, &rms, remove_count);
        *x1 = intercept + slope * ys[0];
        *y1 = ys[0];
        *x2 = intercept + slope * ys[n - 1];
        *y2 = ys[n - 1];
    } else {
        fit_line(xs, ys, n, &slope, &intercept, &rms, remove_count);
        *x1 = xs[0];
        *y1 = intercept + slope * xs[0];
        *x2 = xs[n - 1];
        *y2 = intercept + slope * xs[n - 1];
    }
    *length = std::sqrt((*x1 - *x2) * (*x1 - *x2) + (*y1 - *y2) * (*y1 - *y2));
    *angle = std::atan2(*y2 - *y1, *x2 - *x1);
    if (*angle < 0) {
        *angle += M_PI;
    }
    // Dividing by the root turns an offset along one axis into a distance across the line. The
    // added 0.5 keeps the bound above 0 for perfect points: a level line of length 10 gets
    // atan(0.5 / 10), about 2.9 degrees, and one of length 9 about 3.2, over kMaxLineError.
    double d = (rms + 0.5) / std::sqrt(slope * slope + 1.0);
    return std::asin(d / std::sqrt(*length * *length + d * d));
}

// Both lengths must be above 0, since l2's is a divisor here; MergeLevel skips removed lines for
// that reason.
int lines_are_one(ContourLine_t* l1, ContourLine_t* l2, const ContourList_t* contours, ContourLine_t* out) {
    out->length = 0;
    double tolerance = l1->angle_error + l2->angle_error;
    double gap = std::min(0.5 * std::max(l1->length, l2->length), kMaxJoinGap);
    double t = std::tan(tolerance);
    // The merged record holds five pieces: last_piece values 2 and 1 still fit, 2 and 2 would need
    // six.
    if (l1->last_piece + l2->last_piece >= kMaxLinePieces - 1) {
        return 0;
    }
    if (calc_diff_angles_dbl(l1->angle, l2->angle, M_PI) > tolerance) {
        return 0;
    }
    // l1's end points are expressed in l2's frame: along runs from 0 to l2's length, across is the
    // signed distance to its side.
    double ux = (l2->x2 - l2->x1) / l2->length;
    double uy = (l2->y2 - l2->y1) / l2->length;
    auto along = [&](double px, double py) { return (px - l2->x1) * ux + (py - l2->y1) * uy; };
    auto across = [&](double px, double py) { return (py - l2->y1) * ux - (px - l2->x1) * uy; };
    double a1 = along(l1->x1, l1->y1);
    double c1 = across(l1->x1, l1->y1);
    double a2 = along(l1->x2, l1->y2);
    double c2 = across(l1->x2, l1->y2);
    int flags = 1;
    // Afterwards a1 <= a2 whichever way l1 was drawn, and the flag remembers the turn.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(c1, c2);
        flags |= kReversed;
    }
    double span = l2->length;
    // Touching ends may be 1.0 apart sideways, and the allowance grows with the gap. Two lines of
    // length 39 with a gap of 11 and errors of 0.7 degrees each give a2 = -11, within the reach of
    // 19.5, and allow about 1.27.
    bool before = -gap <= a2 && a2 <= 0 && std::fabs(c2) <= 1.0 - t * a2;
    bool after = !before && span <= a1 && a1 <= span + gap && std::fabs(c1) <= 1.0 + t * (a1 - span);
    if (after) {
        flags |= kAfter;
    }
    if (!before && !after) {
        // An end of l1 lies within l2's span and almost on it. The longer line is then taken as it
        // is, without a refit.
        bool overlap =
            (0 < a2 && a2 < span && std::fabs(c2) <= 0.5) || (0 < a1 && a1 < span && std::fabs(c1) <= 0.5);
        if (!overlap) {
            return 0;
        }
        *out = l1->length > l2->length ? *l1 : *l2;
        return 1;
    }
    Join(l1, l2, contours, flags, out);
    return 1;
}
