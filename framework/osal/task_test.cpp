/*
 * Checks delays, thread creation, joining and cancelling, priorities and child processes with real
 * threads and forks. Threads report through their result, a record passed as argument or an atomic
 * flag, whereas the forked child has its own memory and reports through a pipe. Log lines are part
 * of what is tested, so several tests set the debug level and capture standard output. Each test
 * that starts a thread or process waits for it to end before letting go of what it uses.
 */
#include "osal/task.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "osal/debug.h"

namespace {

long long MonotonicUs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

class Task : public ::testing::Test {
protected:
    // Puts the level back after each test, even a failed one, so that a test raising it does not
    // change what later ones print.
    void TearDown() override { DEBG_SetLevel(eDEBG_ERROR); }
};

TEST_F(Task, DelayRefusesNothingToWaitAndSleepsTheRest) {
    struct Case {
        int ms, us, result;
        long long minimumUs;
    };
    // The minimum is the sum of both parts in microseconds, so {1, 300} must take at least 1300.
    // These bounds count on robot delays not being scaled down to shorter real ones.
    const Case cases[] = {
        {0, 0, -1, 0}, {-5, 0, -1, 0}, {0, 500, 0, 500}, {2, 0, 0, 2000}, {1, 300, 0, 1300}};
    for (const Case& c : cases) {
        const long long start = MonotonicUs();
        EXPECT_EQ(c.result, TASK_Delay(c.ms, c.us)) << c.ms << "," << c.us;
        const long long elapsed = MonotonicUs() - start;
        EXPECT_GE(elapsed, c.minimumUs) << c.ms << "," << c.us;
        // The two seconds of slack allow for a busy machine while still catching a wait in the
        // wrong unit.
        EXPECT_LT(elapsed, c.minimumUs + 2000000) << c.ms << "," << c.us;
    }
}

void* ReturnSeven(void*) {
    // The integer travels inside the pointer itself, and TASK_Join casts it back to an int.
    return reinterpret_cast<void*>(static_cast<intptr_t>(7));
}

TEST_F(Task, JoinGivesTheThreadResult) {
    EXPECT_EQ(0, TASK_Create(nullptr, ReturnSeven, nullptr, 0, 0));
    EXPECT_EQ(0, TASK_Create("t", nullptr, nullptr, 0, 0));
    EXPECT_EQ(-1, TASK_Join(0));
    EXPECT_EQ(-1, TASK_Delete(0));

    const TASK_HANDLE task = TASK_Create("seven", ReturnSeven, nullptr, 0, 16384);
    ASSERT_NE(0, task);
    // Joining also releases the handle, so task must not be used after this.
    EXPECT_EQ(7, TASK_Join(task));
}

struct SchedulingSeen_t {
    int nPolicy;
    int nNice;
};

// Runs on the new thread and writes into the test's stack record, which is valid because the test
// joins the thread before the record goes out of scope.
void* NoteScheduling(void* argument) {
    auto* pSeen = static_cast<SchedulingSeen_t*>(argument);
    struct sched_param parameter;
    pthread_getschedparam(pthread_self(), &pSeen->nPolicy, &parameter);
    pSeen->nNice = getpriority(PRIO_PGRP, 0);
    return nullptr;
}

// The host never gets real-time threads or a reniced process group; it only hears what was asked.
TEST_F(Task, PrioritiesAreLoggedNotApplied) {
    DEBG_SetLevel(eDEBG_INFO);
    const int niceBefore = getpriority(PRIO_PGRP, 0);
    struct Case {
        int nPriority;
        const char* pcLogged;
    };
    // A priority above 0 takes the real-time path of TASK_Create; 0 and below start through
    // RunWithNice, which asks for a nice value from inside the new thread.
    const Case cases[] = {{40, "round-robin priority 40"}, {-5, "nice -5"}, {0, "nice 0"}};
    for (const Case& c : cases) {
        // Neither start value can be a real answer, as nice values run from -20 to 19, so a thread
        // that wrote nothing fails the checks.
        SchedulingSeen_t seen = {-1, -100};
        ::testing::internal::CaptureStdout();
        const TASK_HANDLE task = TASK_Create("prio", NoteScheduling, &seen, c.nPriority, 0);
        ASSERT_NE(0, task);
        // The join must come before the output is collected, since the nice request is logged by
        // the thread itself.
        EXPECT_EQ(0, TASK_Join(task));
        fflush(stdout);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find(c.pcLogged)) << output;
        EXPECT_EQ(SCHED_OTHER, seen.nPolicy) << c.nPriority;
        EXPECT_EQ(niceBefore, seen.nNice) << c.nPriority;
    }
}

// Set by the blocked thread's cancellation clean-up: the test waits for it, so the thread never
// outlives the test. The thread holds the descriptor by value, nothing of the test's stack.
std::atomic<bool> g_bWaitOnPipeCancelled{false};

void MarkCancelled(void*) {
    g_bWaitOnPipeCancelled = true;
}

