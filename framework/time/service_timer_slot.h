#pragma once
// One timer of the time service, identified by its owner's service id and the owner's timer id.

class CServiceTimerSlot {
public:
    CServiceTimerSlot(int service, int ticks, int period, int count, int timerId)
        : m_nService(service), m_nTicks(ticks), m_nPeriod(period), m_nCount(count), m_nTimerId(timerId) {}

    bool Is(int service, int timerId) const { return m_nService == service && m_nTimerId == timerId; }

    int m_nService;
    // Active list: ticks after the previous slot's expiry (the first slot: ticks left).
    // Paused list: ticks that were left until the expiry.
    int m_nTicks;
    int m_nPeriod;
    // Expiries still to come; a negative count never runs out, 0 marks a removed or finished timer.
    int m_nCount;
    // Also the message id of the expiries.
    int m_nTimerId;
};
