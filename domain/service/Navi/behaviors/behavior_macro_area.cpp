// The macro behaviour's area geometry: the outline of covered cells, the macro map built from it,
// the inside runs of a lane and the tests whether a lane is already clean.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Navi/behaviors/behavior_macro.h"
#include "Navi/behaviors/behavior_zigzag.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/outline_span.h"
#include "library/grid_map.h"
#include "osal/debug.h"

namespace {

// The outline is taken this far around the rectangle, and the macro map marks this band outside.
constexpr int kOutlineBandMM = 1000;
// Rows and columns of the outline looked at around the rectangle by the out-of-area test.
constexpr int kOutOfRangeBandMM = 100;
constexpr int kMaxScannedCells = 0x1fffffff;
constexpr int kMaxPolygonPoints = 0x40000000;
constexpr int kMaxObstacleWalkMM = 20000;
constexpr int kPrintBandMM = 200;
// A lane over this many outside cells crosses a gap of the outline: not worth driving.
constexpr int kVirtualObstacleCells = 6;

// Callers use the result as a loop step and divisor, so a missing map or a size of zero or less is
// replaced by the fallback.
int CellEdge(CGridMap* map, int fallback) {
    const int nEdge = map == nullptr ? 0 : map->GetSizeCellMM();
    return nEdge > 0 ? nEdge : fallback;
}

// The lower-left corner of the cell holding `value`, for either sign.
int SnapToCell(int value, int cell) {
    // The remainder of a negative value is negative in C++, so plain subtraction would round
    // towards zero. With 100 mm cells 250 becomes 200, -250 becomes -300 and -200 stays -200.
    const int nRemainder = value % cell;
    return nRemainder < 0 ? value - nRemainder - cell : value - nRemainder;
}

}  // namespace

// Collects the covered cells in and around the rectangle, row by row from the top. The count is
// zeroed first, so an early return leaves an empty outline and the run uses reference line mode.
void CBehaviorMacro::GetMacroAreaPoints(CGridMap* map, Rectangular_t rect, XYInt32_t* points, int capacity,
                                        int* count) {
    *count = 0;
    if (map == nullptr || points == nullptr)
        return;
    const int c = CellEdge(map, m_nCellSizeMM);
    // Computed in 64 bits so that extreme corners do not overflow. A rectangle 2000 mm wide with
    // 100 mm cells gives (2000 + 2000) / 100 + 1 = 41 columns.
    const int64_t nColumns =
        (static_cast<int64_t>(rect.nRightXmm) - rect.nLeftXmm + 2 * kOutlineBandMM) / c + 1;
    const int64_t nRows = (static_cast<int64_t>(rect.nTopYmm) - rect.nBottomYmm + 2 * kOutlineBandMM) / c + 1;
    // A rectangle whose sides are swapped by more than the band gives a count of zero or less and
    // is refused, as is one with too many cells to scan.
    if (nColumns <= 0 || nRows <= 0 || nColumns * nRows > kMaxScannedCells) {
        DEBG_AssertFailed("0", __func__, __LINE__);
        return;
    }
    // The cell byte must equal this combination, so a cell with one of the two flags, or with a
    // further one, is not an outline point.
    constexpr int kCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
    // Points are stored as scan positions, counted in cell steps from the rectangle's edges. When
    // the buffer is full the scan goes on but stores nothing more.
    for (int y = rect.nTopYmm + kOutlineBandMM; y >= rect.nBottomYmm - kOutlineBandMM; y -= c)
        for (int x = rect.nLeftXmm - kOutlineBandMM; x <= rect.nRightXmm + kOutlineBandMM; x += c)
            if (NAVI_CellByte(map->GetCellValue(XYInt32_t{x, y})) == kCovered && *count < capacity)
                points[(*count)++] = XYInt32_t{x, y};
}

// Uses the outline captured at the command, so cells covered during the run do not widen the area.
void CBehaviorMacro::BuildMacroMap() {
    FillObstaclesOuterPolygonMacroArea(GetGridMap(), m_stRect, m_vecMacroPoints.data(), m_nNoMacroMaxPoints);
}

