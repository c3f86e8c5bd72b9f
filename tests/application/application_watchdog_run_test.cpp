// Without the watchdog's answer the event service reports the exceptional condition (the main
// board does not work) on every keep-alive tick after two silent periods.
#include <gtest/gtest.h>

#include <string>

#include "application/application_run.h"
#include "catalog/application_events.h"

namespace {

TEST(ApplicationWatchdogRun, ASilentWatchdogRaisesTheExceptionalCondition) {
    ApplicationRunSetup_t setup;
    setup.strCase = "watchdog";
    setup.strRoomText = "size 4000 4000\nstart 2000 2000 0\n";
    setup.bWatchdog = false;
    CApplicationRun run(setup);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    // Keep-alives every 3 robot seconds: the third silent period is reached within 12 s.
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_EXCEPTIONAL_CONDITION, 30000));
    const std::vector<RecordedEvent_t> events = run.Collect(1000);
    ASSERT_TRUE(run.Finish(&error)) << error;
    const std::vector<RecordedEvent_t> conditions = APPRUN_EventsOf(events, eROBOEVENT_EXCEPTIONAL_CONDITION);
    ASSERT_FALSE(conditions.empty());
    for (const RecordedEvent_t& e : conditions)
        EXPECT_EQ(e.stRecord.m_nSubCode, 0);
}

}  // namespace
