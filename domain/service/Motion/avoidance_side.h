#pragma once
// The side an emergency motion turns to by the avoidance mode it carries: away from the obstacle
// that the interrupted motion kept on its right (mode 2) or on its left (mode 3).
#include "Motion/imotion.h"

// +1 turns counter-clockwise (obstacle on the right), -1 clockwise, 0 no side to turn to.
inline int MOTION_AwaySign(int avoidanceMode) {
    if (avoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT)
        return 1;
    if (avoidanceMode == eAVOIDANCEMODE_KEEP_LEFT)
        return -1;
    return 0;
}

inline bool MOTION_TurnsAway(int avoidanceMode) {
    return MOTION_AwaySign(avoidanceMode) != 0;
}
