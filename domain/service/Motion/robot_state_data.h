#pragma once
// The robot-state record that the motion service hands to every motion step. The service's
// safety checks rewrite it on every sensor packet; motions only read it. It never leaves the
// motion service's process.
#include <cstdint>

// Door-frame local map: 3 bands across the robot (120 mm each, from 180 mm left) of 34 rows
// (10 mm each, from 170 mm ahead towards the back).
constexpr int DOORFRAME_ROWS = 34;
constexpr int DOORFRAME_BANDS = 3;
constexpr int DOORFRAME_CELLS = DOORFRAME_ROWS * DOORFRAME_BANDS;
constexpr int DOORFRAME_CELL_PITCH_MM = 10;
constexpr int DOORFRAME_BAND_WIDTH_MM = 120;
constexpr int DOORFRAME_FRONT_EDGE_MM = 170;
constexpr int DOORFRAME_LEFT_EDGE_MM = 180;

enum eFloorSensor_t { eFLOOR_LEFT = 0, eFLOOR_CENTRE = 1, eFLOOR_RIGHT = 2, eFLOOR_COUNT = 3 };

// Floor-sensor positions in the robot frame (mm): left, centre, right.
constexpr int16_t FLOOR_SENSOR_POSITION_MM[eFLOOR_COUNT][2] = {{100, 170}, {170, 0}, {100, -170}};

// One cell of the door-frame map: a point in the frame of the reference pose and its mark
// (+1 or -1; 0 for an empty cell).
struct DoorFrameCell_t {
    float fXmm;
    float fYmm;
    float fMark;
};

struct RobotStateData_t {
    int32_t m_nCarpet;  // 1 while "/DAS" reports carpet
    DoorFrameCell_t m_astDoorFrameMap[DOORFRAME_CELLS];
    int16_t m_nCellPitchmm;
    int16_t m_nBandWidthmm;
    int16_t m_nFrontEdgemm;
    int16_t m_nLeftEdgemm;
    int16_t m_nDoorFrameFound;
    int16_t m_nFallingMarkPresent;  // some cell holds -1
    int16_t m_nMapEmpty;            // no cell holds a mark
    uint8_t m_nLastCliffReverseState;
    int16_t m_anFloorSensorPos[eFLOOR_COUNT][2];
    int32_t m_nReferenceXmm;  // pose at which the door-frame map was started
    int32_t m_nReferenceYmm;
    float m_fReferenceTheta;  // hundredths of a degree
    int16_t m_nMapRestartRequest;
    int32_t m_nInterruptedMotion;  // number of the last ordinary motion that was replaced
    uint8_t m_nCellFound;
    uint8_t m_nAwayFromWheelDropPosition;  // more than 340 mm from the last wheel-drop command
    int32_t m_nWheelDropXmm;
    int32_t m_nWheelDropYmm;
};
