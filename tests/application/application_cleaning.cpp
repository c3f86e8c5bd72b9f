/*
 * Drives cleaning runs of the application on the simulated robot and reads back what they did. A
 * run is set up, its root filled with sounds and the birth file, then started; key presses and
 * battery changes go to the simulator through short-lived requests. The readers turn recorded
 * frames and the simulator's event log into plain lists, rebuilt from the whole run at each call.
 * The waiting helpers poll those lists, or the simulator's progress file, and let the run go on
 * between looks. Keys may be pressed only once the robot's input is ready, so the waits come
 * before the presses.
 */
#include "application/application_cleaning.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "App/sound_list_manager.h"
#include "App/sound_set_test_support.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "service/sim_das_request.h"

namespace app_cleaning {

namespace {

constexpr int kPlay = 0xA06;
// Counted in bytes of the packet; the event log writes two hex digits for each.
constexpr int kDisplayByteState = 10;

std::string TextAt(const test_support::ReceivedFrame_t& frame, size_t offset) {
    // Also keeps the subtraction below from wrapping around. The text ends at its zero byte or at
    // the payload's end: at offset 4 of a 10-byte payload at most 6 bytes are looked at.
    if (frame.vecPayload.size() <= offset)
        return "";
    const char* pcText = reinterpret_cast<const char*>(frame.vecPayload.data()) + offset;
    return std::string(pcText, strnlen(pcText, frame.vecPayload.size() - offset));
}

}  // namespace

ApplicationRunSetup_t CleaningSetup(const std::string& caseName, const std::string& room) {
    ApplicationRunSetup_t setup;
    setup.strCase = caseName;
    setup.strRoomText = room;
    setup.bServicesToInitialize = true;
    setup.bPlanner = true;
    setup.bApplication = true;
    // Prompts, BlackBoxTexts, BlackBoxCounts and StateTexts ask for their frames by these names,
    // so a name changed here must change there too.
    setup.vecRecorded = {"/Playback", "/BlackBox", "/SmartControl"};
    return setup;
}

// Call it before Start, as RunMode does, so that the files are there when the application comes
// up.
void PrepareRoot(CApplicationRun& run) {
    for (int i = 0; i < SND_MAX; ++i)
        run.Cleanerd().WriteFile(std::string("/usr/SNDDATA0/") + CSoundListManager::GetSoundName(i) + ".snd",
                                 app_test::ToneBytes(100));
    run.Cleanerd().WriteFile("/usr/BIRTH.dat", "Birth Mode is disable");
}

std::vector<std::string> Prompts(CApplicationRun& run) {
    std::vector<std::string> names;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/Playback")) {
        if (f.nId != kPlay)
            continue;
        const std::string path = TextAt(f, 0);
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
}

std::vector<std::string> StateTexts(CApplicationRun& run) {
    std::vector<std::string> texts;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/SmartControl"))
        if (f.nId == eSMARTCONTROLMANAGER_RESPONSE_ROBOT_STATE)
            texts.push_back(TextAt(f, offsetof(SmartControlManagerRobotState_t, m_acStateName)));
    return texts;
}

bool CleanFromTheDockAndHome(CApplicationRun& run, std::string* error) {
    // Percent of a battery at the dock level (20 % to 35 %).
    constexpr int kDockLevelPercent = 30;
    if (!run.Start(error))
        return false;
    // Names the first state that did not come; each step is tried only after the one before it
    // succeeded, and null at the end means all three were reached.
    const char* missing = nullptr;
    if (!AwaitStateText(run, "CHARGING", 30000)) {
        missing = "CHARGING";
    } else {
        run.Collect(1000);
        if (!PressKeys(START_KEY) || !AwaitStateText(run, "WORKING", 60000)) {
            missing = "WORKING";
        } else {
            run.Collect(3000);
            if (!SetBattery(kDockLevelPercent) || !AwaitStateText(run, "HOMING", 30000))
                missing = "HOMING";
        }
    }
    if (missing == nullptr)
        return true;
    *error = std::string("no ") + missing + " in " + ::testing::PrintToString(StateTexts(run));
    return false;
}

// Each look counts from the start of the run, so a text reported before the call counts too: to
// wait for a second PAUSE, pass a count of 2.
bool AwaitText(CApplicationRun& run, std::vector<std::string> (*read)(CApplicationRun&),
               const std::string& text, int realMs, int count) {
    // Looks once more after the last wait: 200 ms gives three looks, and 0 still gives one.
    for (int waited = 0; waited <= realMs; waited += 100) {
        int seen = 0;
        for (const std::string& value : read(run))
            seen += value == text ? 1 : 0;
        if (seen >= count)
            return true;
        run.Collect(100);
    }
    return false;
}

std::vector<std::string> BlackBoxTexts(CApplicationRun& run) {
    std::vector<std::string> texts;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/BlackBox"))
        if (f.nId == eBLACKBOX_LOG)
            texts.push_back(TextAt(f, offsetof(BlackBoxLogRecord_t, m_acText)));
    return texts;
}

std::vector<std::string> BlackBoxCounts(CApplicationRun& run) {
    std::vector<std::string> names;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/BlackBox"))
        if (f.nId == eBLACKBOX_STATISTIC)
            names.push_back(TextAt(f, 4));
    return names;
}

std::vector<int> DisplayStates(CApplicationRun& run) {
    std::vector<int> states;
    for (const std::string& line : SimEvents(run, {"\"name\":\"Dashboard\"", "\"packet\":\""})) {
        // 10 is the length of the searched key with its quotes, and 20 digits precede the state
        // byte. The packet ffff00000000000000000f0001 has "0f" there, which gives 15. SimEvents
        // returned only lines with the key, so find cannot fail.
        const size_t at = line.find("\"packet\":\"") + 10 + 2 * kDisplayByteState;
        states.push_back(static_cast<int>(strtol(line.substr(at, 2).c_str(), nullptr, 16)));
    }
    return states;
}

// The parts may stand anywhere in a line and in any order; no parts keep every line, and a log
// that cannot be opened gives an empty list.
std::vector<std::string> SimEvents(CApplicationRun& run, const std::vector<std::string>& parts) {
    std::vector<std::string> lines;
    std::ifstream in(run.HostRoot() + "/usr/data/sim/events.jsonl");
    for (std::string line; std::getline(in, line);) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            lines.push_back(line);
    }
    return lines;
}

