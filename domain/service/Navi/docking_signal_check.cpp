/*
 * Counts the sensor packets in which docking beams were seen and decides at the end of fixed
 * windows of 20 or 50 packets whether there were enough. The counts live in the structure the
 * object points to, so they last from call to call.
 */
#include "Navi/docking_signal_check.h"

namespace {

constexpr int kShortWindow = 20;
constexpr int kLongWindow = 50;
constexpr int kNeeded = 2;

DockingSignalWindows_t g_stWindows = {0, 0, 0, 0, 0};

}  // namespace

CDockingSignalCheck::CDockingSignalCheck() : m_pstWindows(&g_stWindows) {}

void CDockingSignalCheck::ClearSearch() {
    m_pstWindows->nNear = 0;
    m_pstWindows->nFar = 0;
    m_pstWindows->nShortWindow = 0;
    m_pstWindows->nLongWindow = 0;
}

uint32_t CDockingSignalCheck::GetDockingWord(const unsigned char* word) {
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot
    // overflow a signed int.
    return static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
           static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
}

int CDockingSignalCheck::CheckDockingSignalSearch(unsigned char* word, bool reset) {
    DockingSignalWindows_t& c = *m_pstWindows;
    if (reset || word == nullptr) {
        ClearSearch();
        return 0;
    }
    const uint32_t w = GetDockingWord(word);
    if ((w & DOCKING_ANY_NEAR_MASK) != 0)
        ++c.nNear;
    if ((w & DOCKING_ANY_FAR_MASK) != 0)
        ++c.nFar;
    // Judged only on the 20th packet. The windows do not slide: near beams in packets 20 and 21
    // fall into different windows and do not add up.
    if (++c.nShortWindow >= kShortWindow) {
        c.nShortWindow = 0;
        const int nNear = c.nNear;
        c.nNear = 0;
        if (nNear >= kNeeded) {
            ClearSearch();
            return 1;
        }
    }
    if (++c.nLongWindow >= kLongWindow) {
        c.nLongWindow = 0;
        if (c.nFar >= kNeeded) {
            // A hit clears everything, so the next one needs new beams.
            ClearSearch();
            return 1;
        }
        c.nFar = 0;
    }
    return 0;
}

int CDockingSignalCheck::CheckDockingCenterSignal(unsigned char* word, bool reset) {
    DockingSignalWindows_t& c = *m_pstWindows;
    if (reset || word == nullptr) {
        c.nCenter = 0;
        c.nShortWindow = 0;
        return 0;
    }
    if ((GetDockingWord(word) & DOCKING_CENTER_NEAR_MASK) != 0)
        ++c.nCenter;
    if (++c.nShortWindow >= kShortWindow) {
        c.nShortWindow = 0;
        const int nCenter = c.nCenter;
        c.nCenter = 0;
        if (nCenter >= kNeeded)
            return 1;
    }
    return 0;
}
