/*
 * Picks one rectangle of a sector and a start point in answer to GetSubSector. Four scans, one
 * from each corner, first split the reachable uncovered floor into rectangles, merge neighbours
 * and keep the smallest set; if that gives nothing usable, one rectangle is grown from the closest
 * uncovered cell. Both ways read the same potential, computed from the given pose, and share
 * m_poGridMap, which must be set beforehand. Filtering writes marks into that map, so one search
 * can change what the next one sees. Rectangles are half-open: left and bottom belong to them,
 * right and top do not.
 */
#include "Planner/sector/plan_aide_for_sub_sector_planning.h"

#include <cstring>

#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "library/grid_map.h"

namespace {

constexpr int kSector = CPlanAideForCommonSector::SECTOR_SIZE_MM;
// Covered cells a reference run or an extension bridges in a row.
constexpr int kBridgedCells = 2;

void ClearList(SzzSubsectCandidates_t* list) {
    memset(list, 0, sizeof(*list));
}

int ListCount(const SzzSubsectCandidates_t* list) {
    if (list->nNumOfCand < 0)
        return 0;
    return list->nNumOfCand > MAX_SUBSECT_COUNT ? MAX_SUBSECT_COUNT : list->nNumOfCand;
}

int Width(const Rectangular_t& r) {
    return r.nRightXmm - r.nLeftXmm;
}

int Height(const Rectangular_t& r) {
    return r.nTopYmm - r.nBottomYmm;
}

}  // namespace

bool CPlanAideForSubSectorPlanning::IsCoveredBit(int cellByte) {
    return (cellByte & eNAVI_CELL_COVERED) != 0;
}

bool CPlanAideForSubSectorPlanning::IsObstacle(int cellByte, bool doorsill) {
    return (cellByte & (doorsill ? eNAVI_MASK_ZIGZAG : eNAVI_MASK_PLANNING_AIDS)) != 0;
}

int CPlanAideForSubSectorPlanning::Potential(CPathPlanner* planner, XYInt32_t p) {
    // Starts at 0 so that a lookup that leaves it alone reads as no potential, which AnnexSearch
    // treats as out of reach.
    int n = 0;
    planner->GetCellPotential(&p, &n);
    return n;
}

// Falls back to the standard size without a usable map, since loops stepping by 0 would not end.
int CPlanAideForSubSectorPlanning::CellMM() {
    return m_poGridMap != nullptr && m_poGridMap->GetSizeCellMM() > 0 ? m_poGridMap->GetSizeCellMM()
                                                                      : CGridMap::STANDARD_CELL_MM;
}

// Returns 1 with start and subsect filled, or 0 when no rectangle was found. The attempts go in
// order: the closest of the candidates from either method; if that fails with candidates left, the
// closest from designation alone; and last the brute search over the designated list.
int CPlanAideForSubSectorPlanning::GetSubSector(XYInt32_t* start, SzzSubsect_t* subsect,
                                                const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                bool doorsill) {
    static const char* const kNoCandidates =
        "[CPlanAideForSubSectorPlanning::GetSubSector] GetSubsectCandidates return, no subsector !! \n";
    SzzSubsectCandidates_t stList;
    ClearList(&stList);
    ClearObject(DRAW_ID_START);
    ClearObject(DRAW_ID_UNCOVERED);
    if (GetSubsectCandidates(&stList, pose, sector, doorsill, false, m_poGridMap, false) == 0) {
        NAVI_Print("%s", kNoCandidates);
        return 0;
    }
    if (GetSubsetClosest(start, subsect, &stList, pose, sector, doorsill, m_poGridMap, false) != 1) {
        if (stList.nNumOfCand == 0) {
            NAVI_Print(
                "[CPlanAideForSubSectorPlanning::GetSubSector] GetSubsetClosest return, no subsector !! \n");
            return 0;
        }
        if (GetSubsectCandidates(&stList, pose, sector, doorsill, true, m_poGridMap, false) == 0) {
            NAVI_Print("%s", kNoCandidates);
            return 0;
        }
        if (GetSubsetClosest(start, subsect, &stList, pose, sector, doorsill, m_poGridMap, false) != 1 &&
            GetSubsectBrute(start, subsect, &stList, pose, sector, doorsill) != 1) {
            NAVI_Print(
                "[CPlanAideForSubSectorPlanning::GetSubSector] GetSubsetBrute return, no subsector !! \n");
            return 0;
        }
    }
    DrawSubRect(subsect->stRect, DRAW_ID_SUBSECT);
    DrawSectorPoints(*start, DRAW_ID_START);
    NAVI_Print("[CPlanAideForSubSectorPlanning::GetSubSector] Result (L,R,B,T) : (%d, %d, %d, %d)\n",
               subsect->stRect.nLeftXmm, subsect->stRect.nRightXmm, subsect->stRect.nBottomYmm,
               subsect->stRect.nTopYmm);
    return 1;
}

