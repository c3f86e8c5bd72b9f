// Sector planning: chooses the next sector, drives the robot there and starts the sector wall
// following around it.
#include <algorithm>

#include "catalog/behavior_numbers.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/sector/sector_state_machine.h"
#include "Planner/trap/trap_detector.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"

namespace {

// Selects the next sector, sends the robot there along a planned path and requests the wall
// following around it. Run merges the message where the event needs it and dispatches to one
// handler, which names the next state and event, whether to run on at once with the same message
// (continue 1) or to wait (0), and a result. The handlers share the planner record: the chosen
// sector stands in stOssManager.stOssMeta, SendPathToSector approaches it, and PrepareSWF derives
// the wall following data from it. A failed drive is planned again or its entry is marked as an
// obstacle before a new choice.
constexpr int DRAW_ID_REF_POS = 0x701;
constexpr int DRAW_ID_SECTOR = 0x703;
constexpr int DRAW_ID_BLOCKED = 0x70A;

XYInt32_t PositionOf(const XYThetaInt32_t& pose) {
    return XYInt32_t{pose.nXmm, pose.nYmm};
}

}  // namespace

CStateSectorPlanning* CStateSectorPlanning::m_poState = nullptr;
const char* const CStateSectorPlanning::m_pcNameState = "SectorPlannning";
// Indexed by event, so the order has to follow the event enum. The last entry also names numbers
// out of range, such as 42.
const char* const CStateSectorPlanning::m_pcNameEvent[ePLANNING_MAX + 1] = {
    "USERINPUT",        "RESUME",       "HOMING_USERINPUT",  "HOMING_RESUME",
    "SECTORCLEAR",      "MOVETOSECTOR", "MOVETOSECTOR_WAIT", "MOVETOSECTOR_REPLAN",
    "MOVETOSECTOR_END", "ESCAPED",      "PLANNING_MAX"};

CStateSectorPlanning::CStateSectorPlanning()
    : m_astPath(new XYInt32_t[MAX_PATH_POINTS]()), m_poAide(new CPlanAideForOptimalSectorSelection()) {}

CStateSectorPlanning::~CStateSectorPlanning() {
    delete[] m_astPath;
    delete m_poAide;
}

// The single instance is re-armed with the new event on every call. A handler that calls this for
// its own class therefore changes its own m_nEvent and gets the same object back.
CStateSectorPlanning* CStateSectorPlanning::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSectorPlanning();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSectorPlanning::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateSectorPlanning::SetEvent(int event) {
    StoreEvent(event, ePLANNING_MAX, "\n CStateSectorPlanning::SetEvent invalid - %d\n");
}

AStateSector* CStateSectorPlanning::Run(AServiceMessage* message) {
    // Comes before the message is merged because the flag affects the merge: while it is set, the
    // response of a running behaviour leaves the planning map alone.
    SetFakeMapFlag(m_nEvent);
    // These events skip the message. The sector clear, replan and escaped events are entered with
    // continue 1 after another handler has dealt with the same message; merging its map again
    // could wipe out obstacle or covered marks made in between.
    if (m_nEvent != eHOMING_RESUME && m_nEvent != eSECTORCLEAR && m_nEvent != eMOVETOSECTOR_REPLAN &&
        m_nEvent != eESCAPED)
        CheckMessage(message);
    // The handlers use the aide without handing it the maps, so it is given the current ones
    // before the dispatch.
    m_poAide->SetNavigationServiceMessage(m_poNavigationServiceMessage);
    m_poAide->SetGridMap(Data().poGridMap);
    m_poAide->SetGridNaviMap(Data().poGridNaviMap);

    switch (m_nEvent) {
        case eUSERINPUT:
            return EventUserInput();
        case eRESUME:
            return EventResume();
        case eSECTORCLEAR:
            return EventSectorClear(false);
        case eMOVETOSECTOR_WAIT:
            return EventMoveToSectorWait();
        case eMOVETOSECTOR_REPLAN:
            return EventSectorClear(true);
        case eMOVETOSECTOR_END:
            return EventMoveToSectorEnd();
        case eESCAPED:
            return EventTrapEscaped();
        default:
            // An invalid number is stored by SetEvent and ends up here; the state returns itself
            // and sends nothing.
            NAVI_Print("[CStateSectorPlanning] Unknown Event %d !!\n", m_nEvent);
            return this;
    }
}

