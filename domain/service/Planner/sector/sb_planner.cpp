/*
 * Drives the outer states of the sector planner, one message at a time. A command transfer enters
 * the planning state from whatever state was current, and a state can pass control to the next one
 * within the same call. Between messages the planner keeps a pointer to the current state; until a
 * command sets it, the answer is that the plan is over.
 */
#include "Planner/sector/sb_planner.h"

#include "library/navi_print.h"
#include "Planner/planner_table.h"
#include "Planner/sector/sb_planner_states.h"
#include "catalog/navigation_service_message.h"

REGISTER_PLANNER(CSBPlanner, ePLANNER_SB);

const char* const CSBPlanner::m_pcNamePlanner = "SB";

int CSBPlanner::Initialize() {
    m_poState = nullptr;
    return 0;
}

int CSBPlanner::OnMessageHandler(AServiceMessage* message) {
    NAVI_Print("\n*** CSBPlanner::OnMessageHandler, MsgType[0x%x] ***\n", message->GetMessageType());
    if (message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        NavigationCommandTransferData_t* pstCommand =
            CNavigationServiceMessage(message).GetPublishDataTransfer();
        if (pstCommand != nullptr) {
            NAVI_Print("\n");
            NAVI_Print("*** CSBPlanner::CheckCommand  = %d***\n", pstCommand->nCommand);
            NAVI_Print("*** CSBPlanner::CheckCommandType  = %d***\n", pstCommand->nCommandType);
            NAVI_Print("*** CSBPlanner::RobotPose  = %d,%d***\n", pstCommand->stRobotPose.nXmm,
                       pstCommand->stRobotPose.nYmm);
        }
        m_poState = CStateSBPlanning::CreateInstance(CStateSBPlanning::eSBPLAN_RUNSTATESECTOR);
    }
    if (m_poState == nullptr)
        return ePLANNER_RESULT_PLAN_OVER;
    m_poState->SetResult(0);
    // The flag is cleared before each run and read from the state that Run returned, so a change
    // of state with flag 1 handles the same message again in the new state.
    do {
        m_poState->SetContinue(0);
        m_poState = m_poState->Run(message);
    } while (m_poState->GetContinue() != 0);
    return m_poState->GetResult();
}

int CSBPlanner::Finalize() {
    CStateSBPlanning::DestroyInstance();
    CStateSBZigzag::DestroyInstance();
    CStateSBEnding::DestroyInstance();
    // This may still point at a state just deleted; null makes a later message return
    // ePLANNER_RESULT_PLAN_OVER until a new command.
    m_poState = nullptr;
    NAVI_Print("[CSBPlanner::Finalize] All Instances destroyed !!!! \n");
    return 0;
}
