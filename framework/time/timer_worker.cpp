#include "time/timer_worker.h"

#include <time.h>

#include <cstring>

#include "message/time_service_message.h"
#include "osal/host_lockstep.h"
#include "osal/task.h"

namespace {

constexpr int kDefaultInterval = 10;
constexpr int kIntervalUnitMs = 100;
// How often a lockstep ticker looks at the robot clock: the packets wait for its tick, so this is
// at most the delay it adds per interval.
constexpr long kRobotClockPollNs = 200000;

}  // namespace

// Lockstep: the ticks fall due at whole intervals of the robot clock, and each is sent before the
// next due time is published (the pace counts a due tick as pending until then). A due tick goes
// once the program has settled after the packet (it alone is pending), so that the expiries
// always meet the same frames, whenever this thread looks.
void CTimerWorker::FollowRobotClock(long long intervalUs, CTimeServiceMessage* tick) {
    long long due = (HOST_LockstepRobotTime() / intervalUs + 1) * intervalUs;
    HOST_LockstepTimerDue(due);
    const struct timespec pause = {0, kRobotClockPollNs};
    while (m_nStop == 0) {
        if (HOST_LockstepRobotTime() < due || HOST_LockstepPending() > 1) {
            nanosleep(&pause, nullptr);
            continue;
        }
        tick->UpdateTimerTick();
        due += intervalUs;
        HOST_LockstepTimerDue(due);
    }
    HOST_LockstepTimerDue(-1);
}

void CTimerWorker::DoProcess(const char* data, int length) {
    int nInterval = 0;
    if (data != nullptr && length >= static_cast<int>(sizeof(nInterval)))
        memcpy(&nInterval, data, sizeof(nInterval));
    if (nInterval <= 0)
        nInterval = kDefaultInterval;
    CTimeServiceMessage oTick("/time", "/time");
    if (HOST_LockstepRobotTime() >= 0) {
        FollowRobotClock(static_cast<long long>(nInterval) * kIntervalUnitMs * 1000, &oTick);
        return;
    }
    while (m_nStop == 0) {
        // The interval is slept 100 ms at a time through the OS layer's delay (which follows the
        // robot clock's time scale), so that a finalize waits for one unit, not a whole interval.
        for (int i = 0; i < nInterval && m_nStop == 0; ++i)
            TASK_Delay(kIntervalUnitMs, 0);
        if (m_nStop != 0)
            break;
        oTick.UpdateTimerTick();
    }
}

int CTimerWorker::DoFinalize() {
    m_nStop = 1;
    return 0;
}