// Marks what lies outside the area in the macro map. The map argument supplies just the cell size;
// the marks come from the points and the rectangle.
void CBehaviorMacro::FillObstaclesOuterPolygonMacroArea(CGridMap* map, Rectangular_t rect, XYInt32_t* points,
                                                        int count) {
    CGridMap* poMacro = m_poMacroMap.get();
    if (poMacro == nullptr)
        return;
    const int c = CellEdge(map, m_nCellSizeMM);
    // Marks from an earlier outline or rectangle must go first, because the passes below set
    // outside cells but never take a mark back.
    poMacro->ClearMap();
    auto SetOutside = [poMacro](int x, int y) { poMacro->SetCellValue(XYInt32_t{x, y}, MACRO_OUTSIDE); };
    // Without points the rectangle's whole interior stays inside and just the band around it is
    // marked.
    if (points != nullptr && count > 0) {
        // Outside each row's and each column's outline lies outside the area.
        for (int y = rect.nBottomYmm - kOutlineBandMM; y <= rect.nTopYmm + kOutlineBandMM; y += c) {
            int nMin = 0;
            int nMax = 0;
            // A row without outline points says nothing about its cells, so it is left to the
            // column pass.
            if (!FindMinMaxOnPolygon(points, count, y, true, &nMin, &nMax))
                continue;
            // The extent itself stays inside. For a row from 300 to 900 in a rectangle from 0 to
            // 1200 with 100 mm cells, 0 to 200 and 1000 to 1200 are marked. Gaps between the two
            // ends are not marked.
            for (int x = rect.nLeftXmm; x < nMin; x += c)
                SetOutside(x, y);
            for (int x = nMax + c; x <= rect.nRightXmm; x += c)
                SetOutside(x, y);
        }
        // Adds to the row pass: a cell is outside when either pass marks it. This catches a notch
        // open to the top or bottom, which the extent of its row spans.
        for (int x = rect.nLeftXmm - kOutlineBandMM; x <= rect.nRightXmm + kOutlineBandMM; x += c) {
            int nMin = 0;
            int nMax = 0;
            if (!FindMinMaxOnPolygon(points, count, x, false, &nMin, &nMax))
                continue;
            for (int y = rect.nBottomYmm; y < nMin; y += c)
                SetOutside(x, y);
            for (int y = nMax + c; y <= rect.nTopYmm; y += c)
                SetOutside(x, y);
        }
    }
    // Closes the area at the rectangle even where covered cells continue beyond it, so the lane
    // searches find an outside cell there.
    for (int y = rect.nBottomYmm - kOutlineBandMM; y <= rect.nTopYmm + kOutlineBandMM; y += c)
        for (int x = rect.nLeftXmm - kOutlineBandMM; x <= rect.nRightXmm + kOutlineBandMM; x += c)
            if (x < rect.nLeftXmm || x > rect.nRightXmm || y < rect.nBottomYmm || y > rect.nTopYmm)
                SetOutside(x, y);
}

void CBehaviorMacro::FindMinMaxOfXmmOnPolygonMacroArea(XYInt32_t* points, int count, int y, int* min,
                                                       int* max) {
    FindMinMaxOnPolygon(points, count, y, true, min, max);
}

void CBehaviorMacro::FindMinMaxOfYmmOnPolygonMacroArea(XYInt32_t* points, int count, int x, int* min,
                                                       int* max) {
    FindMinMaxOnPolygon(points, count, x, false, min, max);
}

bool CBehaviorMacro::FindMinMaxOnPolygon(XYInt32_t* points, int count, int line, bool onRow, int* min,
                                         int* max) {
    // Returns before min and max are written. Callers that may have an empty outline test the
    // count first, which keeps them clear of this assertion.
    if (points == nullptr || count <= 0 || count >= kMaxPolygonPoints) {
        DEBG_AssertFailed(
            "0", onRow ? "FindMinMaxOfXmmOnPolygonMacroArea" : "FindMinMaxOfYmmOnPolygonMacroArea", __LINE__);
        return false;
    }
    return OUTLINE_FindSpan(points, count, line, onRow, min, max);
}

