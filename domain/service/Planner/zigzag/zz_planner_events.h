#pragma once
// The nine events of the zigzag planner. Each is a process-wide object, created by the first
// change to it and deleted by CZZPlanner::Finalize. Run returns non-zero when the planner is to
// run its (new) current event at once, 0 when it waits for the next message.
#include "Planner/planner_event.h"

class CZZPlanner;

class AZZEvent {
public:
    virtual ~AZZEvent() {}
    virtual int GetID() = 0;
    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual int Run(CZZPlanner* planner) = 0;
};

// The singleton and the names of one event class.
template <class Event>
using TZZEvent = TPlannerEvent<Event, AZZEvent>;

// Sends the stop behaviour; the planner waits for the next command.
class CEventZZStop : public TZZEvent<CEventZZStop> {
public:
    static constexpr int m_nID = 1;
    static constexpr const char* m_pcNameEvent = "STOP";
    static constexpr const char* m_pcNameState = "WAITING";
    int Run(CZZPlanner* planner) override;
};

// Sends the zigzag from the goal with the planner's directions.
class CEventZZBeginZZBhvr : public TZZEvent<CEventZZBeginZZBhvr> {
public:
    static constexpr int m_nID = 2;
    static constexpr const char* m_pcNameEvent = "BEGIN_ZZBHVR";
    static constexpr const char* m_pcNameState = "ZZMOVING";
    int Run(CZZPlanner* planner) override;
};

// Plans over explored cells to the goal and sends path following; without a path the robot is
// taken to be trapped.
class CEventZZBeginPathFollowingBhvr : public TZZEvent<CEventZZBeginPathFollowingBhvr> {
public:
    static constexpr int m_nID = 3;
    static constexpr const char* m_pcNameEvent = "BEGIN_PATHFOLOWNGBHVR";
    static constexpr const char* m_pcNameState = "PFMOVING";
    int Run(CZZPlanner* planner) override;
};

// Looks for the start of the next zigzag; without one, asks the trap detector.
class CEventZZBeginZZRegionFinding : public TZZEvent<CEventZZBeginZZRegionFinding> {
public:
    static constexpr int m_nID = 4;
    static constexpr const char* m_pcNameEvent = "BEGIN_ZZREGIONFINDING";
    static constexpr const char* m_pcNameState = "PLANNING";
    int Run(CZZPlanner* planner) override;
};

// Sends the trap escape with the monitor's defaults.
class CEventZZBeginTrapBhvr : public TZZEvent<CEventZZBeginTrapBhvr> {
public:
    static constexpr int m_nID = 5;
    static constexpr const char* m_pcNameEvent = "BEGIN_TRAPRECOVERY";
    static constexpr const char* m_pcNameState = "ESCAPING";
    int Run(CZZPlanner* planner) override;
};

// Asks the trap monitor on each periodic response of the trap escape.
class CEventZZCheckTrapMonitor : public TZZEvent<CEventZZCheckTrapMonitor> {
public:
    static constexpr int m_nID = 6;
    static constexpr const char* m_pcNameEvent = "CHECK_TRAPRECOVERY";
    static constexpr const char* m_pcNameState = "ESCAPING";
    int Run(CZZPlanner* planner) override;

private:
    // The last region class sent with a trap escape; -1 at first, never reset.
    static int m_nLastTrapCondition;
};

// Reports the end of the cleaning.
class CEventZZCompleteZZCleaning : public TZZEvent<CEventZZCompleteZZCleaning> {
public:
    static constexpr int m_nID = 7;
    static constexpr const char* m_pcNameEvent = "COMPLETE_ZZCLEANING";
    static constexpr const char* m_pcNameState = "WAITING";
    int Run(CZZPlanner* planner) override;
};

// Reports a trap escape that ran out of time in a small region.
class CEventZZCleaningExceptionTimeOut : public TZZEvent<CEventZZCleaningExceptionTimeOut> {
public:
    static constexpr int m_nID = 8;
    static constexpr const char* m_pcNameEvent = "EXCEPTION_TIMEOUT";
    static constexpr const char* m_pcNameState = "EXCEPTION";
    int Run(CZZPlanner* planner) override;
};

// Reports a trap escape that ran out of time in a large region.
class CEventZZCleaningExceptionOneRound : public TZZEvent<CEventZZCleaningExceptionOneRound> {
public:
    static constexpr int m_nID = 9;
    static constexpr const char* m_pcNameEvent = "EXCEPTION_ONEROUND";
    static constexpr const char* m_pcNameState = "EXCEPTION";
    int Run(CZZPlanner* planner) override;
};

// Deletes the nine event objects.
void ZZEVENT_DestroyAll();
