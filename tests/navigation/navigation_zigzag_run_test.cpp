// Cleaning in lanes: "/Navi" gets the zigzag command the zigzag planner sends (lanes along x,
// advancing towards +y, the first towards +x, 20 m long so that the walls end them) in an empty
// room, drives "/Motion"'s line following lane after lane, and reports completion on
// "ResponseBehavior" once it has left the corridor of its lanes at the far wall. The simulator's
// ground truth shows the floor swept, with no wall penetrated.
#include <gtest/gtest.h>

#include <string>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/zigzag_room.room";
constexpr int kBehaviorZigzag = 1;
constexpr int kZigzagTowardsPlusY = 3;
constexpr int kFirstLaneTowardsPlusX = 1;
constexpr int kLaneLengthMm = 20000;
constexpr int kStatusComplete = 3;
// Twelve lanes of 3.6 m at 300 mm/s with their turns: under four minutes of robot time.
constexpr int kPacketLimit = 15000;

struct Outcome_t {
    MotionRunResult_t stRun;
    NavigationResponseBehaviorData_t stResponse = {};
};

const Outcome_t& Outcome() {
    static const Outcome_t outcome = [] {
        Outcome_t out;
        out.stRun = MOTIONRUN_Script(
            MotionRunSetup_t{"zigzag", kRoom, "none", 0.0, true, true},
            [&](CMotionRun& run, std::string* error) {
                if (run.Navigation().Zigzag(kZigzagTowardsPlusY, kFirstLaneTowardsPlusX, kLaneLengthMm) < 0) {
                    *error = "the zigzag command did not go out";
                    return false;
                }
                test_support::ReceivedFrame_t* frame =
                    run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kPacketLimit);
                if (frame == nullptr) {
                    *error = "no \"ResponseBehavior\" came";
                    return false;
                }
                AServiceMessage received = frame->Wrap();
                CNavigationServiceMessage message(&received);
                if (message.GetPublishDataResponse() != nullptr)
                    out.stResponse = *message.GetPublishDataResponse();
                return true;
            });
        return out;
    }();
    return outcome;
}

TEST(NavigationZigzagRun, LanesSweepTheRoomAndTheBehaviourCompletes) {
    const Outcome_t& outcome = Outcome();
    ASSERT_TRUE(outcome.stRun.bOk) << outcome.stRun.strError;
    EXPECT_EQ(outcome.stResponse.nBehavior, kBehaviorZigzag);
    EXPECT_EQ(outcome.stResponse.nStatus, kStatusComplete);
    const CSimRunRecord& record = outcome.stRun.oRecord;
    // Lanes 200 mm apart over the whole floor: most of it lies under a lane strip (the walls'
    // margins and the odometry's drift leave the rest).
    EXPECT_GT(record.Summary("coverage_lane"), 0.6);
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    EXPECT_EQ(record.Summary("falls"), 0.0);
}

}  // namespace
