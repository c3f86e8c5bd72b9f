// A run paused and driven by hand, under cleanerd_sim with the simulated robot: the start key
// pauses the zigzag run ("PAUSE", its display, brushes and wheels still); the remote control's
// forward key, held, drives the robot and its release stops it; the start key resumes the run.
// The simulator's trace (true pose, wheel commands) is the ground truth of the drive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"
#include "motion/sim_run_record.h"
#include "service/sim_das_request.h"

namespace app_cleaning {
namespace {

constexpr const char* kRoom = "size 4000 3000\nstart 2000 1500 0\n";
// The remote control's forward key (the joystick), held for this long: at the joystick's speed
// the robot would drive ~600 mm; on a loaded machine the key's repeats reach it late and it drives
// much less, so the hold is long beside the 100 mm the test asks for.
constexpr int kRemoteForward = 11;
constexpr int kHoldMs = 3000;
constexpr double kTickSeconds = 0.02;

double Travelled(const CSimRunRecord& record, int fromTick, int toTick) {
    const SimTraceTick_t* from = record.Tick(fromTick);
    const SimTraceTick_t* to = record.Tick(toTick);
    if (from == nullptr || to == nullptr)
        return -1.0;
    return std::hypot(to->dX - from->dX, to->dY - from->dY);
}

// The last tick in [from, to) whose wheel command moves the robot; `from` when there is none.
int LastMovingCommand(const CSimRunRecord& record, int from, int to) {
    int last = from;
    for (int tick = from; tick < to; ++tick) {
        const SimTraceTick_t* row = record.Tick(tick);
        if (row != nullptr && (row->nV != 0 || row->nW != 0))
            last = tick;
    }
    return last;
}

int TickOf(const std::string& line) {
    return static_cast<int>(std::lround(SimTime(line) / kTickSeconds));
}

TEST(ApplicationJoyRun, PausedDrivenByTheRemoteJoystickAndResumed) {
    CApplicationRun run(CleaningSetup("joy", kRoom));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(BeginWork(run, &error)) << error;
    run.Collect(3000);

    // Paused: the robot rests where it is.
    ASSERT_TRUE(PauseWork(run, &error)) << error;
    run.Collect(3000);

    // The remote's forward key held: the robot drives; released: it stops.
    CSimDasRequest remote("/Probe");
    ASSERT_GE(remote.SendRemoteCode(kRemoteForward, -1, kHoldMs), 0);
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_COMMAND_JOY_RELEASE, 30000));
    run.Collect(3000);

    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 30000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(3000);
    ASSERT_TRUE(run.Finish(&error)) << error;

    EXPECT_TRUE(InOrder(StateTexts(run), {"WORKING", "PAUSE", "WORKING"}))
        << ::testing::PrintToString(StateTexts(run));
    // The pause's and the drive's beep, then the resume prompt.
    EXPECT_TRUE(
        InOrder(Prompts(run), {"SND_SYSTEM_DDING.snd", "SND_SYSTEM_DDING.snd", "SND_CLEANING_RESUME.snd"}))
        << ::testing::PrintToString(Prompts(run));
    // Working, paused (a run to resume), working again.
    EXPECT_TRUE(InOrder(DisplayStates(run), {3, 5, 3})) << ::testing::PrintToString(DisplayStates(run));

    // When the keys were pressed, in the simulated robot's ticks.
    const std::vector<std::string> keys = SimEvents(run, {"\"kind\":\"scenario\"", "\"name\":\"touch\""});
    const std::vector<std::string> drive = SimEvents(run, {"\"kind\":\"scenario\"", "\"name\":\"remote\""});
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(drive.size(), 1u);
    const int nPause = TickOf(keys[1]);
    const int nPress = TickOf(drive[0]);
    const int nResume = TickOf(keys[2]);

    // The brushes went off with the pause and stayed off until the joystick drove.
    std::vector<std::string> brushes;
    for (const std::string& line : SimEvents(run, {"\"name\":\"AgitatorAndSuction\""}))
        if (TickOf(line) > nPause && TickOf(line) < nPress)
            brushes.push_back(line);
    ASSERT_FALSE(brushes.empty());
    EXPECT_NE(brushes.back().find("\"agitator_on\":0"), std::string::npos) << brushes.back();
    EXPECT_NE(brushes.back().find("\"suction_on\":0"), std::string::npos) << brushes.back();

    CSimRunRecord record;
    ASSERT_TRUE(record.Read(run.Cleanerd(), "/usr/data/sim", &error)) << error;
    // Under load the commands reach the robot late, so the stops are read from the wheel commands:
    // after the pause, and after the release, the last command that moves comes well before the
    // next key, and the robot stays where it stopped until then. Between them it drove forward.
    constexpr int kSettleTicks = 50;
    const int nPaused = LastMovingCommand(record, nPause, nPress);
    const int nReleased = LastMovingCommand(record, nPress, nResume);
    ASSERT_LT(nPaused + kSettleTicks, nPress);
    ASSERT_LT(nReleased + kSettleTicks, nResume);
    EXPECT_LT(Travelled(record, nPaused + kSettleTicks, nPress), 5.0);
    EXPECT_GT(Travelled(record, nPress, nReleased + kSettleTicks), 100.0);
    EXPECT_LT(Travelled(record, nReleased + kSettleTicks, nResume), 5.0);
    // And the run went on after the resume.
    EXPECT_GT(Travelled(record, nResume, record.LastTick()), 50.0);
}

}  // namespace
}  // namespace app_cleaning
