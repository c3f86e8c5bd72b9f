// Homing around furniture: the robot cleans its way beyond a sofa that stands between it and
// the dock; the way home goes around the sofa and is held against the ground truth's shortest
// drive, not the straight line.
#include <gtest/gtest.h>

#include <cmath>

#include "planning_homing.h"
#include "planning_shortest_path.h"

namespace {

// The shortest way home is this much longer than the straight line when the sofa is in the way.
constexpr double kDetour = 1.05;

TEST(PlanningHomingSofaRun, GoesAroundTheSofaOnANearlyShortestPath) {
    const HomingScenario_t scenario{PLANNING_ROOMS_DIR "/home_sofa.room", 150 * 50};
    const HomingRun_t run = PLANNINGHOMING_Run("homing_sofa", scenario);
    PLANNINGHOMING_ExpectShortWayHomeAndDocked(run, scenario.strRoom);
    // The sofa stood in the straight line's way.
    const HomingLeg_t leg = PLANNINGHOMING_Leg(run);
    EXPECT_GT(PLANNINGPATH_Shortest(scenario.strRoom, leg.stFrom.dX, leg.stFrom.dY, leg.stTo.dX, leg.stTo.dY),
              kDetour * std::hypot(leg.stTo.dX - leg.stFrom.dX, leg.stTo.dY - leg.stFrom.dY));
    PLANNINGHOMING_ExpectNoHarm(run);
}

}  // namespace