void CStateSectorPlanning::CheckMessage(AServiceMessage* message) {
    if (message == nullptr)
        return;
    const int nId = message->GetMessageType();
    NAVI_Print("\n*** CStateSectorPlanning::OnMessageHandler, MsgType[0x%x] ***\n", nId);
    if (nId == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER)
        CheckCommandType(message);
    else if (nId == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR)
        CheckResponse(message);
    else if (nId == ePLANNINGSERVICE_COMMAND_STOP)
        NAVI_Print("[CStateSectorPlanning::CheckMessage] ePLANNINGSERVICE_COMMAND_STOP\n");
}

void CStateSectorPlanning::CheckCommandType(AServiceMessage* message) {
    if (message == nullptr || message->GetMessageType() != eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER)
        return;
    CopyNavigationData(message, Data().poGridMap);
}

// The start events choose the mode, and the others leave the flag as it is, so the mode holds from
// one start to the next.
void CStateSectorPlanning::SetFakeMapFlag(int n) {
    if (n == eUSERINPUT || n == eRESUME)
        Planner().bFakeMap = 0;
    else if (n == eHOMING_USERINPUT || n == eHOMING_RESUME)
        Planner().bFakeMap = 1;
}

// Returns 0 when no sector is left; otherwise the choice is in stOssMeta. The skip flag becomes 1
// for a result of exactly 1 and 0 for other results, and in fake map mode it keeps its last value.
int CStateSectorPlanning::PlanningSector(bool replan, bool doorsill) {
    const int nResult =
        m_poAide->GetSector(&Planner().stOssManager, &Data().stRobotPose, replan, doorsill, false);
    if (Planner().bFakeMap == 0)
        Planner().nSkipFlag = nResult == 1 ? 1 : 0;
    return nResult;
}

AStateSector* CStateSectorPlanning::EventUserInput() {
    // A count of 0 makes PrepareSWF take its first-sector branch, which builds the sector from the
    // robot's pose. No drive is needed for that, so the handler goes straight to the end-of-move
    // event.
    Planner().stOssManager.nNumOfSector = 0;
    CStateSectorEscaping::ForgetEscapes();
    ForgetApproachFailures();
    // Fetches the sub-sector state just to clear its stall memory, so that a count from an earlier
    // run cannot give up lanes in this one.
    CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_READY)->ForgetSubsect();
    NAVI_Print("[CStateSectorPlanning::EventUserInput] Sector initialized !!!!\n");
    return SetState(CreateInstance(eMOVETOSECTOR_END), 1, eSECTOR_END_WAIT);
}

// Unlike a fresh start, the sector record and stCurrentSector stay, and the robot goes on with the
// sub-sectors of the sector it was in. Run has merged the command by now, which matters because
// eSSP_READY does not read the message.
AStateSector* CStateSectorPlanning::EventResume() {
    NAVI_Print("[CStateSectorPlanning::EventResume] SSP_READY \n");
    CStateSubSectorPlanning* poSubsect =
        CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_READY);
    poSubsect->ForgetSubsect();
    CStateSectorEscaping::ForgetEscapes();
    ForgetApproachFailures();
    return SetState(poSubsect, 1, eSECTOR_END_WAIT);
}

AStateSector* CStateSectorPlanning::EventSectorClear(bool replan) {
    if (replan) {
        // The unreachable entry becomes an obstacle so that the repeated selection avoids it.
        MarkFilledObstacle(PositionOf(Planner().stOssManager.stOssMeta.RefPos));
        // Hands the map over again after the mark, so that the selection below works on a map that
        // contains it.
        m_poAide->SetGridMap(Data().poGridMap);
        NAVI_Print("[CStateSectorPlanning::EventSectorClear] Replanning..\n");
    }
    if (PlanningSector(replan, false) == 0) {
        // No sector left means finished only if the robot is not shut in. A positive CheckTrap
        // starts an escape instead, as when cleaned floor beyond the pocket's walls still borders
        // unexplored floor.
        if (CTrapDetector::CreateInstance(Data().poGridMap)->CheckTrap(Data().stRobotPose) <= 0)
            return SetState(this, 0, eSECTOR_END_COMPLETE);
        return SetState(CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_TRAPOCCURRED), 1,
                        eSECTOR_END_WAIT);
    }
    return MoveToSectorOrEscape();
}

