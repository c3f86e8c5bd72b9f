// Edge contours: 8-connected chains along ridges of the gradient magnitude, traced by hysteresis
// from the strongest edge pixels outward.
#pragma once

#include <cstdint>

constexpr int kContourSlots = 902;
constexpr int kMaxContours = 300;
// Label of a pixel absorbed beside a traced contour: it never seeds nor joins another one.
constexpr int16_t kSuppressedLabel = -10000;

// The contours of one image; every contour's three arrays are separate blocks of g_FEMBufs.
struct ContourList_t {
    int32_t count;
    int32_t length[kContourSlots];
    int16_t* xs[kContourSlots];
    int16_t* ys[kContourSlots];
    int16_t* dirs[kContourSlots];  // orientation along the edge, tenths of a degree
};

using ContourProgress = int (*)(int);

// The gradient images gx, gy and mag (w x h each) are the caller's and are filled even when no
// contour results. Returns none when memory or seeds are lacking or the callback answers 0.
ContourList_t* detect_contours(const uint8_t img[], int w, int h, double alpha, double threshold_factor,
                               int replace_shortest, int32_t gx[], int32_t gy[], int32_t mag[],
                               ContourProgress progress, int progress_argument);
// Suppresses the border of mag in place, then traces from seeds at or above high down to low.
ContourList_t* select_cont(int32_t mag[], const int32_t gx[], const int32_t gy[], int w, int h, int high,
                           int low, int border_depth, int replace_shortest);
void free_cont(ContourList_t* contours);
