/*
 * Scans and floods the planning map to choose a start cell and a first lane direction, and
 * rewrites unexplored cells that need no visit of their own. The closest-cell search classifies
 * the map into flat grids, blocks and dilates there, and floods outwards from the robot, so its
 * marks never reach the map; the fast variant reads potentials from the path planner instead. The
 * filling methods do write to the map, and the changed cells can then go out as map edits. The
 * operator itself keeps only its message sender between calls, so results depend on the map as it
 * stands at the call.
 */
#include "Planner/zigzag/map_operator_for_zz_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Planner/aides/plan_aide_for_common.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "osal/debug.h"

namespace {

// Search values of the closest-cell search. Reached cells hold their wave number (the robot's
// cell 1); the two marks sit above any wave number a map can produce.
constexpr int32_t kTarget = 0;
// Must stay above every wave number, because the flood enters a cell only when its value is
// greater than that of the cell it comes from.
constexpr int32_t kPassable = INT32_MAX - 1;
constexpr int32_t kBlocked = INT32_MAX;
constexpr int kPocketScore = 4;
constexpr int64_t kAbsurdRobotMM = 100000;
constexpr int64_t kQueueLimitBytes = UINT32_MAX;
constexpr int kQueueSlotBytes = 8;

// Start direction: lanes run towards the side that shows this many columns with unexplored
// cells first; the walk gives up after this many columns.
constexpr int kUnexploredColumns = 3;
constexpr int kStartDirectionSteps = 20000;
// Both masks leave out the two lowest bits, so cell values 0 to 3 do not block in either mode. The
// masks differ only in bits 0x04 and 0x08.
constexpr int kMaskStartBlockingMode1 = 0xF4;  // PSD marks do not block
constexpr int kMaskStartBlocking = 0xF8;       // door sills do not block

constexpr int kMapEditCells = NAVIGATION_MAXNUM_MAPEDIT;
constexpr const char* kClosestCellNotFound =
    "[CMapOperatorForZZPlan::FindClosestCellWithNoneProperty] Closest cell with none property cannot be "
    "extracted.\n";
constexpr int kCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;

// The size check also protects the divisions by the cell size in the searches below.
bool IsUsable(CGridMap* map) {
    return map != nullptr && map->GetGridMapInfo() != nullptr && map->GetSizeCellMM() > 0;
}

int Byte(CGridMap* map, XYInt32_t pos) {
    return NAVI_CellByte(map->GetCellValue(pos));
}

bool IsUnexploredByte(int byte) {
    return byte <= eNAVI_CELL_OBSERVED;
}

// Clamps a 64-bit sum to the 32-bit range, so a step past the end stays at the end instead of
// wrapping: 2147483647 + 50 gives 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, value)));
}

XYInt32_t Offset(XYInt32_t pos, int64_t dx, int64_t dy) {
    return XYInt32_t{Saturate(pos.nXmm + dx), Saturate(pos.nYmm + dy)};
}

// Axis steps in the order +x, -x, +y, -y.
constexpr int kAxisX[4] = {1, -1, 0, 0};
constexpr int kAxisY[4] = {0, 0, 1, -1};

// Flat search values over a span of cells; a cell outside it reads as a target and takes no
// writes, as an unassigned cell of a map would.
class CSearchGrid {
public:
    // Each value starts as a target, so cells that no later pass writes, such as the margin around
    // the map, count as unexplored space.
    explicit CSearchGrid(const PlanCellSpan_t& span)
        : m_stSpan(span),
          m_vecValue(static_cast<size_t>(span.nCols) * static_cast<size_t>(span.nRows), kTarget) {}

