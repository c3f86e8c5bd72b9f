/*
 * Brings up a cleanerd process on a given port map, joins the test process to that map, and later
 * shuts the run down. The pid from the start half is what the finish half watches and reaps. On
 * success the error string stays untouched.
 */
#include "supervisor/joined_run.h"

#include <chrono>

#include "config/port_map.h"
#include "support/port_map_fixture.h"

namespace {

constexpr int kStartWaitMs = 30000;
constexpr int kEndWaitMs = 60000;

}  // namespace

pid_t JOINEDRUN_Start(CCleanerdRun& run, const std::string& program, const char* portMap, const char* node,
                      const std::vector<std::string>& services, std::string* error) {
    run.WriteFile(CCleanerdRun::PortMapPath(), portMap);
    const pid_t cleanerd = run.StartServices(program, services);
    // A pid of zero or less skips the wait for output.
    if (cleanerd <= 0 || !run.WaitForOutput(cleanerd, "---------------------\n", kStartWaitMs)) {
        *error =
            "cleanerd did not start its services:\n" + (cleanerd > 0 ? run.Output(cleanerd) : std::string());
        return -1;
    }
    test_support::BuildPortMap(portMap, node);
    if (!CPortMap::GetInstance()->IsInitialized()) {
        *error = "the test process could not build the run's port map";
        return -1;
    }
    return cleanerd;
}

bool JOINEDRUN_Finish(CCleanerdRun& run, const std::string& program, pid_t cleanerd, const char* node,
                      const std::vector<std::string>& mailboxes, std::string* error) {
    run.Run(program, {node, CCleanerdRun::PortMapPath(), "-final", "-all"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
    // A process that has ended but is not yet reaped counts as not running, so the loop leaves and
    // WaitForExit collects the code. That wait has its own 60 s on top.
    while (CCleanerdRun::IsRunning(cleanerd) && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& mailbox : mailboxes)
            test_support::DrainMailbox(mailbox.c_str());
    }
    const int code = run.WaitForExit(cleanerd, kEndWaitMs);
    if (code != 0) {
        *error = "cleanerd ended with " + std::to_string(code) + ":\n" + run.Output(cleanerd);
        return false;
    }
    return true;
}
