#pragma once
// Whether the robot stands in a narrow place, and which sensor limits apply there. The bumping
// motion owns one and every wall follower owns another.
#include <cstdint>

#include "catalog/das_records.h"

class CMotionDecideNarrowArea {
public:
    // Not narrow; the limits from their keys or defaults.
    void Initialize();
    // Narrow when distance sensor `index` (0 left, 1 right) reads at most the decision distance.
    bool IsThisNarrowArea(const SensorData_t* s, int index);
    // The wall follower's obstacle-searching states (run on, arc search) count as narrow.
    int IsObstacleSearchingMode(int mode);
    // In a narrow place replaces the three obstacle flags by the narrow-band tests of `side`
    // (0 or 1) and returns 1; otherwise leaves them and returns 0.
    int UsingNarrowBand(bool margin, int side, bool* a, bool* b, bool* c, const SensorData_t* s) const;
    void GetNarrowBandSensorLimit(int& ultrasonic, int& distanceSensor) const;

    void SetSafeMode(int level) { m_nSafeMode = level; }
    int GetSafeMode() const { return m_nSafeMode; }
    bool IsNarrow() const { return m_bNarrow; }

private:
    int32_t m_nSafeMode = 0;
    bool m_bNarrow = false;
    int32_t m_nDecisionDistance = 0;
    int32_t m_nSonarBumping = 0;
    int32_t m_nSonarMargin = 0;
    int32_t m_nSonarLeft = 0;
    int32_t m_nSonarRight = 0;
    int32_t m_nPSD = 0;
};
