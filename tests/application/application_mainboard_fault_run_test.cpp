// The watchdog kept a fault of the main board from before the start, during a zigzag run: at
// start-up the application writes "LastMainboardError.txt", says nothing, and a second later
// leaves its spot and cleans on in zigzag. "/Event" hands the record to the application on its
// request at start-up, while the other services are still starting.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

TEST(ApplicationMainboardFaultRun, TheInterruptedZigzagRunGoesOnWithoutAPrompt) {
    ApplicationRunSetup_t setup = CleaningSetup("mainboard_fault", SMALL_ROOM);
    // Fault 2 (hard fault) while the zigzag mode (2) ran, no reservation: two 16-bit words.
    setup.strWatchdogKept = "02000200";
    CApplicationRun run(setup);
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(500);
    const std::string output = run.Output();
    ASSERT_TRUE(run.Finish(&error)) << error;

    // No prompt: neither a power-on nor a start prompt.
    EXPECT_TRUE(Prompts(run).empty()) << ::testing::PrintToString(Prompts(run));
    EXPECT_EQ(StateTexts(run), (std::vector<std::string>{"BACKMOVING_INIT", "WORKING"}));
    EXPECT_TRUE(InOrder(DisplayStates(run), {2, 3})) << ::testing::PrintToString(DisplayStates(run));
    EXPECT_NE(output.find("=== Go Working State === (2)"), std::string::npos);
    EXPECT_NE(output.find("StartZigzagPlanning"), std::string::npos);
    EXPECT_TRUE(InOrder(BlackBoxCounts(run), {"RESET_COUNT", "START_ZZ"}));
    EXPECT_TRUE(InOrder(BlackBoxTexts(run), {"Begin (Undocked)"}));
    std::ifstream in(run.HostRoot() + "/usr/data/blackbox/LastMainboardError.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Mainboard was Hard Fault");
}

}  // namespace
}  // namespace app_cleaning