    size_t Size() const { return m_vecValue.size(); }
    int Index(XYInt32_t pos) const {
        const int64_t col = (static_cast<int64_t>(pos.nXmm) - m_stSpan.nLeftXmm) / m_stSpan.nCellMM;
        const int64_t row = (static_cast<int64_t>(pos.nYmm) - m_stSpan.nBottomYmm) / m_stSpan.nCellMM;
        // The positions are compared with the edges as well, because integer division rounds
        // towards zero: with 50 mm cells a point 10 mm left of the span gives -10 / 50 = 0 and
        // would pass as column 0.
        if (pos.nXmm < m_stSpan.nLeftXmm || pos.nYmm < m_stSpan.nBottomYmm || col >= m_stSpan.nCols ||
            row >= m_stSpan.nRows)
            return -1;
        return static_cast<int>(col + row * m_stSpan.nCols);
    }
    // The neighbour along axis step k (+x, -x, +y, -y); -1 outside.
    int Neighbour(int cell, int k) const {
        // Splitting the index into column and row keeps a step off the last column from landing in
        // the first column of the next row. `cell` must be an index inside the span; the -1 that
        // Index() returns for outside is not caught here.
        const int col = cell % m_stSpan.nCols + kAxisX[k];
        const int row = cell / m_stSpan.nCols + kAxisY[k];
        if (col < 0 || row < 0 || col >= m_stSpan.nCols || row >= m_stSpan.nRows)
            return -1;
        return col + row * m_stSpan.nCols;
    }
    XYInt32_t Centre(int cell) const { return m_stSpan.Centre(cell % m_stSpan.nCols, cell / m_stSpan.nCols); }
    // Reading outside as a target means that a flood which reaches the edge of the span has found
    // a way on.
    int32_t Get(int cell) const { return cell < 0 ? kTarget : m_vecValue[static_cast<size_t>(cell)]; }
    void Set(int cell, int32_t value) {
        if (cell >= 0)
            m_vecValue[static_cast<size_t>(cell)] = value;
    }
    std::vector<int32_t>& Values() { return m_vecValue; }

private:
    PlanCellSpan_t m_stSpan;
    std::vector<int32_t> m_vecValue;
};

// The order of the tests decides mixed cells: the obstacle test comes before the door sill test,
// so an obstacle that also carries the sill bit stays blocked. Whatever matches no test is blocked
// too.
int32_t Classify(int byte, bool avoidDoorSills) {
    if (IsUnexploredByte(byte))
        return kTarget;
    if (byte == eNAVI_CELL_PASSABLE || byte == kCovered)
        return kPassable;
    if (NAVI_IsPlanningAidObstacle(byte))
        return kBlocked;
    if ((byte & eNAVI_CELL_DOORSILL) != 0 && !avoidDoorSills)
        return kPassable;
    return kBlocked;
}

// The span of the map's cells and the robot's 3 x 3 block, with one cell around it for the
// marks beside border cells.
PlanCellSpan_t SearchSpan(const PlanCellSpan_t& map, XYInt32_t robotCentre, int cell) {
    // Here `left`, `bottom`, `right` and `top` are the lower edges of the outermost columns and
    // rows, not the outer border of the span. With 50 mm cells and a robot centre at x = 1025,
    // left is 950 and right is 1050, the edges of the three columns around the robot.
    int64_t left = static_cast<int64_t>(robotCentre.nXmm) - cell / 2 - cell;
    int64_t bottom = static_cast<int64_t>(robotCentre.nYmm) - cell / 2 - cell;
    int64_t right = left + 2 * cell;
    int64_t top = bottom + 2 * cell;
    // An empty map adds nothing, and the span is then the robot's block with its margin.
    if (map.nCols > 0 && map.nRows > 0) {
        left = std::min<int64_t>(left, map.nLeftXmm);
        bottom = std::min<int64_t>(bottom, map.nBottomYmm);
        right = std::max<int64_t>(right, map.nLeftXmm + static_cast<int64_t>(map.nCols - 1) * cell);
        top = std::max<int64_t>(top, map.nBottomYmm + static_cast<int64_t>(map.nRows - 1) * cell);
    }
    // The count adds 3: one because both end columns are included, two for the margin. In the
    // example above, (1050 - 950) / 50 + 3 = 5 columns starting at 900. The division is exact only
    // while the map and the robot's cell lie on the same cell raster.
    return PlanCellSpan_t{static_cast<int32_t>(left - cell), static_cast<int32_t>(bottom - cell),
                          static_cast<int>((right - left) / cell + 3),
                          static_cast<int>((top - bottom) / cell + 3), cell};
}

}  // namespace

CMapOperatorForZZPlan::CMapOperatorForZZPlan()
    : m_poNavigationMessage(new CNavigationServiceMessage("/Planner", "/Navi")) {}

CMapOperatorForZZPlan::~CMapOperatorForZZPlan() {
    // The operator owns the sender through a raw pointer, which is why copying is deleted in the
    // class.
    delete m_poNavigationMessage;
}

