// Back moving (behaviour 5) through "/Navi": the request goes to "/Navi" as the planner sends
// it, "/Navi" drives "/Motion", and its "ResponseBehavior" reports the end; the simulator's
// true path shows the robot went back. The move is a timed run of "/Motion" (a fixed number of
// steps at the behaviour's speed): the distance gives its direction only.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"

namespace {

constexpr int kBehaviorBackMoving = 5;
constexpr int kBackMm = -200;
// The behaviour's status for a finished behaviour.
constexpr int kStatusComplete = 3;
// 200 mm at 150 mm/s with ramps is a few seconds: 2000 packets are ample on any machine.
constexpr int kPacketLimit = 2000;

TEST(NavigationBackMovingRun, MovesBackAndReportsCompletion) {
    const MotionRunSetup_t setup = {"back_moving", MOTION_ROOMS_DIR "/open_lane.room", "none", 0.0, true,
                                    true};
    NavigationResponseBehaviorData_t response = {};
    const MotionRunResult_t result = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().BackMoving(kBackMm, 0, eNAVIGATION_BACKMOVING_MOVE, 0) < 0) {
            *error = "the request did not go out";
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
            response = *message.GetPublishDataResponse();
        return true;
    });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(response.nBehavior, kBehaviorBackMoving);
    EXPECT_EQ(response.nStatus, kStatusComplete);
    // Word 0: the move, not a rotation, ended.
    EXPECT_EQ(response.stData.anData[0], 0);

    // The true path: straight back along the heading, by about the timed run's travel (117 steps
    // of 20 ms at up to 150 mm/s with a ramp down: about 270 mm).
    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    const SimTraceTick_t& first = trace.front();
    const SimTraceTick_t& last = trace.back();
    const double heading = first.dTheta * M_PI / 180.0;
    const double along = (last.dX - first.dX) * std::cos(heading) + (last.dY - first.dY) * std::sin(heading);
    const double across =
        -(last.dX - first.dX) * std::sin(heading) + (last.dY - first.dY) * std::cos(heading);
    EXPECT_LT(along, -200.0);
    EXPECT_GT(along, -350.0);
    EXPECT_NEAR(across, 0.0, 20.0);
    EXPECT_NEAR(last.dTheta, first.dTheta, 3.0);
}

}  // namespace
