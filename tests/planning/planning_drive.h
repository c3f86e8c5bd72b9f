#pragma once
// Driving the robot by hand before a planner takes over: the scenario driver "/Tester" plays the
// user, steering by joystick through way points given in the robot's odometry frame (where the
// run started at the origin, heading 0), and then sends the cleaning command of a planner.
#include <string>
#include <vector>

#include "motion/motion_run.h"

struct PlanningWayPoint_t {
    double dX;
    double dY;
};

struct PlanningDriveRun_t {
    MotionRunResult_t stRun;
    int nCondition = -1;  // of the plan complete
};

// The joystick drive through `points`, then the cleaning command of `planner` ("zigzag",
// "sector" or "macro"), up to its plan complete or `packetLimit` packets in all.
PlanningDriveRun_t PLANNINGDRIVE_ThenClean(const std::string& caseName, const std::string& room,
                                           const std::vector<PlanningWayPoint_t>& points,
                                           const std::string& planner, int packetLimit);
