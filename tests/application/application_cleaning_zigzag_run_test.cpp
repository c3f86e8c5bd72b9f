// A zigzag run from the floor by the start key, under cleanerd_sim with the simulated robot,
// "/Motion", "/Navi", "/Planner", "/Event" and "/App": the prompt, the display, the start
// manoeuvre, the reset of the services, the cleaning command, the run's log; a pause and a
// resume by the start key while it works; at the planner's end the robot goes homing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

const char kRoom[] = "size 1600 1200\nstart 800 600 0\n";

TEST(ApplicationCleaningZigzagRun, StartKeyCleansPausesResumesAndHomesAtTheEnd) {
    CApplicationRun run(CleaningSetup("cleaning_zigzag", kRoom));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitPrompt(run, "SND_SYSTEM_POWER_ON.snd", 30000));
    run.Collect(1000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(3000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "PAUSE", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 30000, 2)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_RESPONSE_WORKING_COMPLETE, 240000));
    ASSERT_TRUE(AwaitStateText(run, "HOMING", 10000)) << ::testing::PrintToString(StateTexts(run));
    const std::vector<RecordedEvent_t> events = run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    printf("prompts %s\n", ::testing::PrintToString(Prompts(run)).c_str());
    printf("states %s\n", ::testing::PrintToString(StateTexts(run)).c_str());
    printf("bb %s\n", ::testing::PrintToString(BlackBoxTexts(run)).c_str());
    printf("counts %s\n", ::testing::PrintToString(BlackBoxCounts(run)).c_str());
    printf("display %s\n", ::testing::PrintToString(DisplayStates(run)).c_str());
    for (const RecordedEvent_t& e : events)
        printf("event 0x%X sub %d\n", e.nId, e.stRecord.m_nSubCode);
}

}  // namespace
}  // namespace app_cleaning
