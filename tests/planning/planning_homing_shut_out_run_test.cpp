// Shut out from home: the robot cleans its way into an alcove whose door the scenario shuts
// behind it; home, the homing point where the run began, lies outside. The map still shows the
// doorway open, so drives home fail at the door; within their bound the homing gives way to the
// tomb and ends, so the run ends by itself.
#include <gtest/gtest.h>

#include <cstdio>

#include "planning_homing.h"

namespace {

// Drives home before the tomb, and drives to the tomb, of one homing command.
constexpr int kHomeDrives = 8;
constexpr int kTombDrives = 3;
constexpr double kDoorwayXmm = 4025.0;

TEST(PlanningHomingShutOutRun, DrivesHomeThatKeepFailingEndAtTheTomb) {
    HomingScenario_t scenario{PLANNING_ROOMS_DIR "/door_alcove.room", 30 * 50, {{"DOOR_STEPS", "2:shut:1"}}};
    scenario.bDock = false;
    scenario.fnBeforeHome = PLANNINGHOMING_SetHomeAtTheStart;
    const HomingRun_t run = PLANNINGHOMING_Run("homing_shut_out", scenario);
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    const HomingLeg_t leg = PLANNINGHOMING_Leg(run);
    std::printf("shut out: %d drives failed, condition %d after %.0f s, ended at (%.0f, %.0f)\n",
                run.nFailedDrives, run.nCondition, (run.nHomeTick - run.nHomingTick) / 50.0, leg.stTo.dX,
                leg.stTo.dY);
    EXPECT_EQ(run.nCondition, PLANNINGHOMING_CONDITION_TOMB);
    EXPECT_LE(run.nFailedDrives, kHomeDrives + kTombDrives);
    EXPECT_GT(leg.stTo.dX, kDoorwayXmm) << "the robot left the alcove: the door was not shut";
    PLANNINGHOMING_ExpectNoHarm(run);
}

}  // namespace
