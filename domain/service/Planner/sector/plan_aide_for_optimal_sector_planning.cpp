// The test of one neighbour sector: where uncleaned floor lies beyond the common border, what the
// neighbour needs (inspection) and the entry position on the current sector's border.
#include <algorithm>
#include <vector>

#include "Planner/sector/plan_aide_for_optimal_sector_selection.h"
#include "Planner/sector/plan_aide_for_sub_sector_planning.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"

namespace {

// Side of one sector. The code below finds the common border by adding this to the block's bottom
// or left, so it relies on the lower or left sector of a block being exactly this long.
constexpr int kSector = CPlanAideForCommonSector::SECTOR_SIZE_MM;

// The value starts at 0, so a cell for which the planner writes nothing reads as 0, which both
// IsOpen and the "> 0" tests below treat as not reachable.
int Potential(CPathPlanner* planner, XYInt32_t p) {
    int n = 0;
    planner->GetCellPotential(&p, &n);
    return n;
}

// Rules out just the two values -1 and 0. The tests for "> 0" elsewhere are stricter, since they
// refuse every negative potential; the two are not interchangeable.
bool IsOpen(int potential) {
    return potential != -1 && potential != 0;
}

// Directions count 0 up, 1 right, 2 down, 3 left, as the cases of WalkOf show. Up and down move
// along y, so their lines are told apart by x.
bool IsVertical(int direction) {
    return direction == 0 || direction == 2;
}

// A point from its coordinate across the direction and its coordinate along it.
XYInt32_t Point(int direction, int lateral, int along) {
    // For example, lateral 100 and along 500 give (100,500) for direction 0 and (500,100) for
    // direction 1. This lets one loop serve all four directions.
    return IsVertical(direction) ? XYInt32_t{lateral, along} : XYInt32_t{along, lateral};
}

// The walk beyond the border: the neighbour's first line, the step away from the current sector
// and the last line (inclusive); all derived from the block of current and neighbour sector.
struct Walk_t {
    // Coordinates along the direction: y for up and down, x for right and left. The sign of nStep
    // gives the sense of the walk, and InWalk depends on it.
    int nFirst;
    int nStep;
    int nLast;
};

// Take a sector of 3000, a cell of 50 and a block from 0 to 6000. Up and right walk from 3000 to
// 5950 in steps of 50; down and left walk from 2950 to 0 in steps of -50. The far end is one cell
// short of the top or right because those borders are exclusive, while bottom and left are cells
// of the block.
Walk_t WalkOf(int direction, const Rectangular_t* block, int c) {
    switch (direction) {
        case 0:
            return {block->nBottomYmm + kSector, c, block->nTopYmm - c};
        case 1:
            return {block->nLeftXmm + kSector, c, block->nRightXmm - c};
        case 2:
            // Going down, the border coordinate itself is the current sector's first row, so the
            // neighbour begins one cell below it.
            return {block->nBottomYmm + kSector - c, -c, block->nBottomYmm};
        default:
            return {block->nLeftXmm + kSector - c, -c, block->nLeftXmm};
    }
}

// The last line is inclusive in both senses, and the comparison turns round with the step. The
// cell size must be positive for the walk to advance towards its end.
bool InWalk(const Walk_t& w, int a) {
    return w.nStep > 0 ? a <= w.nLast : a >= w.nLast;
}

}  // namespace

