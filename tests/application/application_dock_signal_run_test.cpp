// The dock's signal lost on the last approach under cleanerd_sim with the simulated robot: the
// robot goes back to searching for its charger, finds it again, docks and charges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

// Longer than the docking behaviour waits for a beam before it gives the approach up.
constexpr int kBeamsCutSeconds = 40;

TEST(ApplicationDockSignalRun, ALostSignalWhileDockingSearchesTheChargerAgain) {
    CApplicationRun run(CleaningSetup("dock_signal", DOCK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(CleanFromTheDockAndHome(run, &error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "DOCKING", 300000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(CutDockBeams(kBeamsCutSeconds));
    ASSERT_TRUE(AwaitStateText(run, "HOMING", 300000, 2)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 600000, 2)) << ::testing::PrintToString(StateTexts(run));
    std::vector<int> ids;
    for (const RecordedEvent_t& event : run.Collect(500))
        ids.push_back(event.nId);
    ASSERT_TRUE(run.Finish(&error)) << error;

    EXPECT_TRUE(InOrder(StateTexts(run),
                        {"CHARGING", "WORKING", "HOMING", "DOCKING", "HOMING", "DOCKING", "CHARGING"}))
        << ::testing::PrintToString(StateTexts(run));
    // The navigation service gave the approach up, and the charger was reached after it.
    EXPECT_TRUE(InOrder(ids, {eROBOEVENT_RESPONSE_HOMING_COMPLETE, eROBOEVENT_RESPONSE_NEED_SEARCH,
                              eROBOEVENT_RESPONSE_HOMING_COMPLETE, eROBOEVENT_NOTICE_CHARGER_CONTACT}))
        << ::testing::PrintToString(ids);
}

}  // namespace
}  // namespace app_cleaning
