// HOMING and DOCKING on the application's own thread: the planner's outcome of a homing, the
// charger's lost signal, the commands that interrupt or do not, the battery on the way home.
#include "App/states/state_homing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"
#include "catalog/black_box_service_message.h"

namespace {

using namespace app_test;

using HomewardTest = AppStateTest;

struct OutcomeCase_t {
    int nReason;
    int nOutcome;
    std::vector<std::string> vecPrompts;
    const char* pcState;
    const char* pcLogText;  // the end of the run log; null when it goes on
};

class HomingOutcomeTest : public HomewardTest, public ::testing::WithParamInterface<OutcomeCase_t> {};

TEST_P(HomingOutcomeTest, DocksOrRestsWithThePromptOfItsReason) {
    const OutcomeCase_t& c = GetParam();
    Enter(eAPPSTATE_HOMING, c.nReason);
    AStateApp::m_bBlackboxLoggingState = true;
    AStateApp::m_bEndingWithoutMap = true;
    const EventRobotState_t stOutcome = SubCode(c.nOutcome);
    Deliver(eROBOEVENT_RESPONSE_HOMING_COMPLETE, &stOutcome);
    AStateApp::m_bEndingWithoutMap = false;
    EXPECT_EQ(Prompts(), c.vecPrompts);
    EXPECT_EQ(State(), c.pcState);
    const std::vector<std::pair<int, int>> toNavi = Requests(Take("/Navi"));
    const bool bDockingBehaviour =
        std::find(toNavi.begin(), toNavi.end(), std::make_pair(0x60A, 4)) != toNavi.end();
    EXPECT_EQ(bDockingBehaviour, c.pcLogText == nullptr) << ::testing::PrintToString(toNavi);
    const std::vector<std::string> texts = LogTexts();
    if (c.pcLogText == nullptr) {
        EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeCleaning(), eMODE_PLANNING_DOCKING);
        return;
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind(c.pcLogText, 0), 0u) << texts.back();
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRobotState(), 2);
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeCleaning(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, HomingOutcomeTest,
    ::testing::Values(
        OutcomeCase_t{3, 0, {"SND_CLEANING_END.snd"}, "DOCKING", nullptr},
        OutcomeCase_t{2, 1, {}, "DOCKING", nullptr},
        OutcomeCase_t{3, 3, {"SND_CLEANING_END.snd"}, "STANDBY", "End Cleaning (Tomb Arrived)"},
        OutcomeCase_t{2, 3, {"SND_HOMING_END_RETURN_START.snd"}, "STANDBY", "End Cleaning (Tomb Arrived)"},
        OutcomeCase_t{5, 2, {"SND_HOMING_END_RETURN_START.snd"}, "STANDBY", "End Cleaning (Not Docking)"}));

TEST_F(HomewardTest, ALostSignalWhileDockingSearchesAgainSilently) {
    Enter(eAPPSTATE_DOCKING, 0);
    // Start, homing and the docking's own end change nothing: only the contact ends it.
    for (int event :
         {eROBOEVENT_COMMAND_BEGIN, eROBOEVENT_COMMAND_HOMING, eROBOEVENT_RESPONSE_DOCKING_COMPLETE})
        Deliver(event);
    EXPECT_EQ(State(), "DOCKING");
    EXPECT_TRUE(Requests(Take("/Navi")).empty());
    Deliver(eROBOEVENT_RESPONSE_NEED_SEARCH);
    EXPECT_EQ(State(), "HOMING");
    EXPECT_EQ(Reason(), "DOCKING_NEEDSEARCH");
    // The topmost homing point reset, then the homing command of a new search (kind 3).
    const std::vector<std::pair<int, int>> toNavi = Requests(Take("/Navi"));
    ASSERT_GE(toNavi.size(), 2u);
    EXPECT_EQ(toNavi[toNavi.size() - 2].first, 0x619);
    EXPECT_EQ(toNavi.back(), std::make_pair(0x609, 3));
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModePlanning(), eMODE_PLANNING_HOMING);
}

struct WayHomeCase_t {
    int nState;
    int nEvent;
    int nContact;
    int nBattery;
    const char* pcState;
    const char* pcReason;  // null: the state stays as it was
    int nRecleaning;       // the re-cleaning a low battery asked for, after the event
};

class WayHomeTest : public HomewardTest, public ::testing::WithParamInterface<WayHomeCase_t> {};

TEST_P(WayHomeTest, ContactsBatteryAndPause) {
    const WayHomeCase_t& c = GetParam();
    Enter(c.nState, 0);
    AStateApp::m_poRobotDataManager->SetAutoRecleaning(1);
    EventRobotState_t stPayload = {};
    stPayload.m_nChargerContact = static_cast<uint8_t>(c.nContact);
    stPayload.m_nBatteryLevel = static_cast<uint8_t>(c.nBattery);
    Deliver(c.nEvent, &stPayload);
    EXPECT_EQ(State(), c.pcState);
    if (c.pcReason != nullptr) {
        EXPECT_EQ(Reason(), c.pcReason);
    }
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetAutoRecleaning(), c.nRecleaning);
}

// A dock-level battery changes nothing on the way home; a moveless one stops the robot; a pause
// cancels the re-cleaning; the contact keeps it for the full battery.
INSTANTIATE_TEST_SUITE_P(
    Events, WayHomeTest,
    ::testing::Values(
        WayHomeCase_t{eAPPSTATE_HOMING, eROBOEVENT_NOTICE_CHARGER_CONTACT, 1, 6, "CHARGING",
                      "HOMING_CONTACTON", 1},
        WayHomeCase_t{eAPPSTATE_DOCKING, eROBOEVENT_NOTICE_CHARGER_CONTACT, 1, 6, "CHARGING",
                      "DOCKING_CONTACTON", 1},
        WayHomeCase_t{eAPPSTATE_HOMING, eROBOEVENT_NOTICE_BATTERY_LEVEL, 0, 3, "HOMING", nullptr, 1},
        WayHomeCase_t{eAPPSTATE_DOCKING, eROBOEVENT_NOTICE_BATTERY_LEVEL, 0, 3, "DOCKING", nullptr, 1},
        WayHomeCase_t{eAPPSTATE_HOMING, eROBOEVENT_NOTICE_BATTERY_LEVEL, 0, 2, "STANDBY", "HOMING_MOVELESS",
                      0},
        WayHomeCase_t{eAPPSTATE_DOCKING, eROBOEVENT_NOTICE_BATTERY_LEVEL, 0, 2, "STANDBY", "DOCKING_MOVELESS",
                      0},
        WayHomeCase_t{eAPPSTATE_HOMING, eROBOEVENT_COMMAND_PAUSE, 0, 6, "JOY", "HOMING_PAUSE", 0},
        WayHomeCase_t{eAPPSTATE_DOCKING, eROBOEVENT_COMMAND_PAUSE, 0, 6, "JOY", "DOCKING_PAUSE", 0}));

}  // namespace
