#pragma once
// Least-squares shift, rotation and scale models between two point sets. A model maps (x, y) to
// u = s (cos t x + sin t y) + tx, v = s (-sin t x + cos t y) + ty, t in radians. With no points
// every parameter is NaN on purpose: such a transform matches nothing.

void findShift(const double x1[], const double y1[], const double x2[], const double y2[], int n, double* tx,
               double* ty);
void findShiftScale(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                    double* s, double* tx, double* ty);
// The arctangent gives the angle modulo pi; of the two candidates the one with the smaller sum of
// residuals wins (the turned one on a tie).
void findShiftRot(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                  double* theta, double* tx, double* ty);
// A negative scale stands for the rotation theta + pi.
void findShiftRotScale(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                       double* s, double* theta, double* tx, double* ty);
void simil2affine6(double tx, double ty, double s, double theta, double T[6]);
// Sum of the Euclidean (not squared) residuals of the similarity over the points.
double similar_sumErr(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                      double s, double theta, double tx, double ty);
