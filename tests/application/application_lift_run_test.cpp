// The robot lifted while it works, under cleanerd_sim with the simulated robot and its dock: after
// the confirmation delay the wheel-drop prompt, the lift error and EMERGENCY; set down on the
// floor it rests in STANDBY; lifted again and set down on the dock it charges; the power switch
// turned off on the dock is announced again and again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"
#include "catalog/das_records.h"
#include "service/sim_das_request.h"

namespace app_cleaning {
namespace {

constexpr const char* kDockRoom =
    "size 5000 5000\n"
    "dock 2500 120 90 centre=8,1000,3000 side=35,45,800,2500\n"
    "start dock\n";
// Where the robot stands on the contacts of that dock: radius and gap in front of it, facing it.
constexpr float kOnTheDock[3] = {2500.0f, 300.0f, 270.0f};
// The charger's report of a power switch turned off.
constexpr uint32_t kPowerSwitchOff = 0x40000000;

int Count(const std::vector<std::string>& values, const std::string& value) {
    int n = 0;
    for (const std::string& v : values)
        n += v == value ? 1 : 0;
    return n;
}

TEST(ApplicationLiftRun, LiftedWhileWorkingThenSetDownOnTheFloorAndOnTheDock) {
    CApplicationRun run(CleaningSetup("lift", kDockRoom));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    CSimDasRequest robot("/Probe");

    // Lifted while working: the error after the delay; set down where it was: it rests.
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(2000);
    ASSERT_GE(robot.Lift(), 0);
    ASSERT_TRUE(AwaitStateText(run, "EMERGENCY", 30000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(AwaitPrompt(run, "SND_ERROR_WHEEL_DROP.snd", 5000)) << ::testing::PrintToString(Prompts(run));
    run.Collect(1000);
    ASSERT_GE(robot.Place(nullptr), 0);
    ASSERT_TRUE(AwaitStateText(run, "STANDBY", 30000)) << ::testing::PrintToString(StateTexts(run));

    // Again, and set down on the dock: it charges.
    run.Collect(1000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(2000);
    ASSERT_GE(robot.Lift(), 0);
    ASSERT_TRUE(AwaitStateText(run, "EMERGENCY", 30000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_GE(robot.Place(kOnTheDock), 0);
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 30000, 2)) << ::testing::PrintToString(StateTexts(run));

    // The power switch off on the dock: its prompt, and again every 10 s.
    run.Collect(1000);
    ASSERT_GE(robot.Inject(eDASEVENT_CHARGER, kPowerSwitchOff), 0);
    ASSERT_TRUE(AwaitPrompt(run, "SND_ERROR_POWER_SWITCH.snd", 30000, 3))
        << ::testing::PrintToString(Prompts(run));
    run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    EXPECT_TRUE(InOrder(StateTexts(run), {"CHARGING", "BACKMOVING_INIT", "WORKING", "EMERGENCY", "STANDBY",
                                          "BACKMOVING_INIT", "WORKING", "EMERGENCY", "CHARGING"}))
        << ::testing::PrintToString(StateTexts(run));
    EXPECT_EQ(Count(Prompts(run), "SND_ERROR_WHEEL_DROP.snd"), 2) << ::testing::PrintToString(Prompts(run));
    // The lift error went to the phone with the state.
    std::vector<std::string> texts;
    for (const std::string& text : BlackBoxTexts(run))
        texts.push_back(text.substr(0, text.find(" - Battery")));
    EXPECT_TRUE(InOrder(texts, {"End Cleaning (Emergency)"})) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace app_cleaning
