// Corner features of a ceiling image: centres of closed contours, polygon vertices and midpoints
// of grouped lines, each with a sub-pixel position, an orientation, a strength and a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "features.h"

constexpr int kDescriptorBytes = 48;

// The record the detector writes, the matcher compares and the feature database stores.
struct CornerFeature_t {
    int8_t type;  // kCornerVertex, kCornerLineMidpoint or kCornerClosedContour
    uint8_t reserved0;
    int16_t x;  // column x scale
    int16_t y;  // row x scale
    uint16_t reserved1;
    float orientation;  // radians
    int8_t descriptor[kDescriptorBytes];
    uint16_t strength;  // mean squared gradient magnitude around the corner, at most 65,535
    uint16_t reserved2;
};
static_assert(sizeof(CornerFeature_t) == 64, "corner record is 64 bytes");
static_assert(offsetof(CornerFeature_t, orientation) == 8 && offsetof(CornerFeature_t, strength) == 60,
              "corner record layout");

constexpr int8_t kCornerVertex = 1;
constexpr int8_t kCornerLineMidpoint = 2;
constexpr int8_t kCornerClosedContour = 4;

// Work buffers of one descriptor, all the caller's.
struct DescriptorWork_t {
    int32_t sampling_step;
    int8_t out[kDescriptorBytes];
    int32_t* patch;          // at least N x N, N = 20 x step: the turned patch, grey x 1024
    int32_t* integral;       // at least (N + 2 x step + 1) squared
    int32_t* dx;             // N x N weighted horizontal responses
    int32_t* dy;             // N x N weighted vertical responses
    int32_t* gauss_weights;  // N x N from gaussian, Q10
};

void descriptor1(const uint8_t img[], int w, int h, int x, int y, int s, float angle, DescriptorWork_t* work);
void rot4(const uint8_t img[], int w, int h, int32_t out[], int x, int y, float sin, float cos, int N);
void integral_image(const int32_t patch[], int N, int f, int32_t integral[], int row_length);
int Filter_2D_H(const int32_t integral[], int32_t out[], int N, int f, int row_length);
int Filter_2D_V(const int32_t integral[], int32_t out[], int N, int f, int row_length);
void gaussian(int rows, int cols, int32_t out[]);

// Extracts the corners of img into *corners (count in: how many are wanted, 0 or less for all;
// out: how many were written). With no array or capacity below 1 the array is grown from g_FEMBufs.
void GetDericheCorners(const uint8_t img[], int w, int h, ContourDescription_t* desc, int32_t gx[],
                       int32_t gy[], int32_t mag[], CornerFeature_t** corners, int* count, int* flags,
                       int capacity, int scale);
// Mean squared gradient magnitude over the 9 x 9 window around (x, y), clamped to the image and
// saturated at 65,535 so that a very strong corner never wraps to a weak one.
uint16_t corner_strength(const int32_t mag[], int w, int h, int x, int y);
// Sub-pixel peak of the gradient magnitude around (x, y): 1 when refined, else 0.
int GetPreciseCoords(const int32_t gx[], const int32_t gy[], int w, int x, int y, double* px, double* py);

struct FemPose_t;

// Finds for each feature of the second set its counterpart in the first, verified by a
// fundamental matrix and a similarity between the two images. match[j] is the first-set index
// of second-set feature j or -1, score[j] its quality (up to 2), *total the whole match score
// (-1 when the matcher could not run, 0 when too few candidates or no geometry was found). The
// orientation terms take part only with both poses, the projection prior of the first set's
// camera-frame points (3 floats each) only with points3d. Returns 1, or 0 when the prior was
// applied or the matcher could not run.
int MatchCornerFeatures(const CornerFeature_t* features1, int n1, const CornerFeature_t* features2, int n2,
                        float min_quality, int match[], float score[], int scale, const FemPose_t* pose1,
                        const FemPose_t* pose2, const float* points3d, int radius, float* total);
