#pragma once
// The ticker of the time service: on the worker "/TimerWork" it sends the tick request to
// "/time" every interval, until it is finalized. Ticks queue in the time service's mailbox, so
// all timer work runs on the service thread. In a lockstep run the interval is counted on the
// robot clock that the simulator's packets carry (osal/host_lockstep.h).
#include <atomic>

#include "worker/work.h"

class CTimeServiceMessage;

class CTimerWorker : public IWork {
public:
    CTimerWorker() : m_nStop(0) {}

    // data: the tick interval as an int, in units of 100 ms (0 or less: 10).
    void DoProcess(const char* data, int length) override;
    // The ticker returns within one 100 ms unit of its interval.
    int DoFinalize() override;

private:
    void FollowRobotClock(long long intervalUs, CTimeServiceMessage* tick);

    std::atomic<int> m_nStop;
};
