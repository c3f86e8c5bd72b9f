/*
 * Answers questions about zigzag lanes from the cells of a grid map: where the free run ends,
 * whether a neighbouring line is filled or open, whether a lane is cleaned, how far an obstacle
 * is. The public methods build a CLaneAxis from the pose and the wanted axis and hand it to shared
 * routines, so one set of walks serves both axes. FindRun supplies the stretch that the
 * filled-line, new-line and boundary-count tests examine; the cleaned-lane tests walk from the
 * pose themselves. Nothing is kept between calls.
 */
#include "Navi/behaviors/behavior_zigzag.h"
#include "library/navi_map_cells.h"
#include "library/grid_map.h"

namespace {

constexpr int kCellMM = CGridMap::STANDARD_CELL_MM;
// With 100 mm cells this is 200 cells, so a walk over a large open area still ends.
constexpr int kWalkLimitMM = 20000;
// The three lines a cleaned-lane test looks at: beside, on and beside the lane.
constexpr int kColumns = 3;
constexpr int kColumnOffsets[kColumns] = {-kCellMM, 0, kCellMM};
// Cells a boundary hides from the filled-line walk: a wall is a few cells thick.
constexpr int kCellsSkippedAfterBoundary = 4;

struct LaneCell_t {
    bool bValid;  // the cell's node is assigned
    int nValue;
};

bool IsBoundary(LaneCell_t cell) {
    return cell.bValid && NAVI_IsZigzagObstacle(cell.nValue);
}
// Narrower than IsUnknown: an unassigned node is not unexplored here, which lets IsLineFilled
// treat the two kinds of gap differently.
bool IsUnexplored(LaneCell_t cell) {
    return cell.bValid && NAVI_IsZigzagUnexplored(cell.nValue);
}
// Where a walk that needs explored floor cannot go on.
bool IsUnknown(LaneCell_t cell) {
    return !cell.bValid || NAVI_IsZigzagUnexplored(cell.nValue);
}

// The lower-left corner coordinate of the cell that holds `v`.
int CellCorner(int v) {
    // Division truncates towards zero, so negative values are rounded away from it: with 100 mm
    // cells 450 gives 400, -130 gives -200 and -100 stays -100.
    return (v >= 0 ? v / kCellMM : -((-v + kCellMM - 1) / kCellMM)) * kCellMM;
}

// A line through a pose along one map axis: "along" is the coordinate on the line, "across"
// the one that tells the lines apart.
class CLaneAxis {
public:
    CLaneAxis(CGridMap* map, XYThetaInt32_t pose, bool alongY)
        : m_poMap(map),
          m_bAlongY(alongY),
          m_nAlong(alongY ? pose.nYmm : pose.nXmm),
          m_nAcross(alongY ? pose.nXmm : pose.nYmm) {}

