#pragma once
// What every behaviour of the navigation service "/Navi" offers and what its users rely on: the
// behaviour numbers, the statuses a behaviour returns and the interface through which the
// behaviour manager hands it every message of the service.
#include "catalog/navigation_service_data.h"
#include "library/geometry_types.h"

class AServiceMessage;

// Behaviour numbers: the parameter of a behaviour command (0x60D).
enum eNavigationBehavior_t {
    eNAVIGATION_BEHAVIOR_STOP = 0,
    eNAVIGATION_BEHAVIOR_ZIGZAG = 1,
    eNAVIGATION_BEHAVIOR_SPOT = 2,
    eNAVIGATION_BEHAVIOR_PATHFOLLOWING = 3,
    eNAVIGATION_BEHAVIOR_DOCKING = 4,
    eNAVIGATION_BEHAVIOR_BACKMOVING = 5,
    eNAVIGATION_BEHAVIOR_GENERIC = 6,
    eNAVIGATION_BEHAVIOR_TRAP = 7,
    eNAVIGATION_BEHAVIOR_DIAGNOSIS = 8,
    eNAVIGATION_BEHAVIOR_RECOVERY = 9,
    eNAVIGATION_BEHAVIOR_MACRO = 10,
    eNAVIGATION_BEHAVIOR_SEARCHING = 11,
    eNAVIGATION_BEHAVIOR_COMEHERE = 12,
    eNAVIGATION_BEHAVIOR_SWF = 13,
    eNAVIGATION_BEHAVIOR_SZZ = 14,
    eNAVIGATION_BEHAVIOR_COUNT = 15,
};

// Statuses: returned by OnMessageHandler and published as the status of "ResponseBehavior".
// 0, 2 and negative values report nothing; 3 and above end the behaviour.
enum eBehaviorStatus_t {
    eBEHAVIOR_STATUS_NONE = 0,
    eBEHAVIOR_STATUS_PERIODIC_RESPONSE = 1,
    eBEHAVIOR_STATUS_RUNNING = 2,
    eBEHAVIOR_STATUS_COMPLETE = 3,
    eBEHAVIOR_STATUS_EXCEPTION = 4,
    eBEHAVIOR_STATUS_TIMEOUT = 5,
    eBEHAVIOR_STATUS_DOCKDETECTED = 6,
    eBEHAVIOR_STATUS_LOGICAL_STUCK = 7,          // published by the manager only
    eBEHAVIOR_STATUS_LOGICAL_STUCK_CONFIRM = 8,  // published by the manager only
};

class IBehavior {
public:
    virtual ~IBehavior() {}
    // One message of the service; the status after it.
    virtual int OnMessageHandler(AServiceMessage* message) = 0;
    virtual short GetID() = 0;
    virtual const char* GetName() = 0;
    // Once after construction; 0 on success.
    virtual int Initialize() = 0;
    // Once before deletion.
    virtual int Finalize() = 0;
    // The robot pose of the last sensor packet (x, y mm, theta hundredths of a degree).
    virtual XYThetaInt32_t* GetRobotPose() = 0;
    // The result record published with the behaviour's status.
    virtual BehaviorData_t* GetData() = 0;
    virtual int SetMopAttachment(bool attached) = 0;
};
