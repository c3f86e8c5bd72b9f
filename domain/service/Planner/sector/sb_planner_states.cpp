/*
 * Holds what the outer states share: the pointer to the sector machine's planner record, the
 * change of state and the intake of behaviour responses. CheckResponse writes status and pose into
 * that record, where the zigzag state reads them to see its behaviour end and to build the next
 * command. The planning state sets the pointer after running the sector machine and clears it when
 * it is destroyed.
 */
#include "Planner/sector/sb_planner_states.h"

#include "library/navi_print.h"
#include "Planner/aides/planner_navigation_data.h"
#include "Planner/sector/sector_state_machine.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "osal/debug.h"

SectorPlanner_t* AStateSB::m_pstSBPlanData = nullptr;

AStateSB::AStateSB() = default;

AStateSB::~AStateSB() = default;

AStateSB* AStateSB::ChangeState(AStateSB* next, int nContinue) {
    // The flag goes to `next` and not to this state, because the loop in
    // CSBPlanner::OnMessageHandler reads it from the returned state.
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
    // Filled as a local copy first, so when the copy function returns 0 the record keeps its
    // earlier status and pose.
    PlannerNavigationData_t stCopy = {};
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