// Finds a cell next to uncleaned floor, inspects the neighbour from there and then picks the
// entry. Returns 0 if no such cell or no entry exists, -1 if the inspection turns the neighbour
// down, and otherwise the inspection's result of 1, 2 or 3. Only x and y of the entry are written,
// and only for a positive result; its angle is left to the caller.
int CPlanAideForOptimalSectorSelection::GetSectorPlanning(XYThetaInt32_t* entry, const OssManager_t* oss,
                                                          const XYThetaInt32_t* refPos, int direction,
                                                          const Rectangular_t* block, bool doorsill, bool b,
                                                          int attempt) {
    (void)attempt;
    const int c = CellMM();
    // Spread from the reference position over both sectors, so floor beyond the border counts as
    // open only where it connects to that position within the block. Both searches below read this
    // potential.
    CPathPlanner* poPlanner = GetMapPotentialFast(m_poGridMap, block, refPos, 1, doorsill);
    XYInt32_t p = {0, 0};
    int nFound = GetCoveredPosWithUncovered(&p, poPlanner, refPos, direction, block, doorsill, b);
    NAVI_Print(
        "[CPlanAideForOptimalSectorSelection::GetSectorPlanning]  nRetval(%d),nDirection(%d), "
        "stCoveredPos(%d,%d), pstRefPos(%d,%d)\n",
        nFound, direction, p.nXmm, p.nYmm, refPos->nXmm, refPos->nYmm);
    // The first search looks straight across the border, line by line. When it fails, this one
    // accepts a covered cell on any of the four sides of an uncleaned one inside the near
    // rectangle; with b set it is skipped.
    if (nFound == 0 && !b) {
        Rectangular_t stNear;
        GetNearRect(&stNear, direction, &oss->stOssMeta.stRect);
        nFound = GetCoveredBesideUncovered(&p, poPlanner, &stNear);
    }
    if (nFound == 0)
        return 0;
    // The inspected rectangle is the block cut back to the found cell plus one cell behind it, so
    // that most of the current sector stays out of the inspection.
    Rectangular_t stInsp = *block;
    switch (direction) {
        case 0:
            stInsp.nBottomYmm = p.nYmm - c;
            break;
        case 1:
            stInsp.nLeftXmm = p.nXmm - c;
            break;
        case 2:
            // Two cells are added here where the upward case takes off one, because top is
            // exclusive. With a cell of 50 and p at y 3000 the top becomes 3100, so the last row
            // inside is 3050, one cell behind p.
            stInsp.nTopYmm = p.nYmm + 2 * c;
            break;
        default:
            // Right is exclusive like top, hence again two cells for a margin of one.
            stInsp.nRightXmm = p.nXmm + 2 * c;
            break;
    }
    NAVI_Print(
        "[CPlanAideForOptimalSectorSelection::GetSectorPlanning] (1) stCoveredPos(%d,%d), "
        "BlockInsp(LRBT):(%d,%d,%d,%d)***\n",
        p.nXmm, p.nYmm, stInsp.nLeftXmm, stInsp.nRightXmm, stInsp.nBottomYmm, stInsp.nTopYmm);
    const int k = GetResultOfSectorInspection(oss, poPlanner, &p, &stInsp, doorsill, b);
    // A refusal is reported as -1 to keep it apart from the 0 that means nothing was found.
    if (k <= 0)
        return -1;
    // The return value can be ignored: GetSectorPlanningDirect fills the entry in either case,
    // falling back to p when it finds nothing better.
    if (k == 3) {
        GetSectorPlanningDirect(entry, &p, refPos, direction, block, doorsill, b);
        return 3;
    }
    // The neighbour plus a single line of the current sector, the one that GetSectorPlanningSub
    // scans for the entry. Without that line the scan would lie outside the area of the potential;
    // with more of the current sector, paths could lead round through it.
    Rectangular_t stStrip = *block;
    switch (direction) {
        case 0:
            stStrip.nBottomYmm += kSector - c;
            break;
        case 1:
            stStrip.nLeftXmm += kSector - c;
            break;
        case 2:
            // The extra cell takes in the row at the border coordinate, which is the current
            // sector's first row and would otherwise fall on the exclusive top.
            stStrip.nTopYmm = block->nBottomYmm + kSector + c;
            break;
        default:
            stStrip.nRightXmm = block->nLeftXmm + kSector + c;
            break;
    }
    // The potential now starts at the found cell instead of the reference position, so the entry
    // chosen below is rated by its potential from the floor to be cleaned.
    const XYThetaInt32_t stFrom = {p.nXmm, p.nYmm, 0};
    poPlanner = GetMapPotential(m_poGridMap, &stStrip, &stFrom, 1, doorsill);
    // Takes the whole block, not the strip, because it works out the border line from the block's
    // bottom or left plus one sector.
    if (GetSectorPlanningSub(entry, poPlanner, direction, block, doorsill) == 0)
        return 0;
    NAVI_Print("[CPlanAideForOptimalSectorSelection::GetSectorPlanning] (3) pstOssPose(%d,%d)\n", entry->nXmm,
               entry->nYmm);
    return k;
}

// CheckReachableCovered4DirectionFast on every open uncleaned cell without a sill, rows from the
// bottom, each from the left, with the cells read a row at a time (and the rows above and below).
// The map's cursor is left where the cell by cell search leaves it: at the last cell it looked at.
int CPlanAideForOptimalSectorSelection::GetCoveredBesideUncovered(XYInt32_t* covered, CPathPlanner* planner,
                                                                  const Rectangular_t* near) {
    const int c = CellMM();
    // Rounds up so that a partial last column is still searched: a width of 120 with cells of 50
    // gives (120 + 49) / 50 = 3. The difference is taken in 64 bits so that it cannot overflow,
    // and an inverted rectangle gives 0.
    const int nCols = static_cast<int>(
        std::max<int64_t>(0, (static_cast<int64_t>(near->nRightXmm) - near->nLeftXmm + c - 1) / c));
    // An empty rectangle leaves both the result and the map's cursor untouched.
    if (nCols == 0 || near->nTopYmm <= near->nBottomYmm)
        return 0;
    // Each row holds the cells from one left of the rectangle to one right of it.
    std::vector<int> vecBelow(static_cast<size_t>(nCols) + 2), vecRow(vecBelow.size()),
        vecAbove(vecBelow.size());
    // Reading starts one cell left of the rectangle, so column k sits at index k + 1 and its left
    // and right neighbours at k and k + 2 without any bounds test.
    auto Read = [&](int y, std::vector<int>* row) {
        m_poGridMap->GetRowValues(XYInt32_t{near->nLeftXmm - c, y}, nCols + 2, row->data());
    };
    // The rows are loaded one place early because the loop begins by shifting them: the row below
    // goes into vecRow and the first row into vecAbove.
    Read(near->nBottomYmm - c, &vecRow);
    Read(near->nBottomYmm, &vecAbove);
    XYInt32_t stLast = {0, 0};
    int nFound = 0;
    for (int y = near->nBottomYmm; nFound == 0 && y < near->nTopYmm; y += c) {
        // After the two swaps vecBelow and vecRow hold the previous and the current row, and
        // vecAbove holds stale data until the read that follows. Each step thus costs one new row
        // instead of three.
        vecBelow.swap(vecRow);
        vecRow.swap(vecAbove);
        Read(y + c, &vecAbove);
        for (int k = 0; k < nCols && nFound == 0; ++k) {
            const XYInt32_t q = {near->nLeftXmm + k * c, y};
            const int v = NAVI_CellByte(vecRow[static_cast<size_t>(k) + 1]);
            // Recorded before the filter, since a cell that is passed over also counts as looked
            // at.
            stLast = q;
            if (!IsOpen(Potential(planner, q)) || (v & eNAVI_CELL_DOORSILL) != 0 ||
                (v & eNAVI_CELL_COVERED) != 0)
                continue;
            // Up, down, left, right: the order of CheckReachableCovered4DirectionFast.
            const int anBeside[4] = {vecAbove[static_cast<size_t>(k) + 1],
                                     vecBelow[static_cast<size_t>(k) + 1], vecRow[static_cast<size_t>(k)],
                                     vecRow[static_cast<size_t>(k) + 2]};
            const XYInt32_t astBeside[4] = {
                {q.nXmm, y + c}, {q.nXmm, y - c}, {q.nXmm - c, y}, {q.nXmm + c, y}};
            for (int i = 0; i < 4 && nFound == 0; ++i) {
                stLast = astBeside[i];
                // The neighbour must have a positive potential as well as being covered; a cleaned
                // cell that cannot be reached is no place to start from.
                if (IsCovered(NAVI_CellByte(anBeside[i])) && Potential(planner, astBeside[i]) > 0) {
                    *covered = astBeside[i];
                    nFound = 1;
                }
            }
        }
    }
    // After a search without result this is the last cell of the top row, or that cell's right
    // neighbour if the cell passed the filter and had its sides examined.
    m_poGridMap->SetCellPos(stLast);
    return nFound;
}

// Decides how the neighbour is to be treated. 0 means there is nothing to do or the subsector does
// not fit its record, 1 an old sector that can be cleaned without wall following, 2 normal
// cleaning, 3 an old sector that needs wall following first. The tests run from the candidate list
// to the record and then to reachability, each one relying on those before it.
int CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection(const OssManager_t* oss,
                                                                    CPathPlanner* planner,
                                                                    const XYInt32_t* pos,
                                                                    const Rectangular_t* block, bool doorsill,
                                                                    bool b) {
    (void)planner;
    (void)b;
    const int nRecord = RecordOf(oss, block);
    CPlanAideForSubSectorPlanning oSub;
    SzzSubsectCandidates_t stList = {};
    stList.nNumOfCand = SUBSECT_LIST_UNFILLED;
    const XYThetaInt32_t stPos = {pos->nXmm, pos->nYmm, 0};
    const int nCand = oSub.GetSubsectCandidates(&stList, &stPos, block, doorsill, false, m_poGridMap, true);
    // Only a count from 1 to MAX_SUBSECT_COUNT passes, which guarantees that the first candidate
    // read further down exists. Any other outcome falls back to looking for a single reachable
    // uncleaned cell.
    if (nCand == 0 || stList.nNumOfCand <= 0 || stList.nNumOfCand > MAX_SUBSECT_COUNT) {
        const int c = CellMM();
        CPathPlanner* poWave = GetMapPotential(m_poGridMap, block, &stPos, 0, doorsill);
        for (int y = block->nBottomYmm; y < block->nTopYmm; y += c) {
            for (int x = block->nLeftXmm; x < block->nRightXmm; x += c) {
                const XYInt32_t q = {x, y};
                // Compares the whole value instead of testing the covered bit, so a cell carrying
                // a flag of higher value than that bit is passed over too.
                if (Potential(poWave, q) > 0 && CellByte(m_poGridMap, q) < eNAVI_CELL_COVERED) {
                    NAVI_Print(
                        "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] Found Pos : "
                        "(%d, %d)!\n",
                        x, y);
                    return 2;
                }
            }
        }
        return 0;
    }
    ClearObject(DRAW_ID_SUBSECT);
    ClearObject(DRAW_ID_SUBSECT_START);
    NAVI_Print("[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] pstBlock(%d,%d,%d,%d)\n",
               block->nLeftXmm, block->nRightXmm, block->nTopYmm, block->nBottomYmm);
    // Must stay ahead of the access to astSector, as a negative index means that this rectangle
    // has no record. Such a sector needs no comparison with earlier results.
    if (nRecord < 0) {
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] new sector, normal "
            "cleaning \n");
        return 2;
    }
    const OssSector_t& s = oss->astSector[nRecord];
    // Only the first candidate is held against the recorded rectangle, whatever the length of the
    // list.
    if (CheckValidSubsect(&stList.astSubsect[0].stRect, &s.stRect) == 0) {
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] Invalid SubSector, back "
            "to OldOssMeta !!! \n");
        return 0;
    }
    // A failure here already settles on wall following, so the corner test below is run only for
    // sectors that pass the zone test.
    if (CheckReachablePosByZone(pos, &s, doorsill) == 0) {
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] old sector, but, need "
            "swf(1) \n");
        return 3;
    }
    if (CheckReachableVertexPotentialBySector(pos, &s, doorsill) == 1) {
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] old sector, zigzag "
            "without swf \n");
        return 1;
    }
    NAVI_Print("[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] CoveredPos(%d,%d) \n",
               pos->nXmm, pos->nYmm);
    NAVI_Print(
        "[CPlanAideForOptimalSectorSelection::GetResultOfSectorInspection] old sector, but, need "
        "swf(2) \n");
    return 3;
}

