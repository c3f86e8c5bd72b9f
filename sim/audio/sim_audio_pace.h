#pragma once
// The pace of a simulated sound device on the robot clock: the device moves its frames in units
// (a capture block, a playback period), and unit k is due k unit lengths of robot time after the
// start. Deadlines are taken from the start each time, never summed, so the pace never drifts
// from the robot clock (the machine's monotonic clock sped up by CLEANER_TIME_SCALE).
#include <cstdint>

class CSimAudioPace {
public:
    CSimAudioPace(int rate, double timeScale) : m_nRate(rate), m_dTimeScale(timeScale) {}

    void Start(int64_t nowNs, int unitFrames);
    // Units due at `nowNs` (0 before the first one).
    int64_t UnitsDue(int64_t nowNs) const;
    // Monotonic time at which unit `unit` becomes due.
    int64_t DeadlineNs(int64_t unit) const;
    int UnitFrames() const { return m_nUnitFrames; }

private:
    int m_nRate;
    double m_dTimeScale;
    int m_nUnitFrames = 1;
    int64_t m_nStartNs = 0;
};

// The machine's monotonic clock in nanoseconds.
int64_t SimAudioMonotonicNs();
