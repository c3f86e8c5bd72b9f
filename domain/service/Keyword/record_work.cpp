#include "Keyword/record_work.h"

#include "Keyword/keyword_rings.h"
#include "driver/record_device_driver.h"
#include "library/navi_print.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"
#include "osal/task.h"

namespace {
// A failed read waits this long before the next: a dead device must not make a busy loop.
constexpr int kRetryMs = 25;
// The longest a read waits for the next block, so that a stop is seen within one poll even while
// no audio comes (a simulated microphone whose clock stands while the service stops).
constexpr int kPollMs = 20;
}  // namespace

void CRecordWork::DoProcess(const char*, int) {
    NAVI_Print("[CRecordWork::DoProcess] +++++(%d)\n", __atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE));
    __atomic_store_n(&m_nRunning, 1, __ATOMIC_RELEASE);
    bool bFailing = false;
    while (__atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE) == 1) {
        const int nResult =
            m_poDevice != nullptr ? m_poDevice->Read(m_pcRing, KEYWORD_PCM_BLOCK, kPollMs) : -1;
        if (nResult >= 0) {
            // A block is in the ring (not a time-out without one): the jobs that follow it look.
            if (nResult == 0)
                HOST_LockstepTellNews();
            bFailing = false;
            continue;
        }
        // Logged once per run of failures, each retried a period later.
        if (!bFailing)
            NAVI_PrintAt(eDEBG_ERROR,
                         "[CRecordWork::DoProcess] capture read failed (%d): retrying every %d ms\n", nResult,
                         kRetryMs);
        bFailing = true;
        TASK_Delay(kRetryMs, 0);
    }
    NAVI_Print("[CRecordWork::DoProcess] -----(%d)\n", __atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE));
}

int CRecordWork::DoFinalize() {
    KEYWORD_StopJob("CRecordWork", &m_nRunning);
    return 0;
}
