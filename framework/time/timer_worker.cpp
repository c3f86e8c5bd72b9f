#include "time/timer_worker.h"

#include <cstring>

#include "message/time_service_message.h"
#include "osal/task.h"

namespace {

constexpr int kDefaultInterval = 10;
constexpr int kIntervalUnitMs = 100;

}  // namespace

void CTimerWorker::DoProcess(const char* data, int length) {
    int nInterval = 0;
    if (data != nullptr && length >= static_cast<int>(sizeof(nInterval)))
        memcpy(&nInterval, data, sizeof(nInterval));
    if (nInterval <= 0)
        nInterval = kDefaultInterval;
    CTimeServiceMessage oTick("/time", "/time");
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
