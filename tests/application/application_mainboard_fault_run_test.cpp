// The watchdog's backup data hold a fault of the main board during a zigzag run: the
// application writes "LastMainboardError.txt", says nothing, and a second later leaves its
// spot and cleans on in zigzag. The record reaches the watchdog stand-in as the
// event service's keep-alives carry it; "/Event" hands it to the application on request, as it
// does once after every start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"
#include "message/watchdog_service_message.h"

namespace app_cleaning {
namespace {

TEST(ApplicationMainboardFaultRun, TheInterruptedZigzagRunGoesOnWithoutAPrompt) {
    CApplicationRun run(CleaningSetup("mainboard_fault", SMALL_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitPrompt(run, "SND_SYSTEM_POWER_ON.snd", 30000));
    run.Collect(1000);
    // Fault 2 (hard fault) while the zigzag mode (2) ran, no reservation.
    BackupDataFromWatchdogService_t stKept = {};
    stKept.m_nFirst = 2;
    stKept.m_nSecond = 2;
    CWatchdogServiceMessage toWatchdog("/Probe", "/Watchdog");
    ASSERT_GE(toWatchdog.SendKeepAliveToWatchdogService(&stKept, sizeof(stKept)), 0);
    run.Collect(500);
    const size_t nPromptsBefore = Prompts(run).size();
    ASSERT_EQ(run.Event().SendRequestBackupData(), 0);
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_SET_BACKUPDATA, 10000));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(500);
    const std::string output = run.Output();
    ASSERT_TRUE(run.Finish(&error)) << error;

    // No prompt after the fault record: neither a power-on nor a start prompt.
    EXPECT_EQ(Prompts(run).size(), nPromptsBefore) << ::testing::PrintToString(Prompts(run));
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
