#pragma once
// What the cleaning runs of the application read from a run: the prompts "/Playback" was asked
// for, the state texts and reports "/SmartControl" got, the black box's texts and counts, the
// display packets the simulated robot drew and what it commanded, and the keys a person
// presses while the run goes on.
#include <algorithm>
#include <string>
#include <vector>

#include "application/application_run.h"

namespace app_cleaning {

// A room small enough for a whole run in a test: 1.6 x 1.2 m, the robot in its middle.
constexpr const char* SMALL_ROOM = "size 1600 1200\nstart 800 600 0\n";
// The starter room with the dock against its bottom wall; the robot starts on it.
constexpr const char* DOCK_ROOM =
    "size 5000 5000\n"
    "dock 2500 120 90 centre=8,1000,3000 side=35,45,800,2500\n"
    "box 200 3800 1400 4800\n"
    "start dock\n";
// The start key and the mode key of the touch panel.
constexpr unsigned int START_KEY = 4;
constexpr unsigned int MODE_KEY = 2;

// The setup of a run with the whole cleaning path: "/Motion", "/Navi", "/Planner" and "/App",
// with recording stand-ins for "/Playback", "/BlackBox" and "/SmartControl".
ApplicationRunSetup_t CleaningSetup(const std::string& caseName, const std::string& room);
// Writes the sound set of tones and the birth file (a later start: no greeting).
void PrepareRoot(CApplicationRun& run);

// File names of the prompts played, in order.
std::vector<std::string> Prompts(CApplicationRun& run);
// State texts reported to the phone link, in order.
std::vector<std::string> StateTexts(CApplicationRun& run);
// Collects until `read` gives `text` `count` times; true when it did.
bool AwaitText(CApplicationRun& run, std::vector<std::string> (*read)(CApplicationRun&),
               const std::string& text, int realMs, int count = 1);
inline bool AwaitStateText(CApplicationRun& run, const std::string& text, int realMs, int count = 1) {
    return AwaitText(run, StateTexts, text, realMs, count);
}
inline bool AwaitPrompt(CApplicationRun& run, const std::string& name, int realMs, int count = 1) {
    return AwaitText(run, Prompts, name, realMs, count);
}
// Starts the run of a robot powered on on its dock, waits for it to charge, presses the start
// key, lets it work, drops its battery to the dock level and waits for it to head home; false
// with the reason.
bool CleanFromTheDockAndHome(CApplicationRun& run, std::string* error);
// Texts of the black box's log records (0xE02), in order.
std::vector<std::string> BlackBoxTexts(CApplicationRun& run);
// Names of the statistics counted up (0xE05), in order.
std::vector<std::string> BlackBoxCounts(CApplicationRun& run);
// The robot-state byte of every display packet the robot drew, in order.
std::vector<int> DisplayStates(CApplicationRun& run);
// Lines of the simulator's event log that contain every one of `parts`.
std::vector<std::string> SimEvents(CApplicationRun& run, const std::vector<std::string>& parts);
// The simulated robot time of an event-log line.
double SimTime(const std::string& line);
// Collects until the simulated robot's clock has passed the input manager's start-up, whose
// keys it ignores (its first 150 packets); under load that takes longer than the power-on
// prompt. True when it did within `realMs`.
bool AwaitInputReady(CApplicationRun& run, int realMs = 60000);
// From the power-on prompt of a started run, the start key and the run's work begins; false
// with the reason.
bool BeginWork(CApplicationRun& run, std::string* error);
// The start key pauses the work; false with the reason.
bool PauseWork(CApplicationRun& run, std::string* error);
// A person presses touch keys for `holdMs`.
bool PressKeys(unsigned int bits, int holdMs = 100);
// The battery of the simulated robot.
bool SetBattery(int percent);
// The dock's beams reach no receiver of the simulated robot for `seconds` of its clock.
bool CutDockBeams(int seconds);
// Whether `expected` occurs in `values` in its order, other values between.
template <class T>
bool InOrder(const std::vector<T>& values, const std::vector<T>& expected) {
    size_t next = 0;
    for (const T& value : values)
        next += next < expected.size() && value == expected[next] ? 1 : 0;
    return next == expected.size();
}
// The first `count` values (all when there are fewer): what a run did up to a point, whatever
// followed (a homing that ends soon after it began goes on to STANDBY or DOCKING).
template <class T>
std::vector<T> Head(const std::vector<T>& values, size_t count) {
    return std::vector<T>(values.begin(), values.begin() + static_cast<long>(std::min(count, values.size())));
}
// A run of the mode the mode key selects, from the start key to the planner's end.
struct ModeCase_t {
    const char* pcCase;
    int nModeKeys;  // presses of the mode key from the zigzag selection
    std::vector<std::string> vecPrompts;
    std::vector<std::string> vecStates;
    const char* pcStartCount;
    const char* pcFinishCount;
    const char* pcPlanning;  // printed when the run's command goes out
};
// Runs the case and checks it with the test's assertions.
void RunMode(const ModeCase_t& c);
// Index of the first element equal to `value` at or after `from`; -1 when there is none.
int IndexOf(const std::vector<std::string>& values, const std::string& value, int from = 0);

}  // namespace app_cleaning
