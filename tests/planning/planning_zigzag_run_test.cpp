// Cleaning a room with the zigzag planner: it cleans in zigzag regions joined by planned paths
// until no reachable floor next to unexplored space is left, then publishes plan complete. The
// L-shaped room makes the planner find a second region round the block's corner; the
// simulator's ground truth shows the floor swept, with no wall penetrated and no fall.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kConditionZigzagComplete = 0;
// 17 m² in lanes 200 mm apart at 300 mm/s, the paths between regions and the turns: some ten
// minutes of robot time at most.
constexpr int kPacketLimit = 30000;

TEST(PlanningZigzagRun, CleansTheRoomAndReportsPlanComplete) {
    const PlanningRun_t run =
        PLANNINGRUN_Clean("zigzag_planner", MOTION_ROOMS_DIR "/l_room.room", kPlannerZigzag, kPacketLimit);
    // Both regions cleaned: most of the floor lies under a lane strip.
    PLANNINGRUN_ExpectComplete(run, kConditionZigzagComplete, "coverage_lane", 0.75);
}

}  // namespace
