// Homing after cleaning: the zigzag planner cleans from the dock for a minute, then the home
// command (planner 3) takes over; the homing planner brings the robot back to its homing point
// or into the dock's beams and reports plan complete, and the docking behaviour started from
// there puts the robot on the charging contacts. The path driven home is held against the
// shortest one, the straight line of the empty room.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/planning_service_message.h"
#include "motion/motion_run.h"
#include "world/sim_world.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kPlannerHoming = 3;
constexpr int kCommandStart = 0;
constexpr int kBehaviorDocking = 4;
constexpr int kStatusComplete = 3;
constexpr int kCleaningPackets = 60 * 50;
constexpr int kHomingPacketLimit = 3 * 60 * 50;
// Homing plan complete: home or the dock's beams reached (8), the tomb (9), nowhere to go (10).
constexpr int kConditionHomeFirst = 8;
constexpr int kConditionHomeLast = 10;
constexpr double kPathFactor = 1.5;
// A short leg home is mostly the turn towards it and the robot's first metres of search.
constexpr double kTurnAllowanceMm = 300.0;

TEST(PlanningHomingRun, AfterAShortZigzagRunGoesHomeOnANearlyShortestPath) {
    int homingTick = -1;
    int homeTick = -1;
    int condition = -1;
    int dockingStatus = -1;
    const MotionRunSetup_t setup{"homing", PLANNING_ROOMS_DIR "/home_dock.room", "none", 0.0, true, true,
                                 true};
    const MotionRunResult_t result = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().RequestCommandTransfer(kPlannerZigzag, kCommandStart) < 0 ||
            !run.Packets(kCleaningPackets)) {
            *error = "the cleaning did not run";
            return false;
        }
        const size_t from = run.NavigationFrameCount();
        // The simulator runs at most the probe's few mailbox packets ahead of the test.
        homingTick = kCleaningPackets;
        if (run.Navigation().RequestCommandTransfer(kPlannerHoming, kCommandStart) < 0) {
            *error = "the home command did not go out";
            return false;
        }
        test_support::ReceivedFrame_t* complete = nullptr;
        for (int read = 0; complete == nullptr; ++read) {
            complete = run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, 0, from);
            if (complete == nullptr && (read == kHomingPacketLimit || !run.Packets(1))) {
                *error = "no plan complete came from the homing planner";
                return false;
            }
            homeTick = kCleaningPackets + read;
        }
        condition = complete->nParam;
        const size_t docking = run.NavigationFrameCount();
        if (run.Navigation().Docking(0) < 0) {
            *error = "the docking command did not go out";
            return false;
        }
        for (size_t next = docking;;) {
            test_support::ReceivedFrame_t* frame =
                run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kHomingPacketLimit, next);
            if (frame == nullptr)
                return true;  // docking did not end: the expectations below say so
            next = run.NavigationFrameCount();
            AServiceMessage received = frame->Wrap();
            CNavigationServiceMessage message(&received);
            const NavigationResponseBehaviorData_t* response = message.GetPublishDataResponse();
            if (response != nullptr && response->nBehavior == kBehaviorDocking && response->nStatus >= 3) {
                dockingStatus = response->nStatus;
                return true;
            }
        }
    });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_GE(condition, kConditionHomeFirst);
    EXPECT_LE(condition, kConditionHomeLast);
    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    // The path from where the home command came to where the homing planner ended.
    size_t start = 0;
    while (start < trace.size() && trace[start].nTick < homingTick)
        ++start;
    size_t home = start;
    while (home + 1 < trace.size() && trace[home].nTick < homeTick)
        ++home;
    ASSERT_LT(home, trace.size());
    double driven = 0.0;
    for (size_t i = start + 1; i <= home; ++i)
        driven += std::hypot(trace[i].dX - trace[i - 1].dX, trace[i].dY - trace[i - 1].dY);
    const double shortest = std::hypot(trace[home].dX - trace[start].dX, trace[home].dY - trace[start].dY);
    const bool docked = (trace.back().nFlags & SIMTRACE_ON_CONTACTS) != 0;
    std::printf("homing: condition %d, driven %.0f mm, straight line %.0f mm; docking status %d, %s\n",
                condition, driven, shortest, dockingStatus, docked ? "on the contacts" : "not docked");
    EXPECT_LE(driven, kPathFactor * shortest + kTurnAllowanceMm);
    EXPECT_EQ(dockingStatus, kStatusComplete);
    EXPECT_TRUE(docked) << "not on the charging contacts after homing and docking";
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(result.oRecord.Summary("falls"), 0.0);
}

}  // namespace