    int Along() const { return m_nAlong; }
    int Across() const { return m_nAcross; }
    // The swap from line coordinates to map (x, y) happens here, so the walks need no case for the
    // axis.
    LaneCell_t Read(int along, int across) const {
        const XYInt32_t stPosition = m_bAlongY ? XYInt32_t{across, along} : XYInt32_t{along, across};
        LaneCell_t stCell = {false, 0};
        stCell.bValid = NAVI_ReadCell(m_poMap, stPosition, &stCell.nValue);
        return stCell;
    }

private:
    // Borrowed, not owned: an axis is built for one query and must not outlive the map.
    CGridMap* m_poMap;
    bool m_bAlongY;
    int m_nAlong;
    int m_nAcross;
};

// A run ends at a boundary or a never-touched cell. A walk into an unassigned node has no end
// in the map, so the run is given back empty rather than bounded by the edge of the known area.
void FindRun(const CLaneAxis& axis, int* low, int* high) {
    // An empty run comes back crossed, low one cell above the start and high one below, and
    // callers know it by low >= high. A start at 450 gives 500 and 300.
    const int nStart = CellCorner(axis.Along());
    int nDown = axis.Along();
    for (;;) {
        const LaneCell_t stCell = axis.Read(nDown, axis.Across());
        if (!stCell.bValid) {
            *low = nStart + kCellMM;
            *high = nStart - kCellMM;
            return;
        }
        // The single never-touched value ends the run, not everything NAVI_IsZigzagUnexplored
        // accepts, so an observed-only cell is free floor here and yet a gap in IsLineFilled.
        if (IsBoundary(stCell) || stCell.nValue == eNAVI_CELL_UNEXPLORED)
            break;
        nDown -= kCellMM;
    }
    // The upward walk begins just above the cell that stopped the downward one and so crosses the
    // start again; a pose standing on a boundary gets the run above it. With walls in the cells at
    // 100 and 800, a start at 450 gives low 200 and high 700, the corners of the first and last
    // free cells.
    int nUp = nDown + kCellMM;
    for (;;) {
        const LaneCell_t stCell = axis.Read(nUp, axis.Across());
        if (!stCell.bValid) {
            *low = nStart + kCellMM;
            *high = nStart - kCellMM;
            return;
        }
        if (IsBoundary(stCell) || stCell.nValue == eNAVI_CELL_UNEXPLORED)
            break;
        nUp += kCellMM;
    }
    *low = CellCorner(nDown) + kCellMM;
    *high = CellCorner(nUp) - kCellMM;
}

// Judges the line `offset` to the side over the pose's own run, widened by two cells at each end
// so that the walls closing it are met too.
bool IsLineFilled(const CLaneAxis& axis, int offset) {
    int nLow = 0;
    int nHigh = 0;
    FindRun(axis, &nLow, &nHigh);
    // A run of a single cell has low equal to high and is refused like an empty one.
    if (nLow >= nHigh)
        return false;
    int nGaps = 0;
    int nBoundaries = 0;
    for (int a = nLow - 2 * kCellMM; a <= nHigh + 2 * kCellMM; a += kCellMM) {
        const LaneCell_t stCell = axis.Read(a, axis.Across() + offset);
        if (!stCell.bValid) {
            // Both kinds of gap share one count: two unassigned cells in a row pass and the third
            // fails, while an unexplored cell fails as soon as it is the second gap. A boundary
            // leaves the count as it is.
            if (++nGaps > 2)
                return false;
        } else if (IsBoundary(stCell)) {
            if (++nBoundaries >= 2)
                return true;
            // The loop adds its own step as well: after a wall at 100 the walk goes on at 600, and
            // 200 to 500 are not looked at.
            a += kCellsSkippedAfterBoundary * kCellMM;
        } else if (IsUnexplored(stCell)) {
            if (++nGaps >= 2)
                return false;
        } else {
            nGaps = 0;
        }
    }
    return true;
}

// Up to three cells beyond one end of a run: 1 when a boundary comes before unknown floor.
int CountBoundaryBeyond(const CLaneAxis& axis, int end, int step) {
    // The probe starts one cell outside the run, so a run closed by a wall counts at the first
    // step and one closed by a never-touched cell gives 0 there.
    for (int i = 1; i <= 3; ++i) {
        const LaneCell_t stCell = axis.Read(end + i * step, axis.Across());
        if (IsUnknown(stCell))
            return 0;
        if (IsBoundary(stCell))
            return 1;
    }
    return 0;
}

int CountObstacleOnLineBoundary(const CLaneAxis& axis, int* low, int* high) {
    FindRun(axis, low, high);
    return CountBoundaryBeyond(axis, *low, -kCellMM) + CountBoundaryBeyond(axis, *high, kCellMM);
}

// Wants four cells in a row without a boundary on the line `offset` to the side, within the pose's
// run. Unexplored and unassigned cells count as open.
bool CanNewLineBeGenerated(const CLaneAxis& axis, int offset) {
    int nLow = 0;
    int nHigh = 0;
    FindRun(axis, &nLow, &nHigh);
    if (nLow >= nHigh)
        return false;
    int nOpen = 0;
    for (int a = nLow; a <= nHigh; a += kCellMM) {
        if (IsBoundary(axis.Read(a, axis.Across() + offset)))
            nOpen = 0;
        else if (++nOpen > 3)
            return true;
    }
    return false;
}

// Walks both senses in step and needs six walls, one per line and sense, before any unknown cell
// turns up.
bool IsLaneCleaned(const CLaneAxis& axis) {
    bool abDone[2][kColumns] = {};
    int nDone = 0;
    // At k = 0 both senses read the pose's own cells, so a line that starts on a boundary is
    // finished both ways at once.
    for (int k = 0; k * kCellMM < kWalkLimitMM; ++k) {
        for (int nSide = 0; nSide < 2; ++nSide) {
            const int nAlong = axis.Along() + (nSide == 0 ? k : -k) * kCellMM;
            for (int c = 0; c < kColumns; ++c) {
                // A finished line is not read again, so what lies behind its wall cannot fail the
                // lane.
                if (abDone[nSide][c])
                    continue;
                const LaneCell_t stCell = axis.Read(nAlong, axis.Across() + kColumnOffsets[c]);
                if (IsUnknown(stCell))
                    return false;
                if (IsBoundary(stCell)) {
                    abDone[nSide][c] = true;
                    ++nDone;
                }
            }
        }
        // Here k is the distance in cells to the farthest wall. Walls one cell below and six above
        // pass; walls two cells away on both sides do not.
        if (nDone == 2 * kColumns)
            return k > 2;
    }
    return false;
}

// The cells (from one cell on) at which each of the three lines first meets `reached`; the
// count of cells walked when the last one did, or 0 when one does not within the limit or
// meets `refused` first.
template <typename Reached, typename Refused>
int WalkUntilAllColumns(const CLaneAxis& axis, int sense, Reached reached, Refused refused) {
    bool abDone[kColumns] = {};
    int nDone = 0;
    for (int k = 1; k * kCellMM < kWalkLimitMM; ++k) {
        const int nAlong = axis.Along() + sense * k * kCellMM;
        for (int c = 0; c < kColumns; ++c) {
            if (abDone[c])
                continue;
            const LaneCell_t stCell = axis.Read(nAlong, axis.Across() + kColumnOffsets[c]);
            // Asked before `reached`, so a cell that satisfies both ends the walk with 0.
            if (refused(stCell))
                return 0;
            if (reached(stCell)) {
                abDone[c] = true;
                ++nDone;
            }
        }
        if (nDone == kColumns)
            return k;
    }
    return 0;
}

// Ahead, all three lines must reach a boundary over explored floor; behind, all three must come to
// unknown cells, and walls there do not stop the walk. A failed walk gives 0, which is below the
// minimum and needs no check of its own.
bool IsLaneCleanedAhead(const CLaneAxis& axis, int sense) {
    constexpr int kMinimumCells = 3;
    const int nAhead = WalkUntilAllColumns(axis, sense, IsBoundary, IsUnknown);
    if (nAhead < kMinimumCells)
        return false;
    const int nBehind = WalkUntilAllColumns(axis, -sense, IsUnknown, [](LaneCell_t) { return false; });
    return nBehind >= kMinimumCells;
}

// The sense along the line of a lane direction, 0 when the lane does not run along it.
int LaneSense(int laneDirection, bool alongY) {
    const int nPositive = alongY ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_PLUS_X;
    const int nNegative = alongY ? eZZ_DIRECTION_MINUS_Y : eZZ_DIRECTION_MINUS_X;
    if (laneDirection == nPositive)
        return 1;
    if (laneDirection == nNegative)
        return -1;
    return 0;
}

}  // namespace

