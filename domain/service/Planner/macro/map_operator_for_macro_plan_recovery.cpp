// Operations of the macro map operator that the planner's recovery steps and inspections use:
// where the robot stands against the area, the nearest usable cell, frontier counts and small
// reshapings of a map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Planner/macro/map_operator_for_macro_plan.h"
#include "Planner/macro/map_operator_for_macro_plan_cells.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/outline_span.h"
#include "library/path_planner.h"

using namespace macro_cells;

namespace {

// Result of the nearest-point searches when no candidate qualifies. It is an ordinary coordinate
// pair, so a caller has to compare against it before using the result as a position.
constexpr XYInt32_t kNone = {-1, -1};
// Rows and columns this far beyond the area's rectangle still count for the range test.
constexpr int kRangeMarginMM = 100;
constexpr int kDrawLineType = 10;
constexpr int kDrawWidth = 1;

// Widening one operand first keeps the difference of two far-apart coordinates from overflowing in
// 32 bits. The root is left out because callers just compare distances.
int64_t SquaredDistance(XYInt32_t a, XYInt32_t b) {
    const int64_t dx = static_cast<int64_t>(a.nXmm) - b.nXmm;
    const int64_t dy = static_cast<int64_t>(a.nYmm) - b.nYmm;
    return dx * dx + dy * dy;
}

// Passable cells that are not yet covered fail this test, just as obstacles do.
bool IsCoveredOrNone(int byte) {
    return byte == kCovered || byte == 0;
}

// Byte 0, unexplored, is left out, so unexplored ground next to a cell does not pass as floor.
bool IsFloor(int byte) {
    return byte >= 1 && byte < NAVI_CELL_THRESHOLD_OBSTACLE;
}

// Keeps `candidate` when it is at least as near to `pos` as the best so far: on equal distance
// the later one wins.
void KeepNearer(XYInt32_t candidate, XYInt32_t pos, XYInt32_t* best, int64_t* bestDistance) {
    const int64_t d = SquaredDistance(candidate, pos);
    // A negative best distance means that nothing has been kept yet, so callers start it at -1 and
    // the first candidate is then taken whatever its distance.
    if (*bestDistance < 0 || d <= *bestDistance) {
        *best = candidate;
        *bestDistance = d;
    }
}

// Calls `visit(x, y)` for every cell of the map's bounding rectangle less its border cells.
template <typename Visit>
void ForInnerCells(CGridMap* map, Visit visit) {
    const int c = CellMM(map);
    Rectangular_t stRect = {0, 0, 0, 0};
    if (c <= 0 || map->GetGridMapRect(&stRect) == 0)
        return;
    // Staying one cell inside lets visitors read the four neighbours without leaving the
    // rectangle. With 100 mm cells, x from 0 to 1000 and y from 0 to 400, the visits cover x 100
    // to 900 and y 300 down to 100.
    for (int64_t y = stRect.nTopYmm - c; y > stRect.nBottomYmm; y -= c)
        for (int64_t x = stRect.nLeftXmm + c; x < stRect.nRightXmm; x += c)
            visit(x, y);
}

}  // namespace

// Returns 0 when the position lies in the outline's span along its row or along its column, and 1
// otherwise. One axis is enough. Missing points or a map without a cell size count as out of
// range.
int CMapOperatorForMacroPlan::CheckOutOfRangeForMacroPointsArea(CGridMap* map, const Rectangular_t& rect,
                                                                const XYInt32_t* points, int count,
                                                                XYInt32_t pos) {
    const int c = CellMM(map);
    if (c <= 0 || points == nullptr || count < 1)
        return 1;
    // The cell that holds the position: outline points are cell corners.
    const int64_t x = FloorTo(pos.nXmm, c);
    // Both coordinates are floored so that they compare with corners. For an outline with corners
    // up to (1100, 400), position (1150, 450) becomes (1100, 400) and is in range, while (1250,
    // 250) becomes (1200, 200) and lies past the row's end.
    const int64_t y = FloorTo(pos.nYmm, c);
    int nMin = 0, nMax = 0;
    // The margin just decides whether a row is looked up at all; the verdict comes from the
    // outline's own span on that row.
    if (y >= static_cast<int64_t>(rect.nBottomYmm) - kRangeMarginMM &&
        y <= static_cast<int64_t>(rect.nTopYmm) + kRangeMarginMM &&
        OUTLINE_FindSpan(points, count, Clamp32(y), true, &nMin, &nMax) && x >= nMin && x <= nMax)
        return 0;
    if (x >= static_cast<int64_t>(rect.nLeftXmm) - kRangeMarginMM &&
        x <= static_cast<int64_t>(rect.nRightXmm) + kRangeMarginMM &&
        OUTLINE_FindSpan(points, count, Clamp32(x), false, &nMin, &nMax) && y >= nMin && y <= nMax)
        return 0;
    return 1;
}

