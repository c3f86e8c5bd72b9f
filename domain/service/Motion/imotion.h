#pragma once
// What every motion of the motion service "/Motion" offers and what its users rely on: the
// motion numbers, the states a step returns, the avoidance modes and the disabled-emergency
// mask. The service owns one object per motion number and steps the current one once per
// sensor packet.
#include "Motion/robot_state_data.h"

class AServiceMessage;

// Motion numbers: the parameter of a motion command (0x203).
enum eMotion_t {
    eMOTION_STOP = 0,
    eMOTION_MOVE_BY_VELOCITY = 1,
    eMOTION_ABS_ROTATE = 2,
    eMOTION_REL_ROTATE = 3,
    eMOTION_JOY_DRIVE = 4,
    eMOTION_WALL_FOLLOWING = 5,
    eMOTION_LINE_FOLLOWING = 6,
    eMOTION_ABS_MOVE = 7,
    eMOTION_REL_MOVE = 8,
    eMOTION_MOVE_FORWARD = 9,
    eMOTION_ARC_FOLLOWING = 10,
    eMOTION_BUMPING = 11,
    eMOTION_CLIFF = 12,
    eMOTION_WHEEL_DROP = 13,
    eMOTION_DOORSILL = 14,
    eMOTION_MOTOR_ERROR = 15,
    eMOTION_COUNT = 16,  // numbers from here on reach no motion object
    eMOTION_UNUSED_16 = 16,
    eMOTION_TEST_MODE_1 = 17,
    eMOTION_TEST_MODE_2 = 18,
};

// Motion states: returned by a step, published with the motion number in "MotionState".
enum eMotionState_t {
    eMOTION_STATE_RUNNING = 0,
    eMOTION_STATE_WALL_RIGHT = 1,
    eMOTION_STATE_WALL_LEFT = 2,
    eMOTION_STATE_ISLAND_ESCAPE_TURN = 3,
    eMOTION_STATE_UNUSED_4 = 4,
    eMOTION_STATE_LINE_ALONG_WALL = 5,
    eMOTION_STATE_EMERGENCYMOTION_COMPLETE = 6,
    eMOTION_STATE_COMPLETE = 7,  // from here on the motion has ended
    eMOTION_STATE_EXCEPTION_OBSTACLE = 8,
    eMOTION_STATE_EXCEPTION_MARGIN = 9,
    eMOTION_STATE_EXCEPTION_HEADING = 10,
    eMOTION_STATE_TIMEOUT = 11,
    eMOTION_STATE_EMERGENCYMOTION_FAIL = 12,
    eMOTION_STATE_LINE_END_PASSED = 13,
};

// Avoidance modes; emergency motions treat every value but 2 and 3 like stop.
enum eAvoidanceMode_t {
    eAVOIDANCEMODE_STOP = 0,
    eAVOIDANCEMODE_NONE = 1,
    eAVOIDANCEMODE_KEEP_RIGHT = 2,  // obstacle on the right: turn away with positive w
    eAVOIDANCEMODE_KEEP_LEFT = 3,   // obstacle on the left: turn away with negative w
};

// Bits of GetDisabledEmergencyMotion: emergency motions that may not interrupt a motion now.
enum eDisabledEmergency_t {
    eDISABLE_CLIFF = 0x01,
    eDISABLE_BUMPING = 0x02,
    eBUMPING_OPTION = 0x04,  // not a disable: the bumping motion's option flag
    eDISABLE_DOORSILL = 0x08,
    eDISABLE_WHEEL_DROP = 0x10,
    eDISABLE_MOTOR_ERROR = 0x20,
};

// Shared cliff map: a ring of cliff positions (world frame, mm) kept by the service.
constexpr int CLIFF_MAP_CAPACITY = 50;

// A step is one sensor packet, counted as 20 ms.
constexpr int MOTION_STEP_MS = 20;
constexpr float MOTION_STEP_SECONDS = 0.02f;

class IMotion {
public:
    virtual ~IMotion() {}
    // A motion command (0x203) addressed to this motion reads its payload; a sensor packet
    // (0x303) runs one step and writes v (mm/s) and w (degrees/s). v and w hold the service's
    // output of the previous step; writing neither keeps that command in force.
    virtual int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                                 int* w) = 0;
    virtual int GetID() = 0;
    virtual int GetAvoidanceMode() = 0;
    virtual const char* GetName() = 0;
    // Sets the defaults and reads the motion's parameter keys.
    virtual int Initialize() = 0;
    virtual int Finalize() = 0;
    virtual int IsEmergencyMotion() { return 0; }
    virtual int GetDisabledEmergencyMotion() { return 0; }
    virtual int SetSafeMode(int /*level*/) { return 0; }
    virtual int ResetMotion(int /*number*/) { return 0; }
    // The number of valid points a motion that keeps the cliff map wrote; -1 when it keeps none.
    virtual int SetCliffMapState(int* /*xs*/, int* /*ys*/, int /*capacity*/, int /*count*/) { return -1; }
    // True while the motion drives backwards away from a bump or cliff.
    virtual bool GetReverseState() { return false; }
};

// Holds the motion number that every motion keeps.
class AMotion : public IMotion {
public:
    explicit AMotion(int number) : m_nMotionNumber(number) {}
    int GetID() override { return m_nMotionNumber; }
    int Finalize() override { return 0; }

private:
    int m_nMotionNumber;
};