// Annexation goes first unless designationOnly is set, and designation follows if it fails. cands
// is meaningful only when the result is 1, since a refused annexation can leave its rectangles
// there. map is taken over only with useMap; otherwise the one already set is used.
int CPlanAideForSubSectorPlanning::GetSubsectCandidates(SzzSubsectCandidates_t* cands,
                                                        const XYThetaInt32_t* pose,
                                                        const Rectangular_t* sector, bool doorsill,
                                                        bool designationOnly, CGridMap* map, bool useMap) {
    if (useMap)
        SetGridMap(map);
    if (m_poGridMap == nullptr)
        return 0;
    CPathPlanner* poPlanner = GetMapPotentialFast(m_poGridMap, sector, pose, 0, doorsill);
    if (!designationOnly && CheckAnnexationMethod(cands, poPlanner, pose, sector, doorsill) == 1) {
        NAVI_Print("[CPlanAideForSubSectorPlanning::GetSubsectCandidates] Exists !! by AnnexationMethod\n");
        return 1;
    }
    if (CheckDesignationMethod(cands, poPlanner, pose, sector, doorsill) == 1) {
        NAVI_Print("[CPlanAideForSubSectorPlanning::GetSubsectCandidates] Exists !! by DesignationMethod\n");
        return 1;
    }
    return 0;
}

// Keeps the list with the fewest rectangles, but one search without a result refuses the whole
// method. With counts 3, 2, 2 and 4 the second search wins, as a tie keeps the earlier list. Each
// search filters its own rectangles and can mark cells, so the table order affects what later
// searches find.
int CPlanAideForSubSectorPlanning::CheckAnnexationMethod(SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                                                         const XYThetaInt32_t* pose,
                                                         const Rectangular_t* sector, bool doorsill) {
    typedef void (CPlanAideForSubSectorPlanning::*SearchFn)(
        SzzSubsectCandidates_t*, CPathPlanner*, const XYThetaInt32_t*, const Rectangular_t*, bool);
    static const SearchFn kSearches[] = {
        &CPlanAideForSubSectorPlanning::AnnexSearchLBRB, &CPlanAideForSubSectorPlanning::AnnexSearchRBRT,
        &CPlanAideForSubSectorPlanning::AnnexSearchRTLT, &CPlanAideForSubSectorPlanning::AnnexSearchLTLB};
    SzzSubsectCandidates_t stWork;
    SzzSubsectCandidates_t stMin;
    ClearList(&stMin);
    stMin.nNumOfCand = SUBSECT_LIST_UNFILLED;
    for (SearchFn fnSearch : kSearches) {
        ClearList(&stWork);
        (this->*fnSearch)(&stWork, planner, pose, sector, doorsill);
        if (stWork.nNumOfCand <= 0)
            return 0;
        CopyCandListMin(&stMin, &stWork);
    }
    // A second filtering, on merged rectangles this time, which can drop or mark ones that passed
    // before merging.
    FilteringAnnexedSubsect(cands, &stMin, doorsill);
    return CheckValidAnnexedResults(cands, sector);
}

void CPlanAideForSubSectorPlanning::CopyCandListMin(SzzSubsectCandidates_t* min,
                                                    const SzzSubsectCandidates_t* work) {
    if (work->nNumOfCand < min->nNumOfCand && work->nNumOfCand > 0)
        *min = *work;
}

