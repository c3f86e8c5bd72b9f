#pragma once
// The time service "/time": periodic timers counted in ticks for every service, and the robot's
// wall clock. A timer is asked for by a subscription to the topic "Timer" (period in ticks,
// repeat count, the owner's timer id) and restarted, paused or removed by requests; each expiry
// reaches the owner as a user message whose id is the timer id. The worker "/TimerWork" ticks
// the service every "frequence" x 100 ms through its own mailbox, so all timer work runs on the
// service thread in order with the requests.
#include "service/iservice.h"
#include "time/time_service_timer.h"

class CParameterList;
class CTimeServiceMessage;
class CWorker;
class IDeviceDriver;

class CTimeService : public IService, private ITimerExpiry {
public:
    CTimeService();
    ~CTimeService() override;
    CTimeService(const CTimeService&) = delete;
    CTimeService& operator=(const CTimeService&) = delete;

    static void* CreateForName();

    // No effect: -99.
    int Initialize() override;
    // Reads "frequence" and "timerWorkerPriority", opens the clock and starts the ticker; 0.
    int Start() override;
    int Stop() override;
    // Stops the ticker, waits for its thread and closes the clock; 0.
    int Finalize() override;
    // -1 after a finalize frame, else 0.
    int OnReceive(AServiceMessage* message) override;
    void SetName(const char* name) override;
    const char* GetName() override;
    void SetParameterList(CParameterList* list) override;
    const char* GetParameterValue(const char* name) override;

private:
    void OnTimerExpiry(int service, int timerId) override;
    void HandleRequest(AServiceMessage* message);
    void SetDate(const char* text);
    int ReadIntegerParameter(const char* name, int fallback);

    char* m_pcName;
    CParameterList* m_poParameterList;
    CTimeServiceTimer m_oTimers;
    CWorker* m_poWorker;
    IDeviceDriver* m_poClock;
    // Carries the expiries to the timers' owners.
    CTimeServiceMessage* m_poExpiry;
};
