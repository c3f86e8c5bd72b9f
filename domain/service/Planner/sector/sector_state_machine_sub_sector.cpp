// Sub-sector planning: inside the current sector, the next uncleaned part for the outer zigzag
// and the drive to where that zigzag starts; and where to go on after a trap escape.

#include <algorithm>

#include "catalog/behavior_numbers.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/sector/sector_state_machine.h"
#include "library/grid_map.h"
#include "osal/debug.h"

// Finds the next uncleaned part of the current sector, drives to its zigzag start and returns
// eSECTOR_END_ZIGZAG so that the outer state runs the zigzag. The outer state then runs this state
// again at eSSP_READY, and the loop repeats until no sub-sector is left and control passes to the
// sector selection. Parts chosen repeatedly without progress and starts that cannot be reached are
// marked in the map, which keeps the loop from repeating the same choice. In fake map mode the map
// is filled in instead of driving, and after a trap escape a new target sector is set up here.
CStateSubSectorPlanning* CStateSubSectorPlanning::m_poState = nullptr;
const char* const CStateSubSectorPlanning::m_pcNameState = "SubSectorPlanning";
const char* const CStateSubSectorPlanning::m_pcNameEvent[eSSP_MAX + 1] = {
    "SSP_READY", "SSP_EXCEPTION", "SSP_WAIT", "SSP_FAKEMAP", "SSP_TRAPESCAPED", "SSP_MAX"};

CStateSubSectorPlanning::CStateSubSectorPlanning()
    : m_poAide(new CPlanAideForSubSectorPlanning()), m_stLastSubsect{}, m_nLastUncleaned(0), m_nStalls(0) {}

CStateSubSectorPlanning::~CStateSubSectorPlanning() {
    delete m_poAide;
}

// Changes the event of the one shared instance. CStateSectorPlanning also uses this to reach
// ForgetSubsect, which leaves the event at eSSP_READY.
CStateSubSectorPlanning* CStateSubSectorPlanning::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSubSectorPlanning();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSubSectorPlanning::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateSubSectorPlanning::SetEvent(int event) {
    StoreEvent(event, eSSP_MAX, "\n[CStateSubSectorPlanning::SetEvent invalid - %d\n");
}

AStateSector* CStateSubSectorPlanning::Run(AServiceMessage* message) {
    // READY plans on the map as it stands. It is often entered with continue 1 right after cells
    // were marked, and merging the same message again could overwrite those marks.
    if (m_nEvent != eSSP_READY)
        CheckResponse(message);
    m_poAide->SetNavigationServiceMessage(m_poNavigationServiceMessage);
    m_poAide->SetGridMap(Data().poGridMap);
    switch (m_nEvent) {
        case eSSP_READY:
            return EventSspReady();
        case eSSP_EXCEPTION:
            return EventSspException();
        case eSSP_WAIT:
            return EventSspWait();
        case eSSP_FAKEMAP:
            return EventSspFakeMap();
        case eSSP_TRAPESCAPED:
            return EventSspTrapEscaped();
        default:
            NAVI_Print("[CStateSubSectorPlanning] Unknown Event !! - %d\n", m_nEvent);
            return this;
    }
}

AStateSector* CStateSubSectorPlanning::EventSspReady() {
    if (Planner().bFakeMap != 0)
        return SetState(CreateInstance(eSSP_FAKEMAP), 1, eSECTOR_END_WAIT);
    return PlanningSubSector(&Data().stRobotPose, &Planner().stCurrentSector);
}

AStateSector* CStateSubSectorPlanning::EventSspException() {
    // The wall following failed: the whole sector is zigzagged from where the robot stands.
    Planner().stSubsect.stRect = Planner().stCurrentSector;
    Planner().stSzzStartPos = RobotPosition();
    // READY is stored for the next call, after the zigzag, while continue 0 and the result hand
    // control to the outer state now. No drive is needed because the start is the robot's own
    // position.
    return SetState(CreateInstance(eSSP_READY), 0, eSECTOR_END_ZIGZAG);
}

