// Start cells of sub-sector candidates: the lane orientation that has an admissible start, the
// candidate the robot reaches cheapest, and the brute-force strip when no candidate serves.
#include <climits>

#include "Planner/sector/plan_aide_for_sub_sector_planning.h"
#include "library/grid_map.h"
#include "library/path_planner.h"

namespace {

int Width(const Rectangular_t& r) {
    return r.nRightXmm - r.nLeftXmm;
}

int Height(const Rectangular_t& r) {
    return r.nTopYmm - r.nBottomYmm;
}

// Clamps the stored count to 0..MAX_SUBSECT_COUNT, so loops over astSubsect stay inside that limit
// whatever number the list carries. A negative count behaves like an empty list.
int Count(const SzzSubsectCandidates_t* cands) {
    if (cands->nNumOfCand < 0)
        return 0;
    return cands->nNumOfCand > MAX_SUBSECT_COUNT ? MAX_SUBSECT_COUNT : cands->nNumOfCand;
}

// Side towards which a check walks from its first cell. Y grows upward and x to the right, so a
// start on the top edge is paired with eCHECK_DOWN and one on the left edge with eCHECK_RIGHT.
enum eCheckDirection_t { eCHECK_UP = 0, eCHECK_RIGHT = 1, eCHECK_DOWN = 2, eCHECK_LEFT = 3 };

}  // namespace

// Returns 1 with the cheapest reachable candidate copied to subsect and its start cell in start,
// or 0 with both left untouched. The candidates are modified along the way: their orientation and
// nValid are rewritten even when nothing is chosen.
int CPlanAideForSubSectorPlanning::GetSubsetClosest(XYInt32_t* start, SzzSubsect_t* subsect,
                                                    SzzSubsectCandidates_t* cands, const XYThetaInt32_t* pose,
                                                    const Rectangular_t* sector, bool doorsill, CGridMap* map,
                                                    bool useMap) {
    // With useMap false the map argument is ignored and the search runs on the map already held in
    // m_poGridMap.
    if (useMap)
        SetGridMap(map);
    if (m_poGridMap == nullptr)
        return 0;
    CPathPlanner* poPlanner = GetMapPotential(m_poGridMap, sector, pose, 1, doorsill);
    // Has to run before the selection below, which skips candidates whose nValid is not 1 and
    // searches the edges named by nLongDirection. Both steps share one planner, so their costs are
    // comparable.
    ConfirmLongDirection(cands, poPlanner, pose, sector, doorsill);
    const int i = GetDestCoveredPos(start, cands, poPlanner, pose, sector, doorsill);
    if (i < 0)
        return 0;
    *subsect = cands->astSubsect[i];
    return 1;
}

// Resets each candidate from its rectangle alone: the longer side gives the lane direction, and a
// square counts as long in x. Setting nValid back to 1 also gives candidates rejected in an
// earlier call another chance.
void CPlanAideForSubSectorPlanning::RedefineLongDirection(SzzSubsectCandidates_t* cands) {
    for (int i = 0; i < Count(cands); ++i) {
        SzzSubsect_t& s = cands->astSubsect[i];
        s.nLongDirection = Width(s.stRect) < Height(s.stRect) ? eSUBSECT_LONG_Y : eSUBSECT_LONG_X;
        s.nValid = 1;
    }
}

// Keeps the geometric orientation if it has an admissible start, otherwise tries the other one,
// and invalidates the candidate only when both fail. A 400 by 200 rectangle is first searched
// along its top and bottom edges as long in x; if no cell there qualifies, it becomes long in y
// and its left and right edges are searched.
void CPlanAideForSubSectorPlanning::ConfirmLongDirection(SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                                                         const XYThetaInt32_t* pose,
                                                         const Rectangular_t* sector, bool doorsill) {
    RedefineLongDirection(cands);
    for (int i = 0; i < Count(cands); ++i) {
        SzzSubsect_t& s = cands->astSubsect[i];
        XYInt32_t stStart;
        if (GetNeighborLongDirection(&stStart, planner, &s, pose, sector, doorsill) >= 0)
            continue;
        // Swaps the two orientations by arithmetic, which works only while eSUBSECT_LONG_X and
        // eSUBSECT_LONG_Y add up to 3.
        s.nLongDirection = 3 - s.nLongDirection;
        if (GetNeighborLongDirection(&stStart, planner, &s, pose, sector, doorsill) < 0)
            s.nValid = 0;
    }
}

