// The robot's clock set with the remote control on the dock: the clock key opens the setting at
// the robot's time, the up key moves the hour, the clock key sets it; the robot's clock (the
// offset the run keeps under its root) follows and the machine's clock does not move. Then a
// daily reservation: the reservation key, the up key on the once/daily field, the key again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "application/application_reservation_support.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

using namespace app_reservation;

// The robot states the display shows on the dock: charging, and charged (display off).
constexpr int kDisplayCharging = 6;
constexpr int kDisplayCharged = 13;

// How far the machine's clock has moved against the steady clock since `wall`/`steady`, in s.
double MachineClockMoved(std::chrono::system_clock::time_point wall,
                         std::chrono::steady_clock::time_point steady) {
    const auto expected = wall + (std::chrono::steady_clock::now() - steady);
    return std::abs(std::chrono::duration<double>(std::chrono::system_clock::now() - expected).count());
}

size_t CountOf(const std::vector<RecordedEvent_t>& events, int id) {
    return APPRUN_EventsOf(events, id).size();
}

TEST(ApplicationReservationClockRun, TheClockKeysSetTheRobotClockAndADailyReservationIsStored) {
    const auto wall = std::chrono::system_clock::now();
    const auto steady = std::chrono::steady_clock::now();
    CApplicationRun run(CleaningSetup("reservation_clock", DOCK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    // Powered on on its dock, the robot shows the charge before anyone has pressed a key.
    const std::vector<int> shown = DisplayStates(run);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back() == kDisplayCharging || shown.back() == kDisplayCharged)
        << ::testing::PrintToString(shown);
    ASSERT_TRUE(SetRobotClock(run, 10, 20, 0));

    ASSERT_TRUE(PressRemote(REMOTE_SETDATE));
    ASSERT_TRUE(AwaitStateText(run, "RESERVATION", 10000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(PressRemote(REMOTE_UP));
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_COMMAND_JOY_RELEASE, 10000));
    ASSERT_TRUE(PressRemote(REMOTE_SETDATE));
    ASSERT_TRUE(AwaitPrompt(run, "SND_FUNCTION_CLOCK_SET_END.snd", 10000))
        << ::testing::PrintToString(Prompts(run));
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 10000, 2)) << ::testing::PrintToString(StateTexts(run));
    const struct tm set = RobotClock(run);
    EXPECT_EQ(set.tm_hour, 11);
    // The minute the setting began in, or one later.
    EXPECT_TRUE(set.tm_min >= 20 && set.tm_min <= 22) << set.tm_min;
    EXPECT_LT(MachineClockMoved(wall, steady), 2.0);

    ASSERT_TRUE(PressRemote(REMOTE_RESERVATION));
    ASSERT_TRUE(AwaitStateText(run, "RESERVATION", 10000, 2)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(PressRemote(REMOTE_UP));
    ASSERT_TRUE(AwaitPrompt(run, "SND_FUNCTION_RESERVATION_DAILY_SELECTED.snd", 10000))
        << ::testing::PrintToString(Prompts(run));
    for (int waited = 0; CountOf(run.Collect(100), eROBOEVENT_COMMAND_JOY_RELEASE) < 2 && waited < 10000;
         waited += 100) {
    }
    ASSERT_TRUE(PressRemote(REMOTE_RESERVATION));
    ASSERT_TRUE(AwaitPrompt(run, "SND_FUNCTION_RESERVATION_DAILY_SET_END.snd", 10000))
        << ::testing::PrintToString(Prompts(run));
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 10000, 3)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(run.Finish(&error)) << error;

    // Armed, every day, at the default 7:00.
    const std::string alarms = run.Cleanerd().ReadFile("/usr/data/alarm_info.dat");
    ASSERT_EQ(alarms.size(), 40u);
    EXPECT_EQ(alarms.substr(0, 4), std::string({'\x02', '\xff', '\x07', '\x00'}));
    EXPECT_TRUE(
        InOrder(Prompts(run),
                {"SND_FUNCTION_CLOCK_SET_BEGIN.snd", "SND_SYSTEM_DDING.snd", "SND_FUNCTION_CLOCK_SET_END.snd",
                 "SND_FUNCTION_RESERVATION_SET_START.snd", "SND_FUNCTION_RESERVATION_DAILY_SELECTED.snd",
                 "SND_FUNCTION_RESERVATION_DAILY_SET_END.snd"}))
        << ::testing::PrintToString(Prompts(run));
    EXPECT_TRUE(InOrder(StateTexts(run), {"CHARGING", "RESERVATION", "CHARGING", "RESERVATION", "CHARGING"}))
        << ::testing::PrintToString(StateTexts(run));
}

}  // namespace
}  // namespace app_cleaning
