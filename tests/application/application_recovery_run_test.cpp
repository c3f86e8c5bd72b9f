// A paused run lifted and set down, under cleanerd_sim with the simulated robot and a stand-in
// for "/SLAM": once SLAM has announced that it can find the robot again, the resume goes through
// RECOVERY (reported to the phone as "RECOVERY_WORKING"), asks SLAM for the kidnap recovery and,
// on its success, continues the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "application/application_slam_stand_in.h"
#include "catalog/application_events.h"
#include "service/sim_das_request.h"

namespace app_cleaning {
namespace {

constexpr const char* kRoom = "size 4000 3000\nstart 2000 1500 0\n";

int Count(const std::vector<std::string>& values, const std::string& value) {
    int n = 0;
    for (const std::string& v : values)
        n += v == value ? 1 : 0;
    return n;
}

TEST(ApplicationRecoveryRun, ALiftedPausedRunResumesThroughRecoveryWhenSlamIsReady) {
    ApplicationRunSetup_t setup = CleaningSetup("recovery", kRoom);
    setup.vecGeneralParameters = {{"SLAM_Disable", "0"}};
    CApplicationRun run(setup);
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    CSlamStandIn slam;
    ASSERT_TRUE(slam.Start());
    ASSERT_TRUE(BeginWork(run, &error)) << error;
    run.Collect(2000);
    ASSERT_TRUE(slam.AnnounceRecoveryReady());
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_NOTICE_RECOVERY_READY, 30000));
    run.Collect(1000);

    ASSERT_TRUE(PauseWork(run, &error)) << error;
    run.Collect(1000);
    CSimDasRequest robot("/Probe");
    ASSERT_GE(robot.Lift(), 0);
    run.Collect(2000);
    // Set down: a beep, and the run waits to be resumed.
    const int nBeeps = Count(Prompts(run), "SND_SYSTEM_DDING.snd");
    ASSERT_GE(robot.Place(nullptr), 0);
    ASSERT_TRUE(AwaitPrompt(run, "SND_SYSTEM_DDING.snd", 30000, nBeeps + 1))
        << ::testing::PrintToString(Prompts(run));

    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(2000);
    ASSERT_TRUE(run.Finish(&error)) << error;
    slam.Stop();

    const std::vector<std::string> states = StateTexts(run);
    EXPECT_TRUE(InOrder(states, {"WORKING", "PAUSE", "RECOVERY_WORKING", "WORKING"}))
        << ::testing::PrintToString(states);
    // The same run goes on: no second start from the back-moving manoeuvre.
    EXPECT_EQ(Count(states, "BACKMOVING_INIT"), 1) << ::testing::PrintToString(states);
    EXPECT_EQ(slam.KidnapRequests(), 1);
    EXPECT_TRUE(InOrder(Prompts(run), {"SND_DEBUG_RECOVERY_READY.snd", "SND_KIDNAP_RECOVERING.snd",
                                       "SND_CLEANING_RESUME.snd"}))
        << ::testing::PrintToString(Prompts(run));
    EXPECT_TRUE(InOrder(BlackBoxCounts(run), {"START_ZZ", "KIDNAP_COUNT", "RECOVERY_OK"}))
        << ::testing::PrintToString(BlackBoxCounts(run));
    EXPECT_EQ(Count(BlackBoxCounts(run), "START_ZZ"), 1);
}

}  // namespace
}  // namespace app_cleaning
