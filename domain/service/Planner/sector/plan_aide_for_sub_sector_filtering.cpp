// Filtering of sub-sector candidates and the forced marks of a finished sector: holes become
// covered, isolated rectangles are walled in, leftovers become filled obstacles.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/sector/plan_aide_for_sub_sector_planning.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"

namespace {

constexpr int kCoveredValue = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
const int kAxis[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

// Cells are named by their lower left corner, so with 50 mm cells the last column of a rectangle
// from 0 to 200 is x = 150.
bool IsBorderCell(const Rectangular_t& r, XYInt32_t p, int c) {
    return p.nXmm == r.nLeftXmm || p.nXmm == r.nRightXmm - c || p.nYmm == r.nBottomYmm ||
           p.nYmm == r.nTopYmm - c;
}

bool IsInside(const Rectangular_t& r, XYInt32_t p) {
    return r.nLeftXmm <= p.nXmm && p.nXmm < r.nRightXmm && r.nBottomYmm <= p.nYmm && p.nYmm < r.nTopYmm;
}

// The border cells of r, rows from the bottom, cells from the left.
std::vector<XYInt32_t> BorderCells(const Rectangular_t& r, int c) {
    // An empty rectangle yields nothing, and one a single cell wide yields each cell once.
    std::vector<XYInt32_t> vec;
    for (int y = r.nBottomYmm; y < r.nTopYmm; y += c)
        for (int x = r.nLeftXmm; x < r.nRightXmm; x += c)
            if (IsBorderCell(r, {x, y}, c))
                vec.push_back({x, y});
    return vec;
}

}  // namespace

// Besides copying the candidates worth keeping, this marks the others on the map: a small hole
// enclosed by covered floor becomes covered, a rectangle refused by CheckValidSubsect gets a
// filled border. Returns the number kept, or -1 for a list still holding the unfilled marker, with
// out left untouched.
int CPlanAideForSubSectorPlanning::FilteringAnnexedSubsect(SzzSubsectCandidates_t* out,
                                                           const SzzSubsectCandidates_t* in, bool doorsill) {
    if (in->nNumOfCand == SUBSECT_LIST_UNFILLED) {
        NAVI_Print("[CPlanAideForSubSectorPlanning::FilteringAnnexationSubsect] INT32_MAX, return(-1)\n");
        return -1;
    }
    // `in` may be `out` itself.
    const SzzSubsectCandidates_t stIn = *in;
    *out = SzzSubsectCandidates_t{};
    const int n =
        stIn.nNumOfCand < 0 ? 0 : (stIn.nNumOfCand > MAX_SUBSECT_COUNT ? MAX_SUBSECT_COUNT : stIn.nNumOfCand);
    for (int i = 0; i < n; ++i) {
        const SzzSubsect_t& stSub = stIn.astSubsect[i];
        const Rectangular_t& r = stSub.stRect;
        bool bFilled = false;
        if (r.nRightXmm - r.nLeftXmm <= MAX_HOLE_MM && r.nTopYmm - r.nBottomYmm <= MAX_HOLE_MM &&
            CheckCovered4DirectionLoop(&r)) {
            SetRectCoveredPropertyForcibly(&r);
            bFilled = true;
        }
        // Holes just marked are tested too, so one that fails still gets its border filled.
        if (!CheckValidSubsect(&r, doorsill)) {
            SetRectObstaclePropertyForcibly(&r);
            continue;
        }
        if (!bFilled)
            out->astSubsect[out->nNumOfCand++] = stSub;
    }
    return out->nNumOfCand;
}

// Obstacle cells on the border are skipped; a single open one without covered floor on all four
// sides refuses the hole.
bool CPlanAideForSubSectorPlanning::CheckCovered4DirectionLoop(const Rectangular_t* rect) {
    const int c = CellMM();
    for (const XYInt32_t& p : BorderCells(*rect, c))
        if ((Cell(p) & eNAVI_MASK_ZIGZAG) == 0 && !CheckCovered4DirectionLoopSub(rect, p))
            return false;
    return true;
}

bool CPlanAideForSubSectorPlanning::CheckCovered4DirectionLoopSub(const Rectangular_t* rect, XYInt32_t cell) {
    // Looking past the hole's own cells: the first cell outside it on every side must be covered.
    const int c = CellMM();
    // In a hole from 0 to 150 with 50 mm cells, the walk right from x = 0 passes 50 and 100 and
    // tests the cell at 150, where an obstacle fails even with the covered bit set.
    for (const auto& d : kAxis) {
        XYInt32_t p = {cell.nXmm + d[0] * c, cell.nYmm + d[1] * c};
        while (IsInside(*rect, p))
            p = {p.nXmm + d[0] * c, p.nYmm + d[1] * c};
        const int v = Cell(p);
        if ((v & eNAVI_MASK_ZIGZAG) != 0 || !IsCoveredBit(v))
            return false;
    }
    return true;
}

// Decides from the border alone. A sill on it, or an open border cell with no obstacle in its 3 by
// 3 block, is enough at once; failing that, one open cell needs a neighbour accepted by
// CheckCovered4Direction. An empty rectangle, or a border of obstacles without a sill, gives
// false.
bool CPlanAideForSubSectorPlanning::CheckValidSubsect(const Rectangular_t* rect, bool doorsill) {
    const int c = CellMM();
    bool bTouched = false;
    for (const XYInt32_t& p : BorderCells(*rect, c)) {
        const int v = Cell(p);
        if ((v & eNAVI_CELL_DOORSILL) != 0)
            return true;
        if (IsObstacle(v, doorsill))
            continue;
        if (!bTouched && CheckCovered4Direction(&p, 1, doorsill) == 1)
            bTouched = true;
        // A sill in the block keeps the rectangle; free surroundings too.
        if (CheckObstacle8Direction(&p, 1, doorsill) <= 0)
            return true;
    }
    return bTouched;
}

// Any non-obstacle value above 1 counts, not just the covered bit.
int CPlanAideForSubSectorPlanning::CheckCovered4Direction(const XYInt32_t* pos, int r, bool doorsill) {
    const int c = CellMM();
    for (int k = 1; k <= r; ++k) {
        for (const auto& d : kAxis) {
            const int v = Cell({pos->nXmm + d[0] * k * c, pos->nYmm + d[1] * k * c});
            if (!IsObstacle(v, doorsill) && v > 1)
                return 1;
        }
    }
    return 0;
}

// Gives 0 for a sill, 1 for an obstacle and -1 for a free block, centre included. The scan starts
// at the lower left and the first hit decides, so the order matters where a block holds both.
int CPlanAideForSubSectorPlanning::CheckObstacle8Direction(const XYInt32_t* pos, int r, bool doorsill) {
    const int c = CellMM();
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const int v = Cell({pos->nXmm + dx * c, pos->nYmm + dy * c});
            if ((v & eNAVI_CELL_DOORSILL) != 0)
                return 0;
            if (IsObstacle(v, doorsill))
                return 1;
        }
    }
    return -1;
}

