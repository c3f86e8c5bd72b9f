#include "Keyword/keyword_rings.h"

#include "library/navi_print.h"
#include "osal/host_lockstep.h"
#include "osal/task.h"

void KEYWORD_StoreWriteIndex(uint32_t* writeIndex, uint32_t value) {
    __atomic_store_n(writeIndex, value, __ATOMIC_RELEASE);
}

uint32_t KEYWORD_Ahead(uint32_t position, uint32_t ahead, uint32_t size) {
    const uint32_t sum = position + ahead;
    return sum >= size ? sum - size : sum;
}

bool KEYWORD_WaitFor(const uint32_t* writeIndex, uint32_t position, uint32_t count, uint32_t size,
                     const int32_t* running) {
    while (__atomic_load_n(running, __ATOMIC_ACQUIRE) == 1) {
        // The news is read before the ring: whatever is told after this look wakes the wait.
        const long long news = HOST_LockstepNewsSeen();
        if (VOICERING_Distance(VOICERING_LoadWriteIndex(writeIndex), position, size) >= count)
            return true;
        if (news < 0 || !HOST_LockstepAwaitNews(news))
            TASK_Delay(KEYWORD_POLL_MS, 0);
    }
    return false;
}

void KEYWORD_StopJob(const char* job, int32_t* running) {
    NAVI_Print("[%s::DoFinalize] finalize+++++(%d)\n", job, __atomic_load_n(running, __ATOMIC_ACQUIRE));
    __atomic_store_n(running, 0, __ATOMIC_RELEASE);
    HOST_LockstepTellNews();
    NAVI_Print("[%s::DoFinalize] finalize-----(%d)\n", job, __atomic_load_n(running, __ATOMIC_ACQUIRE));
}

uint32_t KEYWORD_PcmStart(const RECORD_RING_T* ring) {
    return VOICERING_Distance(VOICERING_LoadWriteIndex(&ring->nWriteIndex), KEYWORD_PCM_BLOCK,
                              RECORD_RING_FRAMES);
}

uint32_t KEYWORD_FeatureStart(const FEATURE_RING_T* ring) {
    return VOICERING_Distance(VOICERING_LoadWriteIndex(&ring->nWriteIndex), FEATURE_RING_FRAME_VALUES,
                              FEATURE_RING_ENTRIES);
}

void KEYWORD_AppendFrame(FEATURE_RING_T* ring, const float* normalised, const float* raw, int count,
                         uint32_t stamp) {
    // The only writer: its own index needs no acquire.
    uint32_t index = __atomic_load_n(&ring->nWriteIndex, __ATOMIC_RELAXED) % FEATURE_RING_ENTRIES;
    for (int i = 0; i < count; ++i) {
        ring->asEntries[index].fNormalised = normalised[i];
        ring->asEntries[index].fRaw = raw[i];
        index = KEYWORD_Ahead(index, 1, FEATURE_RING_ENTRIES);
        if (i + 1 < count)
            KEYWORD_StoreWriteIndex(&ring->nWriteIndex, index);
    }
    // The stamp goes out with the frame's last entry, so that a reader of the stamp at the write
    // index never sees the one an older frame left there. Positions up to 479,999 are exact in a
    // float.
    ring->asEntries[index].fPcmStamp = static_cast<float>(stamp);
    KEYWORD_StoreWriteIndex(&ring->nWriteIndex, index);
    HOST_LockstepTellNews();
}