// Returns the index of the valid candidate with the lowest start cost, or -1 if there is none. The
// search is repeated here because ConfirmLongDirection discards the start cells it finds.
int CPlanAideForSubSectorPlanning::GetDestCoveredPos(XYInt32_t* start, SzzSubsectCandidates_t* cands,
                                                     CPathPlanner* planner, const XYThetaInt32_t* pose,
                                                     const Rectangular_t* sector, bool doorsill) {
    int nBest = INT_MAX;
    int nIndex = -1;
    for (int i = 0; i < Count(cands); ++i) {
        if (cands->astSubsect[i].nValid != 1)
            continue;
        XYInt32_t stStart;
        const int p =
            GetNeighborLongDirection(&stStart, planner, &cands->astSubsect[i], pose, sector, doorsill);
        // The strict comparison keeps the earlier candidate on a tie: costs 40, 25 and 25 select
        // index 1. start is written only together with a new best, so it always belongs to the
        // returned index.
        if (p > 0 && p < nBest) {
            nBest = p;
            nIndex = i;
            *start = stStart;
        }
    }
    return nIndex;
}

// Returns the potential of the cheapest admissible start cell, or -1 with start unwritten. Cells
// are tried along the two edges parallel to the lanes, and each must pass both the walk into the
// rectangle and the look along its own line.
int CPlanAideForSubSectorPlanning::GetNeighborLongDirection(XYInt32_t* start, CPathPlanner* planner,
                                                            const SzzSubsect_t* subsect,
                                                            const XYThetaInt32_t*, const Rectangular_t*,
                                                            bool doorsill) {
    const int c = CellMM();
    const Rectangular_t& r = subsect->stRect;
    int nBest = -1;
    auto fnTry = [&](XYInt32_t cell, XYInt32_t check, int direction) {
        const int p = Potential(planner, cell);
        // Cells with no positive potential cannot be starts. Dropping cells that are no cheaper
        // than the current best here also spares them the two map scans below, and leaves the
        // first cell found as winner among equals.
        if (p <= 0 || (nBest > 0 && p >= nBest))
            return;
        if (CheckUncoveredNeedClean(direction, &check, subsect, doorsill) == 1 &&
            CheckUncoveredOnLine(&cell, subsect, doorsill) == 1) {
            nBest = p;
            *start = cell;
        }
    };
    if (subsect->nLongDirection == eSUBSECT_LONG_X) {
        // Each edge is tried on the row just inside and the row just outside the rectangle. With a
        // cell of 50 and y from 0 to 200, the top gives rows 150 and 200 and the bottom gives -50
        // and 0. The check cell lies one row further inward, so for row 200 the walk begins at
        // 150.
        for (int y : {r.nTopYmm - c, r.nTopYmm})
            for (int x = r.nLeftXmm; x <= r.nRightXmm - c; x += c)
                fnTry({x, y}, {x, y - c}, eCHECK_DOWN);
        for (int y : {r.nBottomYmm - c, r.nBottomYmm})
            for (int x = r.nLeftXmm; x <= r.nRightXmm - c; x += c)
                fnTry({x, y}, {x, y + c}, eCHECK_UP);
    } else if (subsect->nLongDirection == eSUBSECT_LONG_Y) {
        // Same scheme turned by 90 degrees: columns beside the left edge look right, and those
        // beside the right edge look left.
        for (int x : {r.nLeftXmm - c, r.nLeftXmm})
            for (int y = r.nBottomYmm; y <= r.nTopYmm - c; y += c)
                fnTry({x, y}, {x + c, y}, eCHECK_RIGHT);
        for (int x : {r.nRightXmm - c, r.nRightXmm})
            for (int y = r.nBottomYmm; y <= r.nTopYmm - c; y += c)
                fnTry({x, y}, {x - c, y}, eCHECK_LEFT);
    }
    return nBest;
}

// Returns 1 when the walk in the given direction meets uncleaned floor, else 0. A direction
// outside the enum gives 0, so the cell is not accepted as a start.
int CPlanAideForSubSectorPlanning::CheckUncoveredNeedClean(int direction, const XYInt32_t* pos,
                                                           const SzzSubsect_t* subsect, bool doorsill) {
    switch (direction) {
        case eCHECK_UP:
            return CheckUncoveredNeedCleanUp(pos, subsect, doorsill);
        case eCHECK_RIGHT:
            return CheckUncoveredNeedCleanRight(pos, subsect, doorsill);
        case eCHECK_DOWN:
            return CheckUncoveredNeedCleanDown(pos, subsect, doorsill);
        case eCHECK_LEFT:
            return CheckUncoveredNeedCleanLeft(pos, subsect, doorsill);
        default:
            return 0;
    }
}

