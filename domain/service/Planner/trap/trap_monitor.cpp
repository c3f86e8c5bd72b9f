/*
 * Judges a trap escape by flooding the grid map from the robot with the path planner and reading
 * back the potentials of its cells. Monitoring tests for an escape first and returns at once on
 * finding one; otherwise the size of the reachable region goes through the small-region and then
 * the large-region counter, and a time-out outranks the region class. No clock is read: elapsed
 * time is a count of checks times the response period, so the caller must check once per period.
 * The counters live in the single monitor object, and Initialize has to clear them before a new
 * escape.
 */
#include "Planner/trap/trap_monitor.h"

#include <cstdint>

#include "library/navi_map_cells.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/sector/plan_aide_for_common_sector.h"
#include "library/grid_map.h"

namespace {

// The cells of a rectangle in the path planner's convention, one cell edge apart from its
// lower-left corner: the number of columns and rows.
void CountCells(const Rectangular_t& rect, int c, int* cols, int* rows) {
    *cols = 0;
    *rows = 0;
    // With a zero edge the probes below would stay on one point and never leave the rectangle.
    if (c <= 0)
        return;
    auto Inside = [&](int64_t x, int64_t y) {
        const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        return CPathPlanner::IsPositionInRectangular(&rect, &p, 0) == 1;
    };
    while (Inside(rect.nLeftXmm + static_cast<int64_t>(*cols) * c, rect.nBottomYmm))
        ++*cols;
    while (*cols > 0 && Inside(rect.nLeftXmm, rect.nBottomYmm + static_cast<int64_t>(*rows) * c))
        ++*rows;
}

XYInt32_t CellOf(const Rectangular_t& rect, int c, int col, int row) {
    return XYInt32_t{static_cast<int32_t>(rect.nLeftXmm + static_cast<int64_t>(col) * c),
                     static_cast<int32_t>(rect.nBottomYmm + static_cast<int64_t>(row) * c)};
}

// The potential is zeroed before the lookup, so a caller that ignores the return value takes a
// cell the planner writes nothing for as not reached.
int PotentialAt(CPathPlanner* planner, XYInt32_t p, int* potential) {
    *potential = 0;
    return planner->GetCellPotential(&p, potential);
}

}  // namespace

CTrapMonitor* CTrapMonitor::m_poInstance = nullptr;

CTrapMonitor* CTrapMonitor::CreateInstance(CGridMap* map) {
    if (m_poInstance == nullptr)
        m_poInstance = new CTrapMonitor();
    m_poInstance->SetGridMap(map);
    return m_poInstance;
}

// Pointers handed out by CreateInstance dangle after this. The null makes the next CreateInstance
// build a new monitor, which reads its parameters again.
void CTrapMonitor::DestroyInstance() {
    delete m_poInstance;
    m_poInstance = nullptr;
}

CTrapMonitor::CTrapMonitor()
    : m_poGridMap(nullptr),
      m_nResponsePeriod(NAVI_GetParameterInt("TRAP_PERIODIC_RESPONSE_SECOND", DEFAULT_RESPONSE_PERIOD_S)),
      m_nSmallRegionCellMax(
          NAVI_GetParameterInt("TRAP_SMALLREGION_CELLCOUNTMAX", DEFAULT_SMALL_REGION_CELL_MAX)),
      m_nTimeoutSmallRegion(
          NAVI_GetParameterInt("TRAP_TIMEOUT_SMALLREGION_SECOND", DEFAULT_TIMEOUT_SMALL_REGION_S)),
      m_nTimeoutLargeRegion(
          NAVI_GetParameterInt("TRAP_TIMEOUT_LARGEREGION_SECOND", DEFAULT_TIMEOUT_LARGE_REGION_S)),
      m_nCountSmallRegion(0),
      m_nCountLargeRegion(0) {}

CTrapMonitor::~CTrapMonitor() = default;

// Map and limits stay as they are. Without this call a new escape would start with time used up by
// the last one and could time out early.
void CTrapMonitor::Initialize() {
    m_nCountSmallRegion = 0;
    m_nCountLargeRegion = 0;
}

void CTrapMonitor::SetGridMap(CGridMap* map) {
    m_poGridMap = map;
}

