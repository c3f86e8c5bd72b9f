// Docking: "/Navi" gets the docking command (mode 0) with the robot a metre in front of the
// simulated dock, follows the dock's infrared beams in with "/Motion" and reports completion on
// "ResponseBehavior" once the charger is seen; the simulator's true path ends on the dock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/dock_ahead.room";
constexpr int kBehaviorDocking = 4;
constexpr int kStatusComplete = 3;
// A metre at the approach's speeds with the centring turns: well under a minute.
constexpr int kPacketLimit = 3000;
constexpr double kDockX = 2500.0;
constexpr double kDockY = 120.0;

TEST(NavigationDockingRun, FollowsTheBeamsOntoTheDock) {
    NavigationResponseBehaviorData_t response = {};
    const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"docking", kRoom, "none", 0.0, true, true},
                         [&](CMotionRun& run, std::string* error) {
                             if (run.Navigation().Docking(0) < 0) {
                                 *error = "the docking command did not go out";
                                 return false;
                             }
                             test_support::ReceivedFrame_t* frame = run.AwaitNavigation(
                                 eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kPacketLimit);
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
    EXPECT_EQ(response.nBehavior, kBehaviorDocking);
    EXPECT_EQ(response.nStatus, kStatusComplete);
    // On the dock: centred on it, facing it, the body against it (the dock's face at y = 120 plus
    // the dock's depth, the robot's radius 170 mm).
    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_NEAR(trace.back().dX, kDockX, 30.0);
    EXPECT_LT(trace.back().dY, kDockY + 220.0);
    EXPECT_NEAR(std::remainder(trace.back().dTheta + 90.0, 360.0), 0.0, 8.0);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace
