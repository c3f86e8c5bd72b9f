// Docking from a seeded start pose: "/Navi" gets the docking command (mode 0) with the robot
// somewhere within 2.5 m of the dock and 60 degrees of its axis, facing anywhere. Within three
// simulated minutes the robot either is on the charging contacts with completion reported, or
// has at least pushed against the dock's face with the bumper and wheel-current bits in one
// event, the contact check the behaviour relies on. The pose is DOCKING_POSE (0-19), so that
// ctest runs a few and the bench all twenty, counting those docked.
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
constexpr uint32_t kFrontBumper = 0x10;
constexpr uint32_t kWheelCurrent = 0x100;
// The dock's front centre, and how near the robot's centre is to it when its body touches.
constexpr double kDockX = 2500.0;
constexpr double kDockFaceY = 120.0;
constexpr double kAtDockMm = 350.0;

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
    if (docked) {
        EXPECT_EQ(run.stResponse.nStatus, kStatusComplete);
        return;
    }
    // Not on the contacts (the approach's own success rate is the bench's figure): the robot
    // came to the dock's face and pushed it, and the contact check saw the bumper and the wheel
    // currents together.
    bool atDock = false;
    for (int tick : NAVIGATIONRUN_BumpTicks(run.strEventsFile, kFrontBumper | kWheelCurrent)) {
        const SimTraceTick_t* row = run.stRun.oRecord.Tick(tick);
        atDock = atDock || (row != nullptr && std::hypot(row->dX - kDockX, row->dY - kDockFaceY) < kAtDockMm);
    }
    EXPECT_TRUE(atDock) << "no push against the dock's face";
}

}  // namespace