int CTrapMonitor::MonitorWhenCleaning(const XYThetaInt32_t* robotPose) {
    NAVI_Print("[CTrapMonitor] Monitor @Cleaning..\n");
    if (CheckEscapeTrapForCleaning(robotPose) == 1)
        return eTRAP_MONITOR_ESCAPED_CLEANING;
    return CheckException(robotPose);
}

int CTrapMonitor::MonitorWhenHoming(const XYThetaInt32_t* robotPose, const XYThetaInt32_t* goal) {
    NAVI_Print("[CTrapMonitor] Monitor @Homing..\n");
    if (CheckEscapeTrapForHoming(robotPose, goal) == 1)
        return eTRAP_MONITOR_ESCAPED_HOMING;
    return CheckException(robotPose);
}

int CTrapMonitor::CheckException(const XYThetaInt32_t* robotPose) {
    // Both counters judge the same cell count, taken from one flood. The small-region check goes
    // first, so a large region clears the small count before the large one is raised.
    const int nCells = CheckRegionSize(robotPose);
    if (CheckTimeElapsedSmallRegion(nCells) == 1)
        return eTRAP_MONITOR_TIMEOUT_SMALL_REGION;
    if (CheckTimeElapsedLargeRegion(nCells) == 1)
        return eTRAP_MONITOR_TIMEOUT_LARGE_REGION;
    // The large-region count, which every check raises, is 1 only on the first check.
    if ((m_nCountSmallRegion | m_nCountLargeRegion) == 1) {
        // A first check leaves 1 | 1 for a small region and 0 | 1 for a large one. Once the large
        // count is 2, the OR can no longer be 1.
        NAVI_Print("*** 1st CTrapMonitor::CheckException right after TrapMonitor Initialized\n");
        return eTRAP_MONITOR_FIRST_CHECK;
    }
    return IsSmallRegion(nCells) ? eTRAP_MONITOR_SMALL_REGION : eTRAP_MONITOR_LARGE_REGION;
}

int CTrapMonitor::CheckTimeElapsedSmallRegion(int cellCount) {
    if (!IsSmallRegion(cellCount)) {
        NAVI_Print("[CTrapMonitor] Trap Region : Small >> Large\n");
        m_nCountSmallRegion = 0;
        return 0;
    }
    ++m_nCountSmallRegion;
    // With the defaults, 35 * 5 = 175 is below 180 and the 36th check in a row reaches it. The
    // 64-bit product keeps a long period from overflowing.
    if (static_cast<int64_t>(m_nCountSmallRegion) * m_nResponsePeriod >= m_nTimeoutSmallRegion) {
        NAVI_Print("\n*** [CTrapMonitor] Escape Failed: TIME_OUT(SmallRegion) !! ***\n");
        return 1;
    }
    NAVI_Print("[CTrapMonitor] Trap Region : Small(Count: %d)\n", m_nCountSmallRegion);
    return 0;
}

int CTrapMonitor::CheckTimeElapsedLargeRegion(int cellCount) {
    // Raised before the size is looked at, so checks on a small region use up large-region time
    // too. With the defaults, a large region at count 60 times out: 60 * 5 = 300.
    ++m_nCountLargeRegion;
    if (IsSmallRegion(cellCount))
        return 0;
    if (static_cast<int64_t>(m_nCountLargeRegion) * m_nResponsePeriod >= m_nTimeoutLargeRegion) {
        NAVI_Print("\n*** [CTrapMonitor] Escape Failed: TIME_OUT(LargeRegion)!! ***\n");
        return 1;
    }
    NAVI_Print("[CTrapMonitor] Trap Region : Large(Count: %d)\n", m_nCountLargeRegion);
    return 0;
}

// Without a map `rect` stays unset, so callers must rule that out before using it. The potentials
// stay in the planner, where callers look them up cell by cell.
bool CTrapMonitor::FloodFromRobot(const XYThetaInt32_t* robotPose, Rectangular_t* rect) {
    if (m_poGridMap == nullptr)
        return false;
    m_poGridMap->GetGridMapRect(rect);
    const XYInt32_t stRobot = {robotPose->nXmm, robotPose->nYmm};
    CPathPlanner::CreateInstance(m_poGridMap)->FastPlanning(rect, &stRobot, 1, 1);
    return true;
}

