/*
 * Registers CStopPlanner under ePLANNER_STOP and defines its name.
 */
#include "Planner/stop_planner.h"

#include "Planner/planner_table.h"

REGISTER_PLANNER(CStopPlanner, ePLANNER_STOP);

const char* const CStopPlanner::m_pcNamePlanner = "STOP";
