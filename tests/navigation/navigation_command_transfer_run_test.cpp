// A cleaning command (0x609) to "/Navi": a few packets later "/Navi" publishes it on
// "CommandTransfer" with a copy of its map and the robot and homing poses.
#include <gtest/gtest.h>

#include <memory>

#include "catalog/das_records.h"
#include "catalog/navigation_service_data.h"
#include "library/grid_map.h"
#include "motion/motion_run.h"

namespace {

constexpr int kCommandClean = 1;
constexpr int kCommandType = 2;
constexpr int kPacketLimit = 200;
constexpr XYThetaInt32_t kHoming = {300, -400, 90};

TEST(NavigationCommandTransferRun, CommandGoesOutWithMapAndPoses) {
    const MotionRunSetup_t setup = {
        "command_transfer", MOTION_ROOMS_DIR "/open_lane.room", "none", 0.0, true, true};
    auto transfer = std::make_unique<NavigationCommandTransferData_t>();
    SensorData_t packet = {};
    const MotionRunResult_t result = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        XYThetaInt32_t homing = kHoming;
        if (run.Navigation().SetHomingPointAbsolute(0, &homing) < 0 ||
            run.Navigation().RequestCommandTransfer(kCommandClean, kCommandType) < 0) {
            *error = "the request did not go out";
            return false;
        }
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, kPacketLimit);
        if (frame == nullptr) {
            *error = "no \"CommandTransfer\" came";
            return false;
        }
        AServiceMessage received = frame->Wrap();
        CNavigationServiceMessage message(&received);
        if (message.GetPublishDataTransfer() == nullptr) {
            *error = "the \"CommandTransfer\" frame is short";
            return false;
        }
        *transfer = *message.GetPublishDataTransfer();
        packet = run.LastPacket();
        return true;
    });
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(transfer->nCommand, kCommandClean);
    EXPECT_EQ(transfer->nCommandType, kCommandType);
    // The whole 1-byte navigation map.
    EXPECT_EQ(transfer->nMapSize, CGridMap::StandardMapSize(1));
    // The robot stands still: its pose in the transfer is the pose of the packets.
    EXPECT_NEAR(transfer->stRobotPose.nXmm, packet.m_nPoseXmm, 5);
    EXPECT_NEAR(transfer->stRobotPose.nYmm, packet.m_nPoseYmm, 5);
    // The homing pose set before the command travels with it.
    EXPECT_EQ(transfer->astHomingPose[0].nXmm, kHoming.nXmm);
    EXPECT_EQ(transfer->astHomingPose[0].nYmm, kHoming.nYmm);
    EXPECT_EQ(transfer->astHomingPose[0].nTheta, kHoming.nTheta);
}

}  // namespace
