// The probe's pace: a test that reads its packets slowly must see, and make, the same run as one
// that reads them at once. The same script (drive off, then slow down after a number of
// packets) runs twice, each time as a process of its own (a process joins one run's port map
// only): once reading at once, once dozing 20 ms before each of its steps, long enough for a
// simulator that did not wait for it to send the next packets meanwhile. The two traces must
// be the same tick for tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "motion/motion_run.h"
#include "motion/sim_run_record.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/wall_ahead.room";
constexpr const char* kCaseVariable = "PROBE_PACE_CASE";
constexpr const char* kDozeVariable = "PROBE_PACE_DOZE_MS";

void Doze() {
    const char* doze = std::getenv(kDozeVariable);
    if (doze != nullptr)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(doze)));
}

// The trace without its latency column (real milliseconds): what the robot did, tick by tick.
std::vector<std::string> RobotTrace(const std::string& caseName) {
    const char* root = std::getenv("CLEANER_ROOT");
    std::ifstream in(std::string(root != nullptr ? root : "/tmp") + "/" + caseName +
                     "/usr/data/sim/trace.csv");
    std::vector<std::string> rows;
    size_t latency = std::string::npos;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields = SIMRUN_Split(line, ',');
        for (size_t i = 0; rows.empty() && i < fields.size(); ++i)
            latency = fields[i] == "latency_ms" ? i : latency;
        if (latency < fields.size())
            fields.erase(fields.begin() + static_cast<long>(latency));
        std::string row;
        for (const std::string& field : fields)
            row += field + ",";
        rows.push_back(row);
    }
    return rows;
}

// Runs the script in a process of its own; true when it passed.
bool RunScript(const std::string& caseName, int dozeMs) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    const std::string command = std::string(kCaseVariable) + "=" + caseName + " " + kDozeVariable + "=" +
                                std::to_string(dozeMs) + " '" + self +
                                "' --gtest_filter=MotionProbePace.TheScriptWhenACaseIsNamed >/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(MotionProbePace, TheScriptWhenACaseIsNamed) {
    const char* caseName = std::getenv(kCaseVariable);
    if (caseName == nullptr)
        GTEST_SKIP() << "run by the comparison below";
    const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{caseName, kRoom}, [](CMotionRun& run, std::string* error) {
            Doze();
            run.Motion().MoveByVelocity(300, 0, 0);
            for (int step = 0; step < 12; ++step) {
                Doze();
                if (!run.Packets(3)) {
                    *error = "the run stalled";
                    return false;
                }
            }
            run.Motion().MoveByVelocity(100, 0, 0);
            return run.Packets(60);
        });
    ASSERT_TRUE(result.bOk) << result.strError;
}

TEST(MotionProbePace, ASlowTestMakesTheSameRunAsAQuickOne) {
    if (std::getenv(kCaseVariable) != nullptr)
        GTEST_SKIP() << "the script's own process";
    ASSERT_TRUE(RunScript("pace_quick", 0));
    ASSERT_TRUE(RunScript("pace_slow", 20));
    const std::vector<std::string> quick = RobotTrace("pace_quick");
    const std::vector<std::string> slow = RobotTrace("pace_slow");
    ASSERT_GT(quick.size(), 40u);
    size_t differ = 0;
    while (differ < quick.size() && differ < slow.size() && quick[differ] == slow[differ])
        ++differ;
    EXPECT_TRUE(differ == quick.size() && differ == slow.size())
        << "rows " << quick.size() << " and " << slow.size() << "; first difference at row " << differ
        << ":\n"
        << (differ < quick.size() ? quick[differ] : "(none)") << "\n"
        << (differ < slow.size() ? slow[differ] : "(none)");
}

}  // namespace
