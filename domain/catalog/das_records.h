#pragma once
// Records that the sensor/actuator service "/DAS" exchanges with the robot program: its sensor
// packets and events, and the pose and date it is sent. "/DAS" runs outside these programs and
// fills them; the fields named here are those the robot program reads or writes. Little-endian,
// laid out with natural alignment (checked below), so no packing is needed.
#include <cstddef>
#include <cstdint>

#include "driver/rtc.h"

// Sensor packet of topic "Sensor", one per control step.
struct SensorData_t {
    int32_t m_nOdometryXmm;  // dead-reckoning pose
    int32_t m_nOdometryYmm;
    int32_t m_nOdometryTheta;  // hundredths of a degree
    int32_t m_nPoseXmm;        // robot pose
    int32_t m_nPoseYmm;
    int32_t m_nPoseTheta;         // hundredths of a degree
    int32_t m_nAccumulatedTheta;  // hundredths of a degree, not wrapped over full turns
    int32_t m_nDistancemm;        // distance driven, a running total (the travel counter)
    int16_t m_anFloor[3];         // floor-sensor words left, centre, right: bit 0 cliff, bit 1 door sill
    int16_t m_anUltrasonic[4];    // ranges left, right in mm (250: nothing in range), then two state words
    int16_t m_anPSDRangemm[2];    // distance sensors left, right
    int16_t m_nReserved50;
    int32_t m_anAcceleration[3];   // x, y, z; the input manager reads z as its touch guard signal
    uint32_t m_nTouchKeys;         // low byte: the touched keys, one bit each
    uint8_t m_anRemoteCode[4];     // raw remote-control code per receiver, 0 = nothing received
    uint8_t m_anDockingSignal[4];  // per receiver: beam A near/far, centre near/far, beam B near/far
    uint8_t m_nSLAMFlag;           // packets with value 1 are counted by visual SLAM
    uint8_t m_nSlipState;
    uint8_t m_anReserved78[2];
};
static_assert(sizeof(SensorData_t) == 80, "sensor packet is 80 bytes");
static_assert(offsetof(SensorData_t, m_nPoseXmm) == 12, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_nAccumulatedTheta) == 24, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_nDistancemm) == 28, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anFloor) == 32, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anUltrasonic) == 38, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anPSDRangemm) == 46, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anAcceleration) == 52, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_nTouchKeys) == 64, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anRemoteCode) == 68, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_anDockingSignal) == 72, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_nSLAMFlag) == 76, "sensor packet layout");
static_assert(offsetof(SensorData_t, m_nSlipState) == 77, "sensor packet layout");

// Raw sensor record of topic "RawSensor"; its layout is the sensor/actuator service's own.
struct SensorRawData_t {
    uint8_t m_anData[158];
};
static_assert(sizeof(SensorRawData_t) == 158, "raw sensor record is 158 bytes");

// Record of topic "SensorAccBump"; its layout is the sensor/actuator service's own.
struct AccBumperSensorData_t {
    uint8_t m_anData[40];
};
static_assert(sizeof(AccBumperSensorData_t) == 40, "acceleration bumper record is 40 bytes");

// Record of topic "ExtSensor", published while the diagnosis runs.
struct SensorRawDataForDiagnosis_t {
    int32_t m_anCliff[3];
    uint32_t m_nFloorSensor;
    int16_t m_nAgitator;
    int16_t m_nSuction;
    uint16_t m_anWheelCurrent[2];
    int16_t m_nGyroTheta;  // hundredths of a degree
    uint8_t m_anReserved26[2];
};
static_assert(sizeof(SensorRawDataForDiagnosis_t) == 28, "diagnosis sensor record is 28 bytes");
static_assert(offsetof(SensorRawDataForDiagnosis_t, m_nFloorSensor) == 12, "diagnosis sensor record layout");
static_assert(offsetof(SensorRawDataForDiagnosis_t, m_nAgitator) == 16, "diagnosis sensor record layout");
static_assert(offsetof(SensorRawDataForDiagnosis_t, m_anWheelCurrent) == 20,
              "diagnosis sensor record layout");
static_assert(offsetof(SensorRawDataForDiagnosis_t, m_nGyroTheta) == 24, "diagnosis sensor record layout");

// Event of topic "DasEvent": a type and its bits.
struct DasEvent_t {
    uint32_t m_nEventType;  // eDasEvent_t
    uint32_t m_nEventParam;
};
static_assert(sizeof(DasEvent_t) == 8, "DAS event is 8 bytes");
static_assert(offsetof(DasEvent_t, m_nEventParam) == 4, "DAS event layout");

// Event types of DasEvent_t.
enum eDasEvent_t : uint32_t {
    eDASEVENT_BATTERY = 0x00000000,        // parameter: battery level
    eDASEVENT_DUSTBIN = 0x0000000C,        // 0 in place, 4 removed, 8 full
    eDASEVENT_BUMPER = 0x00000030,         // bump and wheel-drop bits
    eDASEVENT_WHEEL_ENCODER = 0x0000F000,  // wheel encoder and motor faults
    eDASEVENT_SENSORINIT = 0x00060000,     // parameter: the initialisation done
    eDASEVENT_WHEEL_STUCK = 0x00300300,
    eDASEVENT_MOP = 0x01000000,
    eDASEVENT_WHEEL_DROP = 0x04000040,  // robot lifted or back on the floor
    eDASEVENT_FLOOR = 0x08000080,
    eDASEVENT_AGITATOR = 0x10000001,
    eDASEVENT_SUCTION = 0x20000002,
    eDASEVENT_CHARGER = 0xC2000000,
    eDASEVENT_RESPONSE_STATE = 0xFF30F3FF,  // the answer to a current-state request
};

// Parameters of events and requests that the robot program names.
enum eDasEventParam_t : uint32_t {
    eDASEVENTPARAM_FLOOR_CARPET = 0x80,
    eDASEVENTPARAM_SENSORINIT_GYROONLY = 0x10000,
    eDASEVENTPARAM_SENSORINIT_POSE = 0x20000,
    eDASEVENTPARAM_SENSORINIT_MAPREUSE = 0x40000,
    eDASEVENTPARAM_SENSORINIT_POSE_MAPREUSE = 0x60000,
    eDASEVENTPARAM_SENSORINIT_MOP = 0x80000,
    eDASEVENTPARAM_FLOOR_NORMAL = 0x8000000,
};

// A pose for "/DAS" to adopt: mm, mm, degrees.
struct PoseData_t {
    float m_fXmm;
    float m_fYmm;
    float m_fTheta;
};
static_assert(sizeof(PoseData_t) == 12, "pose record is 12 bytes");

// The date that "/DAS" keeps in its clock is the system clock's own record.
using RtcTimeDate_t = RTC_DATETIME_T;
static_assert(sizeof(RtcTimeDate_t) == 8, "clock date record is 8 bytes");

// The display packet that "/DAS" draws.
constexpr int DAS_DASHBOARD_PACKET_LENGTH = 13;
