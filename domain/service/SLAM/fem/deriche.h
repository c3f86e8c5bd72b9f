#pragma once
// Image gradient by the recursive Deriche filter in 10-bit fixed point: a derivative along one
// axis with the matching smoothing along the other. Gradients are in Q10 (1024 = one grey level
// per pixel).
#include <cstdint>

// Coefficient set of a pass: derivative a0..a3 and gain (0-4), smoothing a0..a3 and gain (5-9);
// feedback b1, b2. Each is used as trunc(c * 1024 + 0.5), so -1 becomes -1023.
constexpr int kDericheCoefficients = 10;
void deriche_coefficients(double alpha, double coeffs[kDericheCoefficients], double feedback[2]);
int32_t deriche_q10(double coefficient);

// gx: derivative along x, smoothing along y; gy the other way round; each w x h. Images of a
// width or height of 2 or less have no interior: their gradient is 0. Nothing is computed when
// g_ImgBufs has no room for the work buffers.
void deriche_filter(const uint8_t img[], int w, int h, double alpha, int32_t gx[], int32_t gy[]);
// One separable filtering, rows then columns: direction 0 derivative along the rows, 1 along the
// columns. tmp is w x h, line1 and line2 hold max(w, h) values.
void deriche_recursive_pass(const uint8_t img[], int w, int h, int32_t tmp[], int32_t line1[],
                            int32_t line2[], const double coeffs[kDericheCoefficients],
                            const double feedback[2], int direction, int32_t out[]);
// Magnitude in grey levels, rounded.
void calculate_mod_grad(const int32_t gx[], const int32_t gy[], int n, int32_t mag[]);