AStateSector* CStateSubSectorPlanning::EventSspWait() {
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_PATHFOLLOWING))
        return this;
    const int nCondition = Data().nCondition;
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE) {
        ForgetApproachFailures();
        // In fake map mode arrival leads to no zigzag; the sector is filled in on the map instead.
        if (Planner().bFakeMap == 0)
            return SetState(CreateInstance(eSSP_READY), 0, eSECTOR_END_ZIGZAG);
        return SetState(CreateInstance(eSSP_FAKEMAP), 1, eSECTOR_END_WAIT);
    }
    if (nCondition >= eBEHAVIOR_STATUS_EXCEPTION) {
        // Checked before planning again, since a new path from the same spot would probably fail
        // in the same way.
        if (ApproachFailsInPlace())
            return GiveUpSzzStart();
        if (MoveToSzzStartPos() == 1)
            return SetState(CreateInstance(eSSP_WAIT), 0, eSECTOR_END_WAIT);
        // The start is not marked yet. READY searches again on the map just merged, and if the
        // start it finds cannot be reached either, PlanningSubSector gives that one up.
        return SetState(CreateInstance(eSSP_READY), 1, eSECTOR_END_WAIT);
    }
    return this;
}

// Takes the place of cleaning in fake map mode: the aide edits the planning map over the current
// sector, and the sector selection follows at once without a drive or zigzag.
AStateSector* CStateSubSectorPlanning::EventSspFakeMap() {
    SectorPlanner_t& stPlanner = Planner();
    CGridMap* poMap = Data().poGridMap;
    m_poAide->FillCoveredToFakeMap(poMap, &stPlanner.stCurrentSector, &stPlanner.stSubsect.stRect,
                                   &Data().stRobotPose);
    m_poAide->ModifyMapPropertyForcibly(poMap, &stPlanner.stCurrentSector);
    // Obstacles are filled in just for a sector whose wall following failed.
    if (stPlanner.bWallFollowingFailure == 1)
        m_poAide->FillObstacleToFakeMap(poMap, &stPlanner.stCurrentSector);
    return SetState(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eSECTORCLEAR), 1,
                    eSECTOR_END_WAIT);
}

// Makes the sector of the closest covered cell the new target and leaves the drive to eESCAPED. If
// the map bounds or such a cell cannot be had, the normal sector selection takes over.
AStateSector* CStateSubSectorPlanning::EventSspTrapEscaped() {
    SectorPlanner_t& stPlanner = Planner();
    SBPlanData_t& stData = Data();
    auto SectorClear = [this]() {
        return SetState(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eSECTORCLEAR), 1,
                        eSECTOR_END_WAIT);
    };

    Rectangular_t stRect{};
    if (stData.poGridNaviMap->GetGridMapRect(&stRect) == 0) {
        NAVI_PrintAt(eDEBG_ERROR, "[INVALID] EventSspTrapEscaped Fail to get Rect \n");
        return SectorClear();
    }
    XYInt32_t stCell{};
    // The bounds come from the navigation map, but the cell is searched for on the planning map.
    if (m_poAide->GetClosestCoveredCell(&stCell, stData.poGridMap, &stData.stRobotPose, &stRect, false) !=
        1) {
        NAVI_Print("[EXCEPTION] EventSspTrapEscaped Fail to get closest pos \n");
        return SectorClear();
    }

    OssManager_t& stOss = stPlanner.stOssManager;
    OssMeta_t& stMeta = stOss.stOssMeta;
    const XYThetaInt32_t stCellPose{stCell.nXmm, stCell.nYmm, 0};
    bool bRecorded = false;
    // Caps the loop at the size of astSector, so a count above OSS_MAX_SECTOR does not read past
    // the array.
    const int nRecords = stOss.nNumOfSector < OSS_MAX_SECTOR ? stOss.nNumOfSector : OSS_MAX_SECTOR;
    for (int i = 0; i < nRecords && !bRecorded; ++i) {
        // The first recorded sector that contains the cell is reused with its own rectangle, which
        // avoids a second record for the same floor.
        if (m_poAide->CheckPointInRect(&stOss.astSector[i].stRect, &stCell, 0)) {
            stMeta.stRect = stOss.astSector[i].stRect;
            bRecorded = true;
        }
    }
    if (!bRecorded)
        m_poAide->GetQuantizedSector(&stMeta.stRect, &stCellPose);
    // The cell is covered floor, the kind of destination GetPathPlaningMoveToSector looks for.
    stMeta.RefPos = stCellPose;
    stMeta.nDirection = 0;
    stMeta.nTried = 0;
    // Runs after stMeta is complete because the update receives the whole manager. A sector found
    // on record needs no update.
    if (!bRecorded) {
        CPlanAideForOptimalSectorSelection oSelection;
        oSelection.UpdateOssManager(&stOss);
    }
    // Keeps the current sector equal to the new target; later sub-sector planning reads it from
    // here.
    stPlanner.stCurrentSector = stMeta.stRect;
    return SetState(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eESCAPED), 1,
                    eSECTOR_END_WAIT);
}