// Returns 1 only if all four corner cells of the recorded sector have a positive potential from
// pos. The potential is confined to the recorded rectangle, so a corner that can be reached only
// by a way round outside it counts as unreachable.
int CPlanAideForOptimalSectorSelection::CheckReachableVertexPotentialBySector(const XYInt32_t* pos,
                                                                              const OssSector_t* record,
                                                                              bool doorsill) {
    const XYThetaInt32_t stFrom = {pos->nXmm, pos->nYmm, 0};
    CPathPlanner* poPlanner = GetMapPotentialFast(m_poGridMap, &record->stRect, &stFrom, 1, doorsill);
    // Right and top are exclusive: the corner cells are the last ones inside the rectangle.
    const int c = CellMM();
    const Rectangular_t& r = record->stRect;
    // With a rectangle from 0 to 3000 and cells of 50, the right and top corner cells lie at 2950.
    const XYInt32_t corners[4] = {{r.nLeftXmm, r.nBottomYmm},
                                  {r.nRightXmm - c, r.nBottomYmm},
                                  {r.nRightXmm - c, r.nTopYmm - c},
                                  {r.nLeftXmm, r.nTopYmm - c}};
    for (const XYInt32_t& q : corners) {
        if (Potential(poPlanner, q) <= 0)
            return 0;
    }
    return 1;
}

// Tries the lines across the border in the order of their distance from the reference position:
// its own line, then one cell to the plus side, one to the minus side, two to the plus side and so
// on. The first line with a result wins, so the outcome is the closest line and not the one with
// the least potential.
int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncovered(XYInt32_t* pos, CPathPlanner* planner,
                                                                   const XYThetaInt32_t* refPos,
                                                                   int direction, const Rectangular_t* block,
                                                                   bool doorsill, bool b) {
    (void)doorsill;
    (void)b;
    const int c = CellMM();
    XYInt32_t q = {0, 0};
    // Snapped to the grid first, so that every line tried falls on a cell's left bottom corner.
    m_poGridMap->GetQuantizedLeftBottomPos(&q, XYInt32_t{refPos->nXmm, refPos->nYmm});
    const int nLateral = IsVertical(direction) ? q.nXmm : q.nYmm;
    const int nAlong = IsVertical(direction) ? q.nYmm : q.nXmm;
    bool bInsideSeen = false;
    // Bounds the search to less than one sector on each side: with a sector of 3000 and cells of
    // 50, k runs from 0 to 59.
    for (int k = 0; k < kSector / c; ++k) {
        for (int nSide : {1, -1}) {
            // At distance 0 both sides are the same line, which needs one try only.
            if (k == 0 && nSide < 0)
                continue;
            const int l = nLateral + nSide * k * c;
            // The inside test uses the reference's own coordinate along the direction, so a
            // reference beyond the block's ends fails on all lines.
            const XYInt32_t stStart = Point(direction, l, nAlong);
            const bool bInside = CPathPlanner::IsPositionInRectangular(block, &stStart, 0) != 0;
            if (!bInside) {
                // Gives up once the minus side is outside and the plus side has never been inside.
                // If the reference itself lies inside, the first pass sets the flag and this exit
                // cannot be taken; lines outside are then just skipped.
                if (nSide < 0 && !bInsideSeen)
                    return 0;
                continue;
            }
            if (nSide > 0)
                bInsideSeen = true;
            if (GetCoveredPosWithUncoveredSub(pos, planner, direction, l, block) == 1)
                return 1;
        }
    }
    return 0;
}

// Walks away from the border to the first open, uncleaned cell without a sill and yields the cell
// before it. Closed, cleaned and sill cells are stepped over, so the walk does not end at a wall.
int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredSub(XYInt32_t* pos, CPathPlanner* planner,
                                                                      int direction, int line,
                                                                      const Rectangular_t* block) {
    const Walk_t w = WalkOf(direction, block, CellMM());
    for (int a = w.nFirst; InWalk(w, a); a += w.nStep) {
        const XYInt32_t stCell = Point(direction, line, a);
        const int v = CellByte(m_poGridMap, stCell);
        if (!IsOpen(Potential(planner, stCell)) || (v & eNAVI_CELL_DOORSILL) != 0 ||
            (v & eNAVI_CELL_COVERED) != 0)
            continue;
        // For the neighbour's first line this is the border cell of the current sector, for
        // example 2950 when the walk starts at 3000. Only its potential is tested, not whether it
        // has been cleaned.
        const XYInt32_t stBack = Point(direction, line, a - w.nStep);
        // That first uncleaned cell decides the whole line: if the cell before it cannot be
        // reached, nothing further out is tried.
        if (Potential(planner, stBack) <= 0)
            return 0;
        *pos = stBack;
        return 1;
    }
    return 0;
}