// The robot is in the area as soon as its cell lies within the extent of one row or one column;
// both passes must miss for the answer 1.
int CBehaviorMacro::CheckOutOfRangeForMacroPointsArea(CGridMap* map, Rectangular_t rect, XYInt32_t* points,
                                                      int count, XYInt32_t robot) {
    const int c = CellEdge(map, m_nCellSizeMM);
    // Snapped to the cell corner because the loops below compare positions for equality.
    const int nX = SnapToCell(robot.nXmm, c);
    const int nY = SnapToCell(robot.nYmm, c);
    // Besides lying between the ends, the value must be a whole number of cells from the lower
    // one: with 300 to 900 and 100 mm cells, 500 fits and 550 does not.
    auto Within = [c](int value, int low, int high) {
        return value >= low && value <= high && (value - low) % c == 0;
    };
    // An empty outline gives 1, so in reference line mode the distance test in ExecuteZigzag
    // decides alone.
    if (points != nullptr && count > 0) {
        for (int y = rect.nBottomYmm - kOutOfRangeBandMM; y <= rect.nTopYmm + kOutOfRangeBandMM; y += c) {
            int nMin = 0;
            int nMax = 0;
            if (FindMinMaxOnPolygon(points, count, y, true, &nMin, &nMax) && nY == y &&
                Within(nX, nMin, nMax))
                return 0;
        }
        // A column's extent may reach up to 1000 mm past the rectangle, so a robot well above or
        // below it can still count as inside here.
        for (int x = rect.nLeftXmm - kOutOfRangeBandMM; x <= rect.nRightXmm + kOutOfRangeBandMM; x += c) {
            int nMin = 0;
            int nMax = 0;
            if (FindMinMaxOnPolygon(points, count, x, false, &nMin, &nMax) && nX == x &&
                Within(nY, nMin, nMax))
                return 0;
        }
    }
    NAVI_Print("[CheckOutOfRangeForMacroPointsArea] Out Of Macro Area\n");
    return 1;
}

// With a missing map read as outside, GetNearestGoal never gets inside the area and reports no
// goal, which ends the run.
int CBehaviorMacro::MacroCell(CGridMap* map, int x, int y) {
    return map == nullptr ? MACRO_OUTSIDE : map->GetCellValue(XYInt32_t{x, y});
}

int CBehaviorMacro::FindBothLineBoundaryParallelToXAxis(CGridMap* map, XYInt32_t position, int* min,
                                                        int* max) {
    return FindBothLineBoundary(map, position, min, max, false);
}

int CBehaviorMacro::FindBothLineBoundaryParallelToYAxis(CGridMap* map, XYInt32_t position, int* min,
                                                        int* max) {
    return FindBothLineBoundary(map, position, min, max, true);
}

// Walks from the position both ways and stops at the first outside cell on each side. One end may
// already be written when the other is not found, so the results count only when 1 is returned.
int CBehaviorMacro::FindBothLineBoundary(CGridMap* map, XYInt32_t position, int* min, int* max, bool alongY) {
    const int c = m_nCellSizeMM;
    const int nFrom = alongY ? position.nYmm : position.nXmm;
    const int nHighLimit = (alongY ? m_stRect.nTopYmm : m_stRect.nRightXmm) + kOutlineBandMM;
    const int nLowLimit = (alongY ? m_stRect.nBottomYmm : m_stRect.nLeftXmm) - kOutlineBandMM;
    auto Outside = [&](int along) {
        return (alongY ? MacroCell(map, position.nXmm, along) : MacroCell(map, along, position.nYmm)) ==
               MACRO_OUTSIDE;
    };
    bool bHigh = false;
    for (int v = nFrom; v <= nHighLimit; v += c) {
        // If the position itself is outside, both walks stop at once: from 500 with 100 mm cells
        // max becomes 400 and min 600. The call still returns 1, but the run is empty and a loop
        // from min to max does nothing.
        if (Outside(v)) {
            *max = v - c;
            bHigh = true;
            break;
        }
    }
    bool bLow = false;
    for (int v = nFrom; v >= nLowLimit; v -= c) {
        if (Outside(v)) {
            *min = v + c;
            bLow = true;
            break;
        }
    }
    return bHigh && bLow ? 1 : 0;
}

int CBehaviorMacro::IsLineFilledParallelToYAxis(CGridMap* map, XYThetaInt32_t start, int length) {
    return IsLineFilled(map, start, length, true);
}