// Rows from the bottom up, each from left to right.
void CPlanAideForSubSectorPlanning::AnnexSearchLBRB(SzzSubsectCandidates_t* out, CPathPlanner* planner,
                                                    const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                    bool doorsill) {
    AnnexSearch(out, planner, pose, sector, doorsill, false, false, false);
}

// Columns from the right edge inwards, each from bottom to top.
void CPlanAideForSubSectorPlanning::AnnexSearchRBRT(SzzSubsectCandidates_t* out, CPathPlanner* planner,
                                                    const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                    bool doorsill) {
    AnnexSearch(out, planner, pose, sector, doorsill, true, true, false);
}

// Rows from the top down, each from right to left.
void CPlanAideForSubSectorPlanning::AnnexSearchRTLT(SzzSubsectCandidates_t* out, CPathPlanner* planner,
                                                    const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                    bool doorsill) {
    AnnexSearch(out, planner, pose, sector, doorsill, false, true, true);
}

// Columns from the left edge inwards, each from top to bottom.
void CPlanAideForSubSectorPlanning::AnnexSearchLTLB(SzzSubsectCandidates_t* out, CPathPlanner* planner,
                                                    const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                    bool doorsill) {
    AnnexSearch(out, planner, pose, sector, doorsill, true, false, true);
}

// Grows a rectangle from each reachable, uncovered cell not yet inside one. The scan order decides
// which seeds come first and so how the floor is split, so the four orders can give different
// counts. Filtering precedes merging, which keeps holes and walled-in rectangles from being joined
// to good ones.
void CPlanAideForSubSectorPlanning::AnnexSearch(SzzSubsectCandidates_t* out, CPathPlanner* planner,
                                                const XYThetaInt32_t* pose, const Rectangular_t* sector,
                                                bool doorsill, bool columnsOuter, bool outerDown,
                                                bool innerDown) {
    const int c = CellMM();
    SzzSubsectCandidates_t stSeeds;
    SzzSubsectCandidates_t stFiltered;
    ClearList(&stSeeds);
    ClearList(&stFiltered);
    // Outer runs over rows (y) or columns (x); "down" walks from the upper bound.
    const int nOuterLow = columnsOuter ? sector->nLeftXmm : sector->nBottomYmm;
    const int nOuterHigh = (columnsOuter ? sector->nRightXmm : sector->nTopYmm) - c;
    const int nInnerLow = columnsOuter ? sector->nBottomYmm : sector->nLeftXmm;
    const int nInnerHigh = (columnsOuter ? sector->nTopYmm : sector->nRightXmm) - c;
    bool bFull = false;
    for (int o = outerDown ? nOuterHigh : nOuterLow; !bFull && o >= nOuterLow && o <= nOuterHigh;
         o += outerDown ? -c : c) {
        for (int i = innerDown ? nInnerHigh : nInnerLow; i >= nInnerLow && i <= nInnerHigh;
             i += innerDown ? -c : c) {
            const XYInt32_t p = columnsOuter ? XYInt32_t{o, i} : XYInt32_t{i, o};
            if (Potential(planner, p) <= 0 || IsCoveredBit(Cell(p)) || CheckSubsectList(&p, &stSeeds))
                continue;
            Rectangular_t stRect;
            GetTempSubsect(&stRect, planner, &stSeeds, &p, sector, pose, 1, doorsill);
            // -2 means the list is full and ends the whole scan; -1 drops this one rectangle and
            // the scan goes on.
            if (GetRealSubsect(&stSeeds, &stRect, sector) == -2) {
                bFull = true;
                break;
            }
        }
    }
    FilteringAnnexedSubsect(&stFiltered, &stSeeds, doorsill);
    AnnexSubsect(out, &stFiltered);
}

// Half-open, so a cell on a shared edge belongs to one rectangle: x = 100 is outside 0 to 100 and
// inside 100 to 200.
bool CPlanAideForSubSectorPlanning::CheckSubsectList(const XYInt32_t* pos,
                                                     const SzzSubsectCandidates_t* list) {
    const int n = ListCount(list);
    for (int i = 0; i < n; ++i) {
        const Rectangular_t& r = list->astSubsect[i].stRect;
        if (r.nLeftXmm <= pos->nXmm && pos->nXmm < r.nRightXmm && r.nBottomYmm <= pos->nYmm &&
            pos->nYmm < r.nTopYmm)
            return true;
    }
    return false;
}

