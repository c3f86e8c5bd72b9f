// A reservation made with the remote control while the robot charges: the reservation key opens
// the setting at its default time (7:00, once), the key again stores it in the alarm file under
// the run's root with its prompt, and the robot goes back to charging; at 7:00 by the robot's
// clock the run starts from the dock with the reservation prompt and the run log's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "application/application_reservation_support.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

using namespace app_reservation;

TEST(ApplicationReservationRun, AReservationMadeOnTheDockStartsTheRunAtItsMinute) {
    CApplicationRun run(CleaningSetup("reservation", DOCK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    // Two robot minutes (12 s here) before the default reserved time.
    ASSERT_TRUE(SetRobotClock(run, 6, 58, 0));
    ASSERT_TRUE(PressRemote(REMOTE_RESERVATION));
    ASSERT_TRUE(AwaitStateText(run, "RESERVATION", 10000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(PressRemote(REMOTE_RESERVATION));
    ASSERT_TRUE(AwaitPrompt(run, "SND_FUNCTION_RESERVATION_SET_END.snd", 10000))
        << ::testing::PrintToString(Prompts(run));
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 10000, 2)) << ::testing::PrintToString(StateTexts(run));
    // Armed, once (no repeat bit), at 7:00.
    const std::string alarms = run.Cleanerd().ReadFile("/usr/data/alarm_info.dat");
    ASSERT_EQ(alarms.size(), 40u);
    EXPECT_EQ(alarms.substr(0, 4), std::string({'\x02', '\x7f', '\x07', '\x00'}));

    ASSERT_TRUE(AwaitStateText(run, "WORKING", 120000)) << ::testing::PrintToString(StateTexts(run));
    const struct tm started = RobotClock(run);
    const std::vector<RecordedEvent_t> events = run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    const std::vector<RecordedEvent_t> begins = APPRUN_EventsOf(events, eROBOEVENT_COMMAND_BEGIN);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].stRecord.m_nSubCode, 5);
    EXPECT_EQ(started.tm_hour, 7);
    EXPECT_TRUE(
        InOrder(StateTexts(run), {"CHARGING", "RESERVATION", "CHARGING", "BACKMOVING_INIT", "WORKING"}))
        << ::testing::PrintToString(StateTexts(run));
    EXPECT_TRUE(
        InOrder(Prompts(run), {"SND_FUNCTION_RESERVATION_SET_START.snd",
                               "SND_FUNCTION_RESERVATION_SET_END.snd", "SND_CLEANING_RESERVATION.snd"}))
        << ::testing::PrintToString(Prompts(run));
    const std::vector<std::string> texts = BlackBoxTexts(run);
    const int begin = IndexOf(texts, "Begin (Docked)");
    ASSERT_GE(begin, 0) << ::testing::PrintToString(texts);
    ASSERT_LT(begin + 1, static_cast<int>(texts.size()));
    EXPECT_EQ(texts[begin + 1].substr(0, 4), "rev.");
    EXPECT_NE(texts[begin + 1].find(" Reservation Clean"), std::string::npos) << texts[begin + 1];
    // The one-time reservation is used up by the start: the application cancels its alarm and
    // the entry is left empty.
    EXPECT_EQ(run.Cleanerd().ReadFile("/usr/data/alarm_info.dat").substr(0, 1), std::string(1, '\0'));
}

}  // namespace
}  // namespace app_cleaning
