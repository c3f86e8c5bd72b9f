// Into a second room through a narrow gap: a wardrobe and a shelf stand just inside the
// bedroom's doorway and leave 440 mm between them, 100 mm more than the robot is wide. The
// sector-based planner follows the hall's walls round the wardrobe's corner into the gap's
// mouth, where the robot turns on the spot with the shelf ahead; that turn must not draw the
// wall it follows across the gap, so the bedroom is cleaned too before the plan completes.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerSectorBased = 2;
constexpr int kConditionSectorComplete = 3;
// 12 m² behind walls and furniture: some ten minutes of robot time.
constexpr int kPacketLimit = 60000;

TEST(PlanningGapRun, TheRoomBehindTheGapIsCleanedToo) {
    const PlanningRun_t run = PLANNINGRUN_Clean("sector_gap", PLANNING_ROOMS_DIR "/gap_hall.room",
                                                kPlannerSectorBased, kPacketLimit);
    // The hall alone is two fifths of the floor.
    PLANNINGRUN_ExpectComplete(run, kConditionSectorComplete, "coverage_lane", 0.7);
}

}  // namespace
