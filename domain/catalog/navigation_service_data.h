#pragma once
// Payload records of the navigation service's messages: behaviour commands, map requests and
// the publications that carry a copy of the navigation map to the planner. Every record is
// laid out on 4-byte boundaries, so natural alignment gives the wire layout; the asserts
// below pin it.
#include <cstddef>
#include <cstdint>

#include "library/geometry_types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "payloads are read and written in place");

// Payload capacity of every navigation message object.
constexpr int NAVIGATION_PAYLOAD_SIZE = 0x213C8;
// The navigation map buffer with 1-byte cells: the largest map a payload carries.
constexpr int NAVIGATION_MAP_COPY_SIZE = 136044;
constexpr int NAVIGATION_MAXNUM_PATHFOLLOW = 100;
constexpr int NAVIGATION_MAXNUM_MAPEDIT = 50;
constexpr int NAVIGATION_NUM_HOMING_POSES = 4;
constexpr int NAVIGATION_NUM_SECTOR_CORNERS = 5;
// Longest file path a request carries, without its terminating zero.
constexpr int NAVIGATION_MAX_PATH_LENGTH = 255;
// Cells on each side of the robot in "AroundState".
constexpr int NAVIGATION_AROUND_RADIUS = 5;
constexpr int NAVIGATION_AROUND_DIM = 2 * NAVIGATION_AROUND_RADIUS + 1;

enum NavigationBackMovingMotion_t : int32_t {
    eNAVIGATION_BACKMOVING_MOVE = 0,
    eNAVIGATION_BACKMOVING_ROTATE = 1,
};

// The behaviour record that "/Navi" passes unchanged from a transfer request to the planner.
struct NavigationServiceUserData_t {
    int32_t anWord[4];  // the words the planning service passes on
    uint8_t aucData[NAVIGATION_PAYLOAD_SIZE - 16];
};

// Result record of a behaviour, published with its response.
struct BehaviorData_t {
    int32_t anData[3];
};

// Generic behaviour: motion number, then up to seven words whose places depend on the motion.
struct NavigationGenericBehaviorParam_t {
    uint16_t nGenericMotion;
    uint16_t nReserved;
    int32_t anParam[7];
};

// Zigzag, spot and macro share this record.
struct NavigationAreaBehaviorData_t {
    int32_t anParam[3];
    Rectangular_t stArea;
    int32_t anReserved[2];
    uint8_t bFlag;
    uint8_t aucReserved[3];
};

struct NavigationPathFollowingData_t {
    XYInt32_t astPoint[NAVIGATION_MAXNUM_PATHFOLLOW];
    int32_t nCount;
    int32_t nHeading;
    uint8_t bCheckDock;
    uint8_t aucReserved[3];
};

struct NavigationBackMovingData_t {
    int32_t nDistance;
    int32_t nAngle;
    int32_t nKind;  // NavigationBackMovingMotion_t
    int32_t nCheck;
};

struct NavigationTrapEscapeData_t {
    int32_t nDistToWall;
    int32_t nVelocity;
    int32_t nResponsePeriod;
    uint8_t bDockWatch;
    uint8_t aucReserved[3];
};

struct NavigationSectorWallFollowingData_t {
    Rectangular_t stSector;
    int32_t nDirection;
    int32_t nSectorSize;
    XYInt32_t astCorner[NAVIGATION_NUM_SECTOR_CORNERS];
    XYThetaInt32_t stPose;
    int32_t nSkip;
    uint8_t bDockWatch;
    uint8_t aucReserved[3];
};

struct NavigationSectorZigzagData_t {
    Rectangular_t stRect;
    int32_t nLongDirection;
    int32_t nMainDirection;
    int32_t nStartDirection;
};

struct NavigationMapEditData_t {
    int32_t nCount;
    int32_t nValue;
    XYInt32_t astCell[NAVIGATION_MAXNUM_MAPEDIT];
};

struct NavigationHomingPointData_t {
    int32_t nIndex;
    XYThetaInt32_t stPose;
};

// "CommandTransfer": a cleaning command with a copy of the navigation map.
struct NavigationCommandTransferData_t {
    int32_t nCommand;
    int32_t nCommandType;
    XYThetaInt32_t astHomingPose[NAVIGATION_NUM_HOMING_POSES];
    XYThetaInt32_t stRobotPose;
    int32_t nMapSize;  // bytes of acMap that hold the map
    int8_t acMap[NAVIGATION_MAP_COPY_SIZE];
};

