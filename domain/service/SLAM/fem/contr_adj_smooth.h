#pragma once
// Pre-processing of 8-bit grey images before corners are searched: a percentile contrast
// stretch with exposure flags, two compensations of dark images (local-mean normalisation on a
// reduced image, logarithmic grey scale) and a Gaussian smoothing. Images are row-major, width x
// height bytes without padding. Images these functions return come from g_ImgBufs; the caller
// gives them back with StaticFree(&g_ImgBufs, ...).
#include <cstdint>

// Exposure flags of image_transform: always 1, plus these.
constexpr int32_t kImageFlagDark = 2;           // mean below 70 of the pixels under 230
constexpr int32_t kImageFlagFewHighlights = 4;  // between 0.5 % and 10 % of pixels at 230 or more

// Writes the stretched image to dst and returns the flags; mode 0 plain stretch, 1 local-mean
// normalisation and 2 logarithmic scale for dark images. -1 when a work image cannot be had.
int32_t image_transform(const uint8_t src[], int w, int h, uint8_t dst[], int mode);
// Maps the low_fraction and high_fraction levels of the histogram to 0 and 255 (16.16 gain).
void hist_widening(const uint8_t src[], int w, int h, const int32_t hist[256], double high_fraction,
                   double low_fraction, uint8_t dst[]);
// Block means of factor x factor blocks; *w and *h become the reduced size. None (sizes kept) when
// the pool has no room or the factor is below 1.
uint8_t* image_zooming(const uint8_t src[], int* w, int* h, int factor);
// src padded by bx columns and by rows on each side by reflection (... r1 r0 | r0 r1 ...); *w and
// *h become the padded size. None (sizes kept) when the pool has no room or src is empty.
uint8_t* BoardMir_8(int bx, int by, const uint8_t src[], int* w, int* h);
// One gain per window position: the image's mean over the window's; a window of sum 0 gets 1.
int norm_mean_zoom_image(const uint8_t img[], int w, int h, int win_w, int win_h, double gains[]);
// Multiplies each factor x factor block of src by its gain into dst (saturating at 255); pixels
// outside whole blocks keep what dst held.
int norm_image_restore(const uint8_t src[], int w, int h, const double gains[], uint8_t dst[], int factor);
// Every non-zero pixel p becomes 100 log10(p), rounded; zero pixels are not written.
int image_log(const uint8_t src[], int w, int h, uint8_t dst[]);
// Gaussian smoothing, renormalised where the kernel leaves the image. None when the pool has no
// room or sigma is not positive.
uint8_t* gaus_filter(const uint8_t src[], int w, int h, double sigma);
