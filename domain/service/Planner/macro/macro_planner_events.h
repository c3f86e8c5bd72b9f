#pragma once
// The six events of the macro planner. Each is a process-wide object, created by the first
// change to it and deleted with the planner's events. Run returns 1 when the planner is to run
// its (new) current event at once, 0 when it waits for the next message.
#include "Planner/planner_event.h"

class CMacroPlanner;

class AMacroEvent {
public:
    virtual ~AMacroEvent() {}
    virtual int GetID() = 0;
    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual int Run(CMacroPlanner* planner) = 0;
};

// The singleton and the names of one event class.
template <class Event>
using TMacroEvent = TPlannerEvent<Event, AMacroEvent>;

// Sets the area up from the covered track and starts the first pass, or ends the plan.
class CEventMacroStart : public TMacroEvent<CEventMacroStart> {
public:
    static constexpr int m_nID = 0;
    static constexpr const char* m_pcNameEvent = "INITIALIZE";
    static constexpr const char* m_pcNameState = "PLANNING";
    int Run(CMacroPlanner* planner) override;
};

// Ends the plan: the planning service makes the stop planner active.
class CEventMacroStop : public TMacroEvent<CEventMacroStop> {
public:
    static constexpr int m_nID = 1;
    static constexpr const char* m_pcNameEvent = "STOP";
    static constexpr const char* m_pcNameState = "WAITING";
    int Run(CMacroPlanner* planner) override;
};

// Sends the macro behaviour over the area; once back at the initial pose, completes.
class CEventMacroBeginMacroBhvr : public TMacroEvent<CEventMacroBeginMacroBhvr> {
public:
    static constexpr int m_nID = 2;
    static constexpr const char* m_pcNameEvent = "BEGIN_MACROBHVR";
    static constexpr const char* m_pcNameState = "MACROMOVING";
    int Run(CMacroPlanner* planner) override;
};

// Plans to the target and sends path following; without a path, the target alone.
class CEventMacroBeginPathFollowingBhvr : public TMacroEvent<CEventMacroBeginPathFollowingBhvr> {
public:
    static constexpr int m_nID = 3;
    static constexpr const char* m_pcNameEvent = "BEGIN_PATHFOLOWNGBHVR";
    static constexpr const char* m_pcNameState = "PFMOVING";
    int Run(CMacroPlanner* planner) override;
};

// Looks for a leftover part of the area; without one the pass is finished.
class CEventMacroBeginMacroRegionFinding : public TMacroEvent<CEventMacroBeginMacroRegionFinding> {
public:
    static constexpr int m_nID = 4;
    static constexpr const char* m_pcNameEvent = "BEGIN_MACROREGIONFINDING";
    static constexpr const char* m_pcNameState = "PLANNING";
    int Run(CMacroPlanner* planner) override;
};

// After the first pass the second at 90 degrees, after the second the way home, then the end.
class CEventMacroCompleteMacroCleaning : public TMacroEvent<CEventMacroCompleteMacroCleaning> {
public:
    static constexpr int m_nID = 5;
    static constexpr const char* m_pcNameEvent = "COMPLETE_MACROCLEANING";
    static constexpr const char* m_pcNameState = "WAITING";
    int Run(CMacroPlanner* planner) override;
};

// Deletes the six event objects.
void MACROEVENT_DestroyAll();
