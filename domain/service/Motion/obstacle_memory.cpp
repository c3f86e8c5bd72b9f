/*
 * Keeps direction marks in a ring of 36 bins. Start and Update write through Mark, which finds the
 * bin with GetIndexForObstacleAngle, and IsThereObstacleAround reads the marks back. The start bin
 * is a separate number beside the ring, so growing it moves no marks.
 */
#include "Motion/obstacle_memory.h"

#include <algorithm>
#include <cstdint>

#include "Motion/motion_angle.h"
#include "Motion/motion_sensor.h"

void CObstacleMemory::Start(int headingDeg, int weight) {
    std::fill(m_anBin, m_anBin + BINS, 0);
    m_nStartBin = GetIndexForObstacleAngle(0, headingDeg);
    for (int nAngle : {0, 10, 20, 30, -10, -20, -30})
        Mark(nAngle, headingDeg, weight);
    Mark(40, headingDeg, weight / 2);
    Mark(-40, headingDeg, weight / 2);
}

void CObstacleMemory::Update(const SensorData_t& s, int ultrasonicThreshold, int distanceThreshold, int mark,
                             bool growStartBin) {
    const int nHeading = s.m_nPoseTheta / 100;
    // Ageing comes before marking so that a new mark keeps its full weight through this update.
    // Empty bins drop to -1 here, and the last loop brings them back to 0.
    for (int32_t& nBin : m_anBin)
        --nBin;
    // In this order, so that a later mark wins on a shared bin.
    if (s.m_anPSDRangemm[0] < distanceThreshold)
        Mark(40, nHeading, mark);
    if (s.m_anPSDRangemm[1] < distanceThreshold)
        Mark(-40, nHeading, mark);
    if (s.m_anUltrasonic[ULTRASONIC_LEFT] < ultrasonicThreshold) {
        for (int nAngle : {10, 20, 30})
            Mark(nAngle, nHeading, mark);
        // Replaces a full mark the distance sensor has just set at 40 degrees: with a mark of 7
        // the bin ends at 3.
        Mark(40, nHeading, mark / 2);
    }
    if (s.m_anUltrasonic[ULTRASONIC_RIGHT] < ultrasonicThreshold) {
        for (int nAngle : {-10, -20, -30})
            Mark(nAngle, nHeading, mark);
        Mark(-40, nHeading, mark / 2);
    }
    if (growStartBin) {
        // Grows by half on every update of a long turn: held at the largest i32.
        const int64_t nGrown = static_cast<int64_t>(m_nStartBin) * 3 / 2;
        // A start bin of 4 becomes 6, 9, then 13, while 0 and 1 stay as they are because 1 * 3 / 2
        // is 1.
        m_nStartBin = nGrown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nGrown);
    }
    for (int32_t& nBin : m_anBin)
        nBin = std::max(nBin, 0);
}

bool CObstacleMemory::IsThereObstacleAround(int headingDeg, int halfWidth) const {
    int nCentre = (headingDeg / 10) % BINS;
    if (nCentre < 0)
        nCentre += BINS;
    for (int i = nCentre - halfWidth; i <= nCentre + halfWidth; ++i) {
        // Adding BINS keeps the index from going negative for half widths up to 36: heading 0 with
        // half width 4 reads bins 32 to 35, then 0 to 4.
        if (m_anBin[(i + BINS) % BINS] > 0)
            return true;
    }
    return false;
}

int CObstacleMemory::GetIndexForObstacleAngle(int relativeAngle, int headingDeg) {
    int nAngle = MOTION_WrapDegrees(relativeAngle) + MOTION_WrapDegrees(headingDeg);
    // -40 off a heading of -5 gives -45, which becomes 315 and so bin 31.
    if (nAngle < 0)
        nAngle += 360;
    // A sum of 360 would give index 36, one past the array, so the index is held at 35.
    return std::min(nAngle / 10, BINS - 1);
}

void CObstacleMemory::Mark(int relativeAngle, int headingDeg, int value) {
    m_anBin[GetIndexForObstacleAngle(relativeAngle, headingDeg)] = value;
}
