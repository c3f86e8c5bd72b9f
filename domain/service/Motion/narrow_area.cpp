/*
 * Keeps one narrow flag, set from a distance sensor or from the wall follower's state, and swaps
 * in tighter obstacle tests while it holds. Initialize must run first, because the limits are zero
 * until then.
 */
#include "Motion/narrow_area.h"

#include "Motion/motion_parameter.h"
#include "Motion/motion_sensor.h"

namespace {

constexpr int kObstacleSearchingRunOn = 4;
constexpr int kObstacleSearchingArc = 5;

}  // namespace

void CMotionDecideNarrowArea::Initialize() {
    m_bNarrow = false;
    m_nDecisionDistance = MOTION_GetParameterInt("WALLAREA_ESC_DECISION_DIST", 100);
    m_nSonarBumping = MOTION_GetParameterInt("NARROW_AREA_SONAR_BUMPING", 80);
    m_nSonarMargin = MOTION_GetParameterInt("NARROW_AREA_SONAR_MARGIN", 80);
    m_nSonarLeft = MOTION_GetParameterInt("NARROW_AREA_SONAR_LEFT", 80);
    m_nSonarRight = MOTION_GetParameterInt("NARROW_AREA_SONAR_RIGHT", 80);
    m_nPSD = MOTION_GetParameterInt("NARROW_AREA_PSD", 20);
}

// Each call overwrites the flag, so the last sensor asked decides; a reading equal to the limit is
// narrow.
bool CMotionDecideNarrowArea::IsThisNarrowArea(const SensorData_t* s, int index) {
    m_bNarrow = s->m_anPSDRangemm[index == 0 ? 0 : 1] <= m_nDecisionDistance;
    return m_bNarrow;
}

// Other modes return 0 but do not clear a flag set earlier.
int CMotionDecideNarrowArea::IsObstacleSearchingMode(int mode) {
    if (mode != kObstacleSearchingRunOn && mode != kObstacleSearchingArc)
        return 0;
    m_bNarrow = true;
    return 1;
}

// The margin comes off the ultrasonic limit opposite `side`, and the third flag uses that opposite
// side's distance sensor. With the defaults the far limit becomes 80 - 80 = 0, so a reading of 1
// no longer counts as an obstacle.
int CMotionDecideNarrowArea::UsingNarrowBand(bool margin, int side, bool* a, bool* b, bool* c,
                                             const SensorData_t* s) const {
    if (!m_bNarrow || (side != 0 && side != 1))
        return 0;
    const int nMargin = margin ? m_nSonarMargin : 0;
    const int nLeft = s->m_anUltrasonic[ULTRASONIC_LEFT];
    const int nRight = s->m_anUltrasonic[ULTRASONIC_RIGHT];
    if (side == 0) {
        *a = nLeft < m_nSonarLeft;
        *b = nRight < m_nSonarRight - nMargin;
        *c = s->m_anPSDRangemm[1] < m_nPSD;
    } else {
        *a = nLeft < m_nSonarLeft - nMargin;
        *b = nRight < m_nSonarRight;
        *c = s->m_anPSDRangemm[0] < m_nPSD;
    }
    return 1;
}

void CMotionDecideNarrowArea::GetNarrowBandSensorLimit(int& ultrasonic, int& distanceSensor) const {
    ultrasonic = m_nSonarBumping;
    distanceSensor = m_nPSD;
}
