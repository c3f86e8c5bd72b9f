// A zigzag run from the floor by the start key, under cleanerd_sim with the simulated robot,
// "/Motion", "/Navi", "/Planner", "/Event" and "/App": the prompt, the display, the start
// manoeuvre, the reset of the services, the cleaning command, the run's log; a pause and a
// resume by the start key while it works; at the planner's end the robot goes homing, silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

// The robot time of the first event-log line with every one of `parts` after `after`.
double FirstAfter(CApplicationRun& run, const std::vector<std::string>& parts, double after) {
    for (const std::string& line : SimEvents(run, parts))
        if (SimTime(line) >= after)
            return SimTime(line);
    return -1.0;
}

TEST(ApplicationCleaningZigzagRun, StartKeyCleansPausesResumesAndHomesAtTheEnd) {
    CApplicationRun run(CleaningSetup("cleaning_zigzag", SMALL_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(BeginWork(run, &error)) << error;
    run.Collect(2000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "PAUSE", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 30000, 2)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_RESPONSE_WORKING_COMPLETE, 300000));
    ASSERT_TRUE(AwaitStateText(run, "HOMING", 10000)) << ::testing::PrintToString(StateTexts(run));
    std::vector<int> ids;
    for (const RecordedEvent_t& event : run.Collect(500))
        ids.push_back(event.nId);
    const std::string output = run.Output();
    ASSERT_TRUE(run.Finish(&error)) << error;

    // What was heard and reported: the zigzag prompt, the pause tone, the resume prompt, and
    // the silent start of homing at the end.
    EXPECT_EQ(Head(Prompts(run), 5),
              (std::vector<std::string>{"SND_SYSTEM_POWER_ON.snd", "SND_CLEANING_ZIGZAG.snd",
                                        "SND_SYSTEM_DDING.snd", "SND_CLEANING_RESUME.snd",
                                        "SND_SYSTEM_SILENCE.snd"}));
    EXPECT_EQ(Head(StateTexts(run), 5),
              (std::vector<std::string>{"BACKMOVING_INIT", "WORKING", "PAUSE", "WORKING", "HOMING"}));
    EXPECT_TRUE(
        InOrder(ids, {eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE,
                      eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME,
                      eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, eROBOEVENT_RESPONSE_WORKING_COMPLETE}))
        << ::testing::PrintToString(ids);
    EXPECT_TRUE(InOrder(DisplayStates(run), {2, 3, 5, 3, 4})) << ::testing::PrintToString(DisplayStates(run));

    // The robot's side, in its time: the key, the display, the reset of the services by
    // "/Event", the brushes, the first wheel command of the planner's run.
    const double key = FirstAfter(run, {"\"name\":\"touch\""}, 0.0);
    const double shown = FirstAfter(run, {"\"name\":\"Dashboard\"", "\"state\":3"}, key);
    const double stopped = FirstAfter(run, {"\"frame\":\"stop\"", "\"from\":\"/Event\""}, shown);
    const double reset = FirstAfter(run, {"\"frame\":\"reset\"", "\"from\":\"/Event\""}, stopped);
    const double started = FirstAfter(run, {"\"frame\":\"start\"", "\"from\":\"/Event\""}, reset);
    const double brushes = FirstAfter(run, {"\"name\":\"AgitatorAndSuction\"", "\"agitator_on\":1"}, started);
    double wheels = -1.0;
    for (const std::string& line : SimEvents(run, {"\"name\":\"WheelVelocity\""}))
        if (SimTime(line) >= brushes && line.find("\"v\":0,\"w\":0") == std::string::npos) {
            wheels = SimTime(line);
            break;
        }
    EXPECT_GT(key, 0.0);
    EXPECT_GE(shown, key);
    EXPECT_GE(stopped, shown);
    EXPECT_GE(reset, stopped);
    EXPECT_GE(started, reset);
    EXPECT_GE(brushes, started);
    EXPECT_GE(wheels, brushes);

    // The run's log: its header, the pause, the resume under a header of its own, the end.
    // The battery's name in the end lines depends on when its first report came.
    std::vector<std::string> texts;
    for (const std::string& text : BlackBoxTexts(run))
        texts.push_back(text.substr(0, text.find(" - Battery")));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Begin (Undocked)");
    EXPECT_EQ(texts[1].rfind("rev.", 0), 0u) << texts[1];
    EXPECT_TRUE(InOrder(texts, {"Begin (Undocked)", "End Cleaning (Paused)", "Resume (Undocked)",
                                "End Cleaning and Homing", "go to Homing state"}))
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(InOrder(BlackBoxCounts(run), {"START_ZZ", "FINISH_ZZ"}));
    // The cleaning command went to "/Navi" after the prompt: zigzag planning.
    const size_t prompt = output.find("GeneralProcessSoundBeginWorking");
    const size_t command = output.find("StartZigzagPlanning");
    ASSERT_NE(prompt, std::string::npos);
    ASSERT_NE(command, std::string::npos);
    EXPECT_LT(prompt, command);
}

}  // namespace
}  // namespace app_cleaning
