/*
 * Runs services in forked children and collects them, so that a test can check how they end. A
 * child inherits the port map the test has already built, runs the services and reports through
 * its exit status. The test then calls AwaitExit for the result, and KillLeftOver in its cleanup
 * for children a failed test did not wait for.
 */
#include "support/service_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "config/port_map.h"
#include "service/service_activation.h"

namespace test_support {

void RunServicesAndExit(const std::vector<std::string>& names) {
    std::vector<std::string> vecNames = names;  // rprun takes writable names
    std::vector<char*> vecArguments;
    // The arguments point into the strings of vecNames, which must stay unchanged until rprun
    // returns.
    for (std::string& strName : vecNames)
        vecArguments.push_back(&strName[0]);
    CPortMap* poMap = CPortMap::GetInstance();
    const int nResult = rprun(static_cast<int>(vecArguments.size()), vecArguments.data(), poMap);
    // _exit skips exit handlers, static destructors and the flushing of stdio, which in a forked
    // child would repeat the parent's work and output.
    _exit(nResult == 0 && poMap->GetServiceActivities().empty() ? 0 : 1);
}

pid_t StartServiceProcess(const std::vector<std::string>& names) {
    const pid_t nPid = fork();
    if (nPid == 0)
        RunServicesAndExit(names);
    return nPid;
}

int AwaitExit(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

void KillLeftOver(std::vector<pid_t>* processes) {
    for (pid_t nPid : *processes) {
        // Only 0 means still running. A child that has just ended is collected by this very call,
        // and one collected earlier gives -1 and gets no signal.
        if (waitpid(nPid, nullptr, WNOHANG) == 0) {
            kill(nPid, SIGKILL);
            waitpid(nPid, nullptr, 0);
        }
    }
    processes->clear();
}

}  // namespace test_support
