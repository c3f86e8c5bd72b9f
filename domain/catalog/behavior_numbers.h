#pragma once
// The navigation behaviours by number and the statuses they report: what the planner commands
// and reads back through "/Navi"'s behaviour command (0x60D) and "ResponseBehavior".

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