// Works in fixed stages: classify, block beside cliffs, close pockets, dilate, free the robot's
// block, flood. Each stage relies on the values left by the one before, so they cannot be
// reordered. `x` and `y` are written only on success.
int CMapOperatorForZZPlan::FindClosestCellWithNoneProperty(CGridMap* map, XYThetaInt32_t robot, int* x,
                                                           int* y, int dilation, bool avoidDoorSills) {
    if (!IsUsable(map) || x == nullptr || y == nullptr)
        return 0;
    const XYInt32_t stRobot = {robot.nXmm, robot.nYmm};
    // An unexplored cell under the robot is reported but does not itself end the search, since the
    // robot's block is made passable before the flood. A position more than 100000 mm from the
    // origin on either axis also raises the assert.
    if (IsUnexploredByte(Byte(map, stRobot))) {
        NAVI_Print("\nWARNING!!!!! in CMapOperatorForZZPlan::FindClosestCellWithNoneProperty\n");
        NAVI_Print("Robot pos: (%d, %d)\n", robot.nXmm, robot.nYmm);
        if (std::llabs(robot.nXmm) > kAbsurdRobotMM || std::llabs(robot.nYmm) > kAbsurdRobotMM)
            DEBG_AssertFailed("0", __func__, __LINE__);
    }
    const int c = map->GetSizeCellMM();
    const int64_t nLimit = map->GetGridMapInfo()->nLimitPosLUTmm;
    // Off the map there is no cell to search from.
    if (std::llabs(robot.nXmm) >= nLimit || std::llabs(robot.nYmm) >= nLimit) {
        NAVI_Print("%s", kClosestCellNotFound);
        return 0;
    }
    const PlanCellSpan_t stMap = CPlanAideForCommon::GetMapCellSpan(map);
    const XYInt32_t stRobotCentre = CPlanAideForCommon::GetCellCentre(stRobot, c);
    CSearchGrid oB(SearchSpan(stMap, stRobotCentre, c));
    // Visits the map's own cells only, top row first and left to right. Margin cells are never
    // visited, though a visit may write to them as neighbours.
    auto ForEachMapCell = [&](auto visit) {
        for (int row = stMap.nRows - 1; row >= 0; --row) {
            for (int col = 0; col < stMap.nCols; ++col)
                visit(stMap.Centre(col, row));
        }
    };

    // This pass must finish before the cliff pass; in a joint loop, classifying a later cell would
    // overwrite the mark its cliff neighbour had just set.
    ForEachMapCell([&](XYInt32_t p) { oB.Set(oB.Index(p), Classify(Byte(map, p), avoidDoorSills)); });
    // The neighbours are blocked whatever they held, so unexplored cells beside a cliff stop being
    // targets. The cliff cell itself keeps its class.
    ForEachMapCell([&](XYInt32_t p) {
        if ((Byte(map, p) & eNAVI_CELL_CLIFF) == 0)
            return;
        for (int k = 0; k < 4; ++k)
            oB.Set(oB.Neighbour(oB.Index(p), k), kBlocked);
    });
    // A single unexplored cell walled in by floor and obstacles is no way on.
    CSearchGrid oA = oB;
    // Scores come from the copy, so a cell closed here does not raise the score of its neighbours
    // in the same pass.
    ForEachMapCell([&](XYInt32_t p) {
        const int cell = oA.Index(p);
        if (oA.Get(cell) != kTarget)
            return;
        int nScore = 0;
        for (int k : {0, 2, 1, 3}) {
            const int32_t v = oA.Get(oA.Neighbour(cell, k));
            // Floor counts 1, a blocked side 2 and an unexplored side 0. Four floor sides give 4
            // and close the cell, as do two blocked sides beside two unexplored ones; three floor
            // sides and one unexplored side give 3 and leave it a target.
            nScore += v == kPassable ? 1 : (v != kTarget ? 2 : 0);
        }
        if (nScore >= kPocketScore)
            oB.Set(cell, kBlocked);
    });
    // Brings the copy up to date with the closed pockets, so that they are dilated as well.
    oA = oB;
    // Each pass reads the copy and writes the other grid, so blocking grows by exactly one axis
    // step per pass; in a single grid it would run along a whole row at once. With dilation 2, a
    // blocked map cell reaches cells up to two axis steps away, unexplored ones included. Zero or
    // less does nothing.
    for (int i = 0; i < dilation; ++i) {
        ForEachMapCell([&](XYInt32_t p) {
            const int cell = oA.Index(p);
            if (oA.Get(cell) != kBlocked)
                return;
            for (int k = 0; k < 4; ++k)
                oB.Set(oB.Neighbour(cell, k), kBlocked);
        });
        oA = oB;
    }

    // Refuses grids of 536870912 cells or more: at 8 bytes a slot, that is the first count above
    // the limit of 4294967295.
    if (static_cast<int64_t>(oB.Size()) * kQueueSlotBytes > kQueueLimitBytes) {
        DEBG_AssertFailed("0", __func__, __LINE__);
        return 0;
    }
    std::vector<int> vecQueue;
    std::vector<int> vecNext;

    // The robot stands on free floor whatever the map says around it.
    const int nRobot = oB.Index(stRobotCentre);
    // Has to follow the dilation, which could otherwise close the robot in again. It also replaces
    // a target under or beside the robot, so the first wave finds nothing and the result is never
    // the robot's own cell.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            oB.Set(oB.Index(Offset(stRobotCentre, dx * c, dy * c)), kPassable);
    }
    // Set after the block, which includes this cell and would reset it to passable.
    oB.Set(nRobot, 1);
    vecQueue.push_back(nRobot);

    // A now marks the cells queued in the current wave with the wave's number.
    std::vector<int32_t>& vecMark = oA.Values();
    // The copy's search values are no longer needed after the dilation. Waves count from 1, so 0
    // means that a cell has not been queued.
    std::fill(vecMark.begin(), vecMark.end(), 0);
    int32_t nWave = 0;
    int nFound = -1;
    // One round handles all cells at the same number of steps from the robot, so the first hit has
    // the fewest steps. Among equals, queue order decides, which follows the step order +x, -x,
    // +y, -y.
    while (!vecQueue.empty() && nFound < 0) {
        ++nWave;
        vecNext.clear();
        for (int q : vecQueue) {
            const int32_t d = oB.Get(q);
            for (int k = 0; k < 4 && nFound < 0; ++k) {
                const int n = oB.Neighbour(q, k);
                const int32_t v = oB.Get(n);
                // The result is the reached cell `q`, not the target beside it. Testing for a
                // target first also keeps -1 out of the mark lookup below, because a neighbour
                // outside the span reads as a target.
                if (v == kTarget) {
                    nFound = q;
                } else if (v != kBlocked && v > d && vecMark[static_cast<size_t>(n)] != nWave) {
                    // A cell just numbered d + 1 is still greater than d, so another cell of this
                    // wave would queue it again without the mark. For example, two cells of value
                    // 2 share the robot's diagonal neighbour: the first sets it to 3, and the
                    // second finds the mark of wave 2 and skips it.
                    oB.Set(n, d + 1);
                    vecMark[static_cast<size_t>(n)] = nWave;
                    vecNext.push_back(n);
                }
            }
            if (nFound >= 0)
                break;
        }
        vecQueue.swap(vecNext);
    }

    // The flood ran out of passable cells without touching a target.
    if (nFound < 0) {
        NAVI_Print("%s", kClosestCellNotFound);
        return 0;
    }
    const XYInt32_t stFound = oB.Centre(nFound);
    *x = stFound.nXmm;
    *y = stFound.nYmm;
    NAVI_Print(
        "[CMapOperatorForZZPlan::FindClosestCellWithNoneProperty] Closest cell with none property: %d, "
        "%d(%d, %d)\n",
        *x, *y, robot.nXmm, robot.nYmm);
    return 1;
}