// This and the three methods after it fix the direction to 0, 1, 2 and 3; line is an x for up and
// down and a y for right and left.
int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredUpSub(XYInt32_t* pos, CPathPlanner* planner,
                                                                        int line,
                                                                        const Rectangular_t* block) {
    return GetCoveredPosWithUncoveredSub(pos, planner, 0, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredRightSub(XYInt32_t* pos,
                                                                           CPathPlanner* planner, int line,
                                                                           const Rectangular_t* block) {
    return GetCoveredPosWithUncoveredSub(pos, planner, 1, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredDownSub(XYInt32_t* pos,
                                                                          CPathPlanner* planner, int line,
                                                                          const Rectangular_t* block) {
    return GetCoveredPosWithUncoveredSub(pos, planner, 2, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredLeftSub(XYInt32_t* pos,
                                                                          CPathPlanner* planner, int line,
                                                                          const Rectangular_t* block) {
    return GetCoveredPosWithUncoveredSub(pos, planner, 3, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredUp(XYInt32_t* pos, CPathPlanner* planner,
                                                                     const XYThetaInt32_t* refPos,
                                                                     const Rectangular_t* block,
                                                                     bool doorsill, bool b) {
    return GetCoveredPosWithUncovered(pos, planner, refPos, 0, block, doorsill, b);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredRight(XYInt32_t* pos, CPathPlanner* planner,
                                                                        const XYThetaInt32_t* refPos,
                                                                        const Rectangular_t* block,
                                                                        bool doorsill, bool b) {
    return GetCoveredPosWithUncovered(pos, planner, refPos, 1, block, doorsill, b);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredDown(XYInt32_t* pos, CPathPlanner* planner,
                                                                       const XYThetaInt32_t* refPos,
                                                                       const Rectangular_t* block,
                                                                       bool doorsill, bool b) {
    return GetCoveredPosWithUncovered(pos, planner, refPos, 2, block, doorsill, b);
}

int CPlanAideForOptimalSectorSelection::GetCoveredPosWithUncoveredLeft(XYInt32_t* pos, CPathPlanner* planner,
                                                                       const XYThetaInt32_t* refPos,
                                                                       const Rectangular_t* block,
                                                                       bool doorsill, bool b) {
    return GetCoveredPosWithUncovered(pos, planner, refPos, 3, block, doorsill, b);
}

// Scans the current sector's border line over the block's full width and picks the entry. Returns
// 0 with the entry unchanged if no cell on the line qualifies. The planner must cover that line,
// which is why the caller's strip reaches one cell into the current sector.
int CPlanAideForOptimalSectorSelection::GetSectorPlanningSub(XYThetaInt32_t* entry, CPathPlanner* planner,
                                                             int direction, const Rectangular_t* block,
                                                             bool doorsill) {
    (void)doorsill;
    const int c = CellMM();
    // The current sector's border line next to the neighbour.
    int nLine = 0;
    // The same line that WalkOf's first step looks back to. With a block starting at 0, a sector
    // of 3000 and cells of 50, it is 2950 for up and right and 3000 for down and left.
    switch (direction) {
        case 0:
            nLine = block->nBottomYmm + kSector - c;
            break;
        case 1:
            nLine = block->nLeftXmm + kSector - c;
            break;
        case 2:
            nLine = block->nBottomYmm + kSector;
            break;
        default:
            nLine = block->nLeftXmm + kSector;
            break;
    }
    const int nFrom = IsVertical(direction) ? block->nLeftXmm : block->nBottomYmm;
    const int nTo = IsVertical(direction) ? block->nRightXmm : block->nTopYmm;
    bool bAny = false;
    bool bClear = false;
    int nBest = 0;
    XYInt32_t stBest = {0, 0};
    for (int l = nFrom; l < nTo; l += c) {
        const XYInt32_t q = Point(direction, l, nLine);
        // More than a filter: a cell rejected here is also written to the map as an obstacle. It
        // runs ahead of the potential test, so this can happen to unreachable cells as well.
        if (CheckObstacleBothSidesUpDown(&q, block, planner) != 0)
            continue;
        const int n = Potential(planner, q);
        if (n <= 0)
            continue;
        const bool bCellClear = CheckObstacleAround(&q, planner) == 0;
        // A clear cell beats any other; among equals the least potential wins.
        if (!bAny || (bCellClear && !bClear) || (bCellClear == bClear && n < nBest)) {
            bAny = true;
            bClear = bCellClear;
            nBest = n;
            stBest = q;
        }
    }
    if (!bAny)
        return 0;
    entry->nXmm = stBest.nXmm;
    entry->nYmm = stBest.nYmm;
    return 1;
}

int CPlanAideForOptimalSectorSelection::GetSectorPlanningUpSub(XYThetaInt32_t* entry, CPathPlanner* planner,
                                                               const Rectangular_t* block, bool doorsill) {
    return GetSectorPlanningSub(entry, planner, 0, block, doorsill);
}

int CPlanAideForOptimalSectorSelection::GetSectorPlanningRightSub(XYThetaInt32_t* entry,
                                                                  CPathPlanner* planner,
                                                                  const Rectangular_t* block, bool doorsill) {
    return GetSectorPlanningSub(entry, planner, 1, block, doorsill);
}

int CPlanAideForOptimalSectorSelection::GetSectorPlanningDownSub(XYThetaInt32_t* entry, CPathPlanner* planner,
                                                                 const Rectangular_t* block, bool doorsill) {
    return GetSectorPlanningSub(entry, planner, 2, block, doorsill);
}

int CPlanAideForOptimalSectorSelection::GetSectorPlanningLeftSub(XYThetaInt32_t* entry, CPathPlanner* planner,
                                                                 const Rectangular_t* block, bool doorsill) {
    return GetSectorPlanningSub(entry, planner, 3, block, doorsill);
}

// Returns 1 if the cells at both x neighbours of pos are closed, and then changes the grid map; a
// single open neighbour is enough for 0 and no change.
int CPlanAideForOptimalSectorSelection::CheckObstacleBothSidesUpDown(const XYInt32_t* pos,
                                                                     const Rectangular_t* block,
                                                                     CPathPlanner* planner) {
    const int c = CellMM();
    const XYInt32_t stLeft = {pos->nXmm - c, pos->nYmm};
    const XYInt32_t stRight = {pos->nXmm + c, pos->nYmm};
    // The block's edge counts as closed, and testing it first means the planner is not asked about
    // a cell left of the block.
    const bool bLeft = stLeft.nXmm < block->nLeftXmm || !IsOpen(Potential(planner, stLeft));
    const bool bRight = stRight.nXmm > block->nRightXmm || !IsOpen(Potential(planner, stRight));
    if (!(bLeft && bRight))
        return 0;
    // The mark stays in the shared grid map after this call, so whatever reads that cell from the
    // map later sees an obstacle.
    m_poGridMap->SetCellValue(*pos, eNAVI_CELL_FILLED_OBSTACLE);
    return 1;
}

// Chooses the entry among the cells that lie just before uncleaned floor, taking the least
// potential over all lines. Returns 1 for such a cell and 0 when it falls back to pos; the entry's
// x and y are set both times.
int CPlanAideForOptimalSectorSelection::GetSectorPlanningDirect(XYThetaInt32_t* entry, const XYInt32_t* pos,
                                                                const XYThetaInt32_t* refPos, int direction,
                                                                const Rectangular_t* block, bool doorsill,
                                                                bool b) {
    (void)b;
    const int c = CellMM();
    // Starts from the reference position, unlike the strip potential in GetSectorPlanning, so the
    // least value is measured from there.
    CPathPlanner* poPlanner = GetMapPotential(m_poGridMap, block, refPos, 1, doorsill);
    const int nFrom = IsVertical(direction) ? block->nLeftXmm : block->nBottomYmm;
    const int nTo = IsVertical(direction) ? block->nRightXmm : block->nTopYmm;
    // Zero stands for no candidate yet. That is unambiguous because
    // GetCoveredWithUncoveredPotential stores positive potentials only.
    int nBest = 0;
    XYInt32_t stBest = {0, 0};
    // Best cell and potential carry over from line to line, so the result is the minimum of the
    // whole block and the single return values are not needed.
    for (int l = nFrom; l < nTo; l += c)
        GetCoveredWithUncoveredDirect(&stBest, &nBest, poPlanner, direction, l, block);
    if (nBest > 0) {
        entry->nXmm = stBest.nXmm;
        entry->nYmm = stBest.nYmm;
        return 1;
    }
    entry->nXmm = pos->nXmm;
    entry->nYmm = pos->nYmm;
    DrawSectorPoints(*pos, DRAW_ID_DIRECT);
    return 0;
}

// Offers the cell before each step of the walk as a candidate. It ends at the first cell without a
// positive potential, whereas GetCoveredPosWithUncoveredSub steps over such cells; nor does it
// stop at the first uncleaned cell. Returns 1 if any step improved the best.
int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredDirect(XYInt32_t* best, int* bestPotential,
                                                                      CPathPlanner* planner, int direction,
                                                                      int line, const Rectangular_t* block) {
    const Walk_t w = WalkOf(direction, block, CellMM());
    int nImproved = 0;
    for (int a = w.nFirst; InWalk(w, a); a += w.nStep) {
        const XYInt32_t q = Point(direction, line, a);
        if (Potential(planner, q) <= 0)
            break;
        const XYInt32_t stBack = Point(direction, line, a - w.nStep);
        nImproved |= GetCoveredWithUncoveredPotential(best, bestPotential, planner, &q, &stBack);
    }
    return nImproved;
}

// As with the searches above, this and the next three methods only fix the direction, in the order
// 0, 1, 2, 3.
int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredUpDirect(XYInt32_t* best, int* bestPotential,
                                                                        CPathPlanner* planner, int line,
                                                                        const Rectangular_t* block) {
    return GetCoveredWithUncoveredDirect(best, bestPotential, planner, 0, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredRightDirect(XYInt32_t* best,
                                                                           int* bestPotential,
                                                                           CPathPlanner* planner, int line,
                                                                           const Rectangular_t* block) {
    return GetCoveredWithUncoveredDirect(best, bestPotential, planner, 1, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredDownDirect(XYInt32_t* best, int* bestPotential,
                                                                          CPathPlanner* planner, int line,
                                                                          const Rectangular_t* block) {
    return GetCoveredWithUncoveredDirect(best, bestPotential, planner, 2, line, block);
}

int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredLeftDirect(XYInt32_t* best, int* bestPotential,
                                                                          CPathPlanner* planner, int line,
                                                                          const Rectangular_t* block) {
    return GetCoveredWithUncoveredDirect(best, bestPotential, planner, 3, line, block);
}

// Takes back as the new best if cell is uncleaned and back has a lower positive potential than the
// best so far. The two outputs change together or not at all, which the running minimum relies on.
int CPlanAideForOptimalSectorSelection::GetCoveredWithUncoveredPotential(XYInt32_t* best, int* bestPotential,
                                                                         CPathPlanner* planner,
                                                                         const XYInt32_t* cell,
                                                                         const XYInt32_t* back) {
    if ((CellByte(m_poGridMap, *cell) & eNAVI_CELL_COVERED) != 0)
        return 0;
    const int n = Potential(planner, *back);
    // The first candidate passes because the best is still 0. With a best of 40, a potential of 40
    // is refused and 35 is taken, so the earlier line keeps a tie.
    if (n <= 0 || (*bestPotential > 0 && n >= *bestPotential))
        return 0;
    *best = *back;
    *bestPotential = n;
    return 1;
}
