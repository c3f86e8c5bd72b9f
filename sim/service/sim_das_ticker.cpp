/*
 * Sends numbered ticks to one service and holds each one back until its pacing conditions are met.
 * DoProcess runs the loop on the worker thread, while the service thread reports back through
 * TickHandled and CommandArrived, which store the sequence under m_oLock and wake WaitFor. A
 * settled lockstep run polls the shared frame counts instead and drops to the wait for commands
 * when that fails. DoFinalize raises the stop flag, which these waits check and the loop tests
 * before it goes on to a tick.
 */
#include "service/sim_das_ticker.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "message/lockstep_report.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "osal/host_lockstep.h"
#include "port/port.h"
#include "service/sim_das_request.h"

namespace {

// Has to read the same clock as clock_nanosleep in SleepUntilDue, because its values become that
// call's absolute deadline.
int64_t MonotonicNs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

CSimDasTicker::CSimDasTicker(const std::string& service, int lockstepWaitMs, int services, bool keepTime)
    : m_strService(service), m_nLockstepWaitMs(lockstepWaitMs), m_nServices(services), m_bKeepTime(keepTime) {}

// Returns only once Stopped() holds. Tick 0 has no predecessor, so it skips the waits for handling
// and command.
void CSimDasTicker::DoProcess(const char*, int) {
    AServiceMessage tick(m_strService.c_str(), m_strService.c_str(), 0);
    const int64_t lockstepUs = HOST_ScaleDelayUs(static_cast<long long>(m_nLockstepWaitMs) * 1000);
    m_bSettlePaced = IsLockstep() && HOST_LockstepPending() >= 0;
    // A stop makes these waits return false too, but it is no fallback: the flag then keeps its
    // value for IsSettlePaced.
    if (m_bSettlePaced && (!WaitForStart() || !WaitUntilSettled(SETTLED_START_MS)) && !Stopped()) {
        m_bSettlePaced = false;
    }
    // Taken after the start-up waits, so their length does not count as lateness and tick 0 is due
    // at once.
    int64_t startNs = MonotonicNs();
    for (int64_t sequence = 0;; ++sequence) {
        bool handled = true;
        if (sequence > 0 && m_bSettlePaced) {
            // The tick is a counted frame like any other: once the program has settled it has
            // been handled too, however long a busy machine took to get to it. (A time-out here
            // would send the next tick while this one's wheel command is still on its way.)
            if (!WaitUntilSettled(0) && !Stopped()) {
                // From the next tick on the loop takes the branch below; the failed wait itself
                // counts as one miss.
                m_bSettlePaced = false;
                ++m_nMisses;
            }
        } else if (sequence > 0) {
            const int64_t previous = sequence - 1;
            handled = WaitFor([&] { return m_nHandled >= previous; }, HANDLED_WAIT_MS * 1000LL);
            // Only a handled tick is worth a wait for its command; one that timed out above adds
            // neither a second wait nor a miss.
            if (IsLockstep() && handled &&
                !WaitFor([&] { return m_nCommanded >= previous; }, lockstepUs) && !Stopped()) {
                ++m_nMisses;
            }
        }
        if (Stopped()) {
            return;
        }
        if (!IsLockstep() || m_bKeepTime) {
            SleepUntilDue(sequence, handled, &startNs);
        }
        tick.SendMessage(eSIMDAS_TICK, static_cast<int>(sequence), 0, IPort::IPORT_INFINITE_TIMEOUT);
    }
}

// Computes each deadline from the start and the sequence, not from the previous tick, so rounding
// and late wake-ups do not add up. At time scale 2 the period is 10 ms, and tick 50 is due 500 ms
// after the start.
void CSimDasTicker::SleepUntilDue(int64_t sequence, bool previousHandled, int64_t* startNs) {
    const double periodNs = TICK_MS * 1e6 / HOST_GetTimeScale();
    int64_t due = *startNs + std::llround(static_cast<double>(sequence) * periodNs);
    const int64_t now = MonotonicNs();
    // Moves the start so that this tick is due now. At scale 1, tick 100 is due at 2000 ms;
    // reached at 2150 ms it is more than 100 ms late, so the start moves by 150 ms and tick 101
    // follows 20 ms later. A smaller delay keeps the start, and the next ticks catch up.
    if (now - due > std::llround(LATE_TICKS * periodNs)) {
        *startNs = now - std::llround(static_cast<double>(sequence) * periodNs);
        // A stopped service drops its ticks; only a running one falls behind.
        m_nRestarts += previousHandled ? 1 : 0;
        return;
    }
    struct timespec deadline;
    deadline.tv_sec = static_cast<time_t>(due / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(due % 1000000000LL);
    // The call returns its error instead of setting errno. With an absolute deadline, repeating it
    // after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// With a service count of 0 this returns true without waiting.
bool CSimDasTicker::WaitForStart() {
    // A busy machine starts the services slowly: only a wait in which none of them started
    // gives up, however long they take all together.
    int64_t progressNs = MonotonicNs();
    int started = HOST_LockstepStartedServices();
    while (started < m_nServices) {
        if (Stopped()) {
            return false;
        }
        if (MonotonicNs() - progressNs > SETTLE_GIVE_UP_MS * 1000000LL) {
            LOCKSTEP_Report("%s: %d of %d services started, none for %d ms; the pace falls back to the "
                            "wheel commands",
                            m_strService.c_str(), started, m_nServices, SETTLE_GIVE_UP_MS);
            return false;
        }
        const int now = HOST_LockstepStartedServices();
        if (now != started) {
            started = now;
            progressNs = MonotonicNs();
        }
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// Polls the shared counts. A quietMs of 0 succeeds at the first look that finds nothing pending.
bool CSimDasTicker::WaitUntilSettled(int quietMs) {
    int64_t progressNs = MonotonicNs();
    long long handled = HOST_LockstepHandledFrames();
    int64_t quietSinceNs = -1;
    for (int spins = 0;; ++spins) {
        if (Stopped()) {
            return false;
        }
        const int64_t nowNs = MonotonicNs();
        const long long pending = HOST_LockstepPending();
        if (pending < 0) {
            LOCKSTEP_Report("%s: the turns ended, the pace falls back to the wheel commands",
                            m_strService.c_str());
            return false;
        }
        // A single pending frame restarts the quiet period, so the whole of quietMs has to pass
        // without one being seen.
        if (pending > 0) {
            quietSinceNs = -1;
        } else if (quietSinceNs < 0) {
            quietSinceNs = nowNs;
        }
        if (quietSinceNs >= 0 && nowNs - quietSinceNs >= quietMs * 1000000LL) {
            return true;
        }
        // A busy machine settles slowly, and a handler may take long: only a wait in which no
        // frame was handled and no living service held the turn gives up.
        const long long handledNow = HOST_LockstepHandledFrames();
        if (handledNow != handled) {
            handled = handledNow;
            progressNs = nowNs;
        } else if (nowNs - progressNs > SETTLE_GIVE_UP_MS * 1000000LL) {
            // Giving up takes both signs: no change in the handled count, and no working holder of
            // the turn. With a working holder the clock restarts for another full period.
            if (!HOST_LockstepHolderWorks()) {
                LOCKSTEP_Report("%s: no frame handled for %d ms with %lld pending, the pace falls back "
                                "to the wheel commands",
                                m_strService.c_str(), SETTLE_GIVE_UP_MS, pending);
                return false;
            }
            LOCKSTEP_Report("%s: no frame handled for %d ms with %lld pending; waiting on", m_strService.c_str(),
                            SETTLE_GIVE_UP_MS, pending);
            progressNs = nowNs;
        }
        // Most packets settle within tens of microseconds: spin briefly, then poll gently.
        if (spins < 100) {
            sched_yield();
        } else {
            const struct timespec pause = {0, 50000};
            nanosleep(&pause, nullptr);
        }
    }
}

// The condition is evaluated with m_oLock held, so it may read m_nHandled and m_nCommanded but
// must not take the lock itself. A stop wins even when the condition holds.
bool CSimDasTicker::WaitFor(const std::function<bool()>& reached, int64_t realUs) {
    std::unique_lock<std::mutex> lock(m_oLock);
    return m_oChanged.wait_for(lock, std::chrono::microseconds(realUs), [&] {
        return m_bStop || reached();
    }) && !m_bStop;
}

bool CSimDasTicker::Stopped() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_bStop;
}

int CSimDasTicker::DoFinalize() {
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_bStop = true;
    }
    m_oChanged.notify_all();
    return 0;
}

// The value changes under the lock so that a waiter cannot miss it between its check and its
// sleep.
void CSimDasTicker::TickHandled(int64_t sequence) {
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_nHandled = sequence;
    }
    m_oChanged.notify_all();
}

void CSimDasTicker::CommandArrived(int64_t sequence) {
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_nCommanded = sequence;
    }
    m_oChanged.notify_all();
}
