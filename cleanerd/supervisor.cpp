#include "cleanerd/supervisor.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "config/port_map.h"

#include "cleanerd/pid_table.h"
#include "cleanerd/rpcontrol.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"

namespace {

constexpr int kLoggerPayload = 128;
// How long the services have to end after an interrupt, before they are killed.
constexpr int kInterruptGraceMs = 3000;
constexpr int kInterruptPollMs = 10;

// sigsuspend needs a handler to wake on a child's end: the default action ignores SIGCHLD.
void OnChildEnded(int) {}

void WakeOnChildEnd() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnChildEnded;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace

CSupervisor::CSupervisor(CPIDTable* table, int collector)
    : m_poTable(table),
      m_nCollector(collector),
      m_oLoggerVision("/App", "/logger_vision", kLoggerPayload),
      m_oLoggerPc("/App", "/logger_pc", kLoggerPayload) {
    WakeOnChildEnd();
}

volatile sig_atomic_t CSupervisor::s_nInterrupt = 0;

int CSupervisor::Supervise() {
    for (;;) {
        int pid = 0;
        int index = -1;
        int status = 0;
        if (!ReapChild(&pid, &index, &status))
            return 0;
        // Services that die of the same interrupt (a Ctrl-C reaches the whole group) did not crash.
        if (s_nInterrupt != 0)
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
    // The interrupts are held while the flag is read, and let in only inside sigsuspend, so none
    // arrives unseen between the check and the wait.
    sigset_t interrupts;
    sigset_t before;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigaddset(&interrupts, SIGCHLD);
    sigprocmask(SIG_BLOCK, &interrupts, &before);
    bool reaped = false;
    for (;;) {
        *pid = waitpid(-1, status, WNOHANG);
        if (*pid > 0) {
            reaped = true;
            break;
        }
        if ((*pid < 0 && errno != EINTR) || s_nInterrupt != 0)
            break;
        sigsuspend(&before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (reaped)
        *index = MarkEnded(*pid);
    return reaped;
}

int CSupervisor::MarkEnded(int pid) {
    const int index = m_poTable->Find(pid);
    if (index < 0)
        return index;
    ChildProcess_t& child = m_poTable->Get(index);
    child.nEnded = 1;
    // A process killed with frames in its mailbox, or in the middle of one, would hold every
    // other service of a lockstep run back, and with them the stop sequence that follows.
    const int service = CPortMap::GetInstance()->GetServiceId(child.pcName);
    if (service > 0)
        HOST_LockstepGone(service);
    return index;
}

void CSupervisor::EndAfterInterrupt() {
    for (int i = 0; i < m_poTable->GetCount(); ++i) {
        ChildProcess_t& child = m_poTable->Get(i);
        if (i != m_nCollector && !child.nEnded && !child.nFinalized) {
            char* name = const_cast<char*>(child.pcName);
            rpcontrol("final", 1, &name, CPortMap::GetInstance());
            child.nFinalized = 1;
        }
    }
    if (m_nCollector >= 0 && !m_poTable->Get(m_nCollector).nEnded)
        rpcontrol_sendmessage("final", m_poTable->Get(m_nCollector).pcName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInterruptGraceMs);
    bool killed = false;
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            MarkEnded(pid);
            continue;
        }
        if (pid < 0 && errno != EINTR)
            return;  // no child is left
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            for (int i = 0; i < m_poTable->GetCount(); ++i) {
                if (!m_poTable->Get(i).nEnded) {
                    DEBG_PrintError(eDEBG_ERROR, "cleanerd : (%s) did not end: killed\n",
                                    m_poTable->Get(i).pcName);
                    kill(m_poTable->Get(i).nProcessId, SIGKILL);
                }
            }
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kInterruptPollMs));
    }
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
