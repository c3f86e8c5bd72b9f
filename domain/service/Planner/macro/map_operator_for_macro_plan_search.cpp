// Searches and resume support of the macro map operator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/macro/map_operator_for_macro_plan.h"
#include "Planner/macro/map_operator_for_macro_plan_cells.h"
#include "Planner/aides/plan_aide_for_common.h"
#include "library/grid_map.h"

using namespace macro_cells;

namespace {

// Search values of the closest-cell search; reached cells hold their wave number (robot 1).
constexpr int32_t kTarget = 0;
// Has to stay above the wave numbers, because the search enters a cell only when its value is
// larger than the current wave's.
constexpr int32_t kFree = 0x7ffe;
constexpr int32_t kBlocked = 0x7fff;
// Reached by four free neighbours, by two blocked ones, or by one blocked and two free ones.
constexpr int kPocketScore = 4;

// Axis steps in the order right, left, up, down.
constexpr int kStepX[4] = {1, -1, 0, 0};
// Read together with kStepX at the same index; y grows upwards.
constexpr int kStepY[4] = {0, 0, 1, -1};

// Search values over the cells of a span; a cell outside it reads as a target, as an unassigned
// cell of a map reads unexplored.
class CSearchValues {
public:
    // Both sizes must be positive before this is built, because they are cast to an unsigned type.
    // The initial 0 equals kTarget.
    explicit CSearchValues(const PlanCellSpan_t& span)
        : m_stSpan(span), m_vecValue(static_cast<size_t>(span.nCols) * static_cast<size_t>(span.nRows), 0) {}

    int Index(int col, int row) const {
        // Without the column check, a step past the right edge would land on the first cell of the
        // next row.
        if (col < 0 || row < 0 || col >= m_stSpan.nCols || row >= m_stSpan.nRows)
            return -1;
        return col + row * m_stSpan.nCols;
    }
    int IndexOf(XYInt32_t pos) const {
        const int64_t dx = static_cast<int64_t>(pos.nXmm) - m_stSpan.nLeftXmm;
        const int64_t dy = static_cast<int64_t>(pos.nYmm) - m_stSpan.nBottomYmm;
        // Negative offsets are rejected before dividing, because integer division rounds towards
        // zero: -50 / 100 would give column 0 for a point outside.
        if (dx < 0 || dy < 0)
            return -1;
        return Index(static_cast<int>(dx / m_stSpan.nCellMM), static_cast<int>(dy / m_stSpan.nCellMM));
    }
    int Neighbour(int cell, int k) const {
        // Expects a valid index, and returns -1 when the step leaves the span.
        return Index(cell % m_stSpan.nCols + kStepX[k], cell / m_stSpan.nCols + kStepY[k]);
    }
    // The lower-left corner of a cell.
    XYInt32_t Corner(int cell) const {
        return XYInt32_t{m_stSpan.nLeftXmm + (cell % m_stSpan.nCols) * m_stSpan.nCellMM,
                         m_stSpan.nBottomYmm + (cell / m_stSpan.nCols) * m_stSpan.nCellMM};
    }
    // Index -1 reads as a target, so a wave that reaches the edge of the span over floor ends
    // there with success. Set ignores the same index.
    int32_t Get(int cell) const { return cell < 0 ? kTarget : m_vecValue[static_cast<size_t>(cell)]; }
    void Set(int cell, int32_t value) {
        if (cell >= 0)
            m_vecValue[static_cast<size_t>(cell)] = value;
    }
    void Clear() { std::fill(m_vecValue.begin(), m_vecValue.end(), 0); }
    size_t Size() const { return m_vecValue.size(); }

private:
    PlanCellSpan_t m_stSpan;
    std::vector<int32_t> m_vecValue;
};

XYInt32_t Step(const XYInt32_t& pos, Direction_t dir) {
    return CPlanAideForCommon().GetNeighborCellPos(pos, static_cast<signed char>(dir));
}

constexpr Direction_t kFourWays[4] = {eDIRECTION_UP, eDIRECTION_DOWN, eDIRECTION_LEFT, eDIRECTION_RIGHT};

}  // namespace