// Has three outcomes: no sub-sector left, so the sector is closed; a stalled one, whose lanes are
// given up before searching again; or a drive to the zigzag start.
AStateSector* CStateSubSectorPlanning::PlanningSubSector(const XYThetaInt32_t* pose,
                                                         const Rectangular_t* sector) {
    SectorPlanner_t& stPlanner = Planner();
    XYInt32_t stStart{};
    SzzSubsect_t stSubsect{};
    const int nResult = m_poAide->GetSubSector(&stStart, &stSubsect, pose, sector, false);
    Data().poGridMap = m_poAide->GetGridMap();
    // Stored before the outcome is judged, since MoveToSzzStartPos and GiveUpSzzStart read the
    // start from the shared record.
    stPlanner.stSubsect = stSubsect;
    stPlanner.stSzzStartPos = stStart;

    if (nResult == 0) {
        // Settles leftover cells that make up no sub-sector. Left uncleaned, they could bring the
        // selection back to this sector.
        m_poAide->SetLastCoveredOrObstacleForcibly(Data().poGridMap, sector, pose, false);
        return SetState(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eSECTORCLEAR), 1,
                        eSECTOR_END_WAIT);
    }
    if (SubsectStalled(stSubsect.stRect)) {
        Rectangular_t stLanes = StalledLanes(stSubsect, stStart);
        // Lanes without uncleaned cells would leave the choice as it is for ever.
        if (m_poAide->CountRectUncleaned(&stLanes) == 0)
            stLanes = stSubsect.stRect;
        int nFilled = 0;
        const int nGivenUp = m_poAide->SetRectGivenUpForcibly(&stLanes, pose, sector, &nFilled);
        // SubsectStalled has already replaced m_nLastUncleaned, so the log shows the count of this
        // choice, not of the previous one.
        NAVI_PrintAt(eDEBG_ERROR,
                     "[CStateSubSectorPlanning::PlanningSubSector] (%d, %d, %d, %d) chosen again without "
                     "progress: %d of %d uncleaned cells, (%d, %d, %d, %d) at its start, given up (%d behind "
                     "bump marks)\n",
                     stSubsect.stRect.nLeftXmm, stSubsect.stRect.nRightXmm, stSubsect.stRect.nBottomYmm,
                     stSubsect.stRect.nTopYmm, nGivenUp, m_nLastUncleaned, stLanes.nLeftXmm,
                     stLanes.nRightXmm, stLanes.nBottomYmm, stLanes.nTopYmm, nFilled);
        // Searches again at once on the map just marked, without a zigzag in between.
        return SetState(CreateInstance(eSSP_READY), 1, eSECTOR_END_WAIT);
    }
    if (MoveToSzzStartPos() == 1)
        return SetState(CreateInstance(eSSP_WAIT), 0, eSECTOR_END_WAIT);

    NAVI_Print("[CStateSubSectorPlnaning::PlanningSubSector] Path blocked -> GetSubSector Again !!\n");
    return GiveUpSzzStart();
}

AStateSector* CStateSubSectorPlanning::GiveUpSzzStart() {
    // The unreachable start becomes an obstacle, so the next search plans another sub-sector.
    m_poAide->SetCellPropertyForcibly(&Planner().stSzzStartPos, 1, eNAVI_CELL_FILLED_OBSTACLE);
    // Also written straight into the planning map, because READY merges no message and its search
    // has to see the mark immediately.
    Data().poGridMap->SetCellValue(Planner().stSzzStartPos, eNAVI_CELL_FILLED_OBSTACLE);
    m_poAide->SetGridMap(Data().poGridMap);
    return SetState(CreateInstance(eSSP_READY), 1, eSECTOR_END_WAIT);
}

// The zeroed rectangle should match no real sub-sector, so the next choice starts counting at 0.
void CStateSubSectorPlanning::ForgetSubsect() {
    m_stLastSubsect = Rectangular_t{};
    m_nLastUncleaned = 0;
    m_nStalls = 0;
}