// The four direction variants differ only in the unit step they hand to
// CheckUncoveredNeedCleanAlong; exactly one of dx and dy is nonzero.
int CPlanAideForSubSectorPlanning::CheckUncoveredNeedCleanUp(const XYInt32_t* pos,
                                                             const SzzSubsect_t* subsect, bool doorsill) {
    return CheckUncoveredNeedCleanAlong(pos, subsect, doorsill, 0, 1);
}

int CPlanAideForSubSectorPlanning::CheckUncoveredNeedCleanRight(const XYInt32_t* pos,
                                                                const SzzSubsect_t* subsect, bool doorsill) {
    return CheckUncoveredNeedCleanAlong(pos, subsect, doorsill, 1, 0);
}

int CPlanAideForSubSectorPlanning::CheckUncoveredNeedCleanDown(const XYInt32_t* pos,
                                                               const SzzSubsect_t* subsect, bool doorsill) {
    return CheckUncoveredNeedCleanAlong(pos, subsect, doorsill, 0, -1);
}

int CPlanAideForSubSectorPlanning::CheckUncoveredNeedCleanLeft(const XYInt32_t* pos,
                                                               const SzzSubsect_t* subsect, bool doorsill) {
    return CheckUncoveredNeedCleanAlong(pos, subsect, doorsill, -1, 0);
}

// Looks for uncleaned floor ahead of pos over the width that is open around it. First the
// obstacle-free run through pos, across the walk, is measured within the rectangle; then lines
// starting from that run are followed in the walk direction.
int CPlanAideForSubSectorPlanning::CheckUncoveredNeedCleanAlong(const XYInt32_t* pos,
                                                                const SzzSubsect_t* subsect, bool doorsill,
                                                                int dx, int dy) {
    const int c = CellMM();
    const Rectangular_t& r = subsect->stRect;
    // The run lies across the walk: along x for a vertical walk, along y for a horizontal one.
    const bool bRunAlongX = dx == 0;
    // Upper bounds are exclusive and lower bounds inclusive throughout, because a coordinate names
    // the low corner of its cell: with right at 200 and a cell of 50, the last column is 150.
    const int nLow = bRunAlongX ? r.nLeftXmm : r.nBottomYmm;
    const int nHigh = bRunAlongX ? r.nRightXmm : r.nTopYmm;
    const int nPos = bRunAlongX ? pos->nXmm : pos->nYmm;
    auto fnAt = [&](int run, int walk) { return bRunAlongX ? XYInt32_t{run, walk} : XYInt32_t{walk, run}; };
    const int nWalkFrom = bRunAlongX ? pos->nYmm : pos->nXmm;
    int nFirst = nPos;
    for (int v = nPos; v >= nLow && !IsObstacle(Cell(fnAt(v, nWalkFrom)), doorsill); v -= c)
        nFirst = v;
    // Starting one cell below nPos makes the run empty when pos itself is an obstacle: nFirst
    // stays at nPos, nLast at nPos - c, and the sweep is skipped. Otherwise, for pos 100, bounds 0
    // to 200, a cell of 50 and an obstacle at 0, the run is 50 to 150.
    int nLast = nPos - c;
    for (int v = nPos; v < nHigh && !IsObstacle(Cell(fnAt(v, nWalkFrom)), doorsill); v += c)
        nLast = v;
    // One of dx and dy is zero, so their sum is the signed step, and its sign picks which edge
    // ends the walk. If nWalkFrom already lies past that edge, as in a rectangle one cell high, no
    // cell is read and the result is 0.
    const int nStep = (dx + dy) * c;
    for (int v = nFirst; v <= nLast; v += c) {
        for (int w = nWalkFrom; nStep > 0 ? w < (bRunAlongX ? r.nTopYmm : r.nRightXmm)
                                          : w >= (bRunAlongX ? r.nBottomYmm : r.nLeftXmm);
             w += nStep) {
            const int nCell = Cell(fnAt(v, w));
            if (IsUncleaned(nCell))
                return 1;
            if (IsObstacle(nCell, doorsill))
                return 0;
        }
    }
    return 0;
}

