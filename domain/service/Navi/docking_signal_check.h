#pragma once
// Docking-signal windows that the behaviours watching for the dock test once per sensor packet.
// Unless a behaviour keeps counters of its own, the counters are process-wide and shared by
// every object; the 20-packet window counter is shared by both checks.
#include <cstdint>

// Beams in the docking word: per receiver byte, bits 0/1 side beam A near/far, 2/3 centre beam
// near/far, 4/5 side beam B near/far.
constexpr uint32_t DOCKING_CENTER_NEAR_MASK = 0x04040404;
constexpr uint32_t DOCKING_ANY_NEAR_MASK = 0x55555555;
constexpr uint32_t DOCKING_ANY_FAR_MASK = 0xAAAAAAAA;

// Beams seen so far in the current windows and the packets counted in each window.
struct DockingSignalWindows_t {
    int nNear;
    int nFar;
    int nCenter;
    int nShortWindow;  // shared by both checks
    int nLongWindow;
};

class CDockingSignalCheck {
public:
    // The four receiver bytes as one little-endian word.
    static uint32_t GetDockingWord(const unsigned char* word);

    // On the process-wide counters...
    CDockingSignalCheck();
    // ...or on counters the caller keeps (not owned).
    explicit CDockingSignalCheck(DockingSignalWindows_t* windows) : m_pstWindows(windows) {}
    virtual ~CDockingSignalCheck() = default;

    // `word`: the four docking-receiver bytes of the sensor packet. 1 when near beams were seen
    // in two packets of a 20-packet window, or far beams in two packets of a 50-packet window;
    // `reset` clears the counters and returns 0.
    int CheckDockingSignalSearch(unsigned char* word, bool reset);
    // 1 when the centre beam was seen near in two packets of a 20-packet window.
    int CheckDockingCenterSignal(unsigned char* word, bool reset);

private:
    void ClearSearch();

    DockingSignalWindows_t* m_pstWindows;
};