int CMapOperatorForZZPlan::FindClosestCellWithNonePropertyUsingFastPlanning(CGridMap* map,
                                                                            XYThetaInt32_t robot, int* x,
                                                                            int* y, int /*dilation*/,
                                                                            bool avoidDoorSills) {
    if (!IsUsable(map) || x == nullptr || y == nullptr)
        return 0;
    const int c = map->GetSizeCellMM();
    Rectangular_t stRect;
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map, &stRect);
    const XYInt32_t stRobot = {robot.nXmm, robot.nYmm};
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(map);
    // The last argument is 1 when door sills may be crossed and 0 when they are to be avoided.
    poPlanner->FastPlanning(&stRect, &stRobot, 1, avoidDoorSills ? 0 : 1);
    // `n` starts at 0, which matches neither potential tested below: 1 for a reached cell and -2
    // for an unexplored one.
    auto Potential = [poPlanner](XYInt32_t p) {
        int n = 0;
        poPlanner->GetCellPotential(&p, &n);
        return n;
    };
    const XYInt32_t stRobotCentre = CPlanAideForCommon::GetCellCentre(stRobot, c);

    // Picks by straight-line distance, not by path length. With `sillsAllowed` false, a sill cell
    // cannot be the result, though the flood may still have crossed sills to reach others.
    auto Search = [&](bool sillsAllowed, XYInt32_t* found) {
        int64_t nBest = INT64_MAX;
        for (int row = stSpan.nRows - 1; row >= 0; --row) {
            for (int col = 0; col < stSpan.nCols; ++col) {
                const XYInt32_t p = stSpan.Centre(col, row);
                if (Potential(p) != 1)
                    continue;
                if (!sillsAllowed && (Byte(map, p) & eNAVI_CELL_DOORSILL) != 0)
                    continue;
                bool bFrontier = false;
                for (int k : {1, 0, 3, 2})
                    bFrontier = bFrontier || Potential(Offset(p, kAxisX[k] * c, kAxisY[k] * c)) == -2;
                if (!bFrontier)
                    continue;
                const int64_t dx = static_cast<int64_t>(p.nXmm) - stRobotCentre.nXmm;
                const int64_t dy = static_cast<int64_t>(p.nYmm) - stRobotCentre.nYmm;
                // Squares need 64 bits: 50000 mm along one axis already gives 2500000000, more
                // than an int32_t holds.
                const int64_t nDistance = dx * dx + dy * dy;
                // A distance of 0 is the robot's own cell. The strict comparison keeps the first
                // of equally near cells, the one in the higher row, then the one further left.
                if (nDistance > 0 && nDistance < nBest) {
                    nBest = nDistance;
                    *found = p;
                }
            }
        }
        return nBest != INT64_MAX;
    };
    XYInt32_t stFound = {0, 0};
    // Sill cells are accepted only in a second search, when the first finds nothing and sills need
    // not be avoided. The flood is not repeated; both searches read the same potentials.
    if (!Search(false, &stFound) && (avoidDoorSills || !Search(true, &stFound)))
        return 0;
    *x = stFound.nXmm;
    *y = stFound.nYmm;
    return 1;
}

