// Cleaning a room tiled dark all over, with table legs in the lanes: the centre floor sensor reads
// the dark floor as a deep drop, which counts as a cliff while the robot backs off a bump. The
// cliff motion that follows must run to its end without the dark floor restarting it, so that the
// robot leaves the leg and the zigzag planner still reaches plan complete instead of circling
// beside the leg.
#include <gtest/gtest.h>

#include "planning_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kConditionZigzagComplete = 0;
// 4.5 m² in lanes with a detour round each leg: about four minutes of robot time; the limit
// leaves room for twice that.
constexpr int kPacketLimit = 25000;

TEST(PlanningDarkFloorRun, BumpsOnDarkFloorEndInPlanComplete) {
    const PlanningRun_t run =
        PLANNINGRUN_Clean("dark_floor", PLANNING_ROOMS_DIR "/dark_legs.room", kPlannerZigzag, kPacketLimit);
    PLANNINGRUN_ExpectComplete(run, kConditionZigzagComplete, "coverage_brush", 0.8);
    EXPECT_GT(run.stRun.oRecord.Summary("bumps"), 0.0);
}

}  // namespace