// Writes each mark both to the grid map and through SetCellPropertyForcibly, so the two stay in
// step. The result is the count passed in, not a tally of successful writes.
int CPlanAideForSubSectorPlanning::MarkCells(const XYInt32_t* cells, int count, int value) {
    for (int i = 0; i < count; ++i)
        m_poGridMap->SetCellValue(cells[i], value);
    SetCellPropertyForcibly(const_cast<XYInt32_t*>(cells), count, value);
    return count;
}

std::vector<XYInt32_t> CPlanAideForSubSectorPlanning::RectUncleanedCells(const Rectangular_t* rect,
                                                                         size_t limit) {
    const int c = CellMM();
    std::vector<XYInt32_t> vecCells;
    // At the limit the remaining rows end at once, so it is the upper rows that are left out.
    for (int y = rect->nBottomYmm; y < rect->nTopYmm; y += c)
        for (int x = rect->nLeftXmm; x < rect->nRightXmm && vecCells.size() < limit; x += c)
            if (IsUncleaned(Cell({x, y})))
                vecCells.push_back({x, y});
    return vecCells;
}

int CPlanAideForSubSectorPlanning::SetRectCoveredPropertyForcibly(const Rectangular_t* rect) {
    std::vector<XYInt32_t> vecCells = RectUncleanedCells(rect, MAX_FORCED_CELLS);
    return MarkCells(vecCells.data(), static_cast<int>(vecCells.size()), kCoveredValue);
}