void CMapOperatorForZigzagBehavior::FindLineBoundaryParallelToYAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                    int* low, int* high) {
    FindRun(CLaneAxis(map, pose, true), low, high);
}

void CMapOperatorForZigzagBehavior::FindLineBoundaryParallelToXAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                    int* low, int* high) {
    FindRun(CLaneAxis(map, pose, false), low, high);
}

bool CMapOperatorForZigzagBehavior::IsLineFilledParallelToYAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                int offset) {
    return IsLineFilled(CLaneAxis(map, pose, true), offset);
}

bool CMapOperatorForZigzagBehavior::IsLineFilledParallelToXAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                int offset) {
    return IsLineFilled(CLaneAxis(map, pose, false), offset);
}

int CMapOperatorForZigzagBehavior::CountObstacleOnLineBoundaryParallelToYAxis(CGridMap* map,
                                                                              XYThetaInt32_t pose, int* low,
                                                                              int* high) {
    return CountObstacleOnLineBoundary(CLaneAxis(map, pose, true), low, high);
}

int CMapOperatorForZigzagBehavior::CountObstacleOnLineBoundaryParallelToXAxis(CGridMap* map,
                                                                              XYThetaInt32_t pose, int* low,
                                                                              int* high) {
    return CountObstacleOnLineBoundary(CLaneAxis(map, pose, false), low, high);
}