// Starts from a strip one cell thick along the longer reference run; equal lengths give a row.
// Runs of 200 in x and 400 in y with 50 mm cells give a strip 50 wide and 400 high. Mode 1 grows
// it on all four sides, mode 2 thickens it towards one side, and other modes leave it alone.
void CPlanAideForSubSectorPlanning::GetTempSubsect(Rectangular_t* rect, CPathPlanner* planner,
                                                   const SzzSubsectCandidates_t* list, const XYInt32_t* seed,
                                                   const Rectangular_t* sector, const XYThetaInt32_t* pose,
                                                   int mode, bool doorsill) {
    const int c = CellMM();
    int32_t x0 = seed->nXmm;
    int32_t y0 = seed->nYmm;
    const int nLenX = GetReferenceLengthX(&x0, planner, list, seed, sector, pose, doorsill);
    const int nLenY = GetReferenceLengthY(&y0, planner, list, seed, sector, pose, doorsill);
    const bool bColumn = nLenX < nLenY;
    // The initialiser order is left, right, top, bottom, so the larger y comes first.
    if (bColumn)
        *rect = Rectangular_t{x0, x0 + c, y0 + nLenY, y0};
    else
        *rect = Rectangular_t{x0, x0 + nLenX, y0 + c, y0};
    if (mode == 1) {
        // The strip is thickened before it is lengthened. Each step tests the whole current edge,
        // so a thickened strip can be stopped at its end by a blocked cell the thin one would have
        // missed.
        if (bColumn) {
            ExtendDirectionLeft(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionRight(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionTop(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionBottom(rect, planner, list, sector, pose, doorsill);
        } else {
            ExtendDirectionTop(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionBottom(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionLeft(rect, planner, list, sector, pose, doorsill);
            ExtendDirectionRight(rect, planner, list, sector, pose, doorsill);
        }
        return;
    }
    if (mode != 2)
        return;
    // Designation grows towards the side with more floor left to clean.
    auto fnCountOpen = [&](XYInt32_t from, int dx, int dy, int cells) {
        int n = 0;
        for (int k = 0; k < cells; ++k) {
            const XYInt32_t p = {from.nXmm + k * dx * c, from.nYmm + k * dy * c};
            const int v = Cell(p);
            if (IsUncleaned(v) && !IsCoveredBit(v) && IsOpenPotential(Potential(planner, p)))
                ++n;
        }
        return n;
    };
    // The lines compared lie just outside the strip; the right and top ones start at the edge
    // itself because that edge is exclusive. A tie goes right for a column and up for a row.
    if (bColumn) {
        const int nCells = Height(*rect) / c;
        const int nLeft = fnCountOpen({rect->nLeftXmm - c, rect->nBottomYmm}, 0, 1, nCells);
        const int nRight = fnCountOpen({rect->nRightXmm, rect->nBottomYmm}, 0, 1, nCells);
        if (nLeft > nRight)
            ExtendDirectionLeft(rect, planner, list, sector, pose, doorsill);
        else
            ExtendDirectionRight(rect, planner, list, sector, pose, doorsill);
    } else {
        const int nCells = Width(*rect) / c;
        const int nUp = fnCountOpen({rect->nLeftXmm, rect->nTopYmm}, 1, 0, nCells);
        const int nDown = fnCountOpen({rect->nLeftXmm, rect->nBottomYmm - c}, 1, 0, nCells);
        if (nDown <= nUp)
            ExtendDirectionTop(rect, planner, list, sector, pose, doorsill);
        else
            ExtendDirectionBottom(rect, planner, list, sector, pose, doorsill);
    }
}

int CPlanAideForSubSectorPlanning::GetReferenceLengthX(int32_t* x0, CPathPlanner* planner,
                                                       const SzzSubsectCandidates_t* list,
                                                       const XYInt32_t* seed, const Rectangular_t* sector,
                                                       const XYThetaInt32_t*, bool) {
    return ReferenceLength(x0, planner, list, seed, sector->nLeftXmm, sector->nRightXmm, true);
}

int CPlanAideForSubSectorPlanning::GetReferenceLengthY(int32_t* y0, CPathPlanner* planner,
                                                       const SzzSubsectCandidates_t* list,
                                                       const XYInt32_t* seed, const Rectangular_t* sector,
                                                       const XYThetaInt32_t*, bool) {
    return ReferenceLength(y0, planner, list, seed, sector->nBottomYmm, sector->nTopYmm, false);
}

// Walks both ways from the seed and measures between the outermost uncleaned cells it meets. With
// 50 mm cells and outermost cells at 50 and 200, *start is 50 and the length 200. Both walks begin
// with the seed as their answer, so the length is at least one cell.
int CPlanAideForSubSectorPlanning::ReferenceLength(int32_t* start, CPathPlanner* planner,
                                                   const SzzSubsectCandidates_t* list, const XYInt32_t* seed,
                                                   int lower, int upper, bool alongX) {
    const int c = CellMM();
    const int nSeed = alongX ? seed->nXmm : seed->nYmm;
    auto fnAt = [&](int v) { return alongX ? XYInt32_t{v, seed->nYmm} : XYInt32_t{seed->nXmm, v}; };
    // One walk: returns the last uncleaned coordinate reached, or `none`.
    auto fnWalk = [&](int step, int none) {
        int nLast = none;
        int nCoveredRun = 0;
        for (int v = nSeed; step > 0 ? v < upper : v > lower; v += step) {
            const XYInt32_t p = fnAt(v);
            if (!IsOpenPotential(Potential(planner, p)) || CheckSubsectList(&p, list))
                break;
            const int nCell = Cell(p);
            // Short covered runs are crossed: after 100, covered cells at 150 and 200 let the walk
            // reach uncleaned floor at 250, while a third at 250 ends it with 100. Trailing
            // covered cells are left out because nLast moves on uncleaned ones alone.
            if (IsCoveredBit(nCell)) {
                if (++nCoveredRun > kBridgedCells)
                    break;
                continue;
            }
            nCoveredRun = 0;
            if (IsUncleaned(nCell))
                nLast = v;
        }
        return nLast;
    };
    const int nEnd = fnWalk(c, nSeed) + c;
    *start = fnWalk(-c, nSeed);
    return nEnd - *start;
}

// Judges one column as the next step: -1 if a cell lacks open potential, 0 if the column is
// covered throughout or meets a listed rectangle, 1 otherwise. A listed cell does not end the
// loop, so a blocked cell further on still gives -1.
int CPlanAideForSubSectorPlanning::CheckCellsX(int x, int bottom, int top, CPathPlanner* planner,
                                               const SzzSubsectCandidates_t* list) {
    const int c = CellMM();
    bool bIdle = false;
    int nCovered = 0;
    for (int y = bottom; y < top; y += c) {
        const XYInt32_t p = {x, y};
        if (!IsOpenPotential(Potential(planner, p)))
            return -1;
        bIdle = bIdle || CheckSubsectList(&p, list);
        if (IsCoveredBit(Cell(p)))
            nCovered += c;
    }
    // nCovered is kept in millimetres to compare with the height: with four 50 mm cells, 200
    // covered gives 0 and 150 gives 1.
    return bIdle || nCovered == top - bottom ? 0 : 1;
}

int CPlanAideForSubSectorPlanning::CheckCellsY(int y, int left, int right, CPathPlanner* planner,
                                               const SzzSubsectCandidates_t* list) {
    const int c = CellMM();
    bool bIdle = false;
    int nCovered = 0;
    for (int x = left; x < right; x += c) {
        const XYInt32_t p = {x, y};
        if (!IsOpenPotential(Potential(planner, p)))
            return -1;
        bIdle = bIdle || CheckSubsectList(&p, list);
        if (IsCoveredBit(Cell(p)))
            nCovered += c;
    }
    return bIdle || nCovered == right - left ? 0 : 1;
}

// Moves an edge outwards line by line and returns the first coordinate not taken. *idle is the
// number of lines at the end that added nothing, and callers must take them back off. Idle lines
// followed by a useful one stay in.
int CPlanAideForSubSectorPlanning::ExtendWalk(int from, int limit, int step, const Rectangular_t* rect,
                                              bool alongX, CPathPlanner* planner,
                                              const SzzSubsectCandidates_t* list, int* idle) {
    *idle = 0;
    int v = from;
    // Going up the limit is exclusive, going down it is inclusive, because a coordinate names the
    // lower or left edge of its cell.
    while (step > 0 ? v < limit : v >= limit) {
        const int nTest = alongX ? CheckCellsX(v, rect->nBottomYmm, rect->nTopYmm, planner, list)
                                 : CheckCellsY(v, rect->nLeftXmm, rect->nRightXmm, planner, list);
        if (nTest < 0)
            break;
        v += step;
        if (nTest > 0) {
            *idle = 0;
        } else if (++*idle > kBridgedCells) {
            break;
        }
    }
    return v;
}

// With the right edge at 200, a useful column there and idle ones at 250, 300 and 350, the 50 mm
// walk ends at 400 with three idle, so the edge becomes 400 - 150 = 250.
void CPlanAideForSubSectorPlanning::ExtendDirectionRight(Rectangular_t* rect, CPathPlanner* planner,
                                                         const SzzSubsectCandidates_t* list,
                                                         const Rectangular_t* sector, const XYThetaInt32_t*,
                                                         bool) {
    const int c = CellMM();
    int nIdle = 0;
    const int x = ExtendWalk(rect->nRightXmm, sector->nRightXmm, c, rect, true, planner, list, &nIdle);
    rect->nRightXmm = x - nIdle * c;
}

// The walk starts one cell left of the edge, and that cell is added back at the end: from 200 with
// a useful column at 150 and a blocked one at 100, it stops at 100 and the edge becomes 150.
void CPlanAideForSubSectorPlanning::ExtendDirectionLeft(Rectangular_t* rect, CPathPlanner* planner,
                                                        const SzzSubsectCandidates_t* list,
                                                        const Rectangular_t* sector, const XYThetaInt32_t*,
                                                        bool) {
    const int c = CellMM();
    int nIdle = 0;
    const int x = ExtendWalk(rect->nLeftXmm - c, sector->nLeftXmm, -c, rect, true, planner, list, &nIdle);
    rect->nLeftXmm = x + c + nIdle * c;
}

void CPlanAideForSubSectorPlanning::ExtendDirectionTop(Rectangular_t* rect, CPathPlanner* planner,
                                                       const SzzSubsectCandidates_t* list,
                                                       const Rectangular_t* sector, const XYThetaInt32_t*,
                                                       bool) {
    const int c = CellMM();
    int nIdle = 0;
    const int y = ExtendWalk(rect->nTopYmm, sector->nTopYmm, c, rect, false, planner, list, &nIdle);
    rect->nTopYmm = y - nIdle * c;
}

// As on the left side, the extra cell undoes the offset of the start, so an immediate block leaves
// nBottomYmm unchanged.
void CPlanAideForSubSectorPlanning::ExtendDirectionBottom(Rectangular_t* rect, CPathPlanner* planner,
                                                          const SzzSubsectCandidates_t* list,
                                                          const Rectangular_t* sector, const XYThetaInt32_t*,
                                                          bool) {
    const int c = CellMM();
    int nIdle = 0;
    const int y =
        ExtendWalk(rect->nBottomYmm - c, sector->nBottomYmm, -c, rect, false, planner, list, &nIdle);
    rect->nBottomYmm = y + c + nIdle * c;
}

// Clips rect in place and returns false if nothing is left of it, as for one lying wholly outside
// the sector.
bool CPlanAideForSubSectorPlanning::CheckSubsectInSector(Rectangular_t* rect, const Rectangular_t* sector) {
    if (rect->nLeftXmm < sector->nLeftXmm)
        rect->nLeftXmm = sector->nLeftXmm;
    if (rect->nRightXmm > sector->nRightXmm)
        rect->nRightXmm = sector->nRightXmm;
    if (rect->nBottomYmm < sector->nBottomYmm)
        rect->nBottomYmm = sector->nBottomYmm;
    if (rect->nTopYmm > sector->nTopYmm)
        rect->nTopYmm = sector->nTopYmm;
    return rect->nLeftXmm < rect->nRightXmm && rect->nBottomYmm < rect->nTopYmm;
}

// Appends the clipped rectangle and returns 1, or adds nothing and returns -1 for one that is
// empty after clipping and -2 for a full list. AnnexSearch relies on the two failures being
// different.
int CPlanAideForSubSectorPlanning::GetRealSubsect(SzzSubsectCandidates_t* list, const Rectangular_t* rect,
                                                  const Rectangular_t* sector) {
    if (list->nNumOfCand >= MAX_SUBSECT_COUNT) {
        NAVI_Print("[CPlanAideForSubSectorPlanning::GetRealSubsect] MAX_SUBSECT_COUNT, return(-1)\n");
        return -2;
    }
    if (list->nNumOfCand < 0)
        list->nNumOfCand = 0;
    Rectangular_t stClipped = *rect;
    if (!CheckSubsectInSector(&stClipped, sector)) {
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::GetRealSubsect] nLeftXmm, nBottomYmm abnormal, return(-1)\n");
        return -1;
    }
    SzzSubsect_t& stEntry = list->astSubsect[list->nNumOfCand++];
    stEntry.stRect = stClipped;
    // Equal sides count as long in x. CheckAdjacency joins rectangles of the same direction only,
    // so this decides what can be merged.
    stEntry.nLongDirection = Width(stClipped) < Height(stClipped) ? eSUBSECT_LONG_Y : eSUBSECT_LONG_X;
    stEntry.nValid = 1;
    return 1;
}

// Merges in place over all ordered pairs, then packs the survivors into out in their old order.
// Rectangle k grows as it absorbs others, so later h meet its enlarged shape. out must be a
// different list from in, because it is cleared before the copying.
void CPlanAideForSubSectorPlanning::AnnexSubsect(SzzSubsectCandidates_t* out, SzzSubsectCandidates_t* in) {
    const int n = ListCount(in);
    for (int k = 0; k < n; ++k)
        for (int h = 0; h < n; ++h)
            if (h != k && in->astSubsect[k].nValid == 1 && in->astSubsect[h].nValid == 1)
                CheckAdjacency(k, h, in);
    ClearList(out);
    for (int k = 0; k < n; ++k)
        if (in->astSubsect[k].nValid == 1)
            out->astSubsect[out->nNumOfCand++] = in->astSubsect[k];
}

// More than a check: on true, a has become the bounding box of both and b is invalid. The long
// sides must touch exactly and overlap; a shared corner is not enough. For long-y rectangles, x 0
// to 100, y 0 to 400 and x 100 to 200, y 200 to 600 become x 0 to 200, y 0 to 600, including floor
// that was in neither.
bool CPlanAideForSubSectorPlanning::CheckAdjacency(int k, int h, SzzSubsectCandidates_t* list) {
    const int n = ListCount(list);
    if (k < 0 || h < 0 || k >= n || h >= n) {
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::CheckAdjacency] k,h,NumOfCand=(%d,%d,%d), return(false)\n", k, h,
            list->nNumOfCand);
        return false;
    }
    SzzSubsect_t& a = list->astSubsect[k];
    SzzSubsect_t& b = list->astSubsect[h];
    if (a.nLongDirection != b.nLongDirection)
        return false;
    const Rectangular_t& ra = a.stRect;
    const Rectangular_t& rb = b.stRect;
    bool bAdjacent = false;
    if (a.nLongDirection == eSUBSECT_LONG_Y)
        bAdjacent = (ra.nLeftXmm == rb.nRightXmm || ra.nRightXmm == rb.nLeftXmm) &&
                    rb.nBottomYmm < ra.nTopYmm && ra.nBottomYmm < rb.nTopYmm;
    else if (a.nLongDirection == eSUBSECT_LONG_X)
        bAdjacent = (ra.nBottomYmm == rb.nTopYmm || ra.nTopYmm == rb.nBottomYmm) &&
                    rb.nLeftXmm < ra.nRightXmm && ra.nLeftXmm < rb.nRightXmm;
    if (!bAdjacent)
        return false;
    // ra refers to a itself and changes along with it, which works since each line reads just the
    // side it sets. nLongDirection stays as it was, even if the merged shape is wider than high.
    a.stRect.nLeftXmm = ra.nLeftXmm < rb.nLeftXmm ? ra.nLeftXmm : rb.nLeftXmm;
    a.stRect.nRightXmm = ra.nRightXmm > rb.nRightXmm ? ra.nRightXmm : rb.nRightXmm;
    a.stRect.nBottomYmm = ra.nBottomYmm < rb.nBottomYmm ? ra.nBottomYmm : rb.nBottomYmm;
    a.stRect.nTopYmm = ra.nTopYmm > rb.nTopYmm ? ra.nTopYmm : rb.nTopYmm;
    b.nValid = 0;
    return true;
}

// An empty list, a full-size square in it, or a first rectangle equal to the sector refuses the
// result, and GetSubsectCandidates then turns to designation.
int CPlanAideForSubSectorPlanning::CheckValidAnnexedResults(const SzzSubsectCandidates_t* cands,
                                                            const Rectangular_t* sector) {
    const int n = ListCount(cands);
    auto fnFullSquare = [](const Rectangular_t& r) { return Width(r) == kSector && Height(r) == kSector; };
    if (n == 0) {
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] The number of subsector is Zero, "
            "return(false)\n");
        return 0;
    }
    if (n >= 2) {
        for (int i = 0; i < n; ++i) {
            if (fnFullSquare(cands->astSubsect[i].stRect)) {
                NAVI_Print(
                    "[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] (1) Subsector size is equal "
                    "to "
                    "sector size,return(false)\n");
                return 0;
            }
        }
    }
    const Rectangular_t& r = cands->astSubsect[0].stRect;
    NAVI_Print(
        "[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] BndRect(L,R,B,T) = (%d, %d, %d, %d)\n",
        sector->nLeftXmm, sector->nRightXmm, sector->nBottomYmm, sector->nTopYmm);
    NAVI_Print(
        "[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] SubRect(L,R,B,T) = (%d, %d, %d, %d)\n",
        r.nLeftXmm, r.nRightXmm, r.nBottomYmm, r.nTopYmm);
    if (fnFullSquare(r)) {
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] (2) Subsector size is equal to sector "
            "size,return(false)\n");
        return 0;
    }
    // Needed beside the square test for sectors that are not kSector on both sides, where a
    // candidate can fill the sector without being a full square.
    if (r.nLeftXmm == sector->nLeftXmm && r.nRightXmm == sector->nRightXmm &&
        r.nBottomYmm == sector->nBottomYmm && r.nTopYmm == sector->nTopYmm) {
        NAVI_Print("[CPlanAideForSubSectorPlanning::CheckValidAnnexedResults] return(false)\n");
        return 0;
    }
    return 1;
}

