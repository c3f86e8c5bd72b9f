// Spot cleaning: "/Navi" gets the spot command in the middle of an empty room; the robot spirals
// out and back in around its start, never further from it than the spiral's turn-back radius,
// and "/Navi" reports completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "navigation_run.h"

namespace {

constexpr int kBehaviorSpot = 2;
constexpr int kStatusComplete = 3;
constexpr int kPacketLimit = 10 * 60 * 50;
// The spiral turns back beyond 870 mm; the turn itself may carry the robot a little further.
constexpr double kRadiusMm = 950.0;

TEST(NavigationSpotRun, StaysWithinItsRadiusAndCompletes) {
    const NavigationRun_t run =
        NAVIGATIONRUN_Behavior("spot", NAVIGATION_ROOMS_DIR "/spot_open.room", kBehaviorSpot, kPacketLimit,
                               [](CNavigationServiceMessage& navigation) { return navigation.Spot(0, 0); });
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    ASSERT_TRUE(run.strMissing.empty()) << run.strMissing;
    EXPECT_EQ(run.stResponse.nStatus, kStatusComplete);
    const std::vector<SimTraceTick_t>& trace = run.stRun.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    double farthest = 0.0;
    for (const SimTraceTick_t& tick : trace)
        farthest = std::max(farthest, std::hypot(tick.dX - trace.front().dX, tick.dY - trace.front().dY));
    EXPECT_LE(farthest, kRadiusMm);
    EXPECT_GT(farthest, 500.0) << "it spiralled out";
    EXPECT_EQ(run.stRun.oRecord.Summary("bumps"), 0.0);
}

}  // namespace