bool CStateSectorPlanning::SendPathToSector() {
    const int nCount = GetPathPlaningMoveToSector();
    if (nCount <= 0)
        return false;
    SendPathFollowing(nCount, m_astPath);
    return true;
}

// Expects the target in stOssMeta. Without a path it starts the escape directly and tries no other
// sector first.
AStateSector* CStateSectorPlanning::MoveToSectorOrEscape() {
    if (SendPathToSector()) {
        NAVI_Print("\n[CStateSectorPlanning::EventSectorClear] Next Sector Exists -> Move..\n");
        return SetState(CreateInstance(eMOVETOSECTOR_WAIT), 0, eSECTOR_END_WAIT);
    }
    NAVI_Print("\n[CStateSectorPlanning::EventSectorClear] Path Nothing -> Check Trap..\n");
    return SetState(CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_TRAPOCCURRED), 1,
                    eSECTOR_END_WAIT);
}

// Fills m_astPath from the robot's present position and returns the number of points kept, or 0 or
// less on failure. Both failure exits mark the destination as an obstacle, so a later selection
// does not run into the same one.
int CStateSectorPlanning::GetPathPlaningMoveToSector() {
    SBPlanData_t& stData = Data();
    const OssMeta_t& stMeta = Planner().stOssManager.stOssMeta;
    const XYInt32_t stStart = RobotPosition();
    XYInt32_t stDest = PositionOf(stMeta.RefPos);

    // The drive should end on floor already covered. A reference cell below that value is replaced
    // by a reachable covered cell found in one of four directions; values from covered upwards
    // pass unchanged.
    if (NAVI_CellByte(stData.poGridNaviMap->GetCellValue(stDest)) < eNAVI_CELL_COVERED) {
        XYInt32_t stCovered{};
        if (m_poAide->CheckReachableCovered4Direction(&stCovered, stData.poGridNaviMap, &stMeta.stRect,
                                                      &stDest) == 0) {
            MarkFilledObstacle(stDest);
            NAVI_Print(
                "[CStateSectorPlanning::GetPathPlaningMoveToSector] Neighbor Covered Cell Not Exists !!!\n");
            return 0;
        }
        stDest = stCovered;
        NAVI_Print("[CStateSectorPlanning::GetPathPlaningMoveToSector] Changed DestPos (%d,%d)!!!\n",
                   stDest.nXmm, stDest.nYmm);
    }

    Rectangular_t stRegion{};
    stData.poGridNaviMap->GetGridMapRect(&stRegion);
    // Plans on the navigation map, not the planning map, since the latter can hold synthetic marks
    // in fake map mode.
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(stData.poGridNaviMap);
    // The destination is passed before the robot's position, as in MoveToSzzStartPos.
    const int nCount = poPlanner->PathPlanning(&stRegion, &stDest, &stStart, 1);
    NAVI_Print("[CStateSectorPlanning::GetPathPlaningMoveToSector] No. of points: %d (%d, %d) -> (%d, %d)\n",
               nCount, stStart.nXmm, stStart.nYmm, stDest.nXmm, stDest.nYmm);
    if (nCount <= 0) {
        NAVI_Print("[CStateSectorPlanning::GetPathPlaningMoveToSector] Path is blocked !!!\n");
        // stDest may be the substituted covered cell rather than RefPos. If this happens after a
        // failed drive, EventSectorClear(true) then marks RefPos as well.
        MarkFilledObstacle(stDest);
        m_poAide->DrawSectorPoints(stDest, DRAW_ID_BLOCKED);
        return nCount;
    }
    // The buffer holds the planner's limit; a longer answer is cut rather than overrun.
    const int nKept = std::min(nCount, MAX_PATH_POINTS);
    const XYInt32_t* pstPoints = poPlanner->GetArrayPathPoints();
    std::copy(pstPoints, pstPoints + nKept, m_astPath);
    NAVI_Print("[CStateSectorPlanning::GetPathPlaningMoveToSector] ");
    for (int i = 0; i < nKept; ++i)
        NAVI_Print("(%d, %d), ", m_astPath[i].nXmm, m_astPath[i].nYmm);
    NAVI_Print("\n\n");
    return nKept;
}

