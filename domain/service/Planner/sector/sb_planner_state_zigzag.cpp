// The zigzag state of the sector-based planner: cleans the sub-sector that the sector machine
// chose with the sector zigzag behaviour and hands back to the planning state when it ends.
#include <cstdlib>

#include "catalog/behavior_numbers.h"
#include "library/navi_print.h"
#include "Planner/sector/sb_planner_sector_zigzag_aide.h"
#include "Planner/sector/sb_planner_states.h"
#include "Planner/sector/sector_state_machine.h"
#include "catalog/navigation_service_message.h"

CStateSBZigzag* CStateSBZigzag::m_poState = nullptr;
const char* const CStateSBZigzag::m_pcNameState = "SZZ";
const char* const CStateSBZigzag::m_pcNameEvent[eSZZ_MAX + 1] = {"SZZ_READY", "SZZ_WAIT", "SZZ_END",
                                                                 "SZZ_MAX"};

CStateSBZigzag::CStateSBZigzag() : m_poAide(new CPlanAideForSectorZigzag()) {}

CStateSBZigzag::~CStateSBZigzag() {
    // The aide lives exactly as long as this singleton; the map it points to belongs elsewhere and
    // is not deleted with it.
    delete m_poAide;
}

CStateSBZigzag* CStateSBZigzag::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSBZigzag();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSBZigzag::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateSBZigzag::SetEvent(int event) {
    StoreEvent(event, eSZZ_MAX, "\n CStateSBZigzag::SetEvent invalid - %d\n");
}

AStateSB* CStateSBZigzag::Run(AServiceMessage* message) {
    CheckResponse(message);
    // The planning state runs first and sets the record; without it there is nothing to zigzag.
    if (m_pstSBPlanData == nullptr)
        return this;
    const SBPlanData_t& stData = *m_pstSBPlanData->pstSBPlanData;
    // The aide keeps a bare pointer to the record's map, so it is renewed before PrepareSZZ counts
    // cells in it.
    m_poAide->SetGridMap(stData.poGridMap);
    switch (m_nEvent) {
        case eSZZ_READY: {
            PrepareSZZ();
            const SectorZigzagCommand_t& stCommand = m_pstSBPlanData->stSzzCommand;
            m_poNavigationServiceMessage->SectorZigzag(stCommand.stRect, stCommand.nLongDirection,
                                                       stCommand.nMainDirection, stCommand.nStartDirection);
            // The same singleton comes back with the event eSZZ_WAIT, so later messages do not
            // send the request again.
            return ChangeState(CreateInstance(eSZZ_WAIT), 1);
        }
        case eSZZ_WAIT:
            // All three tests must hold, so the end of another behaviour, such as path following,
            // leaves the state waiting, as do running and periodic reports of the zigzag itself.
            // Exception and timeout count as an end just like completion.
            if (stData.nMsgType == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR &&
                stData.nBehavior == eNAVIGATION_BEHAVIOR_SZZ &&
                stData.nCondition >= eBEHAVIOR_STATUS_COMPLETE)
                return ChangeState(CreateInstance(eSZZ_END), 1);
            return this;
        case eSZZ_END:
            // The planning state runs on the response that ended the zigzag, so the sector machine
            // goes on without waiting for another message.
            return ChangeState(CStateSBPlanning::CreateInstance(CStateSBPlanning::eSBPLAN_RUNSTATESECTOR), 1);
        default:
            return this;
    }
}

void CStateSBZigzag::PrepareSZZ() {
    SectorPlanner_t& stPlanner = *m_pstSBPlanData;
    const XYThetaInt32_t& stRobot = stPlanner.pstSBPlanData->stRobotPose;
    SectorZigzagCommand_t& stCommand = stPlanner.stSzzCommand;
    // Has to come first, because the distances and cell counts below use the grown rectangle. With
    // a right edge at 1800 and the robot at x 2500, the right edge becomes 2600.
    m_poAide->GetRectIncludingPos(&stCommand.stRect, &stPlanner.stSubsect.stRect, &stRobot, 0);
    stCommand.nLongDirection = stPlanner.stSubsect.nLongDirection;

    const Rectangular_t& stRect = stCommand.stRect;
    // The main direction is judged from the planned zigzag start, while the start direction below
    // depends on where the robot is now. The heading is 0 because the aide reads just x and y.
    const XYThetaInt32_t stStart = {stPlanner.stSzzStartPos.nXmm, stPlanner.stSzzStartPos.nYmm, 0};
    if (stCommand.nLongDirection == 1) {
        const int nLeft = std::abs(stRect.nLeftXmm - stRobot.nXmm);
        const int nRight = std::abs(stRect.nRightXmm - stRobot.nXmm);
        stCommand.nMainDirection = m_poAide->GetMainDirectionParallelToYAxis(stRect, &stStart);
        // Between x 1000 and 1800, a robot at 1700 is 700 from the left and 100 from the right,
        // which gives 2; at 1400 both are 400 and the tie gives 1.
        stCommand.nStartDirection = nRight < nLeft ? 2 : 1;
    } else {
        // Every long direction other than 1 is handled here, with the axes swapped: the main
        // direction runs along x and the start side is chosen along y.
        const int nTop = std::abs(stRect.nTopYmm - stRobot.nYmm);
        const int nBottom = std::abs(stRect.nBottomYmm - stRobot.nYmm);
        stCommand.nMainDirection = m_poAide->GetMainDirectionParallelToXAxis(stRect, &stStart);
        // Between y 1000 and 1800, a robot at 1700 is 100 from the top and 700 from the bottom,
        // which gives 4; equal distances give 3.
        stCommand.nStartDirection = nTop < nBottom ? 4 : 3;
    }
}