// Scans the whole outline and skips points whose cell is neither covered nor unexplored. From
// (1420, 220) the corner (1100, 200) wins; with a wall there the choice moves to (1100, 300), at
// 108800 squared against 116800 for (1100, 100).
XYInt32_t CMapOperatorForMacroPlan::GetNearestPointToMacroAreaPoints(CGridMap* map, const XYInt32_t* points,
                                                                     int count, XYInt32_t pos) {
    XYInt32_t stBest = kNone;
    int64_t nBest = -1;
    // The guards sit in the loop condition, so null points or a missing cell size fall through to
    // kNone.
    for (int i = 0; CellMM(map) > 0 && points != nullptr && i < count; ++i) {
        if (IsCoveredOrNone(Byte(map, points[i].nXmm, points[i].nYmm)))
            KeepNearer(points[i], pos, &stBest, &nBest);
    }
    return stBest;
}

XYInt32_t CMapOperatorForMacroPlan::GetNearestPointToMacroRect(CGridMap* map, const Rectangular_t& rect,
                                                               XYInt32_t pos) {
    const int c = CellMM(map);
    XYInt32_t stBest = kNone;
    int64_t nBest = -1;
    // The bottom row and the right column are not candidates. For x 0 to 1200, y 0 to 400 and
    // position (550, -300), the nearest row is y = 100. There x = 500 and x = 600 are equally far,
    // and the later one, 600, is returned.
    for (int64_t y = rect.nTopYmm; c > 0 && y > rect.nBottomYmm; y -= c) {
        for (int64_t x = rect.nLeftXmm; x < rect.nRightXmm; x += c) {
            if (IsCoveredOrNone(Byte(map, x, y)))
                KeepNearer(XYInt32_t{Clamp32(x), Clamp32(y)}, pos, &stBest, &nBest);
        }
    }
    NAVI_Print("[CMapOperatorForMacroPlan::GetNearestPointToMacroRect] stFindPos(%d,%d)\n", stBest.nXmm,
               stBest.nYmm);
    return stBest;
}

// Turns unexplored cells squeezed between an obstacle and floor into covered ones and returns how
// many it changed.
int CMapOperatorForMacroPlan::FillCellsCloseToObstacle(CGridMap* map) {
    const int c = CellMM(map);
    int nCount = 0;
    // The map is changed during the scan, which runs from the top row down and from left to right.
    // A cell filled here counts as floor for its neighbours visited later, so one filled cell can
    // lead to the next.
    ForInnerCells(map, [&](int64_t x, int64_t y) {
        if (Byte(map, x, y) != 0)
            return;
        // On one axis an obstacle on one side and floor on the other.
        auto Between = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
            return Byte(map, ax, ay) >= NAVI_CELL_THRESHOLD_OBSTACLE && IsFloor(Byte(map, bx, by));
        };
        // Both orientations of both axes are tried. A cell with floor left and right but walls
        // above and below stays unexplored, because neither axis has one of each.
        if (Between(x - c, y, x + c, y) || Between(x + c, y, x - c, y) || Between(x, y - c, x, y + c) ||
            Between(x, y + c, x, y - c)) {
            Set(map, x, y, kCovered);
            ++nCount;
        }
    });
    return nCount;
}