// Called once per choice, as each call updates the memory. A stall is the same rectangle chosen
// again with fewer than SUBSECT_PROGRESS_CELLS cells cleaned since the last choice. The first
// choice counts 0, so true comes at the earliest on choice SUBSECT_STALLS + 1.
bool CStateSubSectorPlanning::SubsectStalled(const Rectangular_t& subsect) {
    const int nUncleaned = m_poAide->CountRectUncleaned(&subsect);
    const Rectangular_t& l = m_stLastSubsect;
    const bool bSame =
        subsect.nLeftXmm == l.nLeftXmm && subsect.nRightXmm == l.nRightXmm &&
        subsect.nBottomYmm == l.nBottomYmm && subsect.nTopYmm == l.nTopYmm &&
        nUncleaned > m_nLastUncleaned - SUBSECT_PROGRESS_CELLS;
    m_nStalls = bSame ? m_nStalls + 1 : 0;
    m_stLastSubsect = subsect;
    m_nLastUncleaned = nUncleaned;
    if (m_nStalls < SUBSECT_STALLS)
        return false;
    // What remains gets the full number of tries again before more is given up.
    m_nStalls = 0;
    return true;
}

// Returns the strip of the sub-sector at the zigzag start, at most STALL_LANE_CELLS wide across
// the lanes and full length along them. Giving up just this strip leaves the rest to be cleaned.
Rectangular_t CStateSubSectorPlanning::StalledLanes(const SzzSubsect_t& subsect, XYInt32_t start) {
    const int c = Data().poGridMap->GetSizeCellMM();
    const int nBand = STALL_LANE_CELLS * c;
    // The band's low edge: one cell below the start, kept inside the sub-sector (a start on the
    // row or column just outside it brushes the sub-sector's edge lanes).
    auto Band = [nBand, c](int32_t* low, int32_t* high, int startAt) {
        // Example with 100 mm cells, a 300 mm band and an extent of 1500 to 3000: a start at 1500
        // gives 1400, raised to 1500, so the band is 1500 to 1800. A start at 2900 gives 2800,
        // lowered to 2700, so it is 2700 to 3000. An extent narrower than the band is kept whole.
        const int nFrom = std::max(static_cast<int>(*low), std::min(startAt - c, static_cast<int>(*high) - nBand));
        *low = nFrom;
        *high = std::min(static_cast<int>(*high), nFrom + nBand);
    };
    Rectangular_t stLanes = subsect.stRect;
    if (subsect.nLongDirection == 1)  // lanes along x, one above the other
        Band(&stLanes.nBottomYmm, &stLanes.nTopYmm, start.nYmm);
    else
        Band(&stLanes.nLeftXmm, &stLanes.nRightXmm, start.nXmm);
    return stLanes;
}

// Returns 1 once a path is sent and 0 if there is none. It marks nothing on failure; the callers
// decide whether to search again or give the start up.
int CStateSubSectorPlanning::MoveToSzzStartPos() {
    CGridMap* poMap = Data().poGridMap;
    const XYInt32_t stRobot = RobotPosition();
    const XYInt32_t stStart = Planner().stSzzStartPos;
    // The robot stands on this cell, so a mark there, such as an obstacle, must not block the path
    // at its first point. This alters the planning map, on which the path is planned.
    poMap->SetCellValue(stRobot, eNAVI_CELL_PASSABLE);
    Rectangular_t stRegion{};
    poMap->GetGridMapRect(&stRegion);
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(poMap);
    const int nCount = poPlanner->PathPlanning(&stRegion, &stStart, &stRobot, 1);
    NAVI_Print("[CStateSubSectorPlanning::MoveToSzzStartPos] No. of points: %d (%d, %d) -> (%d, %d)\n",
               nCount, stRobot.nXmm, stRobot.nYmm, stStart.nXmm, stStart.nYmm);
    if (nCount <= 0) {
        NAVI_Print("[CStateSubSectorPlanning::MoveToSzzStartPos] Path is blocked !!!\n");
        return 0;
    }
    XYInt32_t* pstPoints = poPlanner->GetArrayPathPoints();
    for (int i = 0; i < nCount && i < CPathPlanner::MAX_PATH_POINTS; ++i)
        NAVI_Print("[CStateSubSectorPlanning::MoveToSzzStartPos] (%d, %d)\n", pstPoints[i].nXmm,
                   pstPoints[i].nYmm);
    SendPathFollowing(nCount, pstPoints);
    return 1;
}
