// A paused run lifted and set down without visual SLAM, under cleanerd_sim with the simulated
// robot: nothing can find the robot's position again, so the lift marks it lost, the set-down
// gives the run up ("STANDBY" to the phone) and the start key begins a new run through the
// back-moving manoeuvre, never through RECOVERY.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "service/sim_das_request.h"

namespace app_cleaning {
namespace {

constexpr const char* kRoom = "size 4000 3000\nstart 2000 1500 0\n";

TEST(ApplicationRecoveryLostRun, WithoutSlamALiftedPausedRunStartsAfresh) {
    CApplicationRun run(CleaningSetup("recovery_lost", kRoom));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(BeginWork(run, &error)) << error;
    run.Collect(2000);

    ASSERT_TRUE(PauseWork(run, &error)) << error;
    run.Collect(1000);
    CSimDasRequest robot("/Probe");
    ASSERT_GE(robot.Lift(), 0);
    run.Collect(2000);
    ASSERT_GE(robot.Place(nullptr), 0);
    ASSERT_TRUE(AwaitStateText(run, "STANDBY", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);

    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000, 2)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_TRUE(run.Finish(&error)) << error;

    const std::vector<std::string> states = StateTexts(run);
    EXPECT_TRUE(InOrder(states, {"WORKING", "PAUSE", "STANDBY", "BACKMOVING_INIT", "WORKING"}))
        << ::testing::PrintToString(states);
    for (const std::string& state : states)
        EXPECT_EQ(state.find("RECOVERY"), std::string::npos) << ::testing::PrintToString(states);
    // Working, paused, the run given up, working again.
    EXPECT_TRUE(InOrder(DisplayStates(run), {3, 5, 2, 3})) << ::testing::PrintToString(DisplayStates(run));
    EXPECT_TRUE(InOrder(BlackBoxCounts(run), {"START_ZZ", "START_ZZ"}))
        << ::testing::PrintToString(BlackBoxCounts(run));
}

}  // namespace
}  // namespace app_cleaning
