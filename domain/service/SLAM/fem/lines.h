// Straight lines of the contours: the least-squares fit of a run of contour points with its
// angular error bound, and the test that joins two lines into one.
#pragma once

#include <cstdint>

#include "cont.h"

constexpr int kMaxLinePieces = 5;
// Error of a fit that could not be made: it fails every acceptance test.
constexpr double kNoFitError = 1000000000000.0;
// Three degrees: the largest angular error of an accepted line.
constexpr double kMaxLineError = 0.05235987755982988;

struct ContourLine_t {
    double x1;
    double y1;
    double x2;
    double y2;
    double angle;   // 0 to pi, from the first end point to the second
    double length;  // 0 marks a removed line or, in a line array, the end of a level
    double angle_error;
    int32_t last_piece;  // pieces minus one
    int32_t contour[kMaxLinePieces];
    int32_t first[kMaxLinePieces];
    int32_t last[kMaxLinePieces];  // below first when the piece runs backwards along its contour
};
static_assert(sizeof(ContourLine_t) == 120, "line record is 120 bytes");

// b = slope * a + intercept over the entries whose a is not negative (negative ones separate
// pieces), after taking out remove_count of the largest residuals. rms may be none.
void fit_line(const int16_t a[], const int16_t b[], int n, double* slope, double* intercept, double* rms,
              int remove_count);
// Fits the run and writes its end points, angle and length; returns the angular error bound.
double check_line(const int16_t xs[], const int16_t ys[], int n, double* x1, double* y1, double* x2,
                  double* y2, double* angle, double* length, double percent);
// 1 when the two lines are one (out holds the merged line, or has length 0 when the joined points
// are not straight enough), else 0. May reorder l1's pieces and exchange l1 and l2.
int lines_are_one(ContourLine_t* l1, ContourLine_t* l2, const ContourList_t* contours, ContourLine_t* out);
