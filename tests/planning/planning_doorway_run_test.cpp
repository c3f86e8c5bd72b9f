// Out through a narrow doorway: the robot starts inside a 2 x 2 m box whose one 450 mm opening
// leads to the rest of a 4 x 4 m room. Round the opening's jambs the wall following draws its
// virtual wall ahead of the robot into the opening; that wall must not shut the doorway the
// robot drove through, so the planner goes on to the floor outside before its plan completes.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kConditionZigzagComplete = 0;
// 14 m² in lanes, the box first, then the room round it: some ten minutes of robot time.
constexpr int kPacketLimit = 60000;

TEST(PlanningDoorwayRun, TheFloorOutsideTheBoxIsCleanedToo) {
    const PlanningRun_t run =
        PLANNINGRUN_Clean("zigzag_doorway", SIM_ROOMS_DIR "/r4_trap.room", kPlannerZigzag, kPacketLimit);
    // The box alone is a fifth of the floor.
    PLANNINGRUN_ExpectComplete(run, kConditionZigzagComplete, "coverage_lane", 0.6);
}

}  // namespace
