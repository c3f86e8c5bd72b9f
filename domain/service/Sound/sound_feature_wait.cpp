#include "Sound/sound_feature_wait.h"

#include "Sound/sound_codes.h"
#include "catalog/feature_ring.h"
#include "osal/task.h"

namespace {

constexpr int kPollMs = 50;

}  // namespace

bool SOUND_FeaturesPassed(int featureStart, int featureEnd, unsigned writeIndex) {
    const int size = static_cast<int>(FEATURE_RING_ENTRIES);
    const int span = SOUND_RingDistance(featureEnd, featureStart, size);
    const int lead =
        SOUND_RingDistance(featureEnd, static_cast<int>(writeIndex % FEATURE_RING_ENTRIES), size);
    return lead > span;
}

bool CFeatureRingReader::Open() {
    if (m_oRing.Open(FEATURE_RING_NAME) != 0)
        return false;
    if (m_oRing.GetAddress() == nullptr || m_oRing.GetSize() < static_cast<int>(sizeof(FEATURE_RING_T))) {
        m_oRing.Close();
        return false;
    }
    return true;
}

bool CFeatureRingReader::AwaitPast(int featureStart, int featureEnd, int boundMs) {
    const auto* pstRing = static_cast<const FEATURE_RING_T*>(m_oRing.GetAddress());
    if (pstRing == nullptr)
        return false;
    for (int waitedMs = 0;; waitedMs += kPollMs) {
        // The front end stores a frame before it moves the index past it.
        if (SOUND_FeaturesPassed(featureStart, featureEnd,
                                 __atomic_load_n(&pstRing->nWriteIndex, __ATOMIC_ACQUIRE)))
            return true;
        if (waitedMs >= boundMs)
            return false;
        TASK_Delay(kPollMs, 0);
    }
}
