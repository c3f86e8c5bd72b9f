#pragma once
// The timers of the time service, counted in ticks. Running timers wait in a delta list ordered
// by expiry, each holding the ticks after its predecessor's expiry, so that one tick touches only
// the front. Paused, removed and finished timers are parked and re-used when their owner adds
// the same timer again. Each (owner, timer id) has at most one slot.
#include <list>

#include "time/service_timer_slot.h"

// Where expiries go: the time service sends them to their owners.
class ITimerExpiry {
public:
    virtual ~ITimerExpiry() {}
    virtual void OnTimerExpiry(int service, int timerId) = 0;
};

enum {
    eTIMER_NOT_RUNNING = -1,
    // A period of 0 or less would never expire and would hold back every timer behind it.
    eTIMER_BAD_PERIOD = -2,
};

class CTimeServiceTimer {
public:
    explicit CTimeServiceTimer(ITimerExpiry* expiry);
    ~CTimeServiceTimer();
    CTimeServiceTimer(const CTimeServiceTimer&) = delete;
    CTimeServiceTimer& operator=(const CTimeServiceTimer&) = delete;

    // Starts the timer: a running one starts over with the new values; a paused one resumes with
    // the ticks it had left, its own period and count; a removed or finished one, or a new one,
    // expires after `period` ticks. 0, or eTIMER_BAD_PERIOD (nothing changes).
    int AddService(int service, int period, int count, int timerId);
    // Restarts the timer with the new period and count. 0; eTIMER_NOT_RUNNING when the timer
    // was unknown (it is started) or `count` is 0 (it expires once more at its old time and is
    // then parked); eTIMER_BAD_PERIOD (nothing changes).
    int ResetService(int service, int period, int count, int timerId);
    // Parks a running timer with the ticks it has left. 0, or eTIMER_NOT_RUNNING.
    int PauseService(int service, int period, int count, int timerId);
    // Stops the timer for good: it is parked as removed, and a later AddService starts it afresh.
    void RemoveService(int service, int timerId);
    // One tick: expiries are reported in list order, then repeating timers go back in line.
    void UpdateService();
    void RemoveAllService();

    // Puts a slot whose ticks are the ticks until its expiry into the active list, behind the
    // slots that expire at the same tick.
    void InsertService(CServiceTimerSlot* slot);
    // Unlinks the active slot of the timer; its ticks become the ticks left. Null when none.
    CServiceTimerSlot* ExtractService(int service, int timerId);
    void InsertPausedService(CServiceTimerSlot* slot);
    // Unlinks the parked slot of the timer; null when none.
    CServiceTimerSlot* FindPausedService(int service, int timerId);

    int GetActiveCount() const { return static_cast<int>(m_lstActive.size()); }
    int GetPausedCount() const { return static_cast<int>(m_lstPaused.size()); }

private:
    std::list<CServiceTimerSlot*> m_lstActive;
    std::list<CServiceTimerSlot*> m_lstPaused;
    ITimerExpiry* m_poExpiry;
};
