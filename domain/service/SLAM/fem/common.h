#pragma once
// Small numeric and geometry helpers shared by the vision feature library. Two angle units are
// in use and must not be mixed: integer tenths of a degree (contour directions) and radians in
// double (lines).
#include <cstdint>

// Half away from zero: 2.5 gives 3, -2.5 gives -3.
int32_t roundi(double v);
double sqr(double v);
double sqrsum(double a, double b);

// The shorter way round a circle of 3600 tenths of a degree, for |d| below 3600.
int16_t correct_diff_angle(int d);
// Distance of two directions in tenths of a degree, 0 to 1800.
int16_t calc_diff_angles(int a, int b);
// Distance of two orientations on a circle of the given period (callers pass pi/2 or pi).
double calc_diff_angles_dbl(double a, double b, double period);

void swap_dbl(double* a, double* b);
void swap_int(int32_t* a, int32_t* b);

// Perpendicular distance of a point from the line through two distinct points.
double dist_point_to_line1(int px, int py, int x1, int y1, int x2, int y2);
// Distance of a point from the segment (x1, y1)-(x2, y2) in the segment's frame: the largest of
// the distance across it and the overshoot beyond either end. A len of 0 or less is computed.
double dist_point_to_line2(double px, double py, double x1, double y1, double x2, double y2, double len);

// Monomials of a bivariate polynomial numbered by total degree, then by rising power of x:
// degree 2 gives 1, y, x, y^2, xy, x^2.
double monom2d(double x, double y, int k, int degree);
double polynom2d(double x, double y, const double coefficients[], int degree);
// Least-squares fit of a polynomial of degree 0 to 5 to n samples; a singular system, or a
// degree outside that range, leaves the coefficients as they were.
void fit_poly2d(const double xs[], const double ys[], const double values[], int n, int degree,
                double coefficients[]);
