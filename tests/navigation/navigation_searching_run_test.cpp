// Searching: "/Navi" gets the search command (drive down, no time-out) with the robot at the far
// side of a 5 x 5 m room from the dock; it drives to the wall, follows it, and ends with "dock
// detected" once the dock's beams reach its receivers.
#include <gtest/gtest.h>

#include "navigation_run.h"

namespace {

constexpr int kBehaviorSearching = 11;
constexpr int kStatusDockDetected = 6;
// Across the room and along a wall at 300 mm/s: well under three minutes.
constexpr int kPacketLimit = 3 * 60 * 50;

TEST(NavigationSearchingRun, FromTheFarSideEndsWithTheDockDetected) {
    const NavigationRun_t run = NAVIGATIONRUN_Behavior(
        "searching", NAVIGATION_ROOMS_DIR "/search_far.room", kBehaviorSearching, kPacketLimit,
        [](CNavigationServiceMessage& navigation) { return navigation.Searching(eDIRECTION_DOWN, 0); });
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    ASSERT_TRUE(run.strMissing.empty()) << run.strMissing;
    EXPECT_EQ(run.stResponse.nStatus, kStatusDockDetected);
    const std::vector<SimTraceTick_t>& trace = run.stRun.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_LT(trace.back().dY, 2500.0) << "it came down towards the dock";
    EXPECT_EQ(run.stRun.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace
