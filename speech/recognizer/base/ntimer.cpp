/*
 * Takes processor and wall-clock readings at start and stop and turns their differences into
 * seconds. start must come before elapsed, which otherwise throws. stop is optional, since elapsed
 * on a running timer reads the clocks itself.
 */
#include "base/ntimer.h"

#include <unistd.h>

#include "base/nerror.h"

namespace {

// Clock-tick differences are taken as signed 32-bit numbers, as on the robot.
double Ticks(clock_t nEnd, clock_t nStart) {
    // Unsigned subtraction wraps, so a counter that passes 2^31 still gives the right small
    // difference: 0x80000001 - 0x7FFFFFFF is 2 ticks.
    const int nDelta = static_cast<int>(static_cast<unsigned int>(nEnd) - static_cast<unsigned int>(nStart));
    return static_cast<double>(nDelta) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

NTimer::NTimer()
    : m_bRunning(false),
      m_bStarted(false),
      m_stStartTimes(),
      m_stStopTimes(),
      m_stStartWall(),
      m_stStopWall() {}

void NTimer::start() {
    times(&m_stStartTimes);
    gettimeofday(&m_stStartWall, nullptr);
    m_bStarted = true;
    m_bRunning = true;
}

void NTimer::stop() {
    // A second stop must not move the end of an interval that is already closed.
    if (!m_bRunning)
        return;
    times(&m_stStopTimes);
    gettimeofday(&m_stStopWall, nullptr);
    m_bRunning = false;
}

double NTimer::elapsed(NTimerType type) const {
    if (!m_bStarted)
        Error::chuck("NTimer::elapsed(): timer not started, cannot call elapsed");
    // Readings go into copies, so a call on a running timer leaves the stored stop alone.
    struct tms stEnd = m_stStopTimes;
    struct timeval stEndWall = m_stStopWall;
    if (m_bRunning) {
        times(&stEnd);
        gettimeofday(&stEndWall, nullptr);
    }
    switch (type) {
        case eNTIMER_USER:
            return Ticks(stEnd.tms_utime, m_stStartTimes.tms_utime);
        case eNTIMER_SYSTEM:
            return Ticks(stEnd.tms_stime, m_stStartTimes.tms_stime);
        case eNTIMER_USER_WITH_CHILDREN:
            return Ticks(stEnd.tms_utime + stEnd.tms_cutime,
                         m_stStartTimes.tms_utime + m_stStartTimes.tms_cutime);
        case eNTIMER_SYSTEM_WITH_CHILDREN:
            return Ticks(stEnd.tms_stime + stEnd.tms_cstime,
                         m_stStartTimes.tms_stime + m_stStartTimes.tms_cstime);
        default:
            // The microsecond part may be negative and the sum still holds: from 1.9 s to 3.1 s
            // gives 2 - 0.8 = 1.2.
            return static_cast<double>(stEndWall.tv_sec - m_stStartWall.tv_sec) +
                   static_cast<double>(stEndWall.tv_usec - m_stStartWall.tv_usec) / 1000000.0;
    }
}