bool CMapOperatorForZigzagBehavior::CanNewLineBeGeneratedParallelToYAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                         int offset) {
    return CanNewLineBeGenerated(CLaneAxis(map, pose, true), offset);
}

bool CMapOperatorForZigzagBehavior::CanNewLineBeGeneratedParallelToXAxis(CGridMap* map, XYThetaInt32_t pose,
                                                                         int offset) {
    return CanNewLineBeGenerated(CLaneAxis(map, pose, false), offset);
}

int CMapOperatorForZigzagBehavior::CalculateDistanceToObstacle(CGridMap* map, XYThetaInt32_t pose,
                                                               int direction) {
    const bool bAlongY = direction == eZZ_DIRECTION_PLUS_Y || direction == eZZ_DIRECTION_MINUS_Y;
    const int nSense = LaneSense(direction, bAlongY);
    if (nSense == 0)
        return -1;
    const CLaneAxis oAxis(map, pose, bAlongY);
    // The walk starts with the pose's own cell, so standing on an obstacle gives 0.
    for (int d = 0; d < kWalkLimitMM; d += kCellMM) {
        const LaneCell_t stCell = oAxis.Read(oAxis.Along() + nSense * d, oAxis.Across());
        if (IsUnknown(stCell))
            return -1;
        // Not the same test as IsBoundary: a door sill ends a run in FindRun but is passed here.
        if (NAVI_IsPlanningAidObstacle(stCell.nValue))
            return d;
    }
    return kWalkLimitMM;
}

bool CMapOperatorForZigzagBehavior::IsLineCleanedParellelToYAxis(CGridMap* map, XYThetaInt32_t pose) {
    return IsLaneCleaned(CLaneAxis(map, pose, true));
}

bool CMapOperatorForZigzagBehavior::IsLineCleanedParellelToXAxis(CGridMap* map, XYThetaInt32_t pose) {
    return IsLaneCleaned(CLaneAxis(map, pose, false));
}

bool CMapOperatorForZigzagBehavior::IsLineCleanedInFrontOfRobotParellelToYAxis(CGridMap* map,
                                                                               XYThetaInt32_t pose,
                                                                               int laneDirection) {
    const int nSense = LaneSense(laneDirection, true);
    return nSense != 0 && IsLaneCleanedAhead(CLaneAxis(map, pose, true), nSense);
}

bool CMapOperatorForZigzagBehavior::IsLineCleanedInFrontOfRobotParellelToXAxis(CGridMap* map,
                                                                               XYThetaInt32_t pose,
                                                                               int laneDirection) {
    const int nSense = LaneSense(laneDirection, false);
    return nSense != 0 && IsLaneCleanedAhead(CLaneAxis(map, pose, false), nSense);
}

// The zigzag direction is the way the lanes advance, so the lanes themselves lie along the other
// axis: a zigzag along x tests a line along y.
bool CMapOperatorForZigzagBehavior::IsLineCleaned(CGridMap* map, XYThetaInt32_t pose, int zigzagDirection) {
    switch (zigzagDirection) {
        case eZZ_DIRECTION_PLUS_X:
        case eZZ_DIRECTION_MINUS_X:
            return IsLineCleanedParellelToYAxis(map, pose);
        case eZZ_DIRECTION_PLUS_Y:
        case eZZ_DIRECTION_MINUS_Y:
            return IsLineCleanedParellelToXAxis(map, pose);
        default:
            return true;
    }
}

// The zigzag direction picks the axis and the lane direction the sense on it. A lane direction
// that does not lie on that axis gives false, whereas a value that is no zigzag direction gives
// true.
bool CMapOperatorForZigzagBehavior::IsLineCleanedInFrontOfRobot(CGridMap* map, XYThetaInt32_t pose,
                                                                int zigzagDirection, int laneDirection) {
    switch (zigzagDirection) {
        case eZZ_DIRECTION_PLUS_X:
        case eZZ_DIRECTION_MINUS_X:
            return IsLineCleanedInFrontOfRobotParellelToYAxis(map, pose, laneDirection);
        case eZZ_DIRECTION_PLUS_Y:
        case eZZ_DIRECTION_MINUS_Y:
            return IsLineCleanedInFrontOfRobotParellelToXAxis(map, pose, laneDirection);
        default:
            return true;
    }
}
