// Cleaning a room with the sector-based planner: it follows the walls of each 3 m sector,
// cleans the sector's uncovered parts in lanes, chooses the next sector and ends with plan
// complete once no sector is left. The L-shaped room spans several sectors; the simulator's
// ground truth shows the floor swept, with no wall penetrated and no fall.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerSectorBased = 2;
constexpr int kConditionSectorComplete = 3;
// Wall following round each sector on top of the lanes: some fifteen minutes of robot time at
// most.
constexpr int kPacketLimit = 45000;

TEST(PlanningSectorRun, CleansTheRoomSectorBySectorAndReportsPlanComplete) {
    const PlanningRun_t run = PLANNINGRUN_Clean("sector_planner", MOTION_ROOMS_DIR "/l_room.room",
                                                kPlannerSectorBased, kPacketLimit);
    PLANNINGRUN_ExpectComplete(run, kConditionSectorComplete, "coverage_lane", 0.75);
}

}  // namespace
