// A homing point that lies on an obstacle is never driven to: after some minutes of cleaning the
// user presses home; the scenario reads the map that command carried, sets the homing point onto
// a cell the map holds as an obstacle, far from every pose the homing pointer knows, and presses
// home again. The robot goes to the next known pose and docks from there, never ending at the
// obstacle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Planner/aides/planner_navigation_data.h"
#include "catalog/navigation_service_data.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "planning_homing.h"

namespace {

// The homing planner's arrival tolerance on each axis.
constexpr int kArrivalMm = 1000;
// Where the map's cells are looked for (odometry frame, mm): the room of 5 x 5 m around the start.
constexpr int kSearchMm = 6000;
constexpr int kUnsetPose = 0x7fffffff;

constexpr int kPlannerHoming = 3;
constexpr int kCommandStart = 0;
constexpr int kCommandPacketLimit = 250;

// A first home command; the obstacle cell of the map it carried (the map and the poses as the
// planner sees them) farthest from the robot and from every known homing pose. The packets
// read, or -1 with the reason.
int FarthestObstacle(CMotionRun& run, XYInt32_t* obstacle, std::string* error) {
    const size_t from = run.NavigationFrameCount();
    if (run.Navigation().RequestCommandTransfer(kPlannerHoming, kCommandStart) < 0) {
        *error = "the first home command did not go out";
        return -1;
    }
    int read = 0;
    test_support::ReceivedFrame_t* command = nullptr;
    while ((command = run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, 0, from)) == nullptr) {
        if (++read > kCommandPacketLimit || !run.Packets(1)) {
            *error = "the home command carried no map";
            return -1;
        }
    }
    AServiceMessage wrap = command->Wrap();
    PlannerNavigationData_t data = {};
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    if (PLANNER_CopyNavigationData(&wrap, &data, &map) == 0) {
        *error = "the response's map could not be read";
        return -1;
    }
    const int cell = map.GetSizeCellMM();
    double best = 0.0;
    int count = 0;
    for (int y = -kSearchMm; y <= kSearchMm; y += cell) {
        for (int x = -kSearchMm; x <= kSearchMm; x += cell) {
            const XYInt32_t at = {x, y};
            if (!NAVI_IsPlannerObstacle(map.GetCellValue(at), NAVI_CELL_THRESHOLD_OBSTACLE))
                continue;
            ++count;
            double nearest = std::hypot(x - data.stRobotPose.nXmm, y - data.stRobotPose.nYmm);
            for (const XYThetaInt32_t& pose : data.astHomingPose)
                if (pose.nXmm != kUnsetPose)
                    nearest = std::min(nearest, std::hypot(x - pose.nXmm, y - pose.nYmm));
            if (nearest > best) {
                best = nearest;
                *obstacle = at;
            }
        }
    }
    if (best < 1.5 * kArrivalMm) {
        *error = "the map holds no obstacle far enough from the robot and the known poses: " +
                 std::to_string(count) + " obstacle cells, the farthest " + std::to_string(best) +
                 " mm; robot at " + std::to_string(data.stRobotPose.nXmm) + ", " +
                 std::to_string(data.stRobotPose.nYmm);
        return -1;
    }
    return read;
}

TEST(PlanningHomingObstacleRun, AHomingPointOnAnObstacleIsPassedOver) {
    XYInt32_t stObstacle = {0, 0};
    HomingScenario_t scenario{PLANNING_ROOMS_DIR "/home_dock.room", 150 * 50};
    scenario.fnBeforeHome = [&stObstacle](CMotionRun& run, std::string* error) {
        const int read = FarthestObstacle(run, &stObstacle, error);
        if (read < 0)
            return -1;
        XYThetaInt32_t pose = {stObstacle.nXmm, stObstacle.nYmm, 0};
        if (run.Navigation().SetHomingPointAbsolute(0, &pose) < 0) {
            *error = "the homing point did not go out";
            return -1;
        }
        return read;
    };
    const HomingRun_t run = PLANNINGHOMING_Run("homing_obstacle", scenario);
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    std::printf("homing point on the obstacle at (%d, %d); the homing ended at (%d, %d), condition %d\n",
                stObstacle.nXmm, stObstacle.nYmm, run.stEnd.m_nPoseXmm, run.stEnd.m_nPoseYmm, run.nCondition);
    EXPECT_TRUE(run.nCondition == PLANNINGHOMING_CONDITION_HOME ||
                run.nCondition == PLANNINGHOMING_CONDITION_START_POINT)
        << run.nCondition;
    EXPECT_FALSE(std::abs(run.stEnd.m_nPoseXmm - stObstacle.nXmm) <= kArrivalMm &&
                 std::abs(run.stEnd.m_nPoseYmm - stObstacle.nYmm) <= kArrivalMm)
        << "the homing ended at the obstacle";
    PLANNINGHOMING_ExpectDocked(run);
    PLANNINGHOMING_ExpectNoHarm(run);
}

}  // namespace
