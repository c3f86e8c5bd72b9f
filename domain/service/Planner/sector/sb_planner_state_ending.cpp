// The ending state of the sector-based planner: publishes how the plan ended and ends it.
#include "library/navi_print.h"
#include "Planner/sector/sb_planner_states.h"
#include "catalog/planning_service_message.h"

CStateSBEnding* CStateSBEnding::m_poState = nullptr;
const char* const CStateSBEnding::m_pcNameState = "Ending";
// The last entry names events outside the table, so it has to stay at index eENDING_MAX; event -1
// is shown as "ENDING_MAX".
const char* const CStateSBEnding::m_pcNameEvent[eENDING_MAX + 1] = {"ENDING_COMPLETE", "ENDING_TIMEOUT",
                                                                    "ENDING_ONEROUND", "ENDING_MAX"};

CStateSBEnding* CStateSBEnding::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSBEnding();
    // The event is set on an existing instance too, so the same object serves a later ending with
    // another condition.
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSBEnding::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateSBEnding::SetEvent(int event) {
    StoreEvent(event, eENDING_MAX, "\n[CStateSBEnding::SetEvent] Invalid - %d\n");
}

AStateSB* CStateSBEnding::Run(AServiceMessage* message) {
    // A behaviour response that ends the plan is still taken into the planner record before the
    // condition is published.
    CheckResponse(message);
    switch (m_nEvent) {
        case eENDING_COMPLETE:
            NAVI_Print("[CStateSBEnding] ePLANNINGSERVICE_SBPLANENDING_COMPLETE \n");
            m_poPlanningServiceMessage->PublishPlanComplete(ePLANNINGSERVICE_SBPLANENDING_COMPLETE);
            break;
        case eENDING_TIMEOUT:
            m_poPlanningServiceMessage->PublishPlanComplete(ePLANNINGSERVICE_SBPLANENDING_TIMEOUT);
            break;
        case eENDING_ONEROUND:
            m_poPlanningServiceMessage->PublishPlanComplete(ePLANNINGSERVICE_SBPLANENDING_ONEROUND);
            break;
        default:
            NAVI_Print("[CStateSBEnding] Unknown Event !!\n");
            break;
    }
    // Set for an unknown event as well, so the plan ends even when no condition was published;
    // CSBPlanner::OnMessageHandler returns this value.
    m_nResult = 1;
    // The continue flag is still 0 from the caller's loop, so the loop stops here.
    return this;
}
