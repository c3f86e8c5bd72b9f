/*
 * Keeps one set of four message senders for all live planner states by counting the states: the
 * first one makes the set, the last one frees it. It also checks an event number against its range
 * when it is stored and again when it is turned into a name.
 */
#include "Planner/planner_state.h"

#include "library/navi_print.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "osal/debug.h"

CNavigationServiceMessage* APlannerState::m_poNavigationServiceMessage = nullptr;
CPlanningServiceMessage* APlannerState::m_poPlanningServiceMessage = nullptr;
CEventServiceMessage* APlannerState::m_poEventServiceMessage = nullptr;
CBlackBoxServiceMessage* APlannerState::m_poBlackBoxServiceMessage = nullptr;
int APlannerState::m_nLiveStates = 0;

APlannerState::APlannerState() : m_nContinue(0), m_nResult(0), m_nEvent(0) {
    // The test sees the count before the increment: the first state reads 0 and goes on, a second
    // reads 1 and leaves.
    if (m_nLiveStates++ != 0)
        return;
    m_poNavigationServiceMessage = new CNavigationServiceMessage("/Planner", "/Navi");
    m_poPlanningServiceMessage = new CPlanningServiceMessage("/Planner", "/Planner");
    m_poEventServiceMessage = new CEventServiceMessage("/Planner", "/Event");
    m_poBlackBoxServiceMessage = new CBlackBoxServiceMessage("/Motion", "/BlackBox");
}

APlannerState::~APlannerState() {
    if (--m_nLiveStates != 0)
        return;
    delete m_poNavigationServiceMessage;
    delete m_poPlanningServiceMessage;
    delete m_poEventServiceMessage;
    delete m_poBlackBoxServiceMessage;
    // Null again until a later state raises the count from 0 and makes a new set.
    m_poNavigationServiceMessage = nullptr;
    m_poPlanningServiceMessage = nullptr;
    m_poEventServiceMessage = nullptr;
    m_poBlackBoxServiceMessage = nullptr;
}

void APlannerState::StoreEvent(int event, int count, const char* invalidFormat) {
    if (event < 0 || event >= count) {
        NAVI_PrintAt(eDEBG_ERROR, invalidFormat, event);
        NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(0):%s, %d\n", "SetEvent", __LINE__);
    }
    m_nEvent = event;
}

const char* APlannerState::EventName(const char* const* names, int count, int event) {
    // With a count of 5, events -1 and 7 both read names[5], so the array needs count + 1 entries.
    return names[event >= 0 && event < count ? event : count];
}
