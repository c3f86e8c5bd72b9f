// Area cleaning: the user drives the robot by joystick round an area and back to where the area
// cleaning starts and ends (the origin point, 550, 50 in the odometry frame), then sends the
// area-cleaning command. The planner takes the driven loop as the area's outline, cleans the
// inside in lanes, again in lanes turned by 90 degrees, drives back to the origin point and
// reports plan complete. The simulator's true path is the referee of what was cleaned.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "catalog/planning_service_message.h"
#include "planning_drive.h"

namespace {

// The drive, two passes over 3 square metres and the way home: well under twenty minutes.
constexpr int kCleanPacketLimit = 60000;
// The room's start pose: the odometry frame's origin in the world.
constexpr double kStartX = 1000.0;
constexpr double kStartY = 1500.0;
// The origin point of area cleaning, in the odometry frame.
constexpr double kOriginX = 550.0;
constexpr double kOriginY = 50.0;
constexpr double kLoopLengthMm = 2000.0;
constexpr double kLoopWidthMm = 1500.0;
// Ground truth of the brush: a strip this wide across the heading, in cells of this size.
constexpr double kBrushWidthMm = 250.0;
constexpr double kCellMm = 20.0;
// A lane runs along an axis within this angle.
constexpr double kAlongAxisDeg = 10.0;

// The share of the cells inside the world rectangle that the brush passed over, by the true
// poses of the run.
double BrushCoverage(const std::vector<SimTraceTick_t>& trace, double left, double bottom, double right,
                     double top) {
    std::set<std::pair<int, int>> swept;
    for (const SimTraceTick_t& tick : trace) {
        const double across = (tick.dTheta + 90.0) * M_PI / 180.0;
        for (double s = -kBrushWidthMm / 2; s <= kBrushWidthMm / 2; s += kCellMm / 2) {
            swept.insert({static_cast<int>(std::floor((tick.dX + s * std::cos(across)) / kCellMm)),
                          static_cast<int>(std::floor((tick.dY + s * std::sin(across)) / kCellMm))});
        }
    }
    int inside = 0;
    int covered = 0;
    for (int i = static_cast<int>(std::ceil(left / kCellMm)); (i + 1) * kCellMm <= right; ++i) {
        for (int j = static_cast<int>(std::ceil(bottom / kCellMm)); (j + 1) * kCellMm <= top; ++j) {
            ++inside;
            covered += swept.count({i, j}) ? 1 : 0;
        }
    }
    return inside ? static_cast<double>(covered) / inside : 0.0;
}

TEST(PlanningMacroRun, CleansTheDrivenLoopTwiceAtRightAnglesAndComesBack) {
    const double right = kOriginX + kLoopLengthMm;
    const double top = kOriginY + kLoopWidthMm;
    const PlanningDriveRun_t run =
        PLANNINGDRIVE_ThenClean("macro_closed", PLANNING_ROOMS_DIR "/macro_hall.room",
                                {{kOriginX, kOriginY},
                                 {right, kOriginY},
                                 {right, top},
                                 {kOriginX, top},
                                 {kOriginX, kOriginY + 100.0}},
                                "macro", kCleanPacketLimit);
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    EXPECT_EQ(run.nCondition, ePLANNINGSERVICE_MACROPLANENDING_COMPLETE);
    const std::vector<SimTraceTick_t>& trace = run.stRun.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    const double coverage =
        BrushCoverage(trace, kStartX + kOriginX, kStartY + kOriginY, kStartX + right, kStartY + top);
    // Lanes of both passes: forward driving along x and along y (the driven loop adds a few).
    int alongX = 0;
    int alongY = 0;
    for (const SimTraceTick_t& tick : trace) {
        if (tick.nV <= 0)
            continue;
        const double offAxis = std::fabs(std::remainder(tick.dTheta, 90.0));
        if (offAxis > kAlongAxisDeg)
            continue;
        const bool onX = std::fabs(std::remainder(tick.dTheta, 180.0)) <= kAlongAxisDeg;
        alongX += onX ? 1 : 0;
        alongY += onX ? 0 : 1;
    }
    std::printf(
        "macro area: %.1f %% of the inside under the brush, ends at %.0f %.0f; %d ticks along x, %d "
        "along y\n",
        100.0 * coverage, trace.back().dX, trace.back().dY, alongX, alongY);
    EXPECT_GE(coverage, 0.90);
    EXPECT_GT(alongX, (alongX + alongY) / 4);
    EXPECT_GT(alongY, (alongX + alongY) / 4);
    // Back where the area cleaning started.
    EXPECT_LT(std::hypot(trace.back().dX - (kStartX + kOriginX), trace.back().dY - (kStartY + kOriginY)),
              250.0);
    EXPECT_EQ(run.stRun.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(run.stRun.oRecord.Summary("falls"), 0.0);
}

}  // namespace
