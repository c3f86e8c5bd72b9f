#include "cleanerd/supervisor.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "osal/debug.h"
#include "cleanerd/pid_table.h"
#include "cleanerd/rpcontrol.h"

namespace {

constexpr int kLoggerPayload = 128;

}  // namespace

CSupervisor::CSupervisor(CPIDTable* table, int collector)
    : m_poTable(table),
      m_nCollector(collector),
      m_oLoggerVision("/App", "/logger_vision", kLoggerPayload),
      m_oLoggerPc("/App", "/logger_pc", kLoggerPayload) {}

int CSupervisor::Supervise() {
    for (;;) {
        int pid = 0;
        int index = -1;
        int status = 0;
        if (!ReapChild(&pid, &index, &status))
            return 0;
        const char* name = index >= 0 ? m_poTable->Get(index).pcName : "";
        if (WIFSIGNALED(status)) {
            StopAfterSignal(index, status);
            return status;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            StopAfterExit(index, status);
            return status;
        }
        if (std::strncmp(name, "/App", 4) == 0)
            return status;
    }
}

void CSupervisor::FinalizeCollector() {
    if (m_nCollector < 0)
        return;
    ChildProcess_t& collector = m_poTable->Get(m_nCollector);
    if (collector.nEnded || rpcontrol_sendmessage("final", collector.pcName) < 0)
        return;
    WaitForChildren([&collector] { return collector.nEnded != 0; });
}

bool CSupervisor::ReapChild(int* pid, int* index, int* status) {
    for (;;) {
        *pid = wait(status);
        if (*pid >= 0)
            break;
        if (errno != EINTR)
            return false;
    }
    *index = m_poTable->Find(*pid);
    if (*index >= 0)
        m_poTable->Get(*index).nEnded = 1;
    return true;
}

void CSupervisor::WaitForChildren(const std::function<bool()>& done) {
    while (!done()) {
        int pid = 0;
        int index = -1;
        int status = 0;
        if (!ReapChild(&pid, &index, &status))
            return;
        DEBG_Print(eDEBG_ERROR, "Detect finalize (%d %s) - %d\n", pid,
                   index >= 0 ? m_poTable->Get(index).pcName : "", status);
    }
}