// Returns 1 when uncleaned floor lies along the lane through pos, searched in a band three cells
// wide from pos towards both ends of the rectangle. Only the lane axis is bounded by the
// rectangle; the band's outer rows may lie beyond it, as they do for a start on the edge.
int CPlanAideForSubSectorPlanning::CheckUncoveredOnLine(const XYInt32_t* pos, const SzzSubsect_t* subsect,
                                                        bool doorsill) {
    const int c = CellMM();
    const Rectangular_t& r = subsect->stRect;
    const bool bAlongX = subsect->nLongDirection == eSUBSECT_LONG_X;
    const int nLow = bAlongX ? r.nLeftXmm : r.nBottomYmm;
    const int nHigh = bAlongX ? r.nRightXmm : r.nTopYmm;
    const int nPos = bAlongX ? pos->nXmm : pos->nYmm;
    // -1 obstacle among the three cells across the line, 1 uncleaned floor, 0 neither.
    auto fnLook = [&](int v) {
        bool bObstacle = false;
        // Uncleaned floor wins over an obstacle in the same slice, since the obstacle is only
        // remembered until all three cells have been seen.
        for (int k = -1; k <= 1; ++k) {
            const XYInt32_t p = bAlongX ? XYInt32_t{v, pos->nYmm + k * c} : XYInt32_t{pos->nXmm + k * c, v};
            const int nCell = Cell(p);
            if (IsObstacle(nCell, doorsill))
                bObstacle = true;
            else if (IsUncleaned(nCell))
                return 1;
        }
        return bObstacle ? -1 : 0;
    };
    // An obstacle on the low side ends only this half of the search; the high side is still
    // examined afterwards.
    for (int v = nPos; v >= nLow; v -= c) {
        const int n = fnLook(v);
        if (n == 1)
            return 1;
        if (n < 0)
            break;
    }
    // Begins one cell further on because the slice at pos was covered by the loop above. Here an
    // obstacle settles the answer, as no other side is left.
    for (int v = nPos + c; v < nHigh; v += c) {
        const int n = fnLook(v);
        if (n != 0)
            return n > 0 ? 1 : 0;
    }
    return 0;
}

// Counts the uncleaned, obstacle-free cells of row y with x in from..to, the end excluded.
// GetSubsectBrute uses it to compare the rows on either side of its start.
int CPlanAideForSubSectorPlanning::GetUncoveredCountDirectionX(int y, int from, int to, bool doorsill) {
    const int c = CellMM();
    int n = 0;
    for (int x = from; x < to; x += c) {
        const int v = Cell({x, y});
        if (!IsObstacle(v, doorsill) && IsUncleaned(v))
            ++n;
    }
    return n;
}

int CPlanAideForSubSectorPlanning::GetUncoveredCountDirectionY(int x, int from, int to, bool doorsill) {
    const int c = CellMM();
    int n = 0;
    for (int y = from; y < to; y += c) {
        const int v = Cell({x, y});
        if (!IsObstacle(v, doorsill) && IsUncleaned(v))
            ++n;
    }
    return n;
}

