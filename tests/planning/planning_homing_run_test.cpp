// Homing after cleaning in the empty room: the zigzag planner cleans from the dock for a minute,
// then the home command takes over; the homing planner brings the robot back to its homing point
// or into the dock's beams on a path held against the ground truth's shortest drive, and the
// docking behaviour started from there puts the robot on the charging contacts.
#include <gtest/gtest.h>

#include "planning_homing.h"

namespace {

TEST(PlanningHomingRun, AfterAShortZigzagRunGoesHomeOnANearlyShortestPath) {
    const HomingScenario_t scenario{PLANNING_ROOMS_DIR "/home_dock.room", 60 * 50};
    const HomingRun_t run = PLANNINGHOMING_Run("homing", scenario);
    PLANNINGHOMING_ExpectShortWayHomeAndDocked(run, scenario.strRoom);
    PLANNINGHOMING_ExpectNoHarm(run);
}

}  // namespace
