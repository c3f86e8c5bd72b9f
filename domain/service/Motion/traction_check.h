#pragma once
// Traction check: after a floor-sensor or gyro bump, while all three floor sensors report the
// floor standing still (bit 6) and the vertical acceleration hardly varies, the wheels are taken
// to be slipping and the service limits the speed.
#include <cstdint>

#include "catalog/das_records.h"

class CTractionCheck {
public:
    static constexpr int WINDOW = 100;

    void Reset();
    // One sensor packet; `bumpBits` are the bits of the last bumping decision, cleared here when
    // they start a watch.
    void Step(const SensorData_t& data, uint32_t* bumpBits);
    bool IsSlipping() const { return m_bTraction; }
    bool IsLowVariation() const { return m_bLowVariation; }

private:
    int32_t m_anSamples[WINDOW] = {};
    int m_nFill = 0;
    bool m_bWindowFull = false;
    bool m_bLowVariation = false;
    bool m_bActive = false;
    int m_nCounter = 0;
    bool m_bTraction = false;
};
