#pragma once
// NTimer measures elapsed wall-clock or processor time between start and stop (or now).
#include <sys/time.h>
#include <sys/times.h>

enum NTimerType {
    eNTIMER_USER = 0,
    eNTIMER_SYSTEM = 1,
    eNTIMER_WALL = 2,
    eNTIMER_USER_WITH_CHILDREN = 3,
    eNTIMER_SYSTEM_WITH_CHILDREN = 4,
};

class NTimer {
public:
    NTimer();
    virtual ~NTimer() {}

    // Starting a running timer starts it again.
    void start();
    void stop();
    bool running() const { return m_bRunning; }
    // Seconds between start and stop, or start and now while running; any other type is wall time.
    double elapsed(NTimerType type) const;

private:
    bool m_bRunning;
    bool m_bStarted;
    struct tms m_stStartTimes;
    struct tms m_stStopTimes;
    struct timeval m_stStartWall;
    struct timeval m_stStopWall;
};
