#pragma once
// What every planner copies out of the navigation service's two publications, "CommandTransfer"
// (0x603) and "ResponseBehavior" (0x605): their fields, and the navigation map into the
// planner's own planning map, on which it plans.
#include "catalog/navigation_service_data.h"

class AServiceMessage;
class CGridMap;

struct PlannerNavigationData_t {
    int nMessageId;  // of the last copy: 0x603 or 0x605; 0 before the first
    // Of the last 0x603.
    int nCommand;  // the first word as sent; its low 16 bits, signed, are the planner number
    int nCommandType;
    // Of the last 0x605.
    int nBehavior;
    int nCondition;  // the behaviour's status
    BehaviorData_t stBehaviorData;
    int nAccumulatedAngle;
    int nAccumulatedDistance;
    // Of either.
    XYThetaInt32_t astHomingPose[NAVIGATION_NUM_HOMING_POSES];  // x = 0x7fffffff: unset
    XYThetaInt32_t stRobotPose;
};

// The planner number that a command word selects: its low 16 bits taken as a signed number.
int PLANNER_CommandNumber(int commandWord);

// Copies a 0x603 or 0x605 into `data` (fields the message does not carry keep their values) and
// its map into `map` when `map` is not null. Returns the message id; 0, with nothing changed,
// for any other message and for a frame too short for its record. A map copy whose size is not
// the planning map's is not taken (the map keeps its cells): a partial copy would mix two maps.
int PLANNER_CopyNavigationData(AServiceMessage* message, PlannerNavigationData_t* data, CGridMap* map);