int CTrapMonitor::CheckRegionSize(const XYThetaInt32_t* robotPose) {
    Rectangular_t stRect;
    if (!FloodFromRobot(robotPose, &stRect))
        return 0;
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(m_poGridMap);
    const int c = m_poGridMap->GetSizeCellMM();
    int nCols = 0;
    int nRows = 0;
    CountCells(stRect, c, &nCols, &nRows);
    int nReachable = 0;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        for (int nCol = 0; nCol < nCols; ++nCol) {
            int nPotential = 0;
            if (PotentialAt(poPlanner, CellOf(stRect, c, nCol, nRow), &nPotential) != 0 && nPotential >= 1)
                ++nReachable;
        }
    }
    return nReachable;
}

int CTrapMonitor::CheckEscapeTrapForCleaning(const XYThetaInt32_t* robotPose) {
    Rectangular_t stRect;
    if (!FloodFromRobot(robotPose, &stRect))
        return 0;
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(m_poGridMap);
    const int c = m_poGridMap->GetSizeCellMM();
    int nCols = 0;
    int nRows = 0;
    CountCells(stRect, c, &nCols, &nRows);
    CPlanAideForCommonSector oAide;
    // Rows go from the top down and columns from the left, and the first hit ends the search, so
    // the highest reachable opening gives the target.
    for (int nRow = nRows - 1; nRow >= 0; --nRow) {
        for (int nCol = 0; nCol < nCols; ++nCol) {
            const XYInt32_t stCell = CellOf(stRect, c, nCol, nRow);
            int nPotential = 0;
            XYInt32_t stTarget;
            if (PotentialAt(poPlanner, stCell, &nPotential) == 0 || nPotential < 1 ||
                oAide.CheckUncoveredAround(&stTarget, m_poGridMap, &stCell, &stRect) != 1)
                continue;
            oAide.DrawSectorPoints(stTarget, eSECTOR_DRAW_ID_TRAP_ESCAPE_TARGET);
            NAVI_Print("\n*** [CTrapMonitor] Trap Escaped !! *** Target: (%d, %d) \n", stTarget.nXmm,
                       stTarget.nYmm);
            return 1;
        }
    }
    return 0;
}

int CTrapMonitor::CheckEscapeTrapForHoming(const XYThetaInt32_t* robotPose, const XYThetaInt32_t* goal) {
    if (m_poGridMap == nullptr)
        return 0;
    // The robot may stand where the map has no node yet. Its cell is set before the flood so that
    // the rectangle FloodFromRobot takes from the map covers it.
    m_poGridMap->SetCellValue(XYInt32_t{robotPose->nXmm, robotPose->nYmm}, eNAVI_CELL_PASSABLE);
    Rectangular_t stRect;
    FloodFromRobot(robotPose, &stRect);
    int nPotential = 0;
    PotentialAt(CPathPlanner::CreateInstance(m_poGridMap), XYInt32_t{goal->nXmm, goal->nYmm}, &nPotential);
    return nPotential > 0 ? 1 : 0;
}

// The keys are read at each call, so a changed parameter needs no new monitor. Codes that are no
// region class, such as the first check's -1, get the default even when the keys are set.
int CTrapMonitor::GetDistToWall(int regionClass) {
    switch (regionClass) {
        case eTRAP_MONITOR_SMALL_REGION:
            return NAVI_GetParameterInt("TRAP_DISTTOWALL_SMALLREGION_MM", DEFAULT_DIST_TO_WALL_MM);
        case eTRAP_MONITOR_LARGE_REGION:
            return NAVI_GetParameterInt("TRAP_DISTTOWALL_LARGEREGION_MM", DEFAULT_DIST_TO_WALL_MM);
        default:
            return DEFAULT_DIST_TO_WALL_MM;
    }
}

int CTrapMonitor::GetDesiredV(int regionClass) {
    switch (regionClass) {
        case eTRAP_MONITOR_SMALL_REGION:
            return NAVI_GetParameterInt("TRAP_DESIREDVELOCITY_SMALLREGION_MMS", DEFAULT_DESIRED_V_MMS);
        case eTRAP_MONITOR_LARGE_REGION:
            return NAVI_GetParameterInt("TRAP_DESIREDVELOCITY_LARGEREGION_MMS", DEFAULT_DESIRED_V_MMS);
        default:
            return DEFAULT_DESIRED_V_MMS;
    }
}
