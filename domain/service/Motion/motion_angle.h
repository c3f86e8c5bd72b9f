#pragma once
// Angle conventions of the goal-directed motions: poses carry hundredths of a degree, commands
// whole degrees, the steering laws radians. The single-precision constants are the ones the
// control laws were tuned with; keep them as they are.
#include <cmath>

constexpr float MOTION_DEG_TO_RAD = 0.017453289f;
constexpr float MOTION_RAD_TO_DEG = 57.29578f;
constexpr float MOTION_PI = 3.141592f;
constexpr float MOTION_TWO_PI = 6.283184f;

// `value` brought into -half..half by whole turns of 2 x half. The multiple comes from a
// truncating division, so both ends stay as they are.
inline int MOTION_WrapAngle(int value, int half) {
    const int nTurn = 2 * half;
    if (value > half)
        value -= ((value + half) / nTurn) * nTurn;
    else if (value < -half)
        value += ((-value + half) / nTurn) * nTurn;
    return value;
}

// Hundredths of a degree into -18000..18000.
inline int MOTION_WrapCentiDegrees(int value) {
    return MOTION_WrapAngle(value, 18000);
}

// Whole degrees into -180..180.
inline int MOTION_WrapDegrees(int value) {
    return MOTION_WrapAngle(value, 180);
}

// Radians wrapped once into -pi..pi.
inline float MOTION_WrapRadiansOnce(float value) {
    if (value > MOTION_PI)
        return value - MOTION_TWO_PI;
    if (value < -MOTION_PI)
        return value + MOTION_TWO_PI;
    return value;
}

// Bearing from (x0, y0) to (x1, y1) in whole degrees, truncated.
inline int MOTION_BearingDegrees(int x0, int y0, int x1, int y1) {
    const double dAngle = std::atan2(static_cast<double>(y1) - y0, static_cast<double>(x1) - x0);
    return static_cast<int>(dAngle / MOTION_DEG_TO_RAD);
}
