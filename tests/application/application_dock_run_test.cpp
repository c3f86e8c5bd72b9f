// A run from the dock and back under cleanerd_sim with the simulated robot, its dock and its
// battery, "/Motion", "/Navi", "/Planner", "/Event" and "/App": the start key backs the robot off
// the charger and it cleans; at the dock-level battery it searches the charger, docks and
// charges; once the battery is full it goes on with the run it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

// Percent of a full battery.
constexpr int kFullPercent = 100;
// The robot state the display shows while charging.
constexpr int kDisplayCharging = 6;

TEST(ApplicationDockRun, CleansFromTheDockHomesAtTheDockLevelChargesAndResumes) {
    CApplicationRun run(CleaningSetup("dock", DOCK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(CleanFromTheDockAndHome(run, &error)) << error;
    // Powered on on the dock: the answer to the state request already finds the contacts, and
    // the display showed the charge before the start, not a robot at rest on the floor.
    const std::vector<RecordedEvent_t> answers =
        APPRUN_EventsOf(run.Collect(0), eROBOEVENT_RESPONSE_CURRENT_STATE);
    ASSERT_FALSE(answers.empty());
    EXPECT_NE(answers.front().stRecord.m_nChargerContact, 0);
    const std::vector<int> states = DisplayStates(run);
    EXPECT_NE(std::find(states.begin(), states.end(), kDisplayCharging), states.end())
        << ::testing::PrintToString(states);
    ASSERT_TRUE(AwaitStateText(run, "DOCKING", 300000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 300000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_TRUE(SetBattery(kFullPercent));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000, 2)) << ::testing::PrintToString(StateTexts(run));
    std::vector<int> ids;
    for (const RecordedEvent_t& event : run.Collect(500))
        ids.push_back(event.nId);
    ASSERT_TRUE(run.Finish(&error)) << error;

    // The start from the dock, the search for the charger, the charge, the continued run.
    EXPECT_TRUE(InOrder(StateTexts(run), {"CHARGING", "BACKMOVING_INIT", "WORKING", "HOMING", "DOCKING",
                                          "CHARGING", "BACKMOVING_INIT", "WORKING"}))
        << ::testing::PrintToString(StateTexts(run));
    EXPECT_TRUE(
        InOrder(Prompts(run), {"SND_CLEANING_ZIGZAG.snd", "SND_BATTERY_LOW_SEARCH_CHARGER.snd",
                               "SND_BATTERY_CHARGING_BEGIN.snd", "SND_CLEANING_CONTINUE_PRECEDING.snd"}))
        << ::testing::PrintToString(Prompts(run));
    std::vector<std::string> texts;
    for (const std::string& text : BlackBoxTexts(run))
        texts.push_back(text.substr(0, text.find(" - Battery")));
    EXPECT_TRUE(InOrder(texts, {"Begin (Docked)", "Set Auto recleaning", "Low battery Homing",
                                "End Cleaning (Docked)", "Recleaning Preceding"}))
        << ::testing::PrintToString(texts);
    // Backing off, the sensors initialised with the origin pose, the turn, the full
    // initialisation; the planner's homing result, the contact, the full battery.
    EXPECT_TRUE(InOrder(ids, {eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME,
                              eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE, eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE,
                              eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, eROBOEVENT_NOTICE_BATTERY_LEVEL,
                              eROBOEVENT_RESPONSE_HOMING_COMPLETE, eROBOEVENT_NOTICE_CHARGER_CONTACT,
                              eROBOEVENT_NOTICE_CHARGER_CONTACT, eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE}))
        << ::testing::PrintToString(ids);
    EXPECT_FALSE(SimEvents(run, {"\"name\":\"SensorInit\"", "\"x\":"}).empty());
}

}  // namespace
}  // namespace app_cleaning
