#pragma once
// A cleaning run of one planner against the simulated robot: the test sends "/Navi" the
// cleaning command the application sends (the planner's number, command type start), "/Navi"
// hands it to "/Planner" with its map, and the run goes on until "PlanState" reports plan
// complete, or `packetLimit` packets.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "motion/motion_run.h"

struct PlanningRun_t {
    MotionRunResult_t stRun;
    int nCondition = -1;  // of the plan complete
};

// `atComplete`, when given, looks at the run once the plan complete has come; `tester` adds
// parameters of the scenario driver "/Tester" (its door steps).
PlanningRun_t PLANNINGRUN_Clean(const std::string& caseName, const std::string& room, int planner,
                                int packetLimit, const std::function<void(CMotionRun&)>& atComplete = {},
                                const std::vector<std::pair<std::string, std::string>>& tester = {});

// The checks every cleaning run shares: the run went, it ended with plan complete of
// `condition`, at least `least` of the floor lies under `coverage` (a summary key of the
// simulator's ground truth) and no wall was penetrated and no fall happened.
void PLANNINGRUN_ExpectComplete(const PlanningRun_t& run, int condition, const char* coverage, double least);
