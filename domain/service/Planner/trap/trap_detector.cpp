/*
 * Looks for covered floor that still borders unexplored floor, as a sign that the robot is shut
 * in, working on an own copy of the map. Both checks first close the cells beside cliffs, then
 * single open gaps, then turn observed-only cells into unexplored ones. Both rely on
 * CheckFrontierCell, which floods from a covered cell through the shared path planner. CheckTrap
 * labels the areas and tests those apart from the robot's; the second check tries at most one cell
 * per map node and measures the robot's reach only after a hit. The edits stay in the copy until
 * CreateInstance or SetGridMap refreshes it.
 */
#include "Planner/trap/trap_detector.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/trap/cell_raster.h"
#include "Planner/trap/labeling.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "osal/debug.h"
#include "service/aservice.h"
#include "service/current_service.h"

namespace {

constexpr int kLabelHigh = 7;  // passable floor: made passable, covered, door sills
// Both bounds are inclusive. Values 0 and 1 stay below the range, so unexplored and observed-only
// cells separate areas instead of joining them.
constexpr int kLabelLow = 2;
constexpr int kOneNoneCellScore = 4;
constexpr int kDrawingWidth = 50;
constexpr int kPotentialReached = 1;
constexpr int kPotentialBlocked = -2;

// Axis steps in the order right, left, up, down.
constexpr int kAxisX[4] = {1, -1, 0, 0};
// The index k ties both tables together: k = 1 is (-1, 0), the left neighbour. CheckFrontierCell
// names directions by these indices, so a reordering has to be carried over there.
constexpr int kAxisY[4] = {0, 0, 1, -1};

// Compares whole values, not bits, so a door sill (5, for example) does not count even where it
// shares bits with covered floor.
bool IsCoveredFloor(int value) {
    return value == eNAVI_CELL_PASSABLE || value == (eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
}

// A cell of the robot's footprint (a door sill's too), not a planner's made-passable mark.
bool IsFootprint(int value) {
    // Both bits have to be set: 3 passes, while the made-passable mark 2 does not. The sign test
    // comes first because a negative value could also have both bits set.
    const int kFootprint = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
    return value >= 0 && value < NAVI_CELL_THRESHOLD_OBSTACLE && (value & kFootprint) == kFootprint;
}

XYInt32_t Beside(XYInt32_t pos, int k, int cell) {
    return XYInt32_t{pos.nXmm + kAxisX[k] * cell, pos.nYmm + kAxisY[k] * cell};
}

template <typename Visit>
void ForEachCellFromTop(const PlanCellSpan_t& span, Visit visit) {
    for (int row = span.nRows - 1; row >= 0; --row) {
        for (int col = 0; col < span.nCols; ++col)
            visit(span.Centre(col, row));
    }
}

// The result starts at 0, which is neither the reached nor the blocked mark, so a position for
// which the planner writes nothing counts as neither.
int Potential(CPathPlanner* planner, XYInt32_t pos) {
    int n = 0;
    planner->GetCellPotential(&pos, &n);
    return n;
}

}  // namespace

CTrapDetector* CTrapDetector::m_poInstance = nullptr;

// The constructor leaves the own map null, so the map is attached here before anything can use it.
// A null map, or one without map info, still gets an empty own map on first use, and on later
// calls a null map leaves the last copy as it is.
CTrapDetector* CTrapDetector::CreateInstance(CGridMap* map) {
    if (m_poInstance == nullptr) {
        m_poInstance = new CTrapDetector();
        m_poInstance->m_poGridMap = map != nullptr && map->GetGridMapInfo() != nullptr
                                        ? new CGridMap(map, CGridMap::eGRIDMAP_CELL_1BYTE)
                                        : new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    }
    m_poInstance->SetGridMap(map);
    return m_poInstance;
}

void CTrapDetector::DestroyInstance() {
    delete m_poInstance;
    // Cleared so that the next CreateInstance builds a new detector instead of returning the
    // deleted one.
    m_poInstance = nullptr;
}

// Without a running service (no name to send under) the edits go without a sender id.
CTrapDetector::CTrapDetector()
    : m_poGridMap(nullptr),
      m_poNavigationMessage(new CNavigationServiceMessage(
          GetService() != nullptr ? GetService()->GetName() : nullptr, "/Navi")) {}

CTrapDetector::~CTrapDetector() {
    delete m_poGridMap;
    delete m_poNavigationMessage;
}

void CTrapDetector::SetGridMap(CGridMap* map) {
    // The usual path: the data is copied into the existing own map, and its pointer stays valid.
    if (map == nullptr || CPlanAideForCommon::CopyMapData(map, m_poGridMap))
        return;
    // A map of another geometry: the own map takes it on.
    std::unique_ptr<CGridMap> poCopy = CPlanAideForCommon::CopyMap(map);
    // The old map is deleted only once its replacement exists, so a failed copy leaves the
    // detector with its previous map. After a replacement, pointers obtained earlier from
    // GetGridMap() no longer hold.
    if (poCopy == nullptr)
        return;
    delete m_poGridMap;
    m_poGridMap = poCopy.release();
}

int CTrapDetector::CheckTrap(const XYThetaInt32_t& robotPose) {
    ClearDrawing();
    FillObstacleNearCliff();
    FillObstacleOneNoneCell();
    ChangeFromExploredToNoneCell();

    CLabeling oLabeling(m_poGridMap);
    const int nLabels = oLabeling.DoLabeling(kLabelHigh, kLabelLow);
    NAVI_Print("[CTrapDetector::CheckTrap] Labeled Area : %d \n", nLabels);
    // With fewer than two labels there can be no area apart from another, so the check ends here
    // even when the robot stands off the floor.
    if (nLabels < 2)
        return 0;
    const int nRobotLabel =
        oLabeling.GetLabeledMap()->GetCellValue(XYInt32_t{robotPose.nXmm, robotPose.nYmm});
    // Labels that met during the scan are linked, so the robot's label is followed to its root
    // before areas are compared. A robot off the labelled floor matches no root, and every area
    // then counts as separate.
    const int nRobotArea = oLabeling.GetIDConverged(nRobotLabel);
    Label_t* pstList = oLabeling.GetLabelList();
    for (int i = 0; i < nLabels; ++i) {
        // Labels count from 1 and records from 0. Only a root links to itself: record 2 holds
        // label 3, and if that links to label 1 the record is skipped, its cells being handled
        // with record 0.
        if (pstList[i].nLinkID != i + 1 || i + 1 == nRobotArea)
            continue;
        XYInt32_t stCovered;
        // Done before the noise test, so an area of door sills only is passed over without being
        // reported to "/Navi".
        if (GetPosOfCoveredCell(&stCovered, &oLabeling, i) == 0)
            continue;
        if (RemoveNoiseArea(pstList, i, nLabels) != 0)
            continue;
        // Mode 0 forces a new flood, since each root stands for a different area. The first area
        // that reaches a frontier ends the check, so noise areas with later labels are not
        // reported in that run.
        if (CheckFrontierCell(0, stCovered) == 1) {
            NAVI_Print("[CTrapDetector] TrapArea = (%d, %d)\n", pstList[i].stSamplePos[0].nXmm,
                       pstList[i].stSamplePos[0].nYmm);
            return TRAPPED;
        }
    }
    return 0;
}

int CTrapDetector::CheckFrontierCell(int mode, XYInt32_t pos) {
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(m_poGridMap);
    // Reads the potentials left by the previous flood, so it has to come before FastPlanning
    // replaces them. A position inside that flood belongs to floor already tested; the shortcut
    // suits a caller that stops at the first hit, as the second check does.
    if (mode > 0 && Potential(poPlanner, pos) == kPotentialReached)
        return 0;
    Rectangular_t stRect;
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(m_poGridMap, &stRect);
    poPlanner->FastPlanning(&stRect, &pos, 1, 1);
    const int c = stSpan.nCellMM;
    for (int row = stSpan.nRows - 1; row >= 0; --row) {
        for (int col = 0; col < stSpan.nCols; ++col) {
            const XYInt32_t p = stSpan.Centre(col, row);
            if (Potential(poPlanner, p) != kPotentialReached)
                continue;
            // The order left, right, down, up has no effect on the result, as one blocked
            // neighbour is enough.
            for (int k : {1, 0, 3, 2}) {
                if (Potential(poPlanner, Beside(p, k, c)) == kPotentialBlocked)
                    return 1;
            }
        }
    }
    return 0;
}

// Each pass reads a snapshot of the own map into an array and writes into the map itself, so that
// its writes do not feed its own tests and a write beside the assigned nodes assigns one.
void CTrapDetector::FillObstacleNearCliff() {
    CCellRaster oSnapshot;
    if (!oSnapshot.Read(m_poGridMap, CPlanAideForCommon::GetMapCellSpan(m_poGridMap)))
        return;
    const int c = oSnapshot.Span().nCellMM;
    oSnapshot.ForEachCellFromTop([&](int i, XYInt32_t p) {
        if ((NAVI_CellByte(oSnapshot[i]) & eNAVI_CELL_CLIFF) == 0)
            return;
        // The cliff cell keeps its value unless another cliff lies beside it. Two adjacent cliffs
        // overwrite each other in the own map, yet both still close their other neighbours because
        // the flags are read from the snapshot.
        for (int k = 0; k < 4; ++k)
            m_poGridMap->SetCellValue(Beside(p, k, c), eNAVI_CELL_FILLED_OBSTACLE);
    });
}

void CTrapDetector::FillObstacleOneNoneCell() {
    CCellRaster oSnapshot;
    if (!oSnapshot.Read(m_poGridMap, CPlanAideForCommon::GetMapCellSpan(m_poGridMap)))
        return;
    // Index distance to the cell one row up. Cells at the edge of the span also look up their
    // neighbours this way, so the raster needs a rim around the span.
    const int nUp = oSnapshot.Stride();
    auto Score = [&](int i, int a, int b, int d, int e) {
        return CPlanAideForCommon::FillScoreOf(oSnapshot[i + a]) +
               CPlanAideForCommon::FillScoreOf(oSnapshot[i + b]) +
               CPlanAideForCommon::FillScoreOf(oSnapshot[i + d]) +
               CPlanAideForCommon::FillScoreOf(oSnapshot[i + e]);
    };
    oSnapshot.ForEachCellFromTop([&](int i, XYInt32_t p) {
        if (!CPlanAideForCommon::IsOpenForCovering(oSnapshot[i]))
            return;
        // The four axis neighbours and the four diagonal ones are summed apart, and either sum
        // alone can close the cell; two on the axes and two on the diagonals do not add up. As the
        // scores come from the snapshot, a fill made in this pass cannot set off the next one
        // along a row of open cells.
        if (Score(i, 1, nUp, -1, -nUp) >= kOneNoneCellScore ||
            Score(i, nUp + 1, nUp - 1, 1 - nUp, -1 - nUp) >= kOneNoneCellScore)
            m_poGridMap->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
    });
}

// Runs last in both checks, so the gap filling before it still sees observed-only cells under
// their own value.
void CTrapDetector::ChangeFromExploredToNoneCell() {
    CCellRaster oCells;
    oCells.Read(m_poGridMap, CPlanAideForCommon::GetMapCellSpan(m_poGridMap));
    oCells.ForEachCellFromTop([&](int i, XYInt32_t p) {
        if (oCells[i] == eNAVI_CELL_OBSERVED)
            m_poGridMap->SetCellValue(p, eNAVI_CELL_UNEXPLORED);
    });
}

// Every label of the area counts, also one joined to the root through another label. Floor the
// robot drove over is never noise: a short trail cut off by later marks may be the only way
// out of a pocket (and hold the dock), so it goes to the frontier test like a large area.
int CTrapDetector::RemoveNoiseArea(Label_t* list, const int& index, const int& labelCount) {
    // The size is that of the whole area, kept in its root record; exactly 30 cells still count as
    // noise and 31 do not. Unusable arguments also give 0, which the caller reads as "not noise".
    if (list == nullptr || index < 0 || index >= labelCount || list[index].nAreaCellCount > NOISE_AREA_CELLS)
        return 0;
    std::vector<int> vecMembers;
    // Starts at the root's own record, which relies on the root having the lowest label of its
    // area.
    for (int j = index; j < labelCount; ++j) {
        if (CLabeling::GetIDConverged(list, labelCount, j + 1) != index + 1)
            continue;
        // A label may count more cells than it has stored positions, so the smaller number bounds
        // the reads.
        for (int k = 0; k < std::min(list[j].nCellCount, LABEL_SAMPLE_COUNT); ++k) {
            if (IsFootprint(m_poGridMap->GetCellValue(list[j].stSamplePos[k])))
                return 0;
        }
        vecMembers.push_back(j);
    }
    int nLast = index;
    // Sending waits until all members have been checked; otherwise a footprint found in a later
    // label would come after part of the area had already been reported. Each label goes out as
    // its own edit.
    for (int j : vecMembers) {
        m_poNavigationMessage->SendMapEdit(list[j].stSamplePos, MARK_NOISE,
                                           std::min(list[j].nCellCount, LABEL_SAMPLE_COUNT));
        nLast = j;
    }
    NAVI_Print("[CTrapDetector::RemoveNoiseArea] Remove Noise Area : (%d, %d)\n",
               list[nLast].stSamplePos[0].nXmm, list[nLast].stSamplePos[0].nYmm);
    return 1;
}

int CTrapDetector::GetPosOfCoveredCell(XYInt32_t* pos, CLabeling* labeling, const int& index) {
    if (pos == nullptr || labeling == nullptr || index < 0 || index >= labeling->GetLabelCount())
        return 0;
    const Rectangular_t& stRect = labeling->GetLabelList()[index].stRect;
    const int c = m_poGridMap->GetSizeCellMM();
    if (c <= 0)
        return 0;
    // The 64-bit counters keep the last step past the rectangle from overflowing when its edge
    // lies near the 32-bit limit.
    for (int64_t y = stRect.nTopYmm; y >= stRect.nBottomYmm; y -= c) {
        for (int64_t x = stRect.nLeftXmm; x <= stRect.nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            const int nLabel = labeling->GetLabeledMap()->GetCellValue(p);
            // Rectangles of different areas can overlap, so each cell's label is followed to its
            // root and must lead to this area. Label 0 is no floor and is ruled out first.
            if (nLabel > 0 && labeling->GetIDConverged(nLabel) == index + 1 &&
                IsCoveredFloor(m_poGridMap->GetCellValue(p))) {
                *pos = CPlanAideForCommon::GetCellCentre(p, c);
                return 1;
            }
        }
    }
    return 0;
}

int CTrapDetector::GetPosOfCoveredCell(int node, XYInt32_t* pos) {
    const GridMapNode_t* pstNode = m_poGridMap->GetNode(node);
    if (pos == nullptr || pstNode == nullptr || node >= m_poGridMap->GetNumberofNode())
        return 0;
    const int c = m_poGridMap->GetSizeCellMM();
    const int nDim = m_poGridMap->GetNumberofCellinNodeDim();
    for (int k = 0; k < m_poGridMap->GetNumberofCellinNode(); ++k) {
        // The node position is its lower left corner and cells are stored row by row. With 10
        // cells of 100 mm per row, k = 23 is column 3, row 2, with its centre 350 mm right of and
        // 250 mm above the corner.
        const XYInt32_t p = {pstNode->nPosXmm + (k % nDim) * c + c / 2,
                             pstNode->nPosYmm + (k / nDim) * c + c / 2};
        // SetCellPos selects the cell whose neighbours GetNeighborCellValue reads below, so it has
        // to succeed before the loop over the directions.
        if (!IsCoveredFloor(m_poGridMap->GetCellValue(p)) || m_poGridMap->SetCellPos(p) == 0)
            continue;
        bool bAccepted = true;
        bool bAnyExplored = false;
        for (int d = 0; d < 8 && bAccepted; ++d) {
            int v = 0;
            // One unreadable neighbour, or one of sill value or above, rejects the cell, which
            // keeps candidates away from walls. The second flag rejects a lone covered cell with
            // nothing but unexplored cells around it.
            bAccepted = m_poGridMap->GetNeighborCellValue(static_cast<Direction_t>(d), &v) != 0 &&
                        v < NAVI_CELL_THRESHOLD_SILL;
            bAnyExplored = bAnyExplored || v >= eNAVI_CELL_PASSABLE;
        }
        if (bAccepted && bAnyExplored) {
            *pos = p;
            return 1;
        }
    }
    return 0;
}

// Wraps the second check to log its start and end time; the result is passed on unchanged.
int CTrapDetector::CheckTrapCondition(XYThetaInt32_t* robotPose) {
    DEBG_TIMEDATE_T stStart;
    DEBG_TIMEDATE_T stEnd;
    DATEINFO_T stStartInfo = {};
    DATEINFO_T stEndInfo = {};
    DEBG_TimeDate(&stStart);
    const int nResult = CheckTrapCondition_method2(robotPose);
    DEBG_TimeDate(&stEnd);
    DEBG_GetDateInfo(&stStart, &stStartInfo);
    DEBG_GetDateInfo(&stEnd, &stEndInfo);
    NAVI_Print("\n\n[CheckTrapCondition] Time for trap detection(method2): %02u:%02u -> %02u:%02u\n",
               static_cast<unsigned>(stStartInfo.nMinute), static_cast<unsigned>(stStartInfo.nSecond),
               static_cast<unsigned>(stEndInfo.nMinute), static_cast<unsigned>(stEndInfo.nSecond));
    return nResult;
}

int CTrapDetector::CheckTrapCondition_method2(XYThetaInt32_t* robotPose) {
    if (robotPose == nullptr) {
        DEBG_AssertFailed("robotPose", __func__, __LINE__);
        return 0;
    }
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(m_poGridMap);
    FillObstacleNearCliff();
    FillObstacleOneNoneCell();
    ChangeFromExploredToNoneCell();
    NAVI_Print("[CTrapDetector] check trap condition (method 2)\n");
    ClearDrawing();

    bool bFound = false;
    int nTested = 0;
    for (int node = 0; node < m_poGridMap->GetNumberofNode() && !bFound; ++node) {
        XYInt32_t stCandidate;
        if (GetPosOfCoveredCell(node, &stCandidate) == 0)
            continue;
        // The first candidate gets mode 0, as the planner may still hold a flood from an earlier
        // check. Later ones get a mode above 0, so further nodes of a room already flooded cost no
        // new flood; they are still drawn green.
        if (CheckFrontierCell(nTested++, stCandidate) == 1) {
            DrawTrapCkeckPointUnreachable(stCandidate);
            bFound = true;
            NAVI_Print("[CTrapDetector] TrapPos = (%d, %d)\n", stCandidate.nXmm, stCandidate.nYmm);
        } else {
            DrawTrapCkeckPointReachable(stCandidate);
        }
    }
    int nTotal = 0;
    int nReached = 0;
    if (bFound) {
        Rectangular_t stRect;
        const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(m_poGridMap, &stRect);
        const XYInt32_t stRobot = {robotPose->nXmm, robotPose->nYmm};
        // A new flood from the robot replaces the one that found the frontier. The robot's pose
        // enters only here: it grades a hit and has no part in finding it.
        poPlanner->FastPlanning(&stRect, &stRobot, 1, 1);
        ForEachCellFromTop(stSpan, [&](XYInt32_t p) {
            ++nTotal;
            if (Potential(poPlanner, p) > 0)
                ++nReached;
        });
    }
    NAVI_Print("[CTrapDetector] nCntTotal, nCntCovered = (%d, %d)\n", nTotal, nReached);
    if (!bFound)
        return 0;
    // A robot in a room of 13 x 13 cells reaches 169 and gives 2; one in a room of 6 x 6 reaches
    // 36 and gives 1. Exactly 150 still gives 1.
    return nReached > TRAPPED_IN_LARGE_AREA_CELLS ? 2 : 1;
}

// Every point is drawn under the same object id, so a single ClearDrawing removes them all.
void CTrapDetector::DrawCheckPoint(XYInt32_t pos, unsigned char red, unsigned char green) {
    CMbDrawPoint(&pos, 1, DRAWING_ID, kDrawingWidth, red, green, 0).Draw();
}

void CTrapDetector::DrawTrapCkeckPointReachable(XYInt32_t pos) {
    DrawCheckPoint(pos, 0, 255);
}

void CTrapDetector::DrawTrapCkeckPointUnreachable(XYInt32_t pos) {
    DrawCheckPoint(pos, 255, 0);
}

void CTrapDetector::ClearDrawing() {
    CMbDraw::ClearObject(DRAWING_ID);
}
