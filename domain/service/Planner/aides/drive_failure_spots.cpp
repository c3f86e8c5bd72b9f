/*
 * Keeps the latest failure spots in a ring and counts the failures that land near one of them.
 */
#include "Planner/aides/drive_failure_spots.h"

#include <algorithm>
#include <cstdlib>

bool CDriveFailureSpots::FailsInPlace(XYInt32_t robot) {
    const int nSpots = std::min(m_nSpots, SPOTS);
    bool bRepeated = false;
    for (int i = 0; i < nSpots && !bRepeated; ++i)
        bRepeated = std::abs(robot.nXmm - m_astSpots[i].nXmm) <= NEAR_MM &&
                    std::abs(robot.nYmm - m_astSpots[i].nYmm) <= NEAR_MM;
    // Stored only after the search, or a failure would match itself. For a robot that never moves,
    // the sixth call returns true.
    m_astSpots[m_nSpots % SPOTS] = robot;
    ++m_nSpots;
    if (bRepeated)
        ++m_nFailures;
    if (m_nFailures < FAILURES_MAX)
        return false;
    Forget();
    return true;
}

void CDriveFailureSpots::Forget() {
    m_nFailures = 0;
    m_nSpots = 0;
}