// Sorts the cells into target, free and blocked, drops pockets, frees the robot's surroundings and
// then spreads a breadth-first wave from the robot. The result is the corner of the floor cell
// from which a target was first touched, not of the target itself. On failure `x` and `y` are left
// untouched.
int CMapOperatorForMacroPlan::FindClosestCellWithNoneProperty(CGridMap* map, XYThetaInt32_t robotPose, int* x,
                                                              int* y) {
    const char* const kNotFound =
        "[CMapOperatorForMacroPlan::FindClosestCellWithNoneProperty] Closest cell with "
        "none property cannot be extracted.\n";
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map);
    if (stSpan.nCols <= 0 || stSpan.nRows <= 0 || x == nullptr || y == nullptr) {
        NAVI_Print("%s", kNotFound);
        return 0;
    }
    CSearchValues oDistance(stSpan);
    for (int row = 0; row < stSpan.nRows; ++row) {
        for (int col = 0; col < stSpan.nCols; ++col) {
            const XYInt32_t p = stSpan.Centre(col, row);
            const int v = NAVI_CellByte(map->GetCellValue(p));
            oDistance.Set(oDistance.Index(col, row), v < eNAVI_CELL_PASSABLE            ? kTarget
                                                     : v < NAVI_CELL_THRESHOLD_OBSTACLE ? kFree
                                                                                        : kBlocked);
        }
    }
    // Single unexplored cells walled in by floor or obstacles are no targets.
    CSearchValues oVisit = oDistance;
    // Scores are read from the copy while the changes go to oDistance. A pocket blocked here
    // therefore does not raise the score of its neighbours, and the result does not depend on the
    // scan order.
    for (int cell = 0; cell < static_cast<int>(oVisit.Size()); ++cell) {
        if (oVisit.Get(cell) != kTarget)
            continue;
        int nScore = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t v = oVisit.Get(oVisit.Neighbour(cell, k));
            // A free neighbour adds 1, a blocked one 2, and an unexplored one or one outside the
            // span 0. A cell at the right edge with floor to its left, a wall below and unexplored
            // ground above scores 3 and remains a target.
            nScore += v == kFree ? 1 : (v != 0 ? 2 : 0);
        }
        if (nScore >= kPocketScore)
            oDistance.Set(cell, kBlocked);
    }

    const int c = stSpan.nCellMM;
    const XYInt32_t stRobot = {robotPose.nXmm, robotPose.nYmm};
    // The 3 x 3 block becomes free whatever it held, so the wave can leave the robot's cell and
    // unexplored cells right beside the robot are not the answer. This has to follow the pocket
    // step, which may have blocked some of these cells.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            oDistance.Set(oDistance.IndexOf(XYInt32_t{Clamp32(static_cast<int64_t>(stRobot.nXmm) + dx * c),
                                                      Clamp32(static_cast<int64_t>(stRobot.nYmm) + dy * c)}),
                          kFree);
    const int nRobot = oDistance.IndexOf(stRobot);
    if (nRobot < 0) {
        NAVI_Print("%s", kNotFound);
        return 0;
    }
    // The robot starts at 1 because 0 would mark its own cell as a target.
    oDistance.Set(nRobot, 1);
    std::vector<int> vecQueue = {nRobot};
    std::vector<int> vecNext;
    while (!vecQueue.empty()) {
        // From here on oVisit marks the cells queued in the current wave. It still holds the
        // copied map values in the first round, so it must be cleared before use.
        oVisit.Clear();
        vecNext.clear();
        for (int cell : vecQueue) {
            const int32_t d = oDistance.Get(cell);
            for (int k = 0; k < 4; ++k) {
                const int n = oDistance.Neighbour(cell, k);
                const int32_t v = oDistance.Get(n);
                // Cells leave the queue in wave order, so the first target touched is at the
                // smallest number of steps. Among equals, the queue order and then right, left,
                // up, down decide.
                if (v == kTarget) {
                    const XYInt32_t stFound = oDistance.Corner(cell);
                    *x = stFound.nXmm;
                    *y = stFound.nYmm;
                    NAVI_Print(
                        "[CMapOperatorForMacroPlan::FindClosestCellWithNoneProperty] Closest cell with "
                        "none property: %d, %d(%d, %d)\n",
                        *x, *y, stRobot.nXmm, stRobot.nYmm);
                    return 1;
                }
                // A larger value means that the cell was not reached in an earlier wave or in this
                // one. A cell just numbered d + 1 by another front cell would still pass, so the
                // mark keeps it from being queued twice.
                if (v != kBlocked && v > d && oVisit.Get(n) == 0) {
                    oDistance.Set(n, d + 1);
                    oVisit.Set(n, 1);
                    vecNext.push_back(n);
                }
            }
        }
        vecQueue.swap(vecNext);
    }
    // The wave has run dry: the robot is enclosed by blocked cells with no target in reach.
    NAVI_Print("%s", kNotFound);
    return 0;
}

