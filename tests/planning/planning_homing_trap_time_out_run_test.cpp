// Home after a trap time-out: the robot cleans its way into an alcove whose door the scenario
// shuts behind it and opens again once the home command has come, with the type the application
// gives it after a trap time-out. That homing drives to the tomb first; from where that drive
// ends it plans home once more and gets there, where it used to end the plan at the tomb.
#include <gtest/gtest.h>

#include <cstdio>

#include "planning_homing.h"

namespace {

constexpr int kHomeAfterTrapTimeOut = 6;  // the home command's type
constexpr double kDoorwayXmm = 4025.0;

TEST(PlanningHomingTrapTimeOutRun, HomeAfterATrapTimeOutIsPlannedAgainFromTheTomb) {
    HomingScenario_t scenario{
        PLANNING_ROOMS_DIR "/door_alcove.room", 30 * 50, {{"DOOR_STEPS", "2:shut:1 31:open:1"}}};
    scenario.bDock = false;
    scenario.nHomeCommandType = kHomeAfterTrapTimeOut;
    scenario.fnBeforeHome = PLANNINGHOMING_SetHomeAtTheStart;
    const HomingRun_t run = PLANNINGHOMING_Run("homing_trap_time_out", scenario);
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    const HomingLeg_t leg = PLANNINGHOMING_Leg(run);
    std::printf("after a trap time-out: condition %d after %.0f s, from (%.0f, %.0f) to (%.0f, %.0f)\n",
                run.nCondition, (run.nHomeTick - run.nHomingTick) / 50.0, leg.stFrom.dX, leg.stFrom.dY,
                leg.stTo.dX, leg.stTo.dY);
    EXPECT_GT(leg.stFrom.dX, kDoorwayXmm) << "the homing did not start in the alcove";
    EXPECT_EQ(run.nCondition, PLANNINGHOMING_CONDITION_HOME);
    EXPECT_LT(leg.stTo.dX, kDoorwayXmm) << "the robot did not leave the alcove";
    PLANNINGHOMING_ExpectNoHarm(run);
}

}  // namespace
