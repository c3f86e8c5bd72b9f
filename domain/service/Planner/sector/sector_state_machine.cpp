// What the four sector states share: the senders, the planner record with its two maps, the
// transitions and the copy of the navigation service's responses.
#include "Planner/sector/sector_state_machine.h"

#include "catalog/behavior_numbers.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "Planner/aides/planner_navigation_data.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"
#include "osal/debug.h"

namespace {

// Half side of the square around the robot that a fake map merges after a periodic response.
constexpr int FAKE_RECT_HALF_MM = 1500;

}  // namespace

SectorPlanner_t* AStateSector::m_pstSectorPlanner = nullptr;
int AStateSector::m_nLiveStates = 0;
// Static, so failures met in different sector states add up in one history until
// ForgetApproachFailures clears it.
CDriveFailureSpots AStateSector::m_oApproachFailures;

AStateSector::AStateSector() {
    ++m_nLiveStates;
    // The pointer decides, not the count: the destructor resets it to null, so a state built after
    // all the others have gone starts with a fresh zeroed record.
    if (m_pstSectorPlanner == nullptr) {
        // Value-initialised: the whole record, the selection state included, starts as zeros.
        m_pstSectorPlanner = new SectorPlanner_t();
        m_pstSectorPlanner->pstSBPlanData = new SBPlanData_t();
        // Both maps need the same cell format, because CheckResponse copies the raw buffer of
        // poGridNaviMap into poGridMap.
        m_pstSectorPlanner->pstSBPlanData->poGridMap = new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_pstSectorPlanner->pstSBPlanData->poGridNaviMap = new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    }
}

AStateSector::~AStateSector() {
    if (--m_nLiveStates != 0)
        return;
    // Neither struct has a destructor that frees what it points to, so the maps go first, then the
    // plan data, then the record. Deleting an outer one earlier would lose the pointers still
    // needed.
    if (m_pstSectorPlanner != nullptr) {
        if (m_pstSectorPlanner->pstSBPlanData != nullptr) {
            delete m_pstSectorPlanner->pstSBPlanData->poGridMap;
            delete m_pstSectorPlanner->pstSBPlanData->poGridNaviMap;
            delete m_pstSectorPlanner->pstSBPlanData;
        }
        delete m_pstSectorPlanner;
        m_pstSectorPlanner = nullptr;
    }
}

// `next` must not be null and may be this state itself. Callers pass it with its event already
// set, usually through CreateInstance, so the log line shows the event that will run next.
AStateSector* AStateSector::SetState(AStateSector* next, int nContinue, int result) {
    next->SetContinue(nContinue);
    next->SetResult(result);
    NAVI_Print(
        "\n< AStateSector :: SetState, \"%s\" -> \"%s\", Event = \"%s\", nContinue = %d, SetEvent = \"%d\" "
        ">\n",
        GetNameState(), next->GetNameState(), next->GetNameEvent(), nContinue, result);
    return next;
}

void AStateSector::CheckResponse(AServiceMessage* message) {
    if (message == nullptr || message->GetMessageType() != eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR)
        return;
    // The received map lands in poGridNaviMap first, and the planning map is then derived from it
    // below. When nothing was taken, the planning map and the rest of the record stay as they
    // were.
    if (CopyNavigationData(message, Data().poGridNaviMap) == 0)
        return;
    SBPlanData_t& stData = Data();

    // Without the fake map the planning map is overwritten by the whole received buffer, so a mark
    // made in the planning map alone is lost at the next response. A null buffer leaves the old
    // planning map in place.
    if (Planner().bFakeMap == 0) {
        int nSize = 0;
        signed char* pcBuffer = stData.poGridNaviMap->GetGridMapDataBuffer(nSize);
        if (pcBuffer != nullptr)
            stData.poGridMap->SetCopyGridMapData(pcBuffer, nSize);
    } else {
        // The fake map keeps its synthetic marks and takes only what navigation has seen around
        // the sector (or the robot, on a periodic response) since.
        CPlanAideForCommonSector oAide;
        // A local copy, because GetFakeRect may replace it by the area around the robot; the
        // planner's current sector must not move with it.
        Rectangular_t stRect = Planner().stCurrentSector;
        if (stData.nCondition == eBEHAVIOR_STATUS_PERIODIC_RESPONSE)
            oAide.GetFakeRect(&stRect, &stData.stRobotPose, FAKE_RECT_HALF_MM);
        // Any other status leaves the planning map alone, although poGridNaviMap already holds the
        // new map.
        if (stData.nCondition == eBEHAVIOR_STATUS_PERIODIC_RESPONSE ||
            stData.nCondition > eBEHAVIOR_STATUS_RUNNING)
            oAide.MakeFakeMap(stData.poGridMap, stData.poGridNaviMap, &stRect);
    }
    NAVI_Print("*** AStateSector::CheckResponse nMsgType = %d, nCondition = %d***\n", stData.nMsgType,
               stData.nCondition);
    NAVI_Print("*** AStateSector::RobotPose  = %d,%d***\n", stData.stRobotPose.nXmm, stData.stRobotPose.nYmm);
    NAVI_Print("*** AStateSector::AccumlateAngle,Dist = %d,%d***\n", stData.nAccumulatedAngle,
               stData.nAccumulatedDistance);
}