// Counts unexplored cells with floor on at least one of their four sides and leaves the map as it
// is. A cell counts once however many floor neighbours it has, and diagonal neighbours do not
// matter.
int CMapOperatorForMacroPlan::CountCellsWithNonePropertyNearCoveredCells(CGridMap* map) {
    const int c = CellMM(map);
    int nCount = 0;
    ForInnerCells(map, [&](int64_t x, int64_t y) {
        if (Byte(map, x, y) != 0)
            return;
        auto Near = [&](int64_t nx, int64_t ny) {
            const int v = Byte(map, nx, ny);
            return v >= 1 && v <= kCovered;
        };
        if (Near(x - c, y) || Near(x + c, y) || Near(x, y - c) || Near(x, y + c))
            ++nCount;
    });
    NAVI_Print(
        "[CMapOperatorForMacroPlan::CountCellsWithNonePropertyNearCoveredCells] No. of frontier cells: %d\n",
        nCount);
    return nCount;
}

int CMapOperatorForMacroPlan::FindReachableCellAlongXAxis(CGridMap* map, XYThetaInt32_t from,
                                                          XYThetaInt32_t at, int* out, int range) {
    return FindReachableCellAlong(map, from, at, out, range, true);
}

int CMapOperatorForMacroPlan::FindReachableCellAlongYAxis(CGridMap* map, XYThetaInt32_t from,
                                                          XYThetaInt32_t at, int* out, int range) {
    return FindReachableCellAlong(map, from, at, out, range, false);
}

// Looks for a reachable cell on a line through `at`, moving outwards by up to `range` cells to
// both sides. On success the varying coordinate goes to `out`; otherwise `out` is left untouched
// and 0 is returned.
int CMapOperatorForMacroPlan::FindReachableCellAlong(CGridMap* map, XYThetaInt32_t from, XYThetaInt32_t at,
                                                     int* out, int range, bool alongX) {
    const int c = CellMM(map);
    Rectangular_t stRect = {0, 0, 0, 0};
    if (range < 0 || c <= 0 || out == nullptr || map->GetGridMapRect(&stRect) == 0)
        return 0;
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(map);
    const XYInt32_t stFrom = {from.nXmm, from.nYmm};
    // Planning from `from` has to come before the potentials are read, since the loop below takes
    // a potential of 1 as the sign that a cell can be reached.
    poPlanner->FastPlanning(&stRect, &stFrom, 1, 1);
    for (int k = 0; k <= range; ++k) {
        // The plus side goes first at each distance, so it wins a tie. Starting at x = 650 with
        // 100 mm cells, the order is 650, 750, 550, 850, 450. At k = 0 both sides name the same
        // cell.
        for (int nSide : {1, -1}) {
            const int64_t nOffset = static_cast<int64_t>(nSide) * k * c;
            XYInt32_t p = {Clamp32(at.nXmm + (alongX ? nOffset : 0)),
                           Clamp32(at.nYmm + (alongX ? 0 : nOffset))};
            int nPotential = 0;
            poPlanner->GetCellPotential(&p, &nPotential);
            if (nPotential == 1) {
                *out = alongX ? p.nXmm : p.nYmm;
                return 1;
            }
        }
    }
    return 0;
}

// Makes the rectangle unexplored inside with a passable ring around it. The pose is not used.
void CMapOperatorForMacroPlan::SetNoneProperty(CGridMap* map, const Rectangular_t& rect, XYThetaInt32_t) {
    const int c = CellMM(map);
    if (c <= 0)
        return;
    // This pass also clears the left column and the top row, so the ring must be written after it.
    // With x and y from 100 to 400 and 100 mm cells, the cells at 200 and 300 on both axes stay
    // unexplored.
    for (int64_t y = rect.nTopYmm; y > rect.nBottomYmm; y -= c)
        for (int64_t x = rect.nLeftXmm; x < rect.nRightXmm; x += c)
            Set(map, x, y, 0);
    for (int64_t y = rect.nBottomYmm; y <= rect.nTopYmm; y += c) {
        Set(map, rect.nLeftXmm, y, eNAVI_CELL_PASSABLE);
        Set(map, rect.nRightXmm, y, eNAVI_CELL_PASSABLE);
    }
    for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
        Set(map, x, rect.nBottomYmm, eNAVI_CELL_PASSABLE);
        Set(map, x, rect.nTopYmm, eNAVI_CELL_PASSABLE);
    }
}

