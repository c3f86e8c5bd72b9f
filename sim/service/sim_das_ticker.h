#pragma once
// The pace of the simulated robot: on its own worker thread it sends "/DAS" one tick message
// per sensor packet, and the service steps the world when the message arrives, so the world
// and every command stay on the service thread.
//   Real time: tick k is due at start + k x 20 ms of robot time, an absolute deadline on the
//   monotonic clock scaled by the robot clock's time scale, so the pace never drifts.
//   Lockstep: tick k + 1 goes out when the robot program has settled after packet k: every
//   frame sent to a service has been handled (osal/host_lockstep.h), so that what the program
//   does with a packet never depends on how fast it ran. The first tick waits until the run's
//   services have all started and the program has then been settled for a while. A run without
//   the shared count (or one whose program never settles) paces on the wheel command answering
//   packet k instead, or on the wait for it running out (a miss). The robot clock is then the
//   packets' time, so it runs as fast as the machine allows; a run that people or peers outside
//   it take part in (a phone, a browser: on the wall clock) keeps its ticks to the real-time
//   deadlines too, so that the robot's time-outs for them hold.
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
    // Real time and the wheel-command pace: a tick that the service did not handle within this
    // much real time (it is stopped, and its user frames are dropped) no longer holds the next
    // one back. The settled pace waits for the tick's handling as for any frame.
    static constexpr int HANDLED_WAIT_MS = 200;
    // Real time: this many ticks behind, the pace starts afresh.
    static constexpr int LATE_TICKS = 5;
    // Lockstep: the program must have been settled this long (real ms) before the first tick,
    // so that every service has started and subscribed.
    static constexpr int SETTLED_START_MS = 500;
    // Lockstep: a program that has handled no frame for this much real time while frames are
    // pending, with no living service holding the turn, never settles (a frame went to a
    // service that is gone): the pace falls back to the wheel commands. A service that holds
    // the turn that long is waited for, with a line in the log each time.
    static constexpr int SETTLE_GIVE_UP_MS = 20000;

    // Ticks go to `service`, from the service itself. `lockstepWaitMs` is robot time; 0 or less
    // selects real time. A lockstep run's first tick waits for `services` services to have
    // started; with `keepTime` its ticks wait for their real-time deadlines as well.
    CSimDasTicker(const std::string& service, int lockstepWaitMs, int services = 0, bool keepTime = false);

    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;

    // From the service thread: tick `sequence` has been stepped and its packet published.
    void TickHandled(int64_t sequence);
    // From the service thread: the wheel command answering the packet of `sequence` arrived.
    void CommandArrived(int64_t sequence);

    bool IsLockstep() const { return m_nLockstepWaitMs > 0; }
    // Lockstep paced on the program's settling; false once it fell back to the wheel commands.
    bool IsSettlePaced() const { return m_bSettlePaced.load(); }
    int LockstepMisses() const { return m_nMisses; }
    int Restarts() const { return m_nRestarts; }

private:
    // Waits until `reached` holds, the ticker is stopped or `realUs` have passed; true when
    // `reached` holds and the ticker still runs.
    bool WaitFor(const std::function<bool()>& reached, int64_t realUs);
    bool Stopped();
    void SleepUntilDue(int64_t sequence, bool previousHandled, int64_t* startNs);
    // Waits until no frame is pending and none has been for `quietMs`; false when stopped, or
    // when the wait gave up (the pace then falls back to the wheel commands).
    bool WaitUntilSettled(int quietMs);
    // Waits until the run's services have started; false when stopped or given up.
    bool WaitForStart();

    std::string m_strService;
    int m_nLockstepWaitMs;
    int m_nServices;
    bool m_bKeepTime;
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    int64_t m_nHandled = -1;
    int64_t m_nCommanded = -1;
    bool m_bStop = false;
    std::atomic<bool> m_bSettlePaced{false};
    std::atomic<int> m_nMisses{0};
    std::atomic<int> m_nRestarts{0};
};
