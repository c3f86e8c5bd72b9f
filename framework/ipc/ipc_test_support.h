#pragma once
// Helpers of the ipc tests: child processes, hand-shakes between processes, and the listing of
// named objects this test run left in the system.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Runs `body` in a forked child; the child exits with its result.
pid_t ForkChild(const std::function<int()>& body);
// The child's exit status, or -1 when it died by a signal or was still running after
// `seconds` (it is then killed), so that a hang fails the test instead of blocking it.
int WaitChild(pid_t pid, int seconds = 60);
// Polls `condition` until it holds; false when it still does not after `seconds`.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 60);

// The system names of this run's IPC prefix in /dev/shm (segments, "sem." semaphores) and,
// where it is mounted, /dev/mqueue.
std::vector<std::string> LeftoverObjects();
// The name the system gives the object `name` ("/A" -> "<prefix>A").
std::string SystemName(const char* name);

// One-way hand-shake between two processes.
class CProcessSignal {
public:
    CProcessSignal();
    ~CProcessSignal();
    void Signal();
    bool Wait(int seconds = 60);  // false when no signal came in time

private:
    int m_anPipe[2];
};

// Every test leaves no named object behind.
class CIpcTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(LeftoverObjects(), std::vector<std::string>()); }
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