// Heads in the plus direction when `v` is nearer to `a` than to `b`, and in the minus direction
// otherwise, ties included. Between 0 and 100, v = 10 gives plus (10 < 90) and v = 50 gives minus.
int CMapOperatorForMacroPlan::FindMacroStartDirectionParallelToXAxis(int v, int a, int b) {
    return std::llabs(static_cast<int64_t>(v) - a) < std::llabs(static_cast<int64_t>(v) - b)
               ? DIRECTION_PLUS_X
               : DIRECTION_MINUS_X;
}

// Same rule along y: between 0 and 100, v = -5 gives plus (5 < 105) and v = 90 gives minus.
int CMapOperatorForMacroPlan::FindMacroStartDirectionParallelToYAxis(int v, int a, int b) {
    return std::llabs(static_cast<int64_t>(v) - a) < std::llabs(static_cast<int64_t>(v) - b)
               ? DIRECTION_PLUS_Y
               : DIRECTION_MINUS_Y;
}

int CMapOperatorForMacroPlan::FindMinMaxAxisWithNone(CGridMap* map, XYThetaInt32_t, const Rectangular_t& rect,
                                                     XYThetaInt32_t* min, XYThetaInt32_t* max) {
    XYThetaInt32_t stMin = {}, stMax = {};
    // The extent goes into locals first, so a result below 2 returns 0 with `min` and `max`
    // unchanged.
    if (FindExtentOfValue(map, rect, 0, &stMin, &stMax, "FindMinMaxAxisWithNone") < 2)
        return 0;
    // Only the coordinates are copied; the heading stored in `min` and `max` stays as the caller
    // left it.
    min->nXmm = stMin.nXmm;
    min->nYmm = stMin.nYmm;
    max->nXmm = stMax.nXmm;
    max->nYmm = stMax.nYmm;
    NAVI_Print(
        "[CMapOperatorForMacroPlan::FindMinMaxAxisWithNone] Min,Max cell with covered property(2): %d, "
        "%d(%d, %d)\n",
        min->nXmm, min->nYmm, max->nXmm, max->nYmm);
    return 1;
}

// Returns the position itself when its cell is covered, otherwise a covered point on the nearest
// side of the rectangle, otherwise the centre. The centre is returned without a look at its cell.
XYInt32_t CMapOperatorForMacroPlan::GetValidNearestPoint(CGridMap* map, const Rectangular_t& rect,
                                                         XYInt32_t pos) {
    const int c = CellMM(map);
    const XYInt32_t stCentre = {Clamp32((static_cast<int64_t>(rect.nLeftXmm) + rect.nRightXmm) / 2),
                                Clamp32((static_cast<int64_t>(rect.nBottomYmm) + rect.nTopYmm) / 2)};
    if (c <= 0)
        return stCentre;
    if (Byte(map, pos.nXmm, pos.nYmm) == kCovered)
        return pos;
    // The nearest side; on equal distances left, right, bottom, top.
    const int64_t anDistance[4] = {std::llabs(static_cast<int64_t>(pos.nXmm) - rect.nLeftXmm),
                                   std::llabs(static_cast<int64_t>(pos.nXmm) - rect.nRightXmm),
                                   std::llabs(static_cast<int64_t>(pos.nYmm) - rect.nBottomYmm),
                                   std::llabs(static_cast<int64_t>(pos.nYmm) - rect.nTopYmm)};
    // min_element returns the first of equal values, which is what makes the order of the array
    // the tie rule.
    const int nSide = static_cast<int>(std::min_element(anDistance, anDistance + 4) - anDistance);
    const bool bVertical = nSide < 2;  // the left and right sides run along y
    const int64_t nFixed = nSide == 0   ? rect.nLeftXmm
                           : nSide == 1 ? rect.nRightXmm
                           : nSide == 2 ? rect.nBottomYmm
                                        : rect.nTopYmm;
    const int64_t nLow = bVertical ? rect.nBottomYmm : rect.nLeftXmm;
    const int64_t nHigh = bVertical ? rect.nTopYmm : rect.nRightXmm;
    const int64_t nFrom = bVertical ? pos.nYmm : pos.nXmm;
    auto Covered = [&](int64_t along) {
        return bVertical ? Byte(map, nFixed, along) == kCovered : Byte(map, along, nFixed) == kCovered;
    };
    auto Point = [&](int64_t along) {
        return bVertical ? XYInt32_t{Clamp32(nFixed), Clamp32(along)}
                         : XYInt32_t{Clamp32(along), Clamp32(nFixed)};
    };
    // The upward walk goes first, so its hit wins even over a nearer covered cell below. Steps
    // start from the position's own coordinate, not from a corner: for the left side at x = 100
    // and y = 250, the points tried are y = 250, 350 and then 250, 150, 50.
    for (int64_t a = std::max(nFrom, nLow); a <= nHigh; a += c)
        if (Covered(a))
            return Point(a);
    // A position beyond the high end skips the upward walk, and this one then starts at the high
    // end.
    for (int64_t a = std::min(nFrom, nHigh); a >= nLow; a -= c)
        if (Covered(a))
            return Point(a);
    return stCentre;
}