int CMapOperatorForMacroPlan::FindMacroDirectionParallelToXAxis(CGridMap* map, int x, int y, int min,
                                                                int max) {
    return FindMacroDirection(map, x, y, min, max, true);
}

int CMapOperatorForMacroPlan::FindMacroDirectionParallelToYAxis(CGridMap* map, int x, int y, int min,
                                                                int max) {
    return FindMacroDirection(map, x, y, min, max, false);
}

// Compares the two stretches from `min` to the position and from the position to `max`. Unexplored
// cells decide if there are any, otherwise the covered and obstacle cells do.
int CMapOperatorForMacroPlan::FindMacroDirection(CGridMap* map, int x, int y, int min, int max, bool alongX) {
    const int c = CellMM(map);
    const int nAt = alongX ? x : y;
    int nCntOfMin = 0, nCntOfMax = 0, nCntOfMinNone = 0, nCntOfMaxNone = 0;
    // Both ends are inclusive, so the robot's own cell counts on both sides and cancels out. From
    // 50 to 450 in steps of 100 this looks at five cells. Passable cells that are not covered add
    // to neither count.
    auto Count = [&](int64_t from, int64_t to, int* covered, int* none) {
        for (int64_t v = from; c > 0 && v <= to; v += c) {
            const int b = alongX ? Byte(map, v, y) : Byte(map, x, v);
            if (b == kCovered || b >= NAVI_CELL_THRESHOLD_OBSTACLE)
                ++*covered;
            else if (b == eNAVI_CELL_UNEXPLORED)
                ++*none;
        }
    };
    Count(min, nAt, &nCntOfMin, &nCntOfMinNone);
    Count(nAt, max, &nCntOfMax, &nCntOfMaxNone);
    const char* pcName = alongX ? "FindMacroDirectionParallelToXAxis" : "FindMacroDirectionParallelToYAxis";
    const int nTowardsMax = alongX ? DIRECTION_PLUS_X : DIRECTION_PLUS_Y;
    const int nTowardsMin = alongX ? DIRECTION_MINUS_X : DIRECTION_MINUS_Y;
    if (nCntOfMinNone == 0 && nCntOfMaxNone == 0) {
        NAVI_Print("[CMapOperatorForMacroPlan::%s] nCntOfMin(%d),nCntOfMax(%d)\n", pcName, nCntOfMin,
                   nCntOfMax);
        // Without unexplored cells the lanes move to the side with fewer covered or obstacle
        // cells; a tie goes towards `min`.
        return nCntOfMax < nCntOfMin ? nTowardsMax : nTowardsMin;
    }
    NAVI_Print("[CMapOperatorForMacroPlan::%s] nCntOfMinNone(%d),nCntOfMaxNone(%d)\n", pcName, nCntOfMinNone,
               nCntOfMaxNone);
    // The side with more unexplored cells wins and a tie goes towards `max`, the reverse of the
    // tie above: two on each side give the plus direction.
    return nCntOfMaxNone < nCntOfMinNone ? nTowardsMin : nTowardsMax;
}

void CMapOperatorForMacroPlan::GetMinMaxOfYParallelToXAxis(int x, const XYInt32_t* points, int count,
                                                           int* min, int* max) {
    GetMinMaxThroughNearest(x, points, count, min, max, true);
}

void CMapOperatorForMacroPlan::GetMinMaxOfXParallelToYAxis(int y, const XYInt32_t* points, int count,
                                                           int* min, int* max) {
    GetMinMaxThroughNearest(y, points, count, min, max, false);
}

