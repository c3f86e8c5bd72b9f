// Arc following outwards, "/Motion" under cleanerd against the simulated robot in an empty
// room: the robot drives the spiral round the given centre, its true distance from the centre
// growing by about the pitch (120 mm) per turn, and the motion completes once the spiral's
// radius passes its limit (750 mm).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = SIM_ROOMS_DIR "/r0_empty.room";
constexpr int kSpiralLimit = 6000;  // packets: two minutes of robot time
constexpr double kPitchMm = 120.0;
constexpr double kMaximumRadiusMm = 750.0;

int g_nCentreX = 0;
int g_nCentreY = 0;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"arc", kRoom}, [](CMotionRun& run, std::string* error) {
            // The centre half a pitch to the robot's right: the spiral starts where it stands,
            // clockwise (direction -1).
            const SensorData_t& packet = run.LastPacket();
            const double heading = packet.m_nPoseTheta / 100.0 * M_PI / 180.0;
            g_nCentreX = packet.m_nPoseXmm + static_cast<int>(std::lround(60.0 * std::sin(heading)));
            g_nCentreY = packet.m_nPoseYmm - static_cast<int>(std::lround(60.0 * std::cos(heading)));
            run.Motion().FollowArc(g_nCentreX, g_nCentreY, packet.m_nPoseTheta / 100, false, -1, 0, 0, 0,
                                   false, eAVOIDANCEMODE_KEEP_RIGHT, false);
            if (!run.AwaitMotionState(eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE, kSpiralLimit)) {
                *error = "/Motion did not report the end of the spiral";
                return false;
            }
            return run.Packets(50);
        });
    return result;
}

class MotionArcRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
    // The packets' map frame starts at the robot's start pose, heading 0 in this room.
    static double CentreX() { return g_nCentreX + Record().Trace().front().dX; }
    static double CentreY() { return g_nCentreY + Record().Trace().front().dY; }
    static double Radius(const SimTraceTick_t& row) {
        return std::hypot(row.dX - CentreX(), row.dY - CentreY());
    }
};

TEST_F(MotionArcRun, EndsWithCompletionAndNoObstacle) {
    // The spiral's end makes Stop current, which reports itself running.
    const std::vector<std::pair<int, int>> expected = {{eMOTION_ARC_FOLLOWING, eMOTION_STATE_RUNNING},
                                                       {eMOTION_ARC_FOLLOWING, eMOTION_STATE_COMPLETE},
                                                       {eMOTION_STOP, eMOTION_STATE_RUNNING}};
    EXPECT_EQ(Outcome().vecStates, expected);
    EXPECT_EQ(Record().Summary("collisions"), 0.0);
}

TEST_F(MotionArcRun, RadiusGrowsByAboutThePitchPerTurnUpToTheLimit) {
    // The true distance from the centre each time the robot passes the bearing it started on,
    // clockwise: the spiral's radius at angle 0 of each turn.
    const std::vector<SimTraceTick_t>& trace = Record().Trace();
    std::vector<double> radii;
    double turned = 0.0;
    double previous = std::atan2(trace.front().dY - CentreY(), trace.front().dX - CentreX());
    for (const SimTraceTick_t& row : trace) {
        const double bearing = std::atan2(row.dY - CentreY(), row.dX - CentreX());
        turned += std::remainder(bearing - previous, 2.0 * M_PI);
        previous = bearing;
        if (-turned >= 2.0 * M_PI * static_cast<double>(radii.size() + 1))
            radii.push_back(Radius(row));
    }
    for (size_t i = 0; i < radii.size(); ++i)
        std::printf("turn %zu: %.1f mm from the centre\n", i + 1, radii[i]);
    std::printf("%zu ticks, turned %.1f degrees round the centre, ended %.1f mm from it\n", trace.size(),
                turned * 180.0 / M_PI, Radius(trace.back()));
    ASSERT_GE(radii.size(), 4u) << "fewer than four turns round the centre";
    for (size_t i = 1; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i] - radii[i - 1], kPitchMm, 40.0) << "turn " << i + 1;
    double farthest = 0.0;
    for (const SimTraceTick_t& row : trace)
        farthest = std::max(farthest, Radius(row));
    std::printf("farthest from the centre: %.1f mm\n", farthest);
    EXPECT_GT(farthest, kMaximumRadiusMm - kPitchMm / 2.0);
    EXPECT_LT(farthest, kMaximumRadiusMm + kPitchMm);
}

}  // namespace
