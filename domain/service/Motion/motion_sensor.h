#pragma once
// Readings of the sensor packet that the motions and the service's checks share.
#include "catalog/das_records.h"

enum eFloorBit_t {
    eFLOOR_BIT_CLIFF = 0x01,
    eFLOOR_BIT_DOORSILL = 0x02,
    eFLOOR_BIT_DEEP_CLIFF = 0x04,  // centre word only: a further cliff indication
    eFLOOR_BIT_EDGE_PLUS = 0x08,   // edge kinds recorded in the door-frame map
    eFLOOR_BIT_EDGE_MINUS = 0x10,
    eFLOOR_BIT_TRACTION = 0x40,
};

constexpr int ULTRASONIC_LEFT = 0;
constexpr int ULTRASONIC_RIGHT = 1;
constexpr int ULTRASONIC_STATE_LEFT = 2;
constexpr int ULTRASONIC_STATE_RIGHT = 3;

// Bit 0 (cliff) in any of the three floor-sensor words.
inline bool MOTION_AnyCliff(const SensorData_t& data) {
    return ((data.m_anFloor[0] | data.m_anFloor[1] | data.m_anFloor[2]) & eFLOOR_BIT_CLIFF) != 0;
}

// Either front ultrasonic range below `limit` mm.
inline bool MOTION_UltrasonicBelow(const SensorData_t& data, int limit) {
    return data.m_anUltrasonic[ULTRASONIC_LEFT] < limit || data.m_anUltrasonic[ULTRASONIC_RIGHT] < limit;
}

// Either distance-sensor range below `limit` mm.
inline bool MOTION_PSDBelow(const SensorData_t& data, int limit) {
    return data.m_anPSDRangemm[0] < limit || data.m_anPSDRangemm[1] < limit;
}
