// Escaping a trap: "/Navi" gets the trap-escape command a planner sends and follows the walls of
// the L-shaped room with "/Motion"'s wall following, reporting a periodic response every
// response period while the robot moves on; the planner's stop command then ends it, which the
// stop behaviour confirms at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/l_room.room";
constexpr int kBehaviorStop = 0;
constexpr int kBehaviorTrap = 7;
constexpr int kStatusPeriodic = 1;
constexpr int kStatusComplete = 3;
constexpr int kWallDistanceMm = 20;
constexpr int kVelocity = 250;
constexpr int kResponsePeriodS = 2;
// A period is 2 s of packets (101 of them): room for the first response and two more.
constexpr int kPacketLimit = 400;
constexpr int kResponses = 3;

struct Response_t {
    NavigationResponseBehaviorData_t stData;
    int nPacketX;  // the robot's pose when it came
    int nPacketY;
};

bool AwaitResponse(CMotionRun& run, size_t* seen, Response_t* out, std::string* why) {
    test_support::ReceivedFrame_t* frame =
        run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kPacketLimit, *seen);
    if (frame == nullptr) {
        *why = "no \"ResponseBehavior\" came";
        return false;
    }
    // Responses come periods apart: none other came with this one.
    *seen = run.NavigationFrameCount();
    AServiceMessage received = frame->Wrap();
    CNavigationServiceMessage message(&received);
    if (message.GetPublishDataResponse() == nullptr) {
        *why = "a short \"ResponseBehavior\"";
        return false;
    }
    *out = {*message.GetPublishDataResponse(), run.LastPacket().m_nPoseXmm, run.LastPacket().m_nPoseYmm};
    return true;
}

TEST(NavigationTrapEscapeRun, FollowsTheWallsReportingPeriodicallyUntilStopped) {
    std::vector<Response_t> responses;
    const MotionRunResult_t result = MOTIONRUN_Script(
        MotionRunSetup_t{"trap_escape", kRoom, "none", 0.0, true, true},
        [&](CMotionRun& run, std::string* why) {
            if (run.Navigation().TrapEscape(kWallDistanceMm, kVelocity, kResponsePeriodS, false) < 0) {
                *why = "the trap-escape command did not go out";
                return false;
            }
            size_t seen = 0;
            for (int i = 0; i < kResponses; ++i) {
                Response_t response;
                if (!AwaitResponse(run, &seen, &response, why))
                    return false;
                responses.push_back(response);
            }
            if (run.Navigation().StopBehavior(1) < 0) {
                *why = "the stop command did not go out";
                return false;
            }
            Response_t stopped;
            if (!AwaitResponse(run, &seen, &stopped, why))
                return false;
            responses.push_back(stopped);
            return true;
        });
    ASSERT_TRUE(result.bOk) << result.strError;
    ASSERT_EQ(responses.size(), static_cast<size_t>(kResponses + 1));
    for (int i = 0; i < kResponses; ++i) {
        EXPECT_EQ(responses[i].stData.nBehavior, kBehaviorTrap) << i;
        EXPECT_EQ(responses[i].stData.nStatus, kStatusPeriodic) << i;
        if (i > 0) {
            // A period of wall following moves the robot on.
            EXPECT_GT(std::hypot(responses[i].nPacketX - responses[i - 1].nPacketX,
                                 responses[i].nPacketY - responses[i - 1].nPacketY),
                      200.0)
                << i;
        }
    }
    EXPECT_EQ(responses.back().stData.nBehavior, kBehaviorStop);
    EXPECT_EQ(responses.back().stData.nStatus, kStatusComplete);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace
