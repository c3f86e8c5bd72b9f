#pragma once
// Small arithmetic shared by the motions: ramps towards a target and time in steps.
#include "Motion/imotion.h"

// `value` moved by at most `step` (positive) towards `target`, never past it.
inline int MOTION_MoveTowards(int value, int target, int step) {
    if (value < target)
        return value + step < target ? value + step : target;
    if (value > target)
        return value - step > target ? value - step : target;
    return value;
}

// A duration in ms as a number of steps (integer division).
inline int MOTION_MsToSteps(int ms) {
    return ms / MOTION_STEP_MS;
}

inline int MOTION_SquaredDistance(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    return dx * dx + dy * dy;
}