// Offers one rectangle at most. The filter can still drop it, for instance as a small hole it has
// just marked covered, and then the result is 0.
int CPlanAideForSubSectorPlanning::CheckDesignationMethod(SzzSubsectCandidates_t* cands,
                                                          CPathPlanner* planner, const XYThetaInt32_t* pose,
                                                          const Rectangular_t* sector, bool doorsill) {
    XYInt32_t stUncovered;
    if (GetClosestUncoveredCell(&stUncovered, m_poGridMap, pose, sector, doorsill) != 1) {
        NAVI_Print(
            "[CPlanAideForSubSectorPlanning::CheckDesignationMethod] UncoveredPos no found, return(false)\n");
        return 0;
    }
    DrawSectorPoints(stUncovered, DRAW_ID_UNCOVERED);
    SzzSubsectCandidates_t stTemp;
    ClearList(&stTemp);
    Rectangular_t stRect;
    GetTempSubsect(&stRect, planner, &stTemp, &stUncovered, sector, pose, 2, doorsill);
    // A failure needs no test here: the list then stays empty, and the filter keeps nothing.
    GetRealSubsect(&stTemp, &stRect, sector);
    FilteringAnnexedSubsect(cands, &stTemp, doorsill);
    return cands->nNumOfCand > 0 ? 1 : 0;
}
