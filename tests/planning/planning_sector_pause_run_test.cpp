// Pause and resume of a sector-based run: once the robot cleans a sector other than the first
// (the 3 m square where the run started), the user pauses (the stop planner's command, as the
// application sends it) and then resumes (command type 2). The robot stands while paused, goes
// on in the sector it was cleaning (a fresh start would go back to the first square) and the run
// ends at plan complete.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "catalog/planning_service_message.h"
#include "motion/motion_run.h"

namespace {

constexpr int kPlannerStop = 0;
constexpr int kPlannerSectorBased = 2;
constexpr int kCommandStart = 0;
constexpr int kCommandResume = 2;
constexpr int kConditionSectorComplete = 3;
constexpr double kSectorMm = 3000.0;
// In another sector for this long before the pause.
constexpr int kSettledPackets = 250;
constexpr int kPausePackets = 150;
constexpr int kStandingPackets = 50;
constexpr double kStandingMm = 10.0;
// After the resume the robot works on in the sector (its wall following may reach a little
// beyond the square) and moves some way.
constexpr int kAfterResumePackets = 1000;
constexpr double kSectorMarginMm = 500.0;
constexpr double kMovedMm = 300.0;
constexpr int kPacketLimit = 45000;

std::pair<int, int> Square(const SensorData_t& packet) {
    return {static_cast<int>(std::floor(packet.m_nPoseXmm / kSectorMm)),
            static_cast<int>(std::floor(packet.m_nPoseYmm / kSectorMm))};
}

bool InSquare(const SensorData_t& packet, const std::pair<int, int>& square, double margin) {
    return packet.m_nPoseXmm >= square.first * kSectorMm - margin &&
           packet.m_nPoseXmm <= (square.first + 1) * kSectorMm + margin &&
           packet.m_nPoseYmm >= square.second * kSectorMm - margin &&
           packet.m_nPoseYmm <= (square.second + 1) * kSectorMm + margin;
}

TEST(PlanningSectorPauseRun, ResumesInTheSectorItWasCleaning) {
    std::pair<int, int> paused = {0, 0};
    int condition = -1;
    MotionRunSetup_t setup{"sector_pause", MOTION_ROOMS_DIR "/l_room.room", "none", 0.0, true, true};
    setup.bPlanning = true;
    const MotionRunResult_t result = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().RequestCommandTransfer(kPlannerSectorBased, kCommandStart) < 0) {
            *error = "the cleaning command did not go out";
            return false;
        }
        int settled = 0;
        int packets = 0;
        while (settled < kSettledPackets) {
            if (!run.Packets(1) || ++packets > kPacketLimit) {
                *error = "the robot never cleaned a second sector";
                return false;
            }
            // Deep inside the square, not only passing along its edge while the first sector's
            // wall following still runs.
            const std::pair<int, int> square = Square(run.LastPacket());
            const bool inside = InSquare(run.LastPacket(), square, -kSectorMarginMm);
            settled = square == std::make_pair(0, 0) || square != paused || !inside ? 0 : settled + 1;
            paused = square;
        }
        run.Navigation().RequestCommandTransfer(kPlannerStop, kCommandStart);
        if (!run.Packets(kPausePackets - kStandingPackets)) {
            *error = "the run stalled while paused";
            return false;
        }
        const SensorData_t standing = run.LastPacket();
        if (!run.Packets(kStandingPackets)) {
            *error = "the run stalled while paused";
            return false;
        }
        const double drift = std::hypot(run.LastPacket().m_nPoseXmm - standing.m_nPoseXmm,
                                        run.LastPacket().m_nPoseYmm - standing.m_nPoseYmm);
        if (drift > kStandingMm) {
            *error = "the robot moved " + std::to_string(drift) + " mm while paused";
            return false;
        }
        const size_t framesBefore = run.NavigationFrameCount();
        run.Navigation().RequestCommandTransfer(kPlannerSectorBased, kCommandResume);
        double moved = 0.0;
        SensorData_t last = run.LastPacket();
        for (int i = 0; i < kAfterResumePackets; ++i) {
            if (!run.Packets(1)) {
                *error = "the run stalled after the resume";
                return false;
            }
            const SensorData_t& now = run.LastPacket();
            moved += std::hypot(now.m_nPoseXmm - last.m_nPoseXmm, now.m_nPoseYmm - last.m_nPoseYmm);
            last = now;
            if (!InSquare(now, paused, kSectorMarginMm)) {
                *error = "after the resume the robot left the sector it was cleaning, at " +
                         std::to_string(now.m_nPoseXmm) + " " + std::to_string(now.m_nPoseYmm);
                return false;
            }
        }
        if (moved < kMovedMm) {
            *error = "the robot did not go on cleaning after the resume";
            return false;
        }
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, kPacketLimit, framesBefore);
        if (frame == nullptr) {
            *error = "no plan complete came after the resume";
            return false;
        }
        condition = frame->nParam;
        return true;
    });
    ASSERT_TRUE(result.bOk) << result.strError << " (paused in sector " << paused.first << ", "
                            << paused.second << ")";
    EXPECT_EQ(condition, kConditionSectorComplete);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(result.oRecord.Summary("falls"), 0.0);
}

}  // namespace
