// Configured command lines run on the runner's worker through the OS layer: the caller gets
// control back at once, one line runs at a time, and programs without a stand-in are refused.
#include "library/script_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "osal/host.h"

namespace {

std::string OnHost(const std::string& robotPath) {
    return std::string(HOST_GetRoot()) + robotPath;
}

// A stand-in that waits for a line on the pipe "go" under the root (the shell's own read: the
// shell finds no programs of the machine), then appends its argument to "marks".
void InstallStandIn() {
    mkdir(OnHost("/bin").c_str(), 0755);
    const std::string path = OnHost("/bin/mark");
    std::ofstream(path) << "#!/bin/sh\n"
                           "read line < \"$CLEANER_ROOT/go\"\n"
                           "echo \"$1\" >> \"$CLEANER_ROOT/marks\"\n";
    chmod(path.c_str(), 0755);
    mkfifo(OnHost("/go").c_str(), 0600);
}

// Lets the waiting stand-in go on.
void Release() {
    std::ofstream(OnHost("/go")) << "go\n";
}

std::string Marks() {
    std::ifstream in(OnHost("/marks"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitIdle(CScriptRunner& runner) {
    for (int i = 0; i < 1000 && runner.IsBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !runner.IsBusy();
}

TEST(ScriptRunnerTest, RunsOneLineAtATimeWithoutWaitingForIt) {
    InstallStandIn();
    CScriptRunner runner("/ScriptRunnerTest");
    // The program waits for "go": Run has returned while it still runs.
    ASSERT_EQ(runner.Run("mark first"), 0);
    EXPECT_EQ(runner.Run("mark second"), -1);
    EXPECT_EQ(Marks(), "");
    Release();
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_EQ(Marks(), "first\n");
    ASSERT_EQ(runner.Run("mark third"), 0);
    Release();
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_EQ(Marks(), "first\nthird\n");

    // Nothing of the machine runs, and unusable lines are refused at once.
    ASSERT_EQ(runner.Run("touch /tmp/script_runner_test_must_not_exist"), 0);
    ASSERT_TRUE(WaitIdle(runner));
    struct stat status;
    EXPECT_NE(stat("/tmp/script_runner_test_must_not_exist", &status), 0);
    EXPECT_EQ(runner.Run(nullptr), -1);
    EXPECT_EQ(runner.Run(""), -1);
    EXPECT_EQ(runner.Run(std::string(300, 'x').c_str()), -1);
}

}  // namespace
