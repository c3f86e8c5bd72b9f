// Shut in: the zigzag planner's first lane runs through a doorway into an alcove, and the door
// shuts behind the robot with most of the room left outside. The planner finds floor it cannot
// reach, starts the trap escape and, after the trap monitor's checks of a small region have
// run out (180 s in checks of 5 s), ends the plan with the trap time-out condition.
#include <gtest/gtest.h>

#include <set>

#include "catalog/navigation_service_data.h"
#include "catalog/planning_service_message.h"
#include "motion/motion_run.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kCommandStart = 0;
constexpr int kBehaviorTrap = 7;
constexpr int kStatusPeriodic = 1;
// 36 checks of 5 s each in a small region before the time-out.
constexpr int kTimeOutChecks = 36;
// The lane into the alcove, its few lanes there and 180 s of trap escape: some seven minutes
// of robot time.
constexpr int kPacketLimit = 30000;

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
    int nCondition = -1;
    int nPeriodic = 0;
    MotionRunSetup_t setup{"door_trap", PLANNING_ROOMS_DIR "/door_alcove.room", "none", 0.0, true, true};
    setup.bPlanning = true;
    const MotionRunResult_t result = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().RequestCommandTransfer(kPlannerZigzag, kCommandStart) < 0) {
            *error = "the cleaning command did not go out";
            return false;
        }
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, kPacketLimit);
        if (frame == nullptr) {
            *error = "no plan complete came";
            return false;
        }
        nCondition = frame->nParam;
        nPeriodic = PeriodicTrapResponses(run);
        return true;
    });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(nCondition, ePLANNINGSERVICE_ZZPLANENDING_TIMEOUT);
    // The first check only learns the region; the time-out comes with the last of the count.
    EXPECT_GE(nPeriodic, kTimeOutChecks);
    EXPECT_LE(nPeriodic, kTimeOutChecks + 2);
    const CSimRunRecord& record = result.oRecord;
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    EXPECT_EQ(record.Summary("falls"), 0.0);
}

}  // namespace