// Takes the line of the outline point nearest to `value` rather than `value` itself, which may
// hold no outline point. With points at x = 100 and x = 300, a value of 180 uses column 100.
void CMapOperatorForMacroPlan::GetMinMaxThroughNearest(int value, const XYInt32_t* points, int count,
                                                       int* min, int* max, bool column) {
    if (points == nullptr || count <= 0)
        return;
    int nNearest = 0;
    int64_t nBest = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        const int64_t d = std::llabs(static_cast<int64_t>(column ? points[i].nXmm : points[i].nYmm) - value);
        // On equal distance the later point wins: for 200 between columns 100 and 300, the one
        // listed last is used.
        if (d <= nBest) {
            nBest = d;
            nNearest = i;
        }
    }
    // The span goes into locals so that a failed lookup leaves the caller's `min` and `max` as
    // they were.
    int nMin = -1, nMax = -1;
    const bool bFound =
        column ? FindMinMaxOfYmmOnPolygonMacroArea(points, count, points[nNearest].nXmm, &nMin, &nMax)
               : FindMinMaxOfXmmOnPolygonMacroArea(points, count, points[nNearest].nYmm, &nMin, &nMax);
    if (bFound) {
        *min = nMin;
        *max = nMax;
    }
}

// Reads the stored row width and column height, so these must be up to date before the call. A
// width of 1100 and a height of 400 give the y axis, and so do equal values.
int CMapOperatorForMacroPlan::GetStartSearchingAxisForMacro() {
    if (std::llabs(static_cast<int64_t>(m_nLargestColumnHeight)) <=
        std::llabs(static_cast<int64_t>(m_nLargestRowWidth))) {
        NAVI_Print("[MACRO] eSEARCHING_AXIS_Y\n");
        return eSEARCHING_AXIS_Y;
    }
    NAVI_Print("[MACRO] eSEARCHING_AXIS_X\n");
    return eSEARCHING_AXIS_X;
}

