// Docking from a seeded start pose: "/Navi" gets the docking command (mode 0) with the robot
// somewhere within 2.5 m of the dock and 60 degrees of its axis, facing anywhere. Within three
// simulated minutes the robot is on the charging contacts (the simulator's true pose) and "/Navi"
// reports completion. The pose is DOCKING_POSE (0-19), so that ctest runs a few and the bench all
// twenty, counting those docked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "docking_poses.h"
#include "navigation_run.h"
#include "world/sim_world.h"

namespace {

constexpr int kBehaviorDocking = 4;
constexpr int kStatusComplete = 3;
constexpr int kPacketLimit = 3 * 60 * 50;

TEST(NavigationDockingPose, ReachesTheDockAndPressesItsContactsAsTheRobotWould) {
    const char* value = std::getenv("DOCKING_POSE");
    const int index = value ? std::atoi(value) : 0;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, DOCKINGPOSE_COUNT);
    const DockingPose_t pose = DOCKINGPOSE_Get(index);
    SCOPED_TRACE("pose " + std::to_string(index) + ": " + DOCKINGPOSE_Room(pose));
    const std::string room = NAVIGATIONRUN_WriteRoom("dock_pose.room", DOCKINGPOSE_Room(pose));
    const NavigationRun_t run =
        NAVIGATIONRUN_Behavior("docking_pose", room, kBehaviorDocking, kPacketLimit,
                               [](CNavigationServiceMessage& navigation) { return navigation.Docking(0); });
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    const std::vector<SimTraceTick_t>& trace = run.stRun.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    const bool docked = (trace.back().nFlags & SIMTRACE_ON_CONTACTS) != 0;
    // For the bench: how it ended and where.
    std::printf("docking pose %d: status %d after %d packets, %s, at %.0f %.0f %.0f, %d bumps\n", index,
                run.stResponse.nStatus, run.nEndPacket, docked ? "docked" : "not docked", trace.back().dX,
                trace.back().dY, trace.back().dTheta, static_cast<int>(run.stRun.oRecord.Summary("bumps")));
    EXPECT_EQ(run.stRun.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(run.stRun.oRecord.Summary("falls"), 0.0);
    EXPECT_TRUE(docked) << "not on the charging contacts after three simulated minutes";
    EXPECT_EQ(run.stResponse.nStatus, kStatusComplete);
}

}  // namespace
