#pragma once
// Processes that run services the way the supervisor's children do.
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// Runs the named services of this process's port map with rprun and ends the process: status 0
// when rprun returned 0 and left no activity behind, else 1. For a forked child.
[[noreturn]] void RunServicesAndExit(const std::vector<std::string>& names);
// Forks a child that runs the named services (RunServicesAndExit); its pid.
pid_t StartServiceProcess(const std::vector<std::string>& names);
// The exit status of `pid` once it ended within a generous bound; else -1, and it is killed.
int AwaitExit(pid_t pid);
// Kills the processes that are still running (a failed test left them) and collects them.
void KillLeftOver(std::vector<pid_t>* processes);

}  // namespace test_support
