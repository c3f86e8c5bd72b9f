// The narrow gap of planning_gap_run_test with the zigzag planner: a wardrobe and a shelf
// leave 440 mm between them, 100 mm more than the robot is wide, and the bedroom behind them is
// cleaned too before the plan completes.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kConditionZigzagComplete = 0;
// 12 m² behind walls and furniture: some ten minutes of robot time.
constexpr int kPacketLimit = 60000;

TEST(PlanningGapZigzagRun, TheRoomBehindTheGapIsCleanedToo) {
    const PlanningRun_t run =
        PLANNINGRUN_Clean("zigzag_gap", PLANNING_ROOMS_DIR "/gap_hall.room", kPlannerZigzag, kPacketLimit);
    // The hall alone is two fifths of the floor.
    PLANNINGRUN_ExpectComplete(run, kConditionZigzagComplete, "coverage_lane", 0.7);
}

}  // namespace
