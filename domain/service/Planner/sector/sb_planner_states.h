#pragma once
// The outer states of the sector-based planner: planning runs the sector state machine and maps
// its end code onto the others, zigzag cleans the sub-sector that machine chose with the sector
// zigzag behaviour, and ending publishes how the plan ended. Each state is a singleton; the
// senders and the pointer to the sector machine's planner record are shared by all three.
#include "Planner/planner_state.h"
#include "library/geometry_types.h"

class AServiceMessage;
class AStateSector;
class CBlackBoxServiceMessage;
class CEventServiceMessage;
class CNavigationServiceMessage;
class CPlanAideForSectorZigzag;
class CPlanningServiceMessage;
struct SBPlanData_t;
struct SectorPlanner_t;

class AStateSB : public APlannerState {
public:
    ~AStateSB() override;

    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual void SetEvent(int event) = 0;
    // Handles the message; the state to run next (again at once when its continue flag is 1).
    virtual AStateSB* Run(AServiceMessage* message) = 0;
    // Takes a 0x605 into the planner record and its map into the planning map; any other
    // message, or one before the sector machine has run, changes nothing.
    virtual void CheckResponse(AServiceMessage* message);

    // The sector machine's planner record; null before the first run of the planning state.
    static SectorPlanner_t* GetSBPlanData() { return m_pstSBPlanData; }

protected:
    AStateSB();

    // Hands `next` the continue flag and returns it.
    AStateSB* ChangeState(AStateSB* next, int nContinue);
    static SectorPlanner_t* m_pstSBPlanData;
};

class CStateSBPlanning : public AStateSB {
public:
    enum eEvent_t {
        eSBPLAN_RUNSTATESECTOR = 0,
        eSBPLAN_TRAPESCAPED = 1,
        eSB_MAX = 2,
    };

    static CStateSBPlanning* CreateInstance(int event);
    // Destroys the four sector states (and with them the planner record) and then this state.
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eSB_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSB* Run(AServiceMessage* message) override;

    // 0x603 selects the sector machine's entry by its command type; 0x605 is taken in.
    void CheckMessage(AServiceMessage* message);
    // The sector state that runs next; null before the first command.
    AStateSector* GetSectorState() const { return m_poSectorState; }

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eSB_MAX + 1];

private:
    CStateSBPlanning() : m_poSectorState(nullptr) {}

    // The outer state for the sector machine's end code.
    AStateSB* ChangeStateByEndCode(int endCode);

    static CStateSBPlanning* m_poState;
    AStateSector* m_poSectorState;  // a singleton of the sector machine, not owned
};

class CStateSBZigzag : public AStateSB {
public:
    enum eEvent_t {
        eSZZ_READY = 0,
        eSZZ_WAIT = 1,
        eSZZ_END = 2,
        eSZZ_MAX = 3,
    };

    static CStateSBZigzag* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eSZZ_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSB* Run(AServiceMessage* message) override;

    // Fills the sector zigzag command block of the planner record for the chosen sub-sector.
    void PrepareSZZ();

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eSZZ_MAX + 1];

private:
    CStateSBZigzag();
    ~CStateSBZigzag() override;

    static CStateSBZigzag* m_poState;
    CPlanAideForSectorZigzag* m_poAide;  // owned
};

class CStateSBEnding : public AStateSB {
public:
    enum eEvent_t {
        eENDING_COMPLETE = 0,
        eENDING_TIMEOUT = 1,
        eENDING_ONEROUND = 2,
        eENDING_MAX = 3,
    };

    static CStateSBEnding* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eENDING_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    // Publishes the plan-complete condition of the event and ends the plan.
    AStateSB* Run(AServiceMessage* message) override;

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eENDING_MAX + 1];

private:
    CStateSBEnding() = default;

    static CStateSBEnding* m_poState;
};
