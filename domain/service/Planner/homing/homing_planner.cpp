/*
 * Turns navigation messages into steps of the homing state machine. A command transfer picks the
 * state to start from, while other messages go on with the state the last run left. States then
 * run in turn on the same message until one no longer asks to continue, and its termination value
 * is the planner's result.
 */
#include "Planner/homing/homing_planner.h"

#include "library/navi_print.h"
#include "Planner/homing/homing_planner_states.h"
#include "Planner/planner_table.h"
#include "catalog/navigation_service_message.h"

REGISTER_PLANNER(CHomingPlanner, ePLANNER_HOMING);

const char* const CHomingPlanner::m_pcNamePlanner = "HOMING";

// Command types and events are numbered differently, so a cast would not do: type 1 gives
// eSTATEFLOW (2), type 2 gives eRESUMEINPUT (1). Type 5 has no case and yields -1.
int CHomingPlanner::GetEntryEvent(int commandType) {
    switch (commandType) {
        case 0:
            return CStateHomingPlanning::eUSERINPUT;
        case 1:
            return CStateHomingPlanning::eSTATEFLOW;
        case 2:
            return CStateHomingPlanning::eRESUMEINPUT;
        case 3:
            return CStateHomingPlanning::eNEEDSEARCH;
        case 4:
            return CStateHomingPlanning::eLOWBATTERY;
        case 6:
            return CStateHomingPlanning::eTRAPTIMEOUT;
        default:
            return -1;
    }
}

int CHomingPlanner::OnMessageHandler(AServiceMessage* message) {
    NAVI_Print("\n*** CHomingPlanner::OnMessageHandler, MsgType[0x%x] ***\n", message->GetMessageType());
    if (message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        NavigationCommandTransferData_t* pstCommand =
            CNavigationServiceMessage(message).GetPublishDataTransfer();
        const int nEvent = pstCommand != nullptr ? GetEntryEvent(pstCommand->nCommandType) : -1;
        if (nEvent >= 0) {
            m_poState = CStateHomingPlanning::CreateInstance(nEvent);
        } else {
            // A state left from an earlier plan would act on this command as if it were its
            // own, and an ending state would report that plan's end once more.
            NAVI_Print("\n*** CHomingPlanner::OnMessageHandler, command type %d starts no homing ***\n",
                       pstCommand != nullptr ? pstCommand->nCommandType : -1);
            m_poState = nullptr;
        }
    }
    if (m_poState == nullptr)
        return ePLANNER_RESULT_PLAN_OVER;
    // States are singletons, so a termination value from an earlier run could still be set here.
    m_poState->SetTermination(0);
    do {
        // Cleared before Run, so that a state returning itself without a new request ends the
        // loop.
        m_poState->SetContinue(0);
        m_poState = m_poState->Run(message);
    } while (m_poState->GetContinue() != 0);
    return m_poState->GetTermination();
}

int CHomingPlanner::Finalize() {
    CStateHomingPlanning::DestroyInstance();
    CStateHomingSearching::DestroyInstance();
    CStateHomingEscaping::DestroyInstance();
    CStateHomingEnding::DestroyInstance();
    // The pointer would dangle otherwise; null makes later messages return plan over until a
    // command arrives.
    m_poState = nullptr;
    return 0;
}
