/*
 * Gives the sector planner states their common ground: a set of service messages, a pointer to the
 * plan data, and helpers to change state, record events and take in navigation responses. The
 * message objects are static and exist while at least one state object is alive. CheckResponse
 * copies a behaviour response into the plan data, and does nothing until m_pstSBPlanData points to
 * some.
 */
#include "Planner/sb_planner_states.h"

#include "Navi/navi_print.h"
#include "Planner/planner_navigation_data.h"
#include "Planner/sector_state_machine.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "osal/debug.h"

CNavigationServiceMessage* AStateSB::m_poNavigationServiceMessage = nullptr;
CPlanningServiceMessage* AStateSB::m_poPlanningServiceMessage = nullptr;
CEventServiceMessage* AStateSB::m_poEventServiceMessage = nullptr;
CBlackBoxServiceMessage* AStateSB::m_poBlackBoxServiceMessage = nullptr;
SectorPlanner_t* AStateSB::m_pstSBPlanData = nullptr;
int AStateSB::m_nLiveStates = 0;

// The count is tested before it goes up, so the first state built creates the messages and later
// ones reuse them.
AStateSB::AStateSB() : m_nContinue(0), m_nResult(0), m_nEvent(0) {
    if (m_nLiveStates++ != 0)
        return;
    m_poNavigationServiceMessage = new CNavigationServiceMessage("/Planner", "/Navi");
    m_poPlanningServiceMessage = new CPlanningServiceMessage("/Planner", "/Planner");
    m_poEventServiceMessage = new CEventServiceMessage("/Planner", "/Event");
    m_poBlackBoxServiceMessage = new CBlackBoxServiceMessage("/Motion", "/BlackBox");
}

// The last state to go deletes the messages; the count is then 0 again, so a later state builds a
// new set. The plan data is not released here.
AStateSB::~AStateSB() {
    if (--m_nLiveStates != 0)
        return;
    delete m_poNavigationServiceMessage;
    delete m_poPlanningServiceMessage;
    delete m_poEventServiceMessage;
    delete m_poBlackBoxServiceMessage;
    m_poNavigationServiceMessage = nullptr;
    m_poPlanningServiceMessage = nullptr;
    m_poEventServiceMessage = nullptr;
    m_poBlackBoxServiceMessage = nullptr;
}

// Prepares and logs the change but keeps no record of it: the caller must adopt the returned
// pointer, and this object stays alive. next must not be null.
AStateSB* AStateSB::ChangeState(AStateSB* next, int nContinue) {
    next->SetContinue(nContinue);
    NAVI_Print("\n< AStateSB :: ChangeState, \"%s\" -> \"%s\", Event = \"%s\", nContinue = %d >\n",
               GetNameState(), next->GetNameState(), next->GetNameEvent(), nContinue);
    return next;
}

void AStateSB::CheckResponse(AServiceMessage* message) {
    if (message == nullptr || message->GetMessageType() != eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR ||
        m_pstSBPlanData == nullptr || m_pstSBPlanData->pstSBPlanData == nullptr)
        return;
    SBPlanData_t& stData = *m_pstSBPlanData->pstSBPlanData;
    PlannerNavigationData_t stCopy = {};
    // Filling a local copy first leaves the plan data untouched when the copy fails.
    if (PLANNER_CopyNavigationData(message, &stCopy, stData.poGridMap) == 0)
        return;
    stData.nMsgType = stCopy.nMessageId;
    stData.nBehavior = stCopy.nBehavior;
    stData.nCondition = stCopy.nCondition;
    stData.stRobotPose = stCopy.stRobotPose;
    stData.nAccumulatedAngle = stCopy.nAccumulatedAngle;
    stData.nAccumulatedDistance = stCopy.nAccumulatedDistance;
    NAVI_Print("*** AStateSB::CheckResponse nMsgType = %d, nCondition = %d***\n", stData.nMsgType,
               stData.nCondition);
    NAVI_Print("*** AStateSB::RobotPose  = %d,%d***\n", stData.stRobotPose.nXmm, stData.stRobotPose.nYmm);
    NAVI_Print("*** AStateSB::AccumlateAngle,Dist = %d,%d***\n", stData.nAccumulatedAngle,
               stData.nAccumulatedDistance);
}

void AStateSB::StoreEvent(int event, int count, const char* invalidFormat) {
    if (event < 0 || event >= count) {
        NAVI_PrintAt(eDEBG_ERROR, invalidFormat, event);
        NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(0):%s, %d\n", "SetEvent", __LINE__);
    }
    // An event out of range is reported above but still stored.
    m_nEvent = event;
}

// Any event out of range maps to names[count], so a table needs count + 1 entries: with count 5,
// event 7 yields names[5].
const char* AStateSB::EventName(const char* const* names, int count, int event) {
    return names[event >= 0 && event < count ? event : count];
}