int CBehaviorMacro::IsLineFilledParallelToXAxis(CGridMap* map, XYThetaInt32_t start, int length) {
    return IsLineFilled(map, start, length, false);
}

// The lane and the lines one cell beside it, each over its inside run: clean when they are all
// covered, or all blocked, or when the lane itself runs over outside cells.
int CBehaviorMacro::IsLineFilled(CGridMap* map, XYThetaInt32_t start, int length, bool alongY) {
    const char* pcName = alongY ? "IsLineFilledParallelToYAxis" : "IsLineFilledParallelToXAxis";
    if (map == nullptr) {
        DEBG_AssertFailed("poGridMap", pcName, __LINE__);
        return 0;
    }
    BuildMacroMap();
    const int c = m_nCellSizeMM;
    const int nAcross = alongY ? start.nXmm : start.nYmm;
    const int nAlong = alongY ? start.nYmm : start.nXmm;
    // Turns lane coordinates into x and y, so that the counting below is written once for both
    // axes.
    auto At = [alongY](int across, int along) {
        return alongY ? XYInt32_t{across, along} : XYInt32_t{along, across};
    };
    int nCntFilled = 0;
    int nCntInvalidCell = 0;
    int nCntContinuousCell = 0;
    int nCntObstacleOnLineBoundary = 0;
    bool bHasColumn = false;
    int nLastColumn = 0;
    // Each line is judged over its full inside run through the start position, not just the
    // stretch still to be driven; the length matters only for the count of outside cells further
    // down.
    for (const int nColumn : {nAcross - c, nAcross, nAcross + c}) {
        int nLow = 0;
        int nHigh = 0;
        // A line without a boundary on both sides is left out of all counts.
        if (!FindBothLineBoundary(m_poMacroMap.get(), At(nColumn, nAlong), &nLow, &nHigh, alongY))
            continue;
        bHasColumn = true;
        nLastColumn = nColumn;
        for (int v = nLow; v <= nHigh; v += c) {
            // Counts each cell visited, including invalid ones, so a single invalid cell is enough
            // to keep the lines from being all covered or all blocked.
            ++nCntFilled;
            if (!map->SetCellPos(At(nColumn, v))) {
                ++nCntInvalidCell;
                continue;
            }
            // Reads the cell selected by SetCellPos just above, so the two calls must stay
            // together.
            const int nValue = NAVI_CellByte(map->GetCellValue());
            // Covered alone is enough here, whereas an outline point needs the observed flag as
            // well.
            if (nValue == eNAVI_CELL_COVERED || nValue == (eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED))
                ++nCntContinuousCell;
            else if (nValue >= NAVI_CELL_THRESHOLD_OBSTACLE)
                ++nCntObstacleOnLineBoundary;
        }
    }
    NAVI_Print(
        "[BehaviorMacro::%s] nCntContinuousCell,nCntObstacleOnLineBoundary,nCntInvalidCell,nCntFilled = "
        "(%d,%d,%d,%d)\n",
        pcName, nCntContinuousCell, nCntObstacleOnLineBoundary, nCntInvalidCell, nCntFilled);

    int nCntVirtualObtacleOnLine = 0;
    if (bHasColumn) {
        const int nPositiveCode = alongY ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_PLUS_X;
        const int nNegativeCode = alongY ? eZZ_DIRECTION_MINUS_Y : eZZ_DIRECTION_MINUS_X;
        // The length is signed, so this lies below the start for a lane in the minus sense. If
        // sign and lane code disagree, the loops count nothing.
        const int nEnd = nAlong + length;
        if (m_nLaneCode == nPositiveCode) {
            // Both ends are included: 500 mm with 100 mm cells visits six cells, the fewest that
            // can reach kVirtualObstacleCells.
            for (int v = nAlong; v <= nEnd; v += c)
                if (MacroCell(m_poMacroMap.get(), At(nLastColumn, v).nXmm, At(nLastColumn, v).nYmm) ==
                    MACRO_OUTSIDE)
                    ++nCntVirtualObtacleOnLine;
        } else if (m_nLaneCode == nNegativeCode) {
            for (int v = nAlong; v >= nEnd; v -= c)
                if (MacroCell(m_poMacroMap.get(), At(nLastColumn, v).nXmm, At(nLastColumn, v).nYmm) ==
                    MACRO_OUTSIDE)
                    ++nCntVirtualObtacleOnLine;
        }
    }
    NAVI_Print("[BehaviorMacro::%s] nCntVirtualObtacleOnLine = (%d)\n", pcName, nCntVirtualObtacleOnLine);

    // Without the minimum of two cells, a lane for which no run was found would pass as covered,
    // since 0 equals 0. With 30 cells visited, 29 covered and one obstacle make neither test true.
    const bool bCovered = nCntFilled >= 2 && nCntContinuousCell == nCntFilled;
    const bool bBlocked = nCntFilled >= 2 && nCntObstacleOnLineBoundary >= nCntFilled;
    return bCovered || bBlocked || nCntVirtualObtacleOnLine >= kVirtualObstacleCells ? 1 : 0;
}

