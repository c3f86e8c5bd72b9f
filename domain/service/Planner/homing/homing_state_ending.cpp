// The ending state of the homing planner: publishes how homing ended and ends the plan.
#include "library/navi_print.h"
#include "Planner/homing/homing_planner_states.h"
#include "catalog/planning_service_message.h"

// Turns the event that led here into at most one published completion code, then terminates the
// plan. The single instance is built on demand, and the event stored through CreateInstance is the
// one Run later switches on. Run hands over to no other state: it returns itself after Terminate.
CStateHomingEnding* CStateHomingEnding::m_poState = nullptr;
const char* const CStateHomingEnding::m_pcNameState = "ENDING";
const char* const CStateHomingEnding::m_pcNameEvent[eENDING_NULL + 1] = {
    "PLANNING_COMPLETE",  "PLANNING_DOCKFOUND",   "PLANNING_LOOKAROUND", "SEARCHING_DOCKFOUND",
    "ESCAPING_DOCKFOUND", "PLANNING_TOMBARRIVED", "ENDING_NULL"};

CStateHomingEnding* CStateHomingEnding::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateHomingEnding();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateHomingEnding::DestroyInstance() {
    delete m_poState;
    // Clearing the pointer makes the next CreateInstance build a fresh object instead of using the
    // deleted one.
    m_poState = nullptr;
}

void CStateHomingEnding::SetEvent(int event) {
    StoreEvent(event, eENDING_NULL, "\nCStateHomingEnding::SetEvent invalid - %d\n");
}

AStateHoming* CStateHomingEnding::Run(AServiceMessage* message) {
    CheckResponse(message);
    const int nIndex = GetIndexHome();
    NAVI_Print("\n*** CStateHomingEnding::Run m_nEvent = %d, nHomingIndex =%d ***\n", m_nEvent, nIndex);
    // A negative value means there is nothing to publish; an event without a case below leaves it
    // so, and the plan still terminates.
    int nCondition = -1;
    switch (m_nEvent) {
        case ePLANNING_COMPLETE:
            // A completed drive counts as home only for an index from 0 up to, but not including,
            // the start point; the start point itself or a negative index reports NOHOME.
            nCondition = nIndex >= 0 && nIndex < HOME_INDEX_START_POINT
                             ? ePLANNINGSERVICE_HOMINGPLANENDING_HOME
                             : ePLANNINGSERVICE_HOMINGPLANENDING_NOHOME;
            break;
        case ePLANNING_DOCKFOUND:
        case ePLANNING_LOOKAROUND:
        case eSEARCHING_DOCKFOUND:
        case eESCAPING_DOCKFOUND:
            nCondition = ePLANNINGSERVICE_HOMINGPLANENDING_HOME;
            break;
        case ePLANNING_TOMBARRIVED:
            nCondition = ePLANNINGSERVICE_HOMINGPLANENDING_TOMB;
            break;
        default:
            break;
    }
    if (nCondition >= 0)
        m_poPlanningServiceMessage->PublishPlanComplete(nCondition);
    Terminate();
    return this;
}
