// Cleaning a room with the zigzag planner: the test sends "/Navi" the cleaning command the
// application sends (planner 1, start), "/Navi" hands it to "/Planner" with its map, and the
// planner cleans in zigzag regions joined by planned paths until no reachable floor next to
// unexplored space is left, then publishes plan complete on "PlanState". The L-shaped room makes
// the planner find a second region round the block's corner; the simulator's ground truth
// shows the floor swept, with no wall penetrated and no fall.
#include <gtest/gtest.h>

#include <string>

#include "catalog/navigation_service_data.h"
#include "catalog/planning_service_message.h"
#include "motion/motion_run.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/l_room.room";
constexpr int kPlannerZigzag = 1;
constexpr int kCommandStart = 0;
constexpr int kConditionComplete = 0;
// 17 m² in lanes 200 mm apart at 300 mm/s, the paths between regions and the turns: some ten
// minutes of robot time at most.
constexpr int kPacketLimit = 30000;

TEST(PlanningZigzagRun, CleansTheRoomAndReportsPlanComplete) {
    int condition = -1;
    MotionRunSetup_t setup{"zigzag_planner", kRoom, "none", 0.0, true, true};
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
        condition = frame->nParam;
        return true;
    });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(condition, kConditionComplete);
    const CSimRunRecord& record = result.oRecord;
    // Both regions cleaned: most of the floor lies under a lane strip.
    EXPECT_GT(record.Summary("coverage_lane"), 0.75);
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    EXPECT_EQ(record.Summary("falls"), 0.0);
}

}  // namespace