// The extremes start from 0, so the box always contains the origin: points with x 100 to 700 and y
// 200 to 900 give 0 to 700 and 0 to 900. Without points all four results are 0.
void CMapOperatorForMacroPlan::GetMinMaxUsingMacroAreaPoints(const XYInt32_t* points, int count, int* minX,
                                                             int* maxX, int* minY, int* maxY) {
    *minX = *maxX = *minY = *maxY = 0;
    for (int i = 0; points != nullptr && i < count; ++i) {
        *minX = std::min(*minX, points[i].nXmm);
        *maxX = std::max(*maxX, points[i].nXmm);
        *minY = std::min(*minY, points[i].nYmm);
        *maxY = std::max(*maxY, points[i].nYmm);
    }
}

// Applies the enclosure test of FillCoveredMacroArea to one position without changing the map, and
// stops at the first direction that fails.
int CMapOperatorForMacroPlan::CheckFillPropriety(CGridMap* map, const Rectangular_t& rect, XYInt32_t pos) {
    for (Direction_t d : {eDIRECTION_UP, eDIRECTION_DOWN, eDIRECTION_LEFT, eDIRECTION_RIGHT})
        if (CheckReachable(map, pos, rect, d) != 1)
            return 0;
    return 1;
}

void CMapOperatorForMacroPlan::PrintMap(CGridMap* map, const Rectangular_t& rect) {
    const int c = CellMM(map);
    NAVI_Print("CMapOperatorForMacroPlan::PrintMap for <%d,%d>-><%d,%d> area = \n", rect.nLeftXmm,
               rect.nBottomYmm, rect.nRightXmm, rect.nTopYmm);
    // Rows run from the top down so that the printout has larger y above. Both edges are included
    // here, unlike in the scans that fill or search a rectangle.
    for (int64_t y = rect.nTopYmm; c > 0 && y >= rect.nBottomYmm; y -= c) {
        for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c)
            NAVI_Print("%2x", Byte(map, x, y));
        NAVI_Print("\n");
    }
}

void CMapOperatorForMacroPlan::DrawRect(XYInt32_t pos) {
    const int h = 100;  // half of the drawn square: one cell around the position
    // The members are given in the order left, right, top, bottom, and y grows upwards: position
    // (550, 50) gives 450, 650, 150, -50.
    const Rectangular_t stRect = {
        Clamp32(static_cast<int64_t>(pos.nXmm) - h), Clamp32(static_cast<int64_t>(pos.nXmm) + h),
        Clamp32(static_cast<int64_t>(pos.nYmm) + h), Clamp32(static_cast<int64_t>(pos.nYmm) - h)};
    CMbDrawRect(stRect, DRAW_ID_CELL, static_cast<LineType_t>(kDrawLineType), kDrawWidth, 0, 255, 0).Draw();
}

// Clears by the same id that DrawRect draws under.
void CMapOperatorForMacroPlan::ClearDrawing() {
    CMbDraw::ClearObject(DRAW_ID_CELL);
}
