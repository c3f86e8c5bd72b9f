/*
 * Starts the webhostd program and checks how its processes behave: what the command line alone
 * decides, how a detached supervisor replaces a killed worker, how its retries slow down, and when
 * the network script runs. The worker's process id comes from a page that it serves itself, and
 * the supervisor's from the worker's entry in /proc. The test process adopts the supervisor, so
 * ended children have to be collected before they stop counting as running.
 */
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "web/webhostd_run.h"

namespace web_test {
namespace {

// Gives -1 for a process that is gone, because its status file then does not open. std::stoi skips
// the tab after "PPid:".
int ParentOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 5, "PPid:") == 0)
            return std::stoi(line.substr(5));
    }
    return -1;
}

// The test for pid > 0 comes first because kill() takes 0 and -1 as groups of processes. A zombie
// still counts as running, so loops that wait for an end call Reap() first.
bool Running(int pid) {
    return pid > 0 && kill(pid, 0) == 0 && std::filesystem::exists("/proc/" + std::to_string(pid));
}

void Reap() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Gives -1 while no worker answers, which lets callers poll through a restart.
int WorkerPid(CWebhostdRun& run) {
    const std::string body = Curl({run.Url("/pid.html")});
    return body.empty() ? -1 : std::stoi(body);
}

class WebStart : public ::testing::Test {
protected:
    void SetUp() override {
        // The detached supervisor becomes this process's child, to be reaped and stopped here.
        prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        m_oRun.WriteFile("/usr/data/htdocs/pid.html", "${WEBHOSTD:PID}");
    }
    CWebhostdRun m_oRun;
};

TEST_F(WebStart, TheCommandLineDecidesBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;
    } const cases[] = {
        {{"-port"}, 1, "usage: "},
        {{"-version"}, 0, "webhostd V1.0 (Dustrell web control center)\n"},
        {{"-x", "-version"}, 1, "  debug-mask : 16 : json traffic\n"},
        {{"-version", "-x"}, 0, "webhostd V1.0"},
    };
    // Arguments are judged from left to right: "-x" before "-version" ends with status 1, after it
    // with 0.
    for (const Case& c : cases) {
        // Otherwise the text of the previous case could satisfy this one's search.
        std::filesystem::remove(m_oRun.OnHost("/webhostd-output.txt"));
        EXPECT_EQ(m_oRun.WaitExit(m_oRun.Start(c.arguments, false)), c.status);
        EXPECT_NE(m_oRun.Output().find(c.output), std::string::npos) << m_oRun.Output();
    }
}

TEST_F(WebStart, TheSupervisorStartsAKilledWorkerAgainAndStopsItWhenTold) {
    const pid_t started = m_oRun.Start({});
    EXPECT_EQ(m_oRun.WaitExit(started), 0);  // detached
    ASSERT_TRUE(m_oRun.WaitServing());
    const int worker = WorkerPid(m_oRun);
    const int supervisor = ParentOf(worker);
    ASSERT_TRUE(Running(supervisor));
    std::ifstream command("/proc/" + std::to_string(worker) + "/cmdline");
    std::string words((std::istreambuf_iterator<char>(command)), std::istreambuf_iterator<char>());
    // In /proc each argument ends with a NUL, the last one too.
    EXPECT_EQ(words, std::string(WEBHOSTD_PROGRAM) + '\0' + "-fg" + '\0' + "-port" + '\0' +
                         std::to_string(m_oRun.Port()) + '\0');

    kill(worker, SIGKILL);
    int next = -1;
    EXPECT_TRUE(PollFor(
        [&] {
            next = WorkerPid(m_oRun);
            return next > 0 && next != worker;
        },
        10000));
    EXPECT_EQ(ParentOf(next), supervisor);

    kill(supervisor, SIGTERM);
    EXPECT_TRUE(PollFor(
        [&] {
            Reap();
            return !Running(supervisor) && !Running(next);
        },
        10000));
}

TEST_F(WebStart, AWorkerThatCannotStartIsRetriedWithGrowingPauses) {
    const std::string copy = m_oRun.OnHost("/webhostd-copy");
    std::filesystem::copy_file(WEBHOSTD_PROGRAM, copy);
    EXPECT_EQ(m_oRun.WaitExit(m_oRun.Start({}, true, copy)), 0);
    ASSERT_TRUE(m_oRun.WaitServing());
    const int worker = WorkerPid(m_oRun);
    const int supervisor = ParentOf(worker);
    // The running worker is not disturbed by this, but every later start from that path fails. It
    // has to wait until the worker has served its pid.
    std::filesystem::remove(copy);
    kill(worker, SIGKILL);
    // Without pauses the supervisor would fork thousands of failing workers in these 3 s.
    sleep(3);
    const std::string output = m_oRun.Output();
    int ended = 0;
    for (size_t at = output.find("worker "); at != std::string::npos; at = output.find("worker ", at + 1))
        ++ended;
    EXPECT_GE(ended, 2) << output;
    EXPECT_LE(ended, 5) << output;
    EXPECT_NE(output.find("next start in 1000 ms"), std::string::npos) << output;
    kill(supervisor, SIGTERM);
    EXPECT_TRUE(PollFor(
        [&] {
            Reap();
            return !Running(supervisor);
        },
        10000));
}

TEST_F(WebStart, TheNetworkSetUpScriptRunsUnlessLocked) {
    m_oRun.WriteFile("/bin/sh", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
    m_oRun.WriteFile("/usr/data/htdocs/setup.net.sh", "echo ran > \"$CLEANER_ROOT/setup-ran\"\n");
    m_oRun.Start({"-fg"});
    ASSERT_TRUE(m_oRun.WaitServing());
    EXPECT_TRUE(m_oRun.Exists("/setup-ran"));
    m_oRun.Stop();

    // The marker of the first start would otherwise fail the last check.
    std::filesystem::remove(m_oRun.OnHost("/setup-ran"));
    m_oRun.WriteFile("/usr/data/htdocs/lock.setup.net.sh", "");
    m_oRun.Start({"-fg"});
    ASSERT_TRUE(m_oRun.WaitServing());
    EXPECT_FALSE(m_oRun.Exists("/setup-ran"));
}

}  // namespace
}  // namespace web_test