double SimTime(const std::string& line) {
    const size_t at = line.find("\"t\":");
    // -1 marks a line without a time; strtod stops at the first character after the number.
    return at == std::string::npos ? -1.0 : strtod(line.c_str() + at + 4, nullptr);
}

bool AwaitInputReady(CApplicationRun& run, int realMs) {
    // 150 packets of 20 ms, and a margin.
    constexpr double kReadySeconds = 4.0;
    // The limit counts real milliseconds, the goal robot seconds: 150 packets take 3 s and the
    // margin adds 1. The file is opened anew for each look, so one that is absent or still empty
    // only costs another 100 ms.
    for (int waited = 0; waited <= realMs; waited += 100) {
        std::ifstream in(run.HostRoot() + "/usr/data/sim/progress.json");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("\"t\":");
        if (at != std::string::npos && strtod(text.c_str() + at + 4, nullptr) >= kReadySeconds)
            return true;
        run.Collect(100);
    }
    return false;
}

bool BeginWork(CApplicationRun& run, std::string* error) {
    // Both waits are needed: the prompt can come while keys are still ignored, and a start key
    // pressed then would be lost.
    if (!AwaitPrompt(run, "SND_SYSTEM_POWER_ON.snd", 30000) || !AwaitInputReady(run)) {
        *error = "no power-on prompt or input: " + ::testing::PrintToString(Prompts(run));
        return false;
    }
    if (!PressKeys(START_KEY) || !AwaitStateText(run, "WORKING", 60000)) {
        *error = "no WORKING in " + ::testing::PrintToString(StateTexts(run));
        return false;
    }
    return true;
}

bool PauseWork(CApplicationRun& run, std::string* error) {
    // The same key that began the work; it pauses only while the robot is working, so call this
    // after BeginWork.
    if (!PressKeys(START_KEY) || !AwaitStateText(run, "PAUSE", 30000)) {
        *error = "no PAUSE in " + ::testing::PrintToString(StateTexts(run));
        return false;
    }
    return true;
}

bool PressKeys(unsigned int bits, int holdMs) {
    CSimDasRequest request("/Probe");
    return request.PressTouchKeys(bits, holdMs) >= 0;
}

bool SetBattery(int percent) {
    CSimDasRequest request("/Probe");
    return request.SetBatteryPercent(percent) >= 0;
}

bool CutDockBeams(int seconds) {
    CSimDasRequest request("/Probe");
    return request.CutDockBeams(seconds) >= 0;
}

// The ASSERTs leave only this function, so a test that does more after it runs on even when the
// case failed.
void RunMode(const ModeCase_t& c) {
    CApplicationRun run(CleaningSetup(c.pcCase, SMALL_ROOM));
    PrepareRoot(run);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(AwaitPrompt(run, "SND_SYSTEM_POWER_ON.snd", 30000));
    ASSERT_TRUE(AwaitInputReady(run));
    for (int i = 0; i < c.nModeKeys; ++i) {
        // A second between presses keeps them apart, so that each moves the selection one mode on;
        // with no presses the zigzag mode stays.
        run.Collect(1000);
        ASSERT_TRUE(PressKeys(MODE_KEY));
    }
    run.Collect(1000);
    ASSERT_TRUE(PressKeys(START_KEY));
    ASSERT_TRUE(AwaitStateText(run, "WORKING", 60000)) << ::testing::PrintToString(StateTexts(run));
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_RESPONSE_WORKING_COMPLETE, 300000));
    // vecStates must not be empty, as back() needs an element.
    ASSERT_TRUE(AwaitStateText(run, c.vecStates.back(), 10000)) << ::testing::PrintToString(StateTexts(run));
    run.Collect(500);
    // Copied before Finish, so what is printed while the run shuts down is not searched.
    const std::string output = run.Output();
    ASSERT_TRUE(run.Finish(&error)) << error;

    // Prompts and states must match from the first one on, with nothing between; the InOrder
    // checks below allow other values between the expected ones.
    EXPECT_EQ(Head(Prompts(run), c.vecPrompts.size()), c.vecPrompts);
    EXPECT_EQ(Head(StateTexts(run), c.vecStates.size()), c.vecStates);
    EXPECT_TRUE(InOrder(DisplayStates(run), {3})) << ::testing::PrintToString(DisplayStates(run));
    EXPECT_TRUE(InOrder(BlackBoxTexts(run), {"Begin (Undocked)"}));
    EXPECT_TRUE(InOrder(BlackBoxCounts(run), {c.pcStartCount, c.pcFinishCount}))
        << ::testing::PrintToString(BlackBoxCounts(run));
    EXPECT_NE(output.find(c.pcPlanning), std::string::npos);
}

int IndexOf(const std::vector<std::string>& values, const std::string& value, int from) {
    // A negative start becomes 0, since the cast would turn it into a huge index and skip the
    // loop. A -1 from an earlier search therefore searches from the beginning.
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < values.size(); ++i)
        if (values[i] == value)
            return static_cast<int>(i);
    return -1;
}

}  // namespace app_cleaning
