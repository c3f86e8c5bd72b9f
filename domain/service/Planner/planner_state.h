#pragma once
// What every state of the state-driven planners shares (the sector-based planner's outer states,
// the sector state machine and the homing planner's states alike): the continue flag, result
// and event of a state, how an event is stored and named, and the senders, made with the first
// state and freed with the last so that no state is ever left with a freed sender.
#include <cstdint>

class CBlackBoxServiceMessage;
class CEventServiceMessage;
class CNavigationServiceMessage;
class CPlanningServiceMessage;

class APlannerState {
public:
    virtual ~APlannerState();
    APlannerState(const APlannerState&) = delete;
    APlannerState& operator=(const APlannerState&) = delete;

    int GetEvent() const { return m_nEvent; }
    int GetContinue() const { return m_nContinue; }
    void SetContinue(int value) { m_nContinue = static_cast<int16_t>(value); }
    // What the planner's message handler returns, or the end code of a sector state.
    int GetResult() const { return m_nResult; }
    void SetResult(int value) { m_nResult = static_cast<int16_t>(value); }

    static CNavigationServiceMessage* m_poNavigationServiceMessage;
    static CPlanningServiceMessage* m_poPlanningServiceMessage;
    static CEventServiceMessage* m_poEventServiceMessage;
    static CBlackBoxServiceMessage* m_poBlackBoxServiceMessage;

protected:
    APlannerState();

    // Stores `event`; one outside [0, count) is stored too, after the invalid line.
    void StoreEvent(int event, int count, const char* invalidFormat);
    // The name of `event` in a table of `count` names followed by the name of an invalid event.
    static const char* EventName(const char* const* names, int count, int event);

    int16_t m_nContinue;
    int16_t m_nResult;
    int32_t m_nEvent;

private:
    static int m_nLiveStates;
};