void* WaitOnPipe(void* argument) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    // The push and pop are macros that must stand as a pair in one block. The read between them is
    // a cancellation point, and the pop with 0 drops the handler without running it, so the flag
    // is set only by a cancel.
    pthread_cleanup_push(MarkCancelled, nullptr);
    char c;
    while (read(fd, &c, 1) < 0) {
    }
    pthread_cleanup_pop(0);
    return nullptr;
}

TEST_F(Task, DeleteCancelsABlockedThreadAndPrioritiesOfALiveOne) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    g_bWaitOnPipeCancelled = false;
    const TASK_HANDLE task =
        TASK_Create("blocked", WaitOnPipe, reinterpret_cast<void*>(static_cast<intptr_t>(fds[0])), 0, 0);
    ASSERT_NE(0, task);

    int priority = -1;
    EXPECT_EQ(0, TASK_GetPriority(task, &priority));
    // A thread under normal scheduling has a static priority of 0.
    EXPECT_EQ(0, priority);
    EXPECT_EQ(-1, TASK_GetPriority(task, nullptr));
    EXPECT_EQ(-1, TASK_GetPriority(0, &priority));
    EXPECT_EQ(0, TASK_SetPriority(task, 50));
    EXPECT_EQ(-1, TASK_SetPriority(0, 50));

    // This frees the handle and detaches the thread, so it can no longer be joined and the flag
    // has to tell when it ends.
    EXPECT_EQ(0, TASK_Delete(task));
    // The cancelled thread ends in its read; the descriptors close only then.
    while (!g_bWaitOnPipeCancelled)
        TASK_Delay(1, 0);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Task, IdIsTheProcessId) {
    EXPECT_EQ(static_cast<int>(getpid()), TASK_GetId());
}

TEST_F(Task, TaskInfoIsNotImplemented) {
    for (int level : {eDEBG_INFO, eDEBG_WARN}) {
        DEBG_SetLevel(level);
        ::testing::internal::CaptureStdout();
        TASK_PrintTaskInfo();
        fflush(stdout);
        EXPECT_EQ(level == eDEBG_INFO ? "Port_TASK_PrintTaskInfo is not implemeted.\n" : "",
                  ::testing::internal::GetCapturedStdout());
    }
}

// TASK_CreateProcess calls its function with a null argument, so the child finds its inputs in
// these globals. They must be set before the fork, which copies them.
int g_nReportFd = -1;
char* g_pcProgramName = nullptr;

void* ReportProgramName(void*) {
    // The terminating zero is sent too, so the reader gets a complete string.
    const ssize_t written = write(g_nReportFd, g_pcProgramName, strlen(g_pcProgramName) + 1);
    return reinterpret_cast<void*>(static_cast<intptr_t>(written > 0 ? 0x2a : 0));
}

TEST_F(Task, ProcessRunsTheFunctionUnderItsNameAndEnds) {
    struct Case {
        const char* pcName;
        const char* pcProgram;
        const char* pcRenamed;
    };
    // The new name overwrites only as many characters as the old one had: "short" has 5, so
    // "/SmartControl" is cut to "/Smar", while the 13 of "cleanerd-long" hold all of "/Motion" and
    // the rest is filled with zeros.
    const Case cases[] = {{"/Motion", "cleanerd-long", "/Motion"}, {"/SmartControl", "short", "/Smar"}};
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        g_nReportFd = fds[1];
        char acProgram[32];
        strcpy(acProgram, c.pcProgram);
        g_pcProgramName = acProgram;

        TASK_PROCESS_T record = {0, nullptr};
        ::testing::internal::CaptureStdout();
        const int pid = TASK_CreateProcess(&record, c.pcName, acProgram, ReportProgramName);
        ASSERT_GT(pid, 0);
        // With the parent's write end closed, a child that reported nothing makes the later read
        // return 0 instead of blocking.
        close(fds[1]);
        int status = -1;
        // Waiting before reading works because the short report fits in the pipe's buffer, and it
        // ensures that the child has flushed its output before the capture is read.
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        const std::string output = ::testing::internal::GetCapturedStdout();
        char acReported[32] = {};
        ASSERT_GT(read(fds[0], acReported, sizeof(acReported)), 0);
        close(fds[0]);

        EXPECT_EQ(pid, record.nProcessId);
        EXPECT_EQ(c.pcName, record.pcName);
        EXPECT_STREQ(c.pcRenamed, acReported);
        EXPECT_STREQ(c.pcProgram, acProgram) << "the parent keeps its own name";
        // The function's result is only logged; the child leaves with status 0 whatever it
        // returned.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(
            "Process " + std::string(c.pcName) + " Started\nProcess " + c.pcName + " returned(0x0x2a)\n",
            output);
    }
    TASK_PROCESS_T record;
    char acProgram[] = "x";
    // Both calls are refused before the fork, so there is no child to wait for.
    EXPECT_EQ(-1, TASK_CreateProcess(&record, nullptr, acProgram, ReportProgramName));
    EXPECT_EQ(-1, TASK_CreateProcess(nullptr, "n", acProgram, ReportProgramName));
}

}  // namespace
