// Following a planned path: "/Navi" gets the path-following command a planner sends (three way
// points round the inner corner of the L-shaped room, then a final heading) and drives "/Motion"
// leg by leg. It reports completion on "ResponseBehavior"; the simulator's true path shows the
// robot went through every way point to the goal, facing the requested heading, without
// touching a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "motion/motion_run.h"
#include "world/room.h"
#include "world/room_reader.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/l_room.room";
constexpr int kBehaviorPathFollowing = 3;
constexpr int kStatusComplete = 3;
// About 5 m of legs at the planners' speed with the turns: well under two minutes.
constexpr int kPacketLimit = 6000;
constexpr int kFinalHeadingDeg = 180;
// Room coordinates, mm: along the bottom wall, up past the block's corner, then left.
const std::vector<SimPoint_t> kWayPoints = {{2500, 1200}, {2500, 3200}, {1000, 3200}};
// An inner way point counts as passed within 300 mm; the goal is reached closer.
constexpr double kPassedMm = 350.0;
constexpr double kGoalMm = 150.0;

// The robot's pose starts at 0, 0, 0 at the room's start pose.
XYInt32_t RobotFrame(const SimPoint_t& room, const SimPose_t& start) {
    const double heading = start.m_dTheta * M_PI / 180.0;
    const double dx = room.m_dX - start.m_dX;
    const double dy = room.m_dY - start.m_dY;
    return {static_cast<int32_t>(std::lround(dx * std::cos(heading) + dy * std::sin(heading))),
            static_cast<int32_t>(std::lround(-dx * std::sin(heading) + dy * std::cos(heading)))};
}

TEST(NavigationPathFollowingRun, DrivesThroughTheWayPointsToTheGoal) {
    CRoom room;
    std::string error;
    ASSERT_EQ(CRoomReader::ReadFile(kRoom.c_str(), &room, &error), 0) << error;
    std::vector<XYInt32_t> points;
    for (const SimPoint_t& p : kWayPoints)
        points.push_back(RobotFrame(p, room.m_sStart));

    NavigationResponseBehaviorData_t response = {};
    const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"path_following", kRoom, "none", 0.0, true, true},
                         [&](CMotionRun& run, std::string* why) {
                             if (run.Navigation().PathFollowing(static_cast<int>(points.size()),
                                                                points.data(), kFinalHeadingDeg, false) < 0) {
                                 *why = "the path-following command did not go out";
                                 return false;
                             }
                             test_support::ReceivedFrame_t* frame = run.AwaitNavigation(
                                 eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kPacketLimit);
                             if (frame == nullptr) {
                                 *why = "no \"ResponseBehavior\" came";
                                 return false;
                             }
                             AServiceMessage received = frame->Wrap();
                             CNavigationServiceMessage message(&received);
                             if (message.GetPublishDataResponse() != nullptr)
                                 response = *message.GetPublishDataResponse();
                             return true;
                         });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(response.nBehavior, kBehaviorPathFollowing);
    EXPECT_EQ(response.nStatus, kStatusComplete);

    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    for (size_t i = 0; i < kWayPoints.size(); ++i) {
        double closest = 1e9;
        for (const SimTraceTick_t& t : trace)
            closest = std::min(closest, std::hypot(t.dX - kWayPoints[i].m_dX, t.dY - kWayPoints[i].m_dY));
        EXPECT_LT(closest, i + 1 == kWayPoints.size() ? kGoalMm : kPassedMm) << "way point " << i;
    }
    const double turnedTo =
        std::remainder(trace.back().dTheta - (room.m_sStart.m_dTheta + kFinalHeadingDeg), 360.0);
    EXPECT_NEAR(turnedTo, 0.0, 5.0);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(result.oRecord.Summary("bumps"), 0.0);
}

}  // namespace
