/*
 * Judges wheel slip from a sliding window of vertical acceleration and a watch that a bump starts.
 * Step first updates the window, then the watch, and last combines both with the floor bits. Until
 * 100 samples are in, the variation never counts as low, so no slip is reported.
 */
#include "Motion/traction_check.h"

#include <cmath>
#include <cstring>

#include "Motion/motion_sensor.h"

namespace {

constexpr int kAccelerationScale = 10000;
constexpr float kLowVariation = 3.0f;
constexpr uint32_t kFloorOrGyroBump = 0x110000;

}  // namespace

void CTractionCheck::Reset() {
    *this = CTractionCheck();
}

void CTractionCheck::Step(const SensorData_t& data, uint32_t* bumpBits) {
    const int32_t nSample = data.m_anAcceleration[2] / kAccelerationScale;
    if (!m_bWindowFull) {
        m_anSamples[m_nFill++] = nSample;
        m_bWindowFull = m_nFill >= WINDOW;
    } else {
        memmove(m_anSamples, m_anSamples + 1, sizeof(m_anSamples) - sizeof(m_anSamples[0]));
        m_anSamples[WINDOW - 1] = nSample;
    }
    if (m_bWindowFull) {
        int64_t nSum = 0;
        for (int32_t nValue : m_anSamples)
            nSum += nValue;
        const int64_t nMean = nSum / WINDOW;
        int64_t nSquares = 0;
        for (int32_t nValue : m_anSamples)
            nSquares += (nValue - nMean) * (nValue - nMean);
        // The factor 0.01 divides by the 100 samples, so it has to change together with WINDOW.
        // The root is the standard deviation in scaled units.
        m_bLowVariation = std::sqrt(static_cast<float>(nSquares) * 0.01f) <= kLowVariation;
    }
    if ((*bumpBits & kFloorOrGyroBump) != 0) {
        *bumpBits = 0;
        m_bActive = true;
        // A further bump during a watch does not restart the count.
        ++m_nCounter;
    } else if (m_bActive) {
        ++m_nCounter;
    }
    // The 100th counted step ends the watch and returns before the slip test, so one watch reports
    // slip for at most 99 steps.
    if (m_nCounter >= WINDOW) {
        m_nCounter = 0;
        m_bActive = false;
        m_bTraction = false;
        return;
    }
    const int16_t nAllFloors = data.m_anFloor[0] & data.m_anFloor[1] & data.m_anFloor[2];
    m_bTraction = m_nCounter > 0 && (nAllFloors & eFLOOR_BIT_TRACTION) != 0 && m_bLowVariation;
}