AStateSector* CStateSectorPlanning::EventMoveToSectorWait() {
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_PATHFOLLOWING))
        return this;
    const int nCondition = Data().nCondition;
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE) {
        NAVI_Print("[CStateSectorPlanning::EventMoveToSector] Complete. !!!!\n");
        ForgetApproachFailures();
        return SetState(CreateInstance(eMOVETOSECTOR_END), 1, eSECTOR_END_WAIT);
    }
    // A time-out counts as a failure here too, while running and periodic responses fall through
    // and keep the state waiting.
    if (nCondition >= eBEHAVIOR_STATUS_EXCEPTION) {
        NAVI_Print("[CStateSectorPlanning::EventMoveToSector] Exception -> PathPlanning Again !!!!\n");
        // ApproachFailsInPlace takes note of this failure, so it is called once per failure and
        // before a new path goes out. The first failure has no earlier one to be near; a robot
        // stuck on one spot is therefore given up at failure APPROACH_FAILURES_MAX + 1.
        if (!ApproachFailsInPlace() && SendPathToSector())
            return SetState(CreateInstance(eMOVETOSECTOR_WAIT), 0, eSECTOR_END_WAIT);
        return SetState(CreateInstance(eMOVETOSECTOR_REPLAN), 1, eSECTOR_END_WAIT);
    }
    return this;
}

AStateSector* CStateSectorPlanning::EventMoveToSectorEnd() {
    // Must run first: the drawing and the request below read the sector, corners, size and
    // direction it fills in.
    PrepareSWF();
    SectorPlanner_t& stPlanner = Planner();
    const OssMeta_t& stMeta = stPlanner.stOssManager.stOssMeta;
    m_poAide->DrawSectorPoints(PositionOf(stMeta.RefPos), DRAW_ID_REF_POS);
    m_poAide->ClearObject(DRAW_ID_SECTOR);
    m_poAide->DrawSubRect(stMeta.stRect, DRAW_ID_SECTOR);
    m_poNavigationServiceMessage->SectorWallFollowing(
        stPlanner.stCurrentSector, stPlanner.astCornerSequence, Data().stRobotPose, stPlanner.nSectorSize,
        stPlanner.nWallFollowingDirection, stPlanner.nSkipFlag, stPlanner.bFakeMap != 0);
    return SetState(CStateSectorWallFollowing::CreateInstance(CStateSectorWallFollowing::eSWF_WAIT), 0,
                    eSECTOR_END_WAIT);
}

// Turns the chosen sector, or on a fresh start the robot's pose, into the data for the wall
// following request.
void CStateSectorPlanning::PrepareSWF() {
    SectorPlanner_t& stPlanner = Planner();
    OssManager_t& stOss = stPlanner.stOssManager;
    const XYThetaInt32_t& stPose = Data().stRobotPose;
    if (stOss.nNumOfSector == 0) {
        m_poAide->InitOssManager(&stOss);
        m_poAide->GetInitSector(&stOss, &stPose);
        // No selection has run for the first sector, so a value left from an earlier run is
        // cleared here.
        stPlanner.nSkipFlag = 0;
        // The followed rectangle differs from the recorded one. With the robot at (1500, 1000) the
        // record holds y from 0 to 3000, but the wall following gets 1000 to 3000, its bottom
        // passing through the robot.
        m_poAide->GetInitQuantizedSector(&stPlanner.stCurrentSector, &stPose);
        stPlanner.nWallFollowingDirection = m_poAide->GetCCW();
    } else {
        stPlanner.stCurrentSector = stOss.stOssMeta.stRect;
        // Later sectors take the direction from the heading on arrival; a heading of 9000, for
        // instance, gives 1.
        stPlanner.nWallFollowingDirection = m_poAide->GetCCWorCW(stPose.nTheta);
    }
    stPlanner.nSectorSize = m_poAide->GetSectorSize();
    // Near a corner the check supplies the sequence itself; its 0 means the general calculation
    // has to do it. Both depend on the sector and direction set above.
    if (m_poAide->CheckRobotNearCorner(stPlanner.astCornerSequence, &stPose, &stPlanner.stCurrentSector,
                                       stPlanner.nWallFollowingDirection, stOss.stOssMeta.nDirection) == 0)
        m_poAide->SetCornerSequence(stPlanner.astCornerSequence, &stPose, &stPlanner.stCurrentSector,
                                    stPlanner.nWallFollowingDirection, stOss.stOssMeta.nDirection);
}

// EventSspTrapEscaped has already put the target into stOssMeta, so no selection runs that could
// replace it.
AStateSector* CStateSectorPlanning::EventTrapEscaped() {
    return MoveToSectorOrEscape();
}
