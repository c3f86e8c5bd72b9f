// Sector wall following: waits until the wall following around the sector ends.
#include "catalog/behavior_numbers.h"
#include "library/navi_print.h"
#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/sector/sector_state_machine.h"

// Null means that no object exists yet; CreateInstance and DestroyInstance both rely on this.
CStateSectorWallFollowing* CStateSectorWallFollowing::m_poState = nullptr;
const char* const CStateSectorWallFollowing::m_pcNameState = "SectorWallFollowing";
const char* const CStateSectorWallFollowing::m_pcNameEvent[eSWF_MAX + 1] = {"SWF_WAIT", "SWF_END",
                                                                            "SWF_EXCEPTION", "SWF_MAX"};

// Builds the one object on the first call; later calls reuse it and only change its event. Moving
// from eSWF_WAIT to eSWF_END therefore stays within the same object.
CStateSectorWallFollowing* CStateSectorWallFollowing::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSectorWallFollowing();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSectorWallFollowing::DestroyInstance() {
    delete m_poState;
    // Without this reset the next CreateInstance would hand out the deleted object.
    m_poState = nullptr;
}

void CStateSectorWallFollowing::SetEvent(int event) {
    StoreEvent(event, eSWF_MAX, "\n CStateSectorWallFollowing::SetEvent invalid - %d\n");
}

AStateSector* CStateSectorWallFollowing::Run(AServiceMessage* message) {
    CheckResponse(message);
    switch (m_nEvent) {
        case eSWF_WAIT:
            return EventSwfWait();
        case eSWF_END:
            return EventSwfEnd();
        // The other events, eSWF_EXCEPTION among them, leave the state as it is.
        default:
            return this;
    }
}

void CStateSectorWallFollowing::AdjustSectorBoundary() {
    CPlanAideForCommon().RectIncludePos(Planner().stCurrentSector, RobotPosition());
}

AStateSector* CStateSectorWallFollowing::EventSwfWait() {
    // Answers to other behaviours and statuses below eBEHAVIOR_STATUS_COMPLETE keep the state
    // waiting.
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_SWF) || Data().nCondition < eBEHAVIOR_STATUS_COMPLETE)
        return this;
    // Only a status above eBEHAVIOR_STATUS_COMPLETE can differ here, so it counts as a failure.
    // The flag is kept in the planner's data, where EventSwfEnd reads it to choose the next state.
    Planner().bWallFollowingFailure = Data().nCondition != eBEHAVIOR_STATUS_COMPLETE ? 1 : 0;
    return SetState(CreateInstance(eSWF_END), 1, eSECTOR_END_WAIT);
}

AStateSector* CStateSectorWallFollowing::EventSwfEnd() {
    NAVI_Print("[CStateSectorWallFollowing::EventSwfEnd] !! \n");
    if (Planner().bWallFollowingFailure == 0)
        return SetState(CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_READY), 1,
                        eSECTOR_END_WAIT);
    // The robot left the sector while following its walls: the zigzag covers it where it is.
    AdjustSectorBoundary();
    // The sector rectangle must already include the robot's position when sub-sector planning
    // takes over.
    return SetState(CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_EXCEPTION), 1,
                    eSECTOR_END_WAIT);
}
