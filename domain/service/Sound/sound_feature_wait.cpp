/*
 * Decides when the front end's write index has left a keyword's features, and waits for that with
 * a time limit. The reader must be open before it can wait; an unopened ring without an address
 * gives false at once.
 */
#include "Sound/sound_feature_wait.h"

#include "Sound/sound_codes.h"
#include "catalog/feature_ring.h"
#include "catalog/voice_rings.h"
#include "osal/task.h"

namespace {

constexpr int kPollMs = 50;

}  // namespace

bool SOUND_FeaturesPassed(int featureStart, int featureEnd, unsigned writeIndex) {
    // Both distances are measured back from the end, which makes the wrap harmless. For 1000 to
    // 2000 the span is 1,000: index 1500 leads by 500 and waits, index 999 by 1,001 and passes.
    const uint32_t span = VOICERING_Distance(featureEnd, featureStart, FEATURE_RING_ENTRIES);
    const uint32_t lead = VOICERING_Distance(featureEnd, writeIndex, FEATURE_RING_ENTRIES);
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
        if (SOUND_FeaturesPassed(featureStart, featureEnd, VOICERING_LoadWriteIndex(&pstRing->nWriteIndex)))
            return true;
        // The index is read once more after the last delay, before giving up.
        if (waitedMs >= boundMs)
            return false;
        TASK_Delay(kPollMs, 0);
    }
}