// Cells that lose their potential once the bump lines are closed are filled and the rest stays
// uncleaned; if there are none, all collected cells are marked passable. With 30 uncleaned cells
// of which 12 are cut off, *filled and the result are both 12; with none cut off, *filled is 0 and
// the result is 30.
int CPlanAideForSubSectorPlanning::SetRectGivenUpForcibly(const Rectangular_t* rect,
                                                          const XYThetaInt32_t* pose,
                                                          const Rectangular_t* sector, int* filled) {
    std::vector<XYInt32_t> vecCells = RectUncleanedCells(rect, MAX_FORCED_CELLS);
    // Walls are added to a copy so that they stay out of the real map. Without a copy vecBehind
    // stays empty and the cells are given up as passable.
    std::unique_ptr<CGridMap> poClosed = CPlanAideForCommon::CopyMap(m_poGridMap);
    std::vector<XYInt32_t> vecBehind;
    if (poClosed != nullptr) {
        CloseBumpLines(poClosed.get(), sector);
        CPathPlanner* poPlanner = GetMapPotentialFast(poClosed.get(), sector, pose, 0, false);
        for (const XYInt32_t& p : vecCells)
            if (Potential(poPlanner, p) <= 0)
                vecBehind.push_back(p);
        CPathPlanner::CreateInstance(m_poGridMap);  // not left bound to the copy
    }
    if (filled != nullptr)
        *filled = static_cast<int>(vecBehind.size());
    // Floor behind bumps explains the stall: the open floor stays to clean.
    if (!vecBehind.empty())
        return MarkCells(vecBehind.data(), static_cast<int>(vecBehind.size()), eNAVI_CELL_FILLED_OBSTACLE);
    // Given up as a planner's mark, not as the robot's footprint: cut off later, lanes the robot
    // never drove are noise to the trap detector, not a trail of its own to escape to.
    return MarkCells(vecCells.data(), static_cast<int>(vecCells.size()), eNAVI_CELL_PASSABLE);
}

// Thickens each bump to a 3 by 3 block so that spaced bumps join into a wall: with 50 mm cells,
// bumps at x = 0 and 150 fill the cells -50 to 50 and 100 to 200. Bumps are gathered before the
// first write, so new fill cannot alter what the scan reads.
void CPlanAideForSubSectorPlanning::CloseBumpLines(CGridMap* map, const Rectangular_t* sector) {
    const int c = CellMM();
    std::vector<XYInt32_t> vecBumps;
    for (int y = sector->nBottomYmm - c; y <= sector->nTopYmm; y += c)
        for (int x = sector->nLeftXmm - c; x <= sector->nRightXmm; x += c)
            if ((CellByte(map, {x, y}) & eNAVI_CELL_BUMP) != 0)
                vecBumps.push_back({x, y});
    for (const XYInt32_t& b : vecBumps)
        for (int dy = -c; dy <= c; dy += c)
            for (int dx = -c; dx <= c; dx += c) {
                const XYInt32_t stNeighbour = {b.nXmm + dx, b.nYmm + dy};
                if (!NAVI_IsPlannerObstacle(map->GetCellValue(stNeighbour), 8))
                    map->SetCellValue(stNeighbour, eNAVI_CELL_FILLED_OBSTACLE);
            }
}

// Has no limit, so the count can exceed what one marking call handles.
int CPlanAideForSubSectorPlanning::CountRectUncleaned(const Rectangular_t* rect) {
    return static_cast<int>(RectUncleanedCells(rect, SIZE_MAX).size());
}

