/*
 * Turns navigation requests into an effective level and, separately, into a forward-speed cap.
 * Update works from its argument, while ForwardCap reads the value stored by SetLastRequested, so
 * the caller has to supply both.
 */
#include "Motion/safe_mode.h"

namespace {

constexpr int kDockingRequest = 4;
constexpr int kDockingEffectiveLevel = 3;
// Cleaning mode in which the navigation's requests are not applied.
constexpr int kCleaningModeIgnoringRequests = 2;

}  // namespace

// The carpet level and the cleaning mode are settings and survive a reset.
void CSafeMode::Reset() {
    m_nSafeMode = 0;
    m_nRequested = 0;
    m_nLastRequested = 0;
    m_nDockingFlag = 0;
}

void CSafeMode::SetCarpetLevel(int level) {
    m_nCarpetLevel = (level < 0 || level > 3) ? 1 : level;
}

int CSafeMode::Update(int request, bool carpet) {
    if (request == kDockingRequest) {
        m_nSafeMode = kDockingEffectiveLevel;
        m_nDockingFlag = kDockingRequest;
    } else if (m_nCleaningMode == kCleaningModeIgnoringRequests) {
        m_nSafeMode = carpet ? m_nCarpetLevel : 0;
        m_nRequested = 0;
    } else {
        m_nDockingFlag = 0;
        // On carpet the higher level wins: carpet level 1 turns request 0 into 1 but leaves
        // request 2 at 2.
        m_nSafeMode = carpet && m_nCarpetLevel > request ? m_nCarpetLevel : request;
        m_nRequested = request;
    }
    return m_nSafeMode;
}

int CSafeMode::ForwardCap() const {
    switch (m_nLastRequested) {
        case 1:
            return 300;
        case 2:
            return 250;
        case 3:
            // While the docking flag is set, a last request of 3 is not capped.
            return m_nDockingFlag == 0 ? 200 : -1;
        default:
            return -1;
    }
}
