// The initialisation request: the event service stops, resets and starts "/DAS", "/Navi" and
// "/Motion", collects their replies and reports RESPONSE_INITIALIZE_COMPLETE once.
#include <gtest/gtest.h>

#include <string>

#include "application/application_run.h"
#include "catalog/application_events.h"

namespace {

// Whether the simulator's event log has a framework frame of `frame` from "/Event" asking for
// `reply`.
bool HasFrame(const std::string& log, const std::string& frame, int reply) {
    size_t from = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; from = end + 1, end = log.find('\n', from)) {
        const std::string line = log.substr(from, end - from);
        if (line.find("\"frame\":\"" + frame + "\"") != std::string::npos &&
            line.find("\"from\":\"/Event\"") != std::string::npos &&
            line.find("\"reply\":" + std::to_string(reply)) != std::string::npos)
            return true;
    }
    return false;
}

TEST(ApplicationInitializeRun, ServicesAreResetAndStartedAndTheCompletionComesOnce) {
    ApplicationRunSetup_t setup;
    setup.strCase = "initialize";
    setup.strRoomText = "size 4000 4000\nstart 2000 2000 0\n";
    setup.bServicesToInitialize = true;
    CApplicationRun run(setup);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    run.Collect(500);
    ASSERT_EQ(run.Event().SendRequestInitializeRobot(0), 0);
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, 30000));
    const std::vector<RecordedEvent_t> events = run.Collect(2000);
    ASSERT_TRUE(run.Finish(&error)) << error;
    const std::vector<RecordedEvent_t> complete =
        APPRUN_EventsOf(events, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].stRecord.m_nSubCode, 0);

    const std::string log = run.Cleanerd().ReadFile("/usr/data/sim/events.jsonl");
    EXPECT_TRUE(HasFrame(log, "stop", 0));
    EXPECT_TRUE(HasFrame(log, "reset", 0x111));
    EXPECT_TRUE(HasFrame(log, "start", 0x121));
}

}  // namespace
