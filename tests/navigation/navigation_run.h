#pragma once
// One behaviour of "/Navi" run end to end against the simulated robot: the test sends the
// behaviour's command as the planner would, then reads packets until "/Navi" reports the
// behaviour's end on "ResponseBehavior" (a status of 3 or more), or `packetLimit` packets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"

struct NavigationRun_t {
    MotionRunResult_t stRun;
    NavigationResponseBehaviorData_t stResponse = {};  // the ending report; status 0 when none came
    int nEndPacket = -1;                               // packets read when it came
    std::string strMissing;                            // why no ending report came; empty when one did
    std::string strEventsFile;                         // the run's events.jsonl on this machine
};

// Runs the room with "/Navi"; `command` sends the behaviour's request and returns its result.
NavigationRun_t NAVIGATIONRUN_Behavior(const std::string& caseName, const std::string& room, int behavior,
                                       int packetLimit,
                                       const std::function<int(CNavigationServiceMessage&)>& command);

// A room file made from `text` in the test's root, for rooms a test composes (a start pose
// of its own); returns the path.
std::string NAVIGATIONRUN_WriteRoom(const std::string& name, const std::string& text);