int CMapOperatorForZZPlan::FindUncoveredCell(CGridMap* map, XYThetaInt32_t pos, int* x, int* y, int radius) {
    if (!IsUsable(map) || x == nullptr || y == nullptr)
        return 0;
    const int c = map->GetSizeCellMM();
    // Goes from the lowest x upwards and, within it, from the lowest y, so the hit is the first in
    // this order and not the closest. Radius 0 tests only the cell at `pos`; a negative radius
    // tests nothing.
    for (int i = -radius; i <= radius; ++i) {
        for (int j = -radius; j <= radius; ++j) {
            const XYInt32_t p = Offset(XYInt32_t{pos.nXmm, pos.nYmm}, static_cast<int64_t>(i) * c,
                                       static_cast<int64_t>(j) * c);
            if (CPlanAideForCommon::IsOpenForCovering(map->GetCellValue(p))) {
                const XYInt32_t stCentre = CPlanAideForCommon::GetCellCentre(p, c);
                *x = stCentre.nXmm;
                *y = stCentre.nYmm;
                return 1;
            }
        }
    }
    return 0;
}

// Both directions share one walk; the last argument selects the axis and with it the pair of
// return codes.
int CMapOperatorForZZPlan::FindZZStartDirectionParallelToXAxis(CGridMap* map, XYThetaInt32_t pos, int mode) {
    return FindStartDirection(map, XYInt32_t{pos.nXmm, pos.nYmm}, mode, true);
}

int CMapOperatorForZZPlan::FindZZStartDirectionParallelToYAxis(CGridMap* map, XYThetaInt32_t pos, int mode) {
    return FindStartDirection(map, XYInt32_t{pos.nXmm, pos.nYmm}, mode, false);
}

