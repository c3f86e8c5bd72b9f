#pragma once
// Where the path followings to one destination ended in an exception. A drive that fails at the
// same spots every time (the robot stops at a doorway's edge, and the drive planned from there
// fails back where it came from) would be planned anew for ever, until the time limit; a drive
// that fails further on each time, after a bump on the way, is progress and goes on.
#include "library/geometry_types.h"

class CDriveFailureSpots {
public:
    static constexpr int FAILURES_MAX = 5;
    static constexpr int NEAR_MM = 300;

    // Counts a failure where the robot stands; true once FAILURES_MAX of them ended within
    // NEAR_MM of an earlier one (the count then starts anew).
    bool FailsInPlace(XYInt32_t robot);
    // Arrived, or a new destination or run: failures count anew.
    void Forget();

private:
    static constexpr int SPOTS = 8;
    int m_nFailures = 0;
    int m_nSpots = 0;  // recorded, at most SPOTS (the latest kept)
    XYInt32_t m_astSpots[SPOTS] = {};
};