// Builds a strip directly from the map, without using the candidates. Returns 1 with start and
// subsect filled, or -1 with both untouched when no map is set or no reachable cell of the sector
// has a qualifying neighbour. The map must have been set beforehand, as this method takes none.
int CPlanAideForSubSectorPlanning::GetSubsectBrute(XYInt32_t* start, SzzSubsect_t* subsect,
                                                   SzzSubsectCandidates_t*, const XYThetaInt32_t* pose,
                                                   const Rectangular_t* sector, bool doorsill) {
    if (m_poGridMap == nullptr)
        return -1;
    const int c = CellMM();
    CPathPlanner* poPlanner = GetMapPotential(m_poGridMap, sector, pose, 1, doorsill);
    int nBest = INT_MAX;
    XYInt32_t s = {0, 0};
    XYInt32_t n = {0, 0};
    for (int y = sector->nBottomYmm; y < sector->nTopYmm; y += c) {
        for (int x = sector->nLeftXmm; x < sector->nRightXmm; x += c) {
            const XYInt32_t p = {x, y};
            const int nPotential = Potential(poPlanner, p);
            XYInt32_t stNeighbour;
            // The neighbour search runs only for cells cheaper than the best so far, and
            // stNeighbour is read only after it reports 1.
            if (nPotential > 0 && nPotential < nBest &&
                CheckUncoveredAround(&stNeighbour, m_poGridMap, &p, sector) == 1) {
                nBest = nPotential;
                s = p;
                n = stNeighbour;
            }
        }
    }
    if (nBest == INT_MAX)
        return -1;
    Rectangular_t& r = subsect->stRect;
    subsect->nValid = 1;
    // A neighbour in the same column means the lanes run vertically. The strip then extends in y
    // from the start to the sector edge on the neighbour's side, and the code below picks its side
    // in x.
    if (n.nXmm == s.nXmm) {
        subsect->nLongDirection = eSUBSECT_LONG_Y;
        r.nBottomYmm = n.nYmm > s.nYmm ? s.nYmm + c : sector->nBottomYmm;
        r.nTopYmm = n.nYmm > s.nYmm ? sector->nTopYmm : s.nYmm + c;
        bool bRightward = true;
        // On the sector's first or last column one side has no cells, so the strip must take the
        // other. Elsewhere the adjacent columns are compared and the strip goes to the one with
        // more uncleaned cells: 3 on the left and 5 on the right gives rightward, as does a tie.
        if (s.nXmm <= sector->nLeftXmm)
            bRightward = true;
        else if (s.nXmm + c >= sector->nRightXmm)
            bRightward = false;
        else
            bRightward =
                GetUncoveredCountDirectionY(s.nXmm - c, sector->nBottomYmm, sector->nTopYmm, doorsill) <=
                GetUncoveredCountDirectionY(s.nXmm + c, sector->nBottomYmm, sector->nTopYmm, doorsill);
        // Either way the start column belongs to the strip: it is the first column when going
        // right and the last when going left.
        r.nLeftXmm = bRightward ? s.nXmm : sector->nLeftXmm;
        r.nRightXmm = bRightward ? sector->nRightXmm : s.nXmm + c;
    } else {
        // Mirror of the vertical case with the axes exchanged; a tie between the two adjacent rows
        // goes upward.
        subsect->nLongDirection = eSUBSECT_LONG_X;
        r.nLeftXmm = n.nXmm > s.nXmm ? s.nXmm + c : sector->nLeftXmm;
        r.nRightXmm = n.nXmm > s.nXmm ? sector->nRightXmm : s.nXmm + c;
        bool bUpward = true;
        if (s.nYmm <= sector->nBottomYmm)
            bUpward = true;
        else if (s.nYmm + c >= sector->nTopYmm)
            bUpward = false;
        else
            bUpward =
                GetUncoveredCountDirectionX(s.nYmm - c, sector->nLeftXmm, sector->nRightXmm, doorsill) <=
                GetUncoveredCountDirectionX(s.nYmm + c, sector->nLeftXmm, sector->nRightXmm, doorsill);
        r.nBottomYmm = bUpward ? s.nYmm : sector->nBottomYmm;
        r.nTopYmm = bUpward ? sector->nTopYmm : s.nYmm + c;
    }
    *start = s;
    return 1;
}

// Counts cells from first up to, but not including, end that have a positive potential, are no
// obstacle and are uncleaned. The loop tests the moving axis with a less-than, so the step must be
// positive: (1, 0) or (0, 1).
int CPlanAideForSubSectorPlanning::CountReachedUncleaned(XYInt32_t first, int dx, int dy, int end,
                                                         CPathPlanner* planner, bool doorsill) {
    const int c = CellMM();
    int n = 0;
    for (XYInt32_t p = first; (dx != 0 ? p.nXmm : p.nYmm) < end; p.nXmm += dx * c, p.nYmm += dy * c) {
        const int v = Cell(p);
        if (Potential(planner, p) > 0 && !IsObstacle(v, doorsill) && IsUncleaned(v))
            ++n;
    }
    return n;
}

// The right edge is exclusive, so the outermost column starts one cell before it: right at 400
// with a cell of 50 gives column 350. The upper line is shifted likewise, while the left and lower
// lines start on their edge.
int CPlanAideForSubSectorPlanning::GetUncoveredCountRightLine(const Rectangular_t* rect,
                                                              CPathPlanner* planner, bool doorsill) {
    return CountReachedUncleaned({rect->nRightXmm - CellMM(), rect->nBottomYmm}, 0, 1, rect->nTopYmm, planner,
                                 doorsill);
}

int CPlanAideForSubSectorPlanning::GetUncoveredCountLeftLine(const Rectangular_t* rect, CPathPlanner* planner,
                                                             bool doorsill) {
    return CountReachedUncleaned({rect->nLeftXmm, rect->nBottomYmm}, 0, 1, rect->nTopYmm, planner, doorsill);
}

int CPlanAideForSubSectorPlanning::GetUncoveredCountUpLine(const Rectangular_t* rect, CPathPlanner* planner,
                                                           bool doorsill) {
    return CountReachedUncleaned({rect->nLeftXmm, rect->nTopYmm - CellMM()}, 1, 0, rect->nRightXmm, planner,
                                 doorsill);
}

int CPlanAideForSubSectorPlanning::GetUncoveredCountDownLine(const Rectangular_t* rect, CPathPlanner* planner,
                                                             bool doorsill) {
    return CountReachedUncleaned({rect->nLeftXmm, rect->nBottomYmm}, 1, 0, rect->nRightXmm, planner,
                                 doorsill);
}
