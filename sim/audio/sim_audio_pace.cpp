/*
 * Converts between monotonic time and due units, both reckoned from the one start time, so Start
 * comes before either query.
 */
#include "audio/sim_audio_pace.h"

#include <time.h>

#include <cmath>

namespace {
constexpr double kNsPerSecond = 1e9;
}

void CSimAudioPace::Start(int64_t nowNs, int unitFrames) {
    m_nStartNs = nowNs;
    // A zero length would put every deadline at the start, and the first loop in UnitsDue would
    // never end.
    m_nUnitFrames = unitFrames > 0 ? unitFrames : 1;
}

int64_t CSimAudioPace::DeadlineNs(int64_t unit) const {
    const long double unitNs =
        static_cast<long double>(m_nUnitFrames) * kNsPerSecond / m_nRate / m_dTimeScale;
    // Rounded up once, after multiplying: at 16000 Hz and scale 7, 400 frames last 3571428.57 ns,
    // so unit 1 falls due at 3571429.
    return m_nStartNs + static_cast<int64_t>(std::ceil(static_cast<long double>(unit) * unitNs));
}

int64_t CSimAudioPace::UnitsDue(int64_t nowNs) const {
    if (nowNs < m_nStartNs)
        return 0;
    const long double elapsed = static_cast<long double>(nowNs - m_nStartNs);
    int64_t nUnits = static_cast<int64_t>(elapsed * m_dTimeScale * m_nRate /
                                          (static_cast<long double>(m_nUnitFrames) * kNsPerSecond));
    // The division may round either way: settle on the deadlines themselves.
    while (DeadlineNs(nUnits + 1) <= nowNs)
        ++nUnits;
    while (nUnits > 0 && DeadlineNs(nUnits) > nowNs)
        --nUnits;
    return nUnits;
}

int64_t SimAudioMonotonicNs() {
    struct timespec now = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
