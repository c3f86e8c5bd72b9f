// A zigzag run from the floor by the start key over dark tiles with an island and a table leg on
// them, under cleanerd_sim with "/Motion", "/Navi", "/Planner", "/Event" and "/App". The centre
// floor sensor reads the tiles as a deep drop, which counts as a cliff while the robot backs off
// a bump: the cliff motions that follow must end, the run must reach its plan complete, go home
// and dock, and never stop in EMERGENCY for a robot that seemed stuck.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

// 2.5 x 2 m, the dock against the bottom wall on light floor, the tiles from 0.6 m up.
constexpr const char* DARK_ROOM =
    "size 2500 2000\n"
    "dark 0 600 2500 2000\n"
    "box 1100 1100 1500 1400\n"
    "leg 600 1500 20\n"
    "dock 1250 120 90 centre=8,1000,3000 side=35,45,800,2500\n"
    "start 500 400 90\n";
// Real time for the run from its start to the charge: about half a minute on a quiet machine.
constexpr int kRunRealMs = 200000;

TEST(ApplicationDarkFloorRun, BumpsOnDarkTilesEndInPlanCompleteAndTheDock) {
    CApplicationRun run(CleaningSetup("dark_floor", DARK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(BeginWork(run, &error)) << error;
    // The motion service's diagnostics show which cliff motions ran.
    ASSERT_EQ(run.Control({"-debg_info", "/Motion"}), 0);
    // Until the robot charges on the dock after its run, or an emergency ends the run.
    const std::vector<std::string> docked = {"WORKING", "HOMING", "DOCKING", "CHARGING"};
    for (int waited = 0; waited < kRunRealMs; waited += 100) {
        const std::vector<std::string> states = StateTexts(run);
        if (IndexOf(states, "EMERGENCY") >= 0 || InOrder(states, docked))
            break;
        run.Collect(100);
    }
    const std::vector<RecordedEvent_t> events = run.Collect(0);
    const std::string output = run.Output();
    ASSERT_TRUE(run.Finish(&error)) << error;

    const std::vector<std::string> states = StateTexts(run);
    EXPECT_EQ(IndexOf(states, "EMERGENCY"), -1) << ::testing::PrintToString(states);
    EXPECT_TRUE(InOrder(states, docked)) << ::testing::PrintToString(states);
    EXPECT_FALSE(APPRUN_EventsOf(events, eROBOEVENT_RESPONSE_WORKING_COMPLETE).empty());
    // The tiles were met the way that used to end in EMERGENCY: a cliff motion for the centre's
    // deep bit alone, started while the robot backed off a bump.
    EXPECT_NE(output.find("m_nCliffMotionInnerState :1 (0 4 0)"), std::string::npos);
}

}  // namespace
}  // namespace app_cleaning