// Fills the border only, whatever its cells held; inner cells keep their values.
int CPlanAideForSubSectorPlanning::SetRectObstaclePropertyForcibly(const Rectangular_t* rect) {
    std::vector<XYInt32_t> vecCells = BorderCells(*rect, CellMM());
    if (vecCells.size() > MAX_FORCED_CELLS)
        vecCells.resize(MAX_FORCED_CELLS);
    const int n = MarkCells(vecCells.data(), static_cast<int>(vecCells.size()), eNAVI_CELL_FILLED_OBSTACLE);
    if (n > 0)
        NAVI_Print("\n *** [CPlanAideForSubSectorPlanning::SetRectObstaclePropertyForcibly] nCount_%d, ***\n",
                   n);
    return n;
}

// Fills the uncovered cells the search still finds, nearest first, and does nothing when the pose
// is outside the sector. The loop relies on each mark taking its cell out of the next search.
void CPlanAideForSubSectorPlanning::SetLastCoveredOrObstacleForcibly(CGridMap* map,
                                                                     const Rectangular_t* sector,
                                                                     const XYThetaInt32_t* pose, bool) {
    if (map == nullptr || !CheckPointInRect(sector, pose, 0))
        return;
    XYInt32_t u;
    while (GetClosestUncoveredCell(&u, map, pose, sector, false) == 1) {
        // A cell that cannot take the mark would be found again for ever.
        if (map->SetCellValue(u, eNAVI_CELL_FILLED_OBSTACLE) == 0 ||
            NAVI_CellByte(map->GetCellValue(u)) != eNAVI_CELL_FILLED_OBSTACLE)
            break;
        SetCellPropertyForcibly(&u, 1, eNAVI_CELL_FILLED_OBSTACLE);
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::SetLastCoveredOrObstacleForcibly] stUncoveredPos = (%d, %d) \n",
            u.nXmm, u.nYmm);
    }
}

// Scores are read from a copy taken beforehand, so a cell filled here cannot raise its neighbour's
// score and let the fill spread within one call.
void CPlanAideForSubSectorPlanning::ModifyMapPropertyForcibly(CGridMap* map, const Rectangular_t* sector) {
    if (map == nullptr)
        return;
    const int c = map->GetSizeCellMM() > 0 ? map->GetSizeCellMM() : CGridMap::STANDARD_CELL_MM;
    std::unique_ptr<CGridMap> poCopy = CPlanAideForCommon::CopyMap(map);
    CPlanAideForCommon oCommon;
    std::vector<XYInt32_t> vecCells;
    // Both ends are included, so the row at nTopYmm and the column at nRightXmm, just beyond the
    // half-open sector, are tested as well.
    for (int y = sector->nTopYmm; y >= sector->nBottomYmm; y -= c) {
        for (int x = sector->nLeftXmm; x <= sector->nRightXmm && vecCells.size() < MAX_FORCED_CELLS; x += c) {
            if (!IsUncleaned(CellByte(poCopy.get(), {x, y})))
                continue;
            if (oCommon.GetCountForFillingOfNonDiagnoal(poCopy.get(), c, x, y) ==
                    CPlanAideForCommon::FILL_SCORE ||
                oCommon.GetCountForFillingOfDiagnoal(poCopy.get(), c, x, y) ==
                    CPlanAideForCommon::FILL_SCORE) {
                map->SetCellValue(XYInt32_t{x, y}, eNAVI_CELL_FILLED_OBSTACLE);
                vecCells.push_back({x, y});
            }
        }
    }
    poCopy.reset();
    std::string strCells;
    for (const XYInt32_t& p : vecCells)
        strCells += std::to_string(p.nXmm) + " " + std::to_string(p.nYmm) + ", ";
    NAVI_Print("[CPlanAideForSubSectorPlanning::ModifyMapPropertyForcibly] astTempPos[%d] = %s\n\n",
               static_cast<int>(vecCells.size()), strCells.c_str());
    SetCellPropertyForcibly(vecCells.data(), static_cast<int>(vecCells.size()), eNAVI_CELL_FILLED_OBSTACLE);
}