// Walks cell by cell from the pose and returns the distance to the first obstacle in mm, 0 when
// the pose's own cell is one. It returns -1 for an unknown direction, a position the map does not
// accept, a cell below covered, or no obstacle within 20000 mm.
int CBehaviorMacro::CalculateDistanceToObstacle(CGridMap* map, XYThetaInt32_t pose, int direction) {
    if (map == nullptr) {
        DEBG_AssertFailed("poGridMap", __func__, __LINE__);
        return -1;
    }
    int nDx = 0;
    int nDy = 0;
    switch (direction) {
        case eZZ_DIRECTION_PLUS_X:
            nDx = 1;
            break;
        case eZZ_DIRECTION_MINUS_X:
            nDx = -1;
            break;
        case eZZ_DIRECTION_PLUS_Y:
            nDy = 1;
            break;
        case eZZ_DIRECTION_MINUS_Y:
            nDy = -1;
            break;
        default:
            return -1;
    }
    const int c = CellEdge(map, m_nCellSizeMM);
    for (int d = 0; d <= kMaxObstacleWalkMM; d += c) {
        if (!map->SetCellPos(XYInt32_t{pose.nXmm + nDx * d, pose.nYmm + nDy * d}))
            return -1;
        const int nValue = NAVI_CellByte(map->GetCellValue());
        if (nValue >= NAVI_CELL_THRESHOLD_OBSTACLE)
            return d;
        // Tested after the obstacle check: values from covered up to the obstacle threshold let
        // the walk continue, lower ones end it without a result.
        if (nValue < eNAVI_CELL_COVERED)
            return -1;
    }
    return -1;
}

void CBehaviorMacro::PrintMap(CGridMap* map, Rectangular_t rect) {
    if (map == nullptr)
        return;
    const int c = CellEdge(map, m_nCellSizeMM);
    // Maps with one-byte cells print just the cell byte; others, such as the macro map, print the
    // whole value, so an outside cell appears as 7fff and is wider than its neighbours.
    const bool bByteCells = map->GetGridMapInfo() != nullptr && map->GetGridMapInfo()->nSzCellByte == 1;
    NAVI_Print("CBehaviorMacro::PrintMap for <%d,%d>-><%d,%d> area = \n", rect.nLeftXmm, rect.nTopYmm,
               rect.nRightXmm, rect.nBottomYmm);
    // Starts at the top so that larger y is printed first. The first row and column of the 200 mm
    // band are included, the far limits are not.
    for (int y = rect.nTopYmm + kPrintBandMM; y > rect.nBottomYmm - kPrintBandMM; y -= c) {
        std::string strRow;
        for (int x = rect.nLeftXmm - kPrintBandMM; x < rect.nRightXmm + kPrintBandMM; x += c) {
            const int nValue = map->GetCellValue(XYInt32_t{x, y});
            // Room for the eight hex digits of a 32-bit value and the terminator; the 2 in the
            // format is a minimum width, not a limit.
            char acCell[16];
            snprintf(acCell, sizeof(acCell), "%2x",
                     static_cast<unsigned>(bByteCells ? NAVI_CellByte(nValue) : nValue));
            strRow += acCell;
        }
        NAVI_Print("%s\n", strRow.c_str());
    }
}
