// Shut in: the zigzag planner's first lane runs through a doorway into an alcove, and the
// scenario driver shuts the door behind the robot with most of the room left outside. The
// planner finds floor it cannot reach, starts the trap escape and, after the trap monitor's
// checks of a small region have run out (180 s in checks of 5 s), ends the plan with the trap
// time-out condition.
#include <gtest/gtest.h>

#include <set>

#include "catalog/navigation_service_data.h"
#include "catalog/planning_service_message.h"
#include "planning_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kBehaviorTrap = 7;
constexpr int kStatusPeriodic = 1;
// 36 checks of 5 s each in a small region before the time-out.
constexpr int kTimeOutChecks = 36;
// The lane into the alcove, its few lanes there and 180 s of trap escape: some seven minutes
// of robot time.
constexpr int kPacketLimit = 30000;
// The scenario closes the room's door while the robot is on its way to the doorway; the door
// waits until the robot is wholly inside the alcove.
constexpr const char* kDoorSteps = "2:shut:1";
constexpr double kDoorwayXmm = 4025.0;

// The trap escape's periodic responses among what "/Navi" published.
int PeriodicTrapResponses(CMotionRun& run) {
    std::set<const test_support::ReceivedFrame_t*> seen;
    int count = 0;
    for (size_t i = 0; i < run.NavigationFrameCount(); ++i) {
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, 0, i);
        if (frame == nullptr || !seen.insert(frame).second) {
            continue;
        }
        AServiceMessage received = frame->Wrap();
        CNavigationServiceMessage message(&received);
        const NavigationResponseBehaviorData_t* data = message.GetPublishDataResponse();
        count +=
            data != nullptr && data->nBehavior == kBehaviorTrap && data->nStatus == kStatusPeriodic ? 1 : 0;
    }
    return count;
}

TEST(PlanningDoorTrapRun, AnAlcoveShutBehindTheRobotEndsWithTheTrapTimeOut) {
    int nPeriodic = 0;
    bool bShutByTheScenario = false;
    const PlanningRun_t run =
        PLANNINGRUN_Clean("door_trap", PLANNING_ROOMS_DIR "/door_alcove.room", kPlannerZigzag, kPacketLimit,
                          [&](CMotionRun& r) {
                              nPeriodic = PeriodicTrapResponses(r);
                              bShutByTheScenario = HasLine(r.Cleanerd().ServiceLog("Tester"), "shut door 1");
                          },
                          {{"DOOR_STEPS", kDoorSteps}});
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    EXPECT_TRUE(bShutByTheScenario) << "the scenario driver did not shut the door";
    EXPECT_EQ(run.nCondition, ePLANNINGSERVICE_ZZPLANENDING_TIMEOUT);
    // Shut in: the robot ends beyond the doorway, in the alcove.
    ASSERT_FALSE(run.stRun.oRecord.Trace().empty());
    EXPECT_GT(run.stRun.oRecord.Trace().back().dX, kDoorwayXmm);
    // The first check only learns the region; the time-out comes with the last of the count.
    EXPECT_GE(nPeriodic, kTimeOutChecks);
    EXPECT_LE(nPeriodic, kTimeOutChecks + 2);
    EXPECT_EQ(run.stRun.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(run.stRun.oRecord.Summary("falls"), 0.0);
}

}  // namespace
