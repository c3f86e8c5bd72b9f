// The searching state of the homing planner: looks for the dock's signal when no homing point
// is known, setting out towards the most unexplored side.
#include "catalog/behavior_numbers.h"
#include "library/navi_print.h"
#include "Planner/homing/homing_planner_states.h"
#include "Planner/homing/map_operator_for_homing.h"
#include "catalog/navigation_service_message.h"

// Asks navigation to run the searching behaviour and turns its outcome into the next homing state.
// Run first takes in the message, then acts on m_nEvent: the first event sends the request and
// moves on to the second, which waits for the response. A detected dock leads to the ending state,
// and each other handled outcome leads back to planning.
CStateHomingSearching* CStateHomingSearching::m_poState = nullptr;
const char* const CStateHomingSearching::m_pcNameState = "SEARCHING";
const char* const CStateHomingSearching::m_pcNameEvent[eSEARCHING_NULL + 1] = {
    "PLANNING_NEEDSEARCH", "SEARCHING_SEARCHHOME", "SEARCHING_NULL"};

// One object serves every entry into this state. The event is set on each call, so a reused object
// does not carry on with its old one.
CStateHomingSearching* CStateHomingSearching::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateHomingSearching();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateHomingSearching::DestroyInstance() {
    delete m_poState;
    // Without the null, the next CreateInstance would hand out the deleted object.
    m_poState = nullptr;
}

void CStateHomingSearching::SetEvent(int event) {
    StoreEvent(event, eSEARCHING_NULL, "\nCStateHomingSearching::SetEvent invalid - %d\n");
}

AStateHoming* CStateHomingSearching::Run(AServiceMessage* message) {
    CheckResponse(message);
    m_poMapOperatorForHoming->SetGridMap(PlanningMap());
    switch (m_nEvent) {
        case ePLANNING_NEEDSEARCH: {
            const XYInt32_t stRobot = RobotPosition();
            m_poNavigationServiceMessage->Searching(m_poMapOperatorForHoming->PickDirectionToWall(&stRobot),
                                                    SEARCH_TIMEOUT_S);
            // Set at once so that the next message waits for the answer instead of sending a
            // second request.
            m_nEvent = eSEARCHING_SEARCHHOME;
            return this;
        }
        case eSEARCHING_SEARCHHOME:
            return EventSearchHome();
        default:
            return this;
    }
}

AStateHoming* CStateHomingSearching::EventSearchHome() {
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_SEARCHING))
        return this;
    switch (Navigation().nCondition) {
        case eBEHAVIOR_STATUS_COMPLETE:
            NAVI_Print("\n*** CStateHomingSearching::EventSearchHome, eBEHAVIOR_STATUS_COMPLETE ***\n");
            break;
        case eBEHAVIOR_STATUS_EXCEPTION:
            NAVI_Print("\n*** CStateHomingSearching::EventSearchHome, eBEHAVIOR_STATUS_EXCEPTION ***\n");
            break;
        case eBEHAVIOR_STATUS_TIMEOUT:
            NAVI_Print("\n*** CStateHomingSearching::EventSearchHome, eBEHAVIOR_STATUS_TIMEOUT ***\n");
            break;
        case eBEHAVIOR_STATUS_DOCKDETECTED:
            NAVI_Print("\n*** CStateHomingSearching::EventSearchHome, eBEHAVIOR_STATUS_DOCKDETECTED ***\n");
            return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::eSEARCHING_DOCKFOUND),
                                1);
        default:
            return this;
    }
    // Complete, exception and timeout all arrive here through their breaks: the search ended
    // without a dock.
    return TransitState(CStateHomingPlanning::CreateInstance(CStateHomingPlanning::eSEARCHING_NOTFOUND), 1);
}
