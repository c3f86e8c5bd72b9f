#pragma once
// Squared distances between poses in mm, in 64 bits: positions span the whole map (and a stale
// reference may lie anywhere), so the square of a difference does not fit 32 bits.
#include <cstdint>

inline int64_t MOTION_SquaredDistance64(int x0, int y0, int x1, int y1) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    return dx * dx + dy * dy;
}