// The current values are loaded into a temporary record, the message is copied over them, and the
// result is written back. Preloading is what keeps a field the message does not carry: without it,
// such a field would come back as zero. The caller chooses which map receives the grid;
// CheckResponse passes poGridNaviMap.
int AStateSector::CopyNavigationData(AServiceMessage* message, CGridMap* map) {
    SBPlanData_t& stData = Data();
    PlannerNavigationData_t stNavigation{};
    stNavigation.nCommand = stData.nCommand;
    stNavigation.nCommandType = stData.nCommandType;
    stNavigation.nBehavior = stData.nBehavior;
    stNavigation.nCondition = stData.nCondition;
    stNavigation.stRobotPose = stData.stRobotPose;
    stNavigation.nAccumulatedAngle = stData.nAccumulatedAngle;
    stNavigation.nAccumulatedDistance = stData.nAccumulatedDistance;
    const int nId = PLANNER_CopyNavigationData(message, &stNavigation, map);
    if (nId == 0)
        return 0;
    // Written only after a successful copy, together with the other fields, so IsResponseOf sees a
    // type and a behaviour that belong to the same message.
    stData.nMsgType = nId;
    stData.nCommand = stNavigation.nCommand;
    stData.nCommandType = stNavigation.nCommandType;
    stData.nBehavior = stNavigation.nBehavior;
    stData.nCondition = stNavigation.nCondition;
    stData.stRobotPose = stNavigation.stRobotPose;
    stData.nAccumulatedAngle = stNavigation.nAccumulatedAngle;
    stData.nAccumulatedDistance = stNavigation.nAccumulatedDistance;
    return nId;
}

// Looks at the stored copy, not at the message being handled: a message that CheckResponse passes
// over does not change the answer, while a copied 0x603 makes it false.
bool AStateSector::IsResponseOf(int behavior) const {
    const SBPlanData_t& stData = *m_pstSectorPlanner->pstSBPlanData;
    return stData.nMsgType == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR && stData.nBehavior == behavior;
}

// Only as recent as the last copied message that carried a pose; the heading is dropped.
XYInt32_t AStateSector::RobotPosition() const {
    const XYThetaInt32_t& stPose = m_pstSectorPlanner->pstSBPlanData->stRobotPose;
    return XYInt32_t{stPose.nXmm, stPose.nYmm};
}

// All three maps need the mark. Local marks alone would vanish when the next response brings
// navigation's map, and the service's mark alone would stay unseen by planning until then.
void AStateSector::MarkFilledObstacle(XYInt32_t pos) {
    CPlanAideForCommonSector oAide;
    // The aide is a new local object, so it gets the sender before it is asked to send the cell
    // change.
    oAide.SetNavigationServiceMessage(m_poNavigationServiceMessage);
    oAide.SetCellPropertyForcibly(&pos, 1, eNAVI_CELL_FILLED_OBSTACLE);
    Data().poGridNaviMap->SetCellValue(pos, eNAVI_CELL_FILLED_OBSTACLE);
    Data().poGridMap->SetCellValue(pos, eNAVI_CELL_FILLED_OBSTACLE);
}

void AStateSector::SendPathFollowing(int count, XYInt32_t* points) {
    m_poNavigationServiceMessage->PathFollowing(count, points, GEOMETRY_NO_VALUE, Planner().bFakeMap != 0);
}

bool AStateSector::ApproachFailsInPlace() {
    const XYInt32_t stRobot = RobotPosition();
    // Asking also records the failure, so call this once for each failed drive; a second call for
    // the same one would count it twice.
    if (!m_oApproachFailures.FailsInPlace(stRobot))
        return false;
    NAVI_PrintAt(eDEBG_ERROR,
                 "[AStateSector::ApproachFailsInPlace] %d path followings failed where others had, the last at "
                 "(%d, %d)\n",
                 APPROACH_FAILURES_MAX, stRobot.nXmm, stRobot.nYmm);
    return true;
}
