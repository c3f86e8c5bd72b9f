#pragma once
// Helpers of the OS layer's tests: robot paths on this machine, and running one test again in a
// fresh process for what a process settles once at its start (environment, clock origin and
// scale, root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "osal/host.h"
#include "osal/host_lockstep.h"

// The place of a robot path under the root. Tests create and remove what they find there, so a
// path that is not strictly inside a root of its own stops the program at once.
inline std::string OnHost(const std::string& robotPath) {
    char acPath[PATH_MAX];
    const char* pcPath = HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath));
    const std::string root = HOST_GetRoot();
    if (pcPath == nullptr || root == "/" || std::string(pcPath).rfind(root + "/", 0) != 0) {
        fprintf(stderr, "test path %s is not under the root %s\n", robotPath.c_str(), root.c_str());
        std::abort();
    }
    return pcPath;
}

struct ChildRun_t {
    int nStatus;         // wait status, -1 when the child could not be started
    std::string output;  // its standard output and error
};

// `test` is "Suite.DISABLED_Name": such tests run only when asked for by name. Each change sets
// a variable, or removes it when the value is null.
inline ChildRun_t RunTestInChild(const std::string& test,
                                 const std::vector<std::pair<std::string, const char*>>& changes) {
    ChildRun_t run = {-1, std::string()};
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const auto& change : changes) {
            if (change.second != nullptr) {
                setenv(change.first.c_str(), change.second, 1);
            } else {
                unsetenv(change.first.c_str());
            }
        }
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "osal_child", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    char acBlock[4096];
    ssize_t got;
    while ((got = read(fds[0], acBlock, sizeof(acBlock))) > 0)
        run.output.append(acBlock, got);
    close(fds[0]);
    waitpid(pid, &run.nStatus, 0);
    return run;
}

// The child ran exactly that one test and it passed.
inline ::testing::AssertionResult ChildPassed(const ChildRun_t& run) {
    if (run.nStatus == 0 && run.output.find("[  PASSED  ] 1 test.") != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "child status " << run.nStatus << ", output:\n" << run.output;
}

// The run's lockstep counting object, made as scripts/run-sim.sh makes it before any process
// starts (a process maps it on its first count, so the counting runs in a fresh one). Its name,
// or "" when it could not be made; the caller unlinks it.
inline std::string MakeLockstepObject() {
    char acName[256];
    if (HOST_IpcName("lockstep", acName, sizeof(acName)) == nullptr)
        return std::string();
    const int fd = shm_open(acName, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return std::string();
    const bool bSized = ftruncate(fd, HOST_LOCKSTEP_BYTES) == 0;
    close(fd);
    if (!bSized) {
        shm_unlink(acName);
        return std::string();
    }
    return acName;
}

// Test `test` of this program run in a child of a counting run: the lockstep object made before
// it and removed after it, as scripts/run-sim.sh does around a run.
inline ChildRun_t RunTestInCountingChild(const std::string& test,
                                         const std::vector<std::pair<std::string, const char*>>& changes) {
    const std::string object = MakeLockstepObject();
    if (object.empty())
        return {-1, "the lockstep object could not be made"};
    ChildRun_t run = RunTestInChild(test, changes);
    shm_unlink(object.c_str());
    return run;
}
