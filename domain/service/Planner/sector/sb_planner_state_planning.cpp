// The planning state of the sector-based planner: runs the sector state machine on each message
// and hands its end code on to the zigzag or ending state.
#include "library/navi_print.h"
#include "Planner/sector/sb_planner_states.h"
#include "Planner/sector/sector_state_machine.h"
#include "catalog/navigation_service_message.h"
#include "osal/debug.h"

CStateSBPlanning* CStateSBPlanning::m_poState = nullptr;
const char* const CStateSBPlanning::m_pcNameState = "SBPlanning";
const char* const CStateSBPlanning::m_pcNameEvent[eSB_MAX + 1] = {"SBPLAN_RUNSTATESECTOR",
                                                                  "SBPLAN_TRAPESCAPED", "SB_MAX"};

CStateSBPlanning* CStateSBPlanning::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSBPlanning();
    // Runs for a new and an existing instance alike; the sector state kept in m_poSectorState
    // survives a change of event.
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSBPlanning::DestroyInstance() {
    // m_poSectorState points at one of these singletons and dangles once they are gone, so this
    // state must not run again before it is deleted below.
    CStateSectorPlanning::DestroyInstance();
    CStateSectorWallFollowing::DestroyInstance();
    CStateSubSectorPlanning::DestroyInstance();
    CStateSectorEscaping::DestroyInstance();
    // The record went with the sector states.
    m_pstSBPlanData = nullptr;
    delete m_poState;
    m_poState = nullptr;
}

void CStateSBPlanning::SetEvent(int event) {
    StoreEvent(event, eSB_MAX, "\n[CStateSBPlanning::SetEvent] Invalid !!! - %d\n");
}

void CStateSBPlanning::CheckMessage(AServiceMessage* message) {
    NAVI_Print("\n*** CSectorPlanner::OnMessageHandler, MsgType[0x%x] ***\n", message->GetMessageType());
    if (message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        NavigationCommandTransferData_t* pstCommand =
            CNavigationServiceMessage(message).GetPublishDataTransfer();
        // A command without data gets type -1, which is logged as invalid and still enters with
        // eUSERINPUT. Types 0 and 5 enter the same way without the log, and type 2 enters with
        // eRESUME.
        const int nType = pstCommand != nullptr ? pstCommand->nCommandType : -1;
        int nEvent = CStateSectorPlanning::eUSERINPUT;
        if (nType == 2)
            nEvent = CStateSectorPlanning::eRESUME;
        else if (nType != 0 && nType != 5)
            NAVI_Print("CStateSBPlanning::CheckCommandType, Invalid CommandType = %d\n", nType);
        // Replaces whichever sector state was current, so a command takes effect even while the
        // sector machine waits for a behaviour.
        m_poSectorState = CStateSectorPlanning::CreateInstance(nEvent);
    } else if (message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR) {
        CheckResponse(message);
    }
}

AStateSB* CStateSBPlanning::Run(AServiceMessage* message) {
    if (m_nEvent == eSBPLAN_RUNSTATESECTOR) {
        // Has to come before the sector loop: it picks the sector state to run for a command and
        // brings the record up to date for a response.
        CheckMessage(message);
    } else {
        NAVI_PrintAt(eDEBG_ERROR, "Invalid Event\n");
        NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(0):%s, %d\n", "Run", __LINE__);
    }
    // Nothing to run before the first command has chosen the sector machine's entry.
    if (m_poSectorState == nullptr)
        return this;
    // Several sector states can run on this one message; the loop ends at the first returned state
    // whose continue flag is 0, and that state's result is the end code.
    do {
        m_poSectorState->SetContinue(0);
        m_poSectorState = m_poSectorState->Run(message);
    } while (m_poSectorState->GetContinue() != 0);
    // The outer states get the record here, after the sector machine has run and before the change
    // of state. Until it is set, CheckResponse ignores responses and the zigzag state returns
    // without sending anything.
    m_pstSBPlanData = AStateSector::m_pstSectorPlanner;
    return ChangeStateByEndCode(m_poSectorState->GetResult());
}

// Flag 1 makes CSBPlanner::OnMessageHandler run the returned state on the same message, so the
// zigzag request or the plan-complete message goes out within this call. Flag 0 ends that loop
// until the next message.
AStateSB* CStateSBPlanning::ChangeStateByEndCode(int endCode) {
    switch (endCode) {
        case eSECTOR_END_WAIT:
            return ChangeState(CreateInstance(eSBPLAN_RUNSTATESECTOR), 0);
        case eSECTOR_END_ZIGZAG:
            return ChangeState(CStateSBZigzag::CreateInstance(CStateSBZigzag::eSZZ_READY), 1);
        case eSECTOR_END_COMPLETE:
            return ChangeState(CStateSBEnding::CreateInstance(CStateSBEnding::eENDING_COMPLETE), 1);
        case eSECTOR_END_TRAP_TIMEOUT:
            return ChangeState(CStateSBEnding::CreateInstance(CStateSBEnding::eENDING_TIMEOUT), 1);
        case eSECTOR_END_ONE_ROUND:
            return ChangeState(CStateSBEnding::CreateInstance(CStateSBEnding::eENDING_ONEROUND), 1);
        default:
            NAVI_Print("[CStateSBPlanning] Unknown Event !!, %d\n", endCode);
            // An unmapped code keeps this state with its flag at 0, so the next message runs the
            // sector machine again.
            return this;
    }
}
