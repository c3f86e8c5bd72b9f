#pragma once
// The motion service's vocabulary as it travels in messages: motion numbers (the parameter of a
// motion command, 0x203), the states a motion reports in "MotionState", the avoidance modes of a
// command and the mask of emergency motions a command disables. Every service that commands
// motions or reads their states uses these.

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
