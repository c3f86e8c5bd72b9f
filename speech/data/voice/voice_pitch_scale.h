#pragma once
// The voice's measured pitch (half the period in samples) on the engine's two scales: the
// unit records' stored pitch and the pitch trees' leaves. Selection compares both on one
// scale, half periods: a unit's (stored x 5960) >> 13 with 8/11 of a leaf.
#include <cmath>
#include <cstdint>

#include "hsyn_nlp_phone_labels.h"

// A unit's stored pitch (0: unvoiced), within the 147 the data set allows.
inline uint8_t StoredPitch(int halfPeriod) {
    if (halfPeriod <= 0)
        return 0;
    const int v = static_cast<int>(std::lround(halfPeriod * 8192.0 / 5960.0));
    return static_cast<uint8_t>(v < 1 ? 1 : (v > 147 ? 147 : v));
}

// The pitch trees' value whose scaling by the phone labels gives the half period back.
inline double TreePitch(double halfPeriod) {
    return halfPeriod * PITCH_SCALE_DEN / PITCH_SCALE_NUM;
}