// The result is cut to whole millimetres: (0, 0) to (1, 1) gives 1. Working in double keeps the
// squares from overflowing, and the clamp covers diagonals longer than an int can hold.
int CMapOperatorForMacroPlan::CalculateDistTwoPoints(XYInt32_t a, XYInt32_t b) {
    const double dx = static_cast<double>(a.nXmm) - b.nXmm;
    const double dy = static_cast<double>(a.nYmm) - b.nYmm;
    return Clamp32(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
}

// Tests just the point halfway between `a` and `b`, not the cells along the way. For x = 50 and x
// = 450 that is the cell holding x = 250.
int CMapOperatorForMacroPlan::IsValidForMacroPoints(CGridMap* map, XYInt32_t a, XYInt32_t b) {
    const int64_t x = a.nXmm + static_cast<int64_t>((static_cast<double>(b.nXmm) - a.nXmm) * 0.5);
    const int64_t y = a.nYmm + static_cast<int64_t>((static_cast<double>(b.nYmm) - a.nYmm) * 0.5);
    const int bResult = CellMM(map) > 0 && Byte(map, x, y) == kCovered ? 1 : 0;
    NAVI_Print("[Macro::GetNumOfCrossPointAmongTwoPoints] bResult (%d)\n", bResult);
    return bResult;
}

// The outline is marked covered first so that the rays of the fill step have something to hit.
// Without points the fill still runs on the track already in the map.
void CMapOperatorForMacroPlan::GetMacroAreaFilled(CGridMap* map, const Rectangular_t& rect,
                                                  const XYInt32_t* points, const int& count) {
    if (CellMM(map) <= 0)
        return;
    for (int i = 0; points != nullptr && i < count; ++i)
        map->SetCellValue(points[i], kCovered);
    FillCoveredMacroArea(map, rect);
}

void CMapOperatorForMacroPlan::FillCoveredMacroArea(CGridMap* map, const Rectangular_t& rect) {
    const int c = CellMM(map);
    // The upper and right edges are exclusive: a rectangle from 0 to 500 with 100 mm cells is
    // filled at 0 to 400.
    for (int64_t y = rect.nBottomYmm; c > 0 && y < rect.nTopYmm; y += c) {
        for (int64_t x = rect.nLeftXmm; x < rect.nRightXmm; x += c) {
            if (Byte(map, x, y) >= eNAVI_CELL_PASSABLE)
                continue;
            const XYInt32_t p = {Clamp32(x), Clamp32(y)};
            // Filling while scanning does not change the outcome. A filled cell can stop a later
            // ray early, but that cell had itself reached floor in the same direction.
            if (std::all_of(std::begin(kFourWays), std::end(kFourWays),
                            [&](Direction_t d) { return CheckReachable(map, p, rect, d) == 1; }))
                map->SetCellValue(p, kCovered);
        }
    }
}

// Walks from `pos` in one direction across unexplored cells. Passable or covered ground gives 1,
// while an obstacle or leaving the rectangle first gives 0. The start cell is tested too, so a
// position already on floor returns 1 at once.
int CMapOperatorForMacroPlan::CheckReachable(CGridMap* map, const XYInt32_t& pos, const Rectangular_t& rect,
                                             Direction_t dir) {
    const int c = CellMM(map);
    if (c <= 0)
        return 0;
    CPlanAideForCommon oAide;
    for (XYInt32_t p = pos; oAide.CheckPointInRect(rect, p, c) == 1; p = Step(p, dir)) {
        const int v = NAVI_CellByte(map->GetCellValue(p));
        if (v > kCovered)
            return 0;
        if (v >= eNAVI_CELL_PASSABLE)
            return 1;
    }
    return 0;
}

// Counts the cells from `pos` onwards, itself included, until a negative potential or the edge of
// the map. The planner must have planned on this map beforehand.
int CMapOperatorForMacroPlan::GetLengthReachable(CPathPlanner* planner, CGridMap* map, const XYInt32_t& pos,
                                                 Direction_t dir) {
    Rectangular_t stRect = {0, 0, 0, 0};
    if (planner == nullptr || map == nullptr || map->GetGridMapRect(&stRect) == 0)
        return 0;
    CPlanAideForCommon oAide;
    int nLength = 0;
    for (XYInt32_t p = pos; oAide.CheckPointInRect(stRect, p, 0) == 1; p = Step(p, dir)) {
        int nPotential = 0;
        planner->GetCellPotential(&p, &nPotential);
        if (nPotential < 0)
            break;
        ++nLength;
    }
    return nLength;
}

// Picks the reachable cell of the filled area with the largest product of its free lengths in the
// four directions. In an open room of 7 by 5 cells the centre scores 4 * 4 * 3 * 3 = 144 and its
// left neighbour 3 * 5 * 3 * 3 = 135.
int CMapOperatorForMacroPlan::GetMidstPosition(XYInt32_t* out, CGridMap* planningMap, CGridMap* filledMap,
                                               const Rectangular_t& rect, const XYThetaInt32_t& robotPose) {
    const int c = CellMM(planningMap);
    Rectangular_t stMapRect = {0, 0, 0, 0};
    if (c <= 0 || out == nullptr || filledMap == nullptr || planningMap->GetGridMapRect(&stMapRect) == 0)
        return 0;
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(planningMap);
    const XYInt32_t stRobot = {robotPose.nXmm, robotPose.nYmm};
    poPlanner->FastPlanning(&stMapRect, &stRobot, 1, 1);
    int64_t nBest = 0;
    for (int64_t y = rect.nTopYmm; y >= rect.nBottomYmm; y -= c) {
        for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
            const XYInt32_t p = {Clamp32(x), Clamp32(y)};
            int nPotential = 0;
            poPlanner->GetCellPotential(&p, &nPotential);
            // Skips cells the robot cannot reach and cells outside the filled area before the
            // costlier length counts.
            if (nPotential < 1 || filledMap->GetCellValue(p) < 1)
                continue;
            int64_t nProduct = 1;
            for (Direction_t d : kFourWays)
                nProduct *= GetLengthReachable(poPlanner, planningMap, p, d);
            // The strict comparison keeps the first of equal cells, scanning from the top left. A
            // product of 0 never wins, so `out` is written only when 1 is returned.
            if (nProduct > nBest) {
                nBest = nProduct;
                *out = p;
            }
        }
    }
    return nBest > 0 ? 1 : 0;
}