// "ResponseBehavior": a behaviour's status with a copy of the navigation map.
struct NavigationResponseBehaviorData_t {
    int32_t nBehavior;
    int32_t nStatus;
    XYThetaInt32_t astHomingPose[NAVIGATION_NUM_HOMING_POSES];
    BehaviorData_t stData;
    XYThetaInt32_t stRobotPose;
    int32_t nMapSize;  // bytes of acMap that hold the map
    int8_t acMap[NAVIGATION_MAP_COPY_SIZE];
    int32_t nAccumulatedAngle;
    int32_t nAccumulatedDistance;
};

// "AroundState": the cells around the robot, rows from below, each row from the left.
struct NavigationAroundStateData_t {
    int32_t nState;
    int32_t nHeading;
    int8_t acCell[NAVIGATION_AROUND_DIM * NAVIGATION_AROUND_DIM];  // 0 free, -1 obstacle, 1 other
    uint8_t aucReserved[3];
};

static_assert(sizeof(NavigationServiceUserData_t) == NAVIGATION_PAYLOAD_SIZE, "behaviour record");
static_assert(sizeof(BehaviorData_t) == 12, "BehaviorData_t is 12 bytes");
static_assert(sizeof(NavigationGenericBehaviorParam_t) == 32, "generic behaviour record");
static_assert(offsetof(NavigationGenericBehaviorParam_t, anParam) == 4, "generic behaviour layout");
static_assert(sizeof(NavigationAreaBehaviorData_t) == 40, "zigzag, spot and macro record");
static_assert(offsetof(NavigationAreaBehaviorData_t, stArea) == 12, "area record layout");
static_assert(offsetof(NavigationAreaBehaviorData_t, bFlag) == 36, "area record layout");
static_assert(sizeof(NavigationPathFollowingData_t) == 812, "path following record");
static_assert(offsetof(NavigationPathFollowingData_t, nCount) == 800, "path following layout");
static_assert(offsetof(NavigationPathFollowingData_t, nHeading) == 804, "path following layout");
static_assert(offsetof(NavigationPathFollowingData_t, bCheckDock) == 808, "path following layout");
static_assert(sizeof(NavigationBackMovingData_t) == 16, "back moving record");
static_assert(sizeof(NavigationTrapEscapeData_t) == 16, "trap escape record");
static_assert(offsetof(NavigationTrapEscapeData_t, bDockWatch) == 12, "trap escape layout");
static_assert(sizeof(NavigationSectorWallFollowingData_t) == 84, "sector wall following record");
static_assert(offsetof(NavigationSectorWallFollowingData_t, nDirection) == 16,
              "sector wall following layout");
static_assert(offsetof(NavigationSectorWallFollowingData_t, nSectorSize) == 20,
              "sector wall following layout");
static_assert(offsetof(NavigationSectorWallFollowingData_t, astCorner) == 24, "sector wall following layout");
static_assert(offsetof(NavigationSectorWallFollowingData_t, stPose) == 64, "sector wall following layout");
static_assert(offsetof(NavigationSectorWallFollowingData_t, nSkip) == 76, "sector wall following layout");
static_assert(offsetof(NavigationSectorWallFollowingData_t, bDockWatch) == 80,
              "sector wall following layout");
static_assert(sizeof(NavigationSectorZigzagData_t) == 28, "sector zigzag record");
static_assert(sizeof(NavigationMapEditData_t) == 408, "map edit record");
static_assert(sizeof(NavigationHomingPointData_t) == 16, "homing point record");
static_assert(sizeof(NavigationCommandTransferData_t) == 0x213B4, "command transfer record");
static_assert(offsetof(NavigationCommandTransferData_t, astHomingPose) == 8, "command transfer layout");
static_assert(offsetof(NavigationCommandTransferData_t, stRobotPose) == 56, "command transfer layout");
static_assert(offsetof(NavigationCommandTransferData_t, nMapSize) == 68, "command transfer layout");
static_assert(offsetof(NavigationCommandTransferData_t, acMap) == 72, "command transfer layout");
static_assert(sizeof(NavigationResponseBehaviorData_t) == NAVIGATION_PAYLOAD_SIZE, "response record");
static_assert(offsetof(NavigationResponseBehaviorData_t, stData) == 56, "response layout");
static_assert(offsetof(NavigationResponseBehaviorData_t, stRobotPose) == 68, "response layout");
static_assert(offsetof(NavigationResponseBehaviorData_t, nMapSize) == 80, "response layout");
static_assert(offsetof(NavigationResponseBehaviorData_t, acMap) == 84, "response layout");
static_assert(offsetof(NavigationResponseBehaviorData_t, nAccumulatedAngle) == 0x213C0, "response layout");
static_assert(offsetof(NavigationResponseBehaviorData_t, nAccumulatedDistance) == 0x213C4, "response layout");
static_assert(sizeof(NavigationAroundStateData_t) == 132, "around state record");
static_assert(offsetof(NavigationAroundStateData_t, acCell) == 8, "around state layout");
