// The self-diagnosis on the dock under cleanerd_sim: the remote's diagnosis key starts it, the
// diagnosis behaviour of "/Navi" tests the simulated robot in its phases and docks again; the
// result is announced item by item (or as all well) and written to the diagnosis file under the
// run's root: the date line, then one line per failed item or "RESULTOK".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "application/application_cleaning.h"
#include "application/application_reservation_support.h"
#include "catalog/application_events.h"

namespace app_cleaning {
namespace {

using namespace app_reservation;

// The items of a result word in the order they are announced, with their prompt and line.
struct Item_t {
    uint32_t nBits;
    const char* pcPrompt;
    const char* pcLine;
};
const Item_t kItems[] = {
    {0x00000003, "SND_SD_USS.snd", "USS\n"},
    {0x0000000C, "SND_SD_PSD.snd", "PSD\n"},
    {0x00500000, "SND_SD_WHEELLEFT.snd", "WheelL\n"},
    {0x00040000, "SND_SD_WHEELLEFTSENSOR.snd", "WheelDropL\n"},
    {0x00A00000, "SND_SD_WHEELRIGHT.snd", "WheelR\n"},
    {0x00080000, "SND_SD_WHEELRIGHTSENSOR.snd", "WheelDropR\n"},
    {0x00000E00, "SND_SD_CLIFF.snd", "Cliff\n"},
    {0x00002000, "SND_SD_OFS.snd", "OFS\n"},
    {0x00030000, "SND_SD_SUCTION.snd", "Suction\n"},
    {0x0000C000, "SND_SD_AGITATOR.snd", "Agitator\n"},
    {0x00000100, "SND_SD_ACC.snd", "DACC\n"},
    {0x00001000, "SND_SD_GYRO.snd", "Gyro\n"},
    {0x000000F0, "SND_SD_IR.snd", "DIR\n"},
    {0x10000000, "SND_SD_DUSTBIN.snd", "DustBin\n"},
    {0x01000000, "SND_SD_WHEELLEFTSENSOR.snd", "EncoderL\n"},
    {0x02000000, "SND_SD_WHEELRIGHTSENSOR.snd", "EncoderR\n"},
    // The sound set has both wheel-motor prompts.
    {0x04000000, "SND_ERROR_WHEEL_MOTOR_LEFT.snd", "MotorL\n"},
    {0x08000000, "SND_ERROR_WHEEL_MOTOR_RIGHT.snd", "MotorR\n"},
};
constexpr uint32_t kFailureMask = 0x0FFE9EF3;

TEST(ApplicationDiagnosisRun, TheResultIsAnnouncedInOrderAndWrittenToTheDiagnosisFile) {
    CApplicationRun run(CleaningSetup("diagnosis", DOCK_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitStateText(run, "CHARGING", 30000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(1000);
    ASSERT_TRUE(PressRemote(REMOTE_DIAGNOSIS));
    ASSERT_TRUE(AwaitStateText(run, "DIAGNOSIS", 10000)) << ::testing::PrintToString(StateTexts(run));
    // Announced once the robot is back on the dock, or at once after a failure.
    ASSERT_TRUE(AwaitPrompt(run, "SND_SD_REPEAT.snd", 300000)) << ::testing::PrintToString(Prompts(run));
    const std::string file = run.Cleanerd().ReadFile("/usr/data/diagnosis.txt");
    // The result word as the notices brought it, up to the one that stopped the run.
    uint32_t result = 0;
    bool stopped = false;
    for (const RecordedEvent_t& notice : APPRUN_EventsOf(run.Collect(0), eROBOEVENT_NOTICE_DIAGNOSIS)) {
        if (stopped)
            break;
        uint32_t word = 0;
        memcpy(&word, notice.vecPayload.data(), std::min(sizeof(word), notice.vecPayload.size()));
        result |= word;
        stopped = (word & kFailureMask) != 0;
    }
    printf("diagnosis result 0x%08X%s\n", result, stopped ? ", the run stopped" : "");
    // The key ends the state: on the dock into CHARGING, off it into STANDBY.
    ASSERT_TRUE(PressKeys(START_KEY));
    const char* after = stopped ? "STANDBY" : "CHARGING";
    ASSERT_TRUE(AwaitStateText(run, after, 30000, stopped ? 1 : 2))
        << ::testing::PrintToString(StateTexts(run));
    run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    std::vector<std::string> expected = {"SND_SD_BEGIN.snd"};
    std::string lines;
    for (const Item_t& item : kItems) {
        if ((result & item.nBits) != 0) {
            expected.push_back(item.pcPrompt);
            lines += item.pcLine;
        }
    }
    if (lines.empty()) {
        expected.push_back("SND_SD_RESULTOK.snd");
        lines = "RESULTOK\n";
    } else {
        expected.push_back("SND_SD_RETRY.snd");
    }
    expected.push_back("SND_SD_REPEAT.snd");
    expected.push_back("SND_SD_END.snd");
    std::vector<std::string> prompts;
    for (const std::string& prompt : Prompts(run))
        if (prompt.compare(0, 7, "SND_SD_") == 0 || prompt.compare(0, 15, "SND_ERROR_WHEEL") == 0)
            prompts.push_back(prompt);
    EXPECT_EQ(prompts, expected) << "result 0x" << std::hex << result;
    ASSERT_GE(file.size(), 13u) << file;
    EXPECT_TRUE(std::regex_match(file.substr(0, 13),
                                 std::regex("20[0-9]{2}[01][0-9][0-3][0-9][0-2][0-9][0-5][0-9]\n")))
        << file;
    EXPECT_EQ(file.substr(13), lines);
    EXPECT_TRUE(InOrder(StateTexts(run), {"CHARGING", "DIAGNOSIS", after}))
        << ::testing::PrintToString(StateTexts(run));
}

}  // namespace
}  // namespace app_cleaning