// Walks column by column (row by row along y) to both sides of `pos` at once, three cells wide.
int CMapOperatorForZZPlan::FindStartDirection(CGridMap* map, XYInt32_t pos, int mode, bool alongX) {
    const int nPlus = alongX ? START_DIRECTION_PLUS_X : START_DIRECTION_PLUS_Y;
    const int nMinus = alongX ? START_DIRECTION_MINUS_X : START_DIRECTION_MINUS_Y;
    if (!IsUsable(map))
        return nPlus;
    const int c = map->GetSizeCellMM();
    const int nMask = mode == 1 ? kMaskStartBlockingMode1 : kMaskStartBlocking;
    // Maps a step along the lane axis and one across it to x and y, so the loop below serves both
    // axes.
    auto Cell = [&](int64_t along, int64_t across) {
        return alongX ? Offset(pos, along, across) : Offset(pos, across, along);
    };
    int nCountPlus = 0;
    int nCountMinus = 0;
    // Column 0 is the robot's own and counts for both sides.
    for (int i = 0;; ++i) {
        const int64_t nAlong = static_cast<int64_t>(i) * c;
        bool bPlusUnexplored = false;
        bool bMinusUnexplored = false;
        bool bPlusBlocked = false;
        bool bMinusBlocked = false;
        for (int64_t nAcross : {int64_t{0}, int64_t{c}, int64_t{-c}}) {
            const int vPlus = Byte(map, Cell(nAlong, nAcross));
            const int vMinus = Byte(map, Cell(-nAlong, nAcross));
            bPlusUnexplored = bPlusUnexplored || IsUnexploredByte(vPlus);
            bMinusUnexplored = bMinusUnexplored || IsUnexploredByte(vMinus);
            bPlusBlocked = bPlusBlocked || (vPlus & nMask) != 0;
            bMinusBlocked = bMinusBlocked || (vMinus & nMask) != 0;
        }
        // The count need not be of consecutive columns; the fourth one decides. With unexplored
        // cells in columns 0 to 3 on the plus side, the count reaches 4 at i = 3. Plus is tested
        // first and so wins a tie, and unexplored columns are judged before obstacles in the same
        // column.
        if (bPlusUnexplored && ++nCountPlus > kUnexploredColumns)
            return nPlus;
        if (bMinusUnexplored && ++nCountMinus > kUnexploredColumns)
            return nMinus;
        // An obstacle sends the lane to the other side. If both sides are blocked in the same
        // column, minus is returned.
        if (bPlusBlocked)
            return nMinus;
        // After the step limit without a decision the answer is plus, which also ends the walk
        // where the cells show neither unexplored space nor obstacles.
        if (bMinusBlocked || i >= kStartDirectionSteps)
            return nPlus;
    }
}

int CMapOperatorForZZPlan::ModifyMapPropertyForcibly(CGridMap* map) {
    // The map is already changed here; the edits that follow pass the same cells on. An empty list
    // is turned away by the count check there.
    std::vector<XYInt32_t> vecFilled = FillPockets(map);
    SetCellPropertyForcibly(vecFilled.data(), static_cast<int>(vecFilled.size()), eNAVI_CELL_FILLED_OBSTACLE);
    return 0;
}

std::vector<XYInt32_t> CMapOperatorForZZPlan::FillPockets(CGridMap* map) {
    std::vector<XYInt32_t> vecFilled;
    if (!IsUsable(map))
        return vecFilled;
    // Tests read the copy, so cells filled in this pass do not close their neighbours.
    std::unique_ptr<CGridMap> poCopy = CPlanAideForCommon::CopyMap(map);
    if (poCopy == nullptr)
        return vecFilled;
    const int c = map->GetSizeCellMM();
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map);
    const CPlanAideForCommon oAide;
    // Past the cap a cell is neither written nor listed, so every cell changed in the map appears
    // in the list.
    auto Fill = [&](XYInt32_t p, int score) {
        if (score != CPlanAideForCommon::FILL_SCORE ||
            vecFilled.size() >= static_cast<size_t>(MAX_FILLED_CELLS))
            return;
        map->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
        vecFilled.push_back(p);
    };
    for (int row = stSpan.nRows - 1; row >= 0; --row) {
        for (int col = 0; col < stSpan.nCols; ++col) {
            const XYInt32_t p = stSpan.Centre(col, row);
            if (!CPlanAideForCommon::IsOpenForCovering(poCopy->GetCellValue(p)))
                continue;
            // Both scores are read from the copy, so the first fill cannot affect the second. A
            // cell that reaches the score both ways is listed twice and takes two places under the
            // cap.
            Fill(p, oAide.GetCountForFillingOfNonDiagnoal(poCopy.get(), c, p.nXmm, p.nYmm));
            Fill(p, oAide.GetCountForFillingOfDiagnoal(poCopy.get(), c, p.nXmm, p.nYmm));
        }
    }
    return vecFilled;
}

