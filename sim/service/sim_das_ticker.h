#pragma once
// The pace of the simulated robot: on its own worker thread it sends "/DAS" one tick message
// per sensor packet, and the service steps the world when the message arrives, so the world
// and every command stay on the service thread.
//   Real time: tick k is due at start + k x 20 ms of robot time, an absolute deadline on the
//   monotonic clock scaled by the robot clock's time scale, so the pace never drifts.
//   Lockstep: tick k + 1 goes out when the wheel command answering packet k has arrived, or
//   when the wait for it has run out (a miss).
// Either way a tick waits until the service has handled the one before it, so ticks never
// pile up in the mailbox; a pace that falls far behind starts afresh rather than bursting.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "worker/work.h"

class CSimDasTicker : public IWork {
public:
    static constexpr double TICK_MS = 20.0;
    // A tick that the service did not handle within this much real time (it is stopped, and
    // its user frames are dropped) no longer holds the next one back.
    static constexpr int HANDLED_WAIT_MS = 200;
    // Real time: this many ticks behind, the pace starts afresh.
    static constexpr int LATE_TICKS = 5;

    // Ticks go to `service`, from the service itself. `lockstepWaitMs` is robot time; 0 or less
    // selects real time.
    CSimDasTicker(const std::string& service, int lockstepWaitMs);

    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;

    // From the service thread: tick `sequence` has been stepped and its packet published.
    void TickHandled(int64_t sequence);
    // From the service thread: the wheel command answering the packet of `sequence` arrived.
    void CommandArrived(int64_t sequence);

    bool IsLockstep() const { return m_nLockstepWaitMs > 0; }
    int LockstepMisses() const { return m_nMisses; }
    int Restarts() const { return m_nRestarts; }

private:
    // Waits until `reached` holds, the ticker is stopped or `realUs` have passed; true when
    // `reached` holds and the ticker still runs.
    bool WaitFor(const std::function<bool()>& reached, int64_t realUs);
    bool Stopped();
    void SleepUntilDue(int64_t sequence, bool previousHandled, int64_t* startNs);

    std::string m_strService;
    int m_nLockstepWaitMs;
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    int64_t m_nHandled = -1;
    int64_t m_nCommanded = -1;
    bool m_bStop = false;
    std::atomic<int> m_nMisses{0};
    std::atomic<int> m_nRestarts{0};
};
