// Starts the battery refuses: at a moveless battery the start key only plays the low-battery
// prompt and the robot stays; at the dock level the start becomes homing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

// Percentages of the simulated battery: level 2 (moveless) and level 3 (dock level).
constexpr int kMovelessPercent = 15;
constexpr int kDockLevelPercent = 25;

int CountOf(const std::vector<std::string>& values, const std::string& value) {
    int count = 0;
    for (const std::string& v : values)
        count += v == value ? 1 : 0;
    return count;
}

TEST(ApplicationStartRefusedRun, AMovelessBatteryOnlyPromptsAndADockLevelBatteryHomes) {
    CApplicationRun run(CleaningSetup("start_refused", SMALL_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitPrompt(run, "SND_SYSTEM_POWER_ON.snd", 30000));
    ASSERT_TRUE(SetBattery(kMovelessPercent));
    ASSERT_TRUE(AwaitPrompt(run, "SND_BATTERY_LOW.snd", 30000));
    run.Collect(1000);
    const std::vector<std::string> before = Prompts(run);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitPrompt(run, "SND_BATTERY_LOW.snd", 30000, CountOf(before, "SND_BATTERY_LOW.snd") + 1));
    run.Collect(2000);
    const std::vector<std::string> afterStart = Prompts(run);
    const std::vector<int> displayAfterStart = DisplayStates(run);
    const std::vector<std::string> statesAfterStart = StateTexts(run);

    ASSERT_TRUE(SetBattery(kDockLevelPercent));
    run.Collect(2000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "HOMING", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    // The refused start: one prompt more, the low-battery one; nothing started or shown.
    std::vector<std::string> expected = before;
    expected.push_back("SND_BATTERY_LOW.snd");
    EXPECT_EQ(afterStart, expected);
    EXPECT_TRUE(statesAfterStart.empty()) << ::testing::PrintToString(statesAfterStart);
    for (int state : displayAfterStart)
        EXPECT_NE(state, 3);
    // At the dock level the start key homes, with its prompt, and no cleaning starts.
    const std::vector<std::string> prompts = Prompts(run);
    ASSERT_GT(prompts.size(), afterStart.size());
    EXPECT_EQ(prompts[afterStart.size()], "SND_BATTERY_LOW_SEARCH_CHARGER.snd");
    EXPECT_EQ(Head(StateTexts(run), 1), std::vector<std::string>{"HOMING"});
    for (const std::string& state : StateTexts(run))
        EXPECT_NE(state, "WORKING");
    EXPECT_TRUE(InOrder(BlackBoxTexts(run), {"Begin (Undocked)", "Low battery Homing"}))
        << ::testing::PrintToString(BlackBoxTexts(run));
}

}  // namespace
}  // namespace app_cleaning
