// Homing after cleaning: the zigzag planner cleans from the dock for a minute, then the home
// command (planner 3) takes over; the homing planner brings the robot back to its homing point
// or into the dock's beams and reports plan complete, and the docking behaviour puts it on the
// contacts. The path driven home is held against the shortest one, the straight line of the
// empty room.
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

TEST(PlanningHomingRun, AfterAShortZigzagRunGoesHomeAndDocks) {
    int homingTick = -1;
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
        test_support::ReceivedFrame_t* complete =
            run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, kHomingPacketLimit, from);
        if (complete == nullptr) {
            *error = "no plan complete came from the homing planner";
            return false;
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
            if (frame == nullptr) {
                *error = "the docking did not end";
                return false;
            }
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
    EXPECT_EQ(dockingStatus, kStatusComplete);
    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().nFlags & SIMTRACE_ON_CONTACTS, 0u) << "on the charging contacts at the end";
    // The path from where the home command came to the dock.
    size_t start = 0;
    while (start < trace.size() && trace[start].nTick < homingTick)
        ++start;
    ASSERT_LT(start, trace.size());
    double driven = 0.0;
    for (size_t i = start + 1; i < trace.size(); ++i)
        driven += std::hypot(trace[i].dX - trace[i - 1].dX, trace[i].dY - trace[i - 1].dY);
    const double shortest = std::hypot(trace.back().dX - trace[start].dX, trace.back().dY - trace[start].dY);
    std::printf("homing: condition %d, driven %.0f mm, straight line %.0f mm\n", condition, driven, shortest);
    EXPECT_LE(driven, kPathFactor * shortest);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(result.oRecord.Summary("falls"), 0.0);
}

}  // namespace