int CMapOperatorForZZPlan::SetCellPropertyForcibly(XYInt32_t* cells, int count, int value) {
    if (count <= 0 || cells == nullptr || m_poNavigationMessage == nullptr)
        return 0;
    // Splits the list into edits of at most kMapEditCells: with 50 per edit, 120 cells go out as
    // 50, 50 and 20. The return value does not reflect how the sending went.
    for (int nFirst = 0; nFirst < count; nFirst += kMapEditCells)
        m_poNavigationMessage->SendMapEdit(cells + nFirst, value, std::min(kMapEditCells, count - nFirst));
    return 1;
}

int CMapOperatorForZZPlan::FillCellsCloseToObstacle(CGridMap* map, CNavigationServiceMessage* sender) {
    if (!IsUsable(map))
        return 0;
    const int c = map->GetSizeCellMM();
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map);
    std::vector<XYInt32_t> vecListed;
    int nCount = 0;
    // Leaves out the outermost rows and columns, so all four neighbours lie within the span. A map
    // with fewer than three rows or columns has no such cell.
    for (int row = stSpan.nRows - 2; row >= 1; --row) {
        for (int col = 1; col < stSpan.nCols - 1; ++col) {
            const XYInt32_t p = stSpan.Centre(col, row);
            // Reads the live map, unlike the pocket filling: a cell covered earlier in the scan
            // counts as explored for those after it, so fills can run on from cell to cell.
            if (!IsUnexploredByte(Byte(map, p)))
                continue;
            for (int k : {1, 0, 3, 2}) {
                const int nBeside = Byte(map, Offset(p, kAxisX[k] * c, kAxisY[k] * c));
                const int nOpposite = Byte(map, Offset(p, -kAxisX[k] * c, -kAxisY[k] * c));
                // Needs an obstacle on one side and, directly opposite, a cell that is neither
                // unexplored nor an obstacle.
                if (!NAVI_IsZigzagObstacle(nBeside) || IsUnexploredByte(nOpposite) ||
                    NAVI_IsZigzagObstacle(nOpposite))
                    continue;
                map->SetCellValue(p, kCovered);
                // A cell that meets the condition along both axes, say with obstacles left and
                // below and floor right and above, counts twice and is listed twice.
                ++nCount;
                if (vecListed.size() < static_cast<size_t>(kMapEditCells))
                    vecListed.push_back(p);
            }
        }
    }
    // With a sender, one edit goes out even when nothing was filled, with a count of 0.
    if (sender != nullptr)
        sender->SendMapEdit(vecListed.data(), kCovered, static_cast<int>(vecListed.size()));
    return nCount;
}

int CMapOperatorForZZPlan::CountCellsWithNonePropertyNearCoveredCells(CGridMap* map) {
    if (!IsUsable(map))
        return 0;
    const int c = map->GetSizeCellMM();
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map);
    int nCount = 0;
    for (int row = stSpan.nRows - 2; row >= 1; --row) {
        for (int col = 1; col < stSpan.nCols - 1; ++col) {
            const XYInt32_t p = stSpan.Centre(col, row);
            if (!IsUnexploredByte(Byte(map, p)))
                continue;
            for (int k : {1, 0, 3, 2}) {
                // Compares the whole cell value, so a neighbour of 2 or 3 with further bits set
                // does not count.
                const int v = map->GetCellValue(Offset(p, kAxisX[k] * c, kAxisY[k] * c));
                if (v == eNAVI_CELL_PASSABLE || v == kCovered) {
                    ++nCount;
                    // One such neighbour is enough; leaving the loop keeps each cell to a single
                    // count.
                    break;
                }
            }
        }
    }
    NAVI_Print(
        "[CMapOperatorForZZPlan::CountCellsWithNonePropertyNearCoveredCells] No. of frontier cells: %d\n",
        nCount);
    return nCount;
}

int CMapOperatorForZZPlan::CheckObstacleNeighborCells(CGridMap* map, XYInt32_t pos) {
    if (!IsUsable(map))
        return 0;
    const int c = map->GetSizeCellMM();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            // The product is 0 for the centre and the four axis neighbours, which leaves out the
            // diagonal cells of the 3 x 3 block.
            if (dx * dy == 0 && NAVI_IsZigzagObstacle(Byte(map, Offset(pos, dx * c, dy * c))))
                return 1;
        }
    }
    return 0;
}
