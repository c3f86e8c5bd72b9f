// What the sector zigzag reads in the navigation map: which way a new lane should run, and
// whether a lane and the lanes beyond it are covered already. Also its map-viewer drawings.
#include <cstdint>

#include "Navi/behaviors/behavior_sector_zigzag.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"

namespace {

constexpr int kLaneSpacingMM = 200;
// A walk for unexplored cells gives up behind this many obstacle cells in a row.
constexpr int kObstacleRunEnd = 3;
// The lanes beyond the next one are looked at a little past their spacing; further behind a
// negative main direction.
constexpr int kPositiveProbeExtraMM = 5;
constexpr int kNegativeProbeExtraMM = 10;
// A judged line needs this many cells that are not obstacles.
constexpr int kMinFilledCells = 2;
// Along x a door sill or a bump counts as an obstacle too.
constexpr int kObstacleAlongX = eNAVI_MASK_OBSTACLE | eNAVI_CELL_DOORSILL;

constexpr int kLaneObject = 2130;
constexpr int kLaneLineWidth = 3;
constexpr int kPointsObject = 2131;
constexpr int kPointSize = 70;

bool IsCovered(int value) {
    const int nByte = NAVI_CellByte(value);
    return nByte == eNAVI_CELL_COVERED || nByte == (eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
}

}  // namespace

bool CBehaviorSectorZigzag::ReadCell(int x, int y, int* value) {
    return NAVI_ReadCell(GetGridMap(), XYInt32_t{x, y}, value);
}

void CBehaviorSectorZigzag::GetNoneCellCountParallelToXAxis(int* plus, int* minus, Rectangular_t rect,
                                                            XYThetaInt32_t point) {
    GetNoneCellCount(true, plus, minus, rect, point);
    NAVI_Print("[CBehaviorSectorZigzag::GetNoneCellCountParallelToXAxis] CntOfPlusX,CntOfMinusX=(%d,%d)\n",
               *plus, *minus);
}

void CBehaviorSectorZigzag::GetNoneCellCountParallelToYAxis(int* plus, int* minus, Rectangular_t rect,
                                                            XYThetaInt32_t point) {
    GetNoneCellCount(false, plus, minus, rect, point);
    NAVI_Print("[CBehaviorSectorZigzag::GetNoneCellCountParallelToYAxis] CntOfPlusY,CntOfMinusY=(%d,%d)\n",
               *plus, *minus);
}

// Unexplored cells on the lane from the point to each edge of the rectangle (the point counts
// on both sides); a wall of three obstacle cells hides what lies behind it.
void CBehaviorSectorZigzag::GetNoneCellCount(bool alongX, int* plus, int* minus, Rectangular_t rect,
                                             XYThetaInt32_t point) {
    const int nAlong = alongX ? point.nXmm : point.nYmm;
    const int nAcross = alongX ? point.nYmm : point.nXmm;
    const int64_t anEdge[2] = {alongX ? rect.nRightXmm : rect.nTopYmm,
                               alongX ? rect.nLeftXmm : rect.nBottomYmm};
    int* apnCount[2] = {plus, minus};
    for (int nSide = 0; nSide < 2; ++nSide) {
        const int nStep = nSide == 0 ? m_nCellSize : -m_nCellSize;
        int nCount = 0;
        int nRun = 0;
        // 64 bits: a walk to an edge near the end of the int range must not wrap.
        for (int64_t a = nAlong; nSide == 0 ? a <= anEdge[0] : a >= anEdge[1]; a += nStep) {
            int nValue = 0;
            const int x = static_cast<int>(alongX ? a : nAcross);
            const int y = static_cast<int>(alongX ? nAcross : a);
            if (!ReadCell(x, y, &nValue))
                continue;
            if (NAVI_IsZigzagUnexplored(nValue)) {
                ++nCount;
                nRun = 0;
            } else if (NAVI_IsZigzagObstacle(nValue) && ++nRun >= kObstacleRunEnd) {
                break;
            }
        }
        *apnCount[nSide] = nCount;
    }
}

bool CBehaviorSectorZigzag::CheckReferenceCleaned() {
    if (IsLaneAlongY())
        return CheckLineCleanedParallelToYAxis();
    if (IsLaneAlongX())
        return CheckLineCleanedParallelToXAxis();
    return false;
}

bool CBehaviorSectorZigzag::CheckLineCleanedParallelToXAxis() {
    return CheckLineCleaned(true);
}

bool CBehaviorSectorZigzag::CheckLineCleanedParallelToYAxis() {
    return CheckLineCleaned(false);
}

// The lane and the two lines beyond it in the main direction are all done.
bool CBehaviorSectorZigzag::CheckLineCleaned(bool alongX) {
    const int nSign = GetSignForMainDirection();
    const int nExtra = nSign > 0 ? kPositiveProbeExtraMM : kNegativeProbeExtraMM;
    const int nLine = m_stSzzInfo.nReferenceLine;
    const XYThetaInt32_t stPoint = alongX ? XYThetaInt32_t{m_pstRobotPose->nXmm, nLine, 0}
                                          : XYThetaInt32_t{nLine, m_pstRobotPose->nYmm, 0};
    const int anOffset[] = {0, (kLaneSpacingMM + nExtra) * nSign,
                            (m_nCellSize + kLaneSpacingMM + nExtra) * nSign};
    for (const int nOffset : anOffset) {
        const bool bFilled = alongX ? CheckLineFilledParallelToXAxis(stPoint, nOffset, m_stSzzInfo.nStartDir)
                                    : CheckLineFilledParallelToYAxis(stPoint, nOffset, m_stSzzInfo.nStartDir);
        if (!bFilled)
            return false;
    }
    NAVI_Print(alongX
                   ? "[CBehaviorSectorZigzag::CheckLineCleanedParallelToXAxis] Reference line cleaned !!\n"
                   : "[CBehaviorSectorZigzag::CheckLineCleanedParallelToYAxis] Reference line cleaned !!\n");
    return true;
}

bool CBehaviorSectorZigzag::CheckLineFilledParallelToXAxis(XYThetaInt32_t point, int offset, int startDir) {
    NAVI_Print("[CBehaviorSectorZigzag::CheckLineFilledParallelToXAxis] stPosMM=(%d,%d)\n", point.nXmm,
               point.nYmm + offset);
    return CheckLineFilled(true, point, offset, startDir);
}

bool CBehaviorSectorZigzag::CheckLineFilledParallelToYAxis(XYThetaInt32_t point, int offset, int startDir) {
    return CheckLineFilled(false, point, offset, startDir);
}

// The line `offset` beside the point, over the span of the current lane, counts as done when it
// holds at least two cells that are not obstacles and they are all covered, or when obstacles
// are at least as many as those cells. Along x the far end is left out and sills and bumps are
// obstacles; along y the far end is looked at and only zigzag obstacle marks count.
bool CBehaviorSectorZigzag::CheckLineFilled(bool alongX, XYThetaInt32_t point, int offset, int startDir) {
    const int nLine = (alongX ? point.nYmm : point.nXmm) + offset;
    const XYInt32_t& stStart = m_stSzzInfo.stStartPos;
    const XYInt32_t& stDest = m_stSzzInfo.stDestPos;
    const int nStartAlong = alongX ? stStart.nXmm : stStart.nYmm;
    const int nDestAlong = alongX ? stDest.nXmm : stDest.nYmm;
    ClearPoints();
    DrawPoints(alongX ? XYInt32_t{nStartAlong, nLine} : XYInt32_t{nLine, nStartAlong});
    DrawPoints(alongX ? XYInt32_t{nDestAlong, nLine} : XYInt32_t{nLine, nDestAlong});

    const bool bFromStart = GetDirectionSign(startDir) > 0;
    const int64_t nFrom = bFromStart ? nStartAlong : nDestAlong;
    const int64_t nTo = bFromStart ? nDestAlong : nStartAlong;
    int nCovered = 0;
    int nObstacle = 0;
    int nInvalid = 0;
    int nValid = 0;
    for (int64_t a = nFrom; alongX ? a < nTo : a <= nTo; a += m_nCellSize) {
        int nValue = 0;
        const int x = static_cast<int>(alongX ? a : nLine);
        const int y = static_cast<int>(alongX ? nLine : a);
        if (!ReadCell(x, y, &nValue)) {
            ++nInvalid;
            continue;
        }
        ++nValid;
        if (IsCovered(nValue))
            ++nCovered;
        else if (alongX ? (NAVI_CellByte(nValue) & kObstacleAlongX) != 0 : NAVI_IsZigzagObstacle(nValue))
            ++nObstacle;
    }
    const int nFilled = nValid - nObstacle;
    NAVI_Print(alongX ? "[CBehaviorSectorZigzag::CheckLineFilledParallelToXAxis] nCntCoveredCell,"
                        "nCntObstacleOnLineBoundary,nCntInvalidCell,nCntFilled = (%d,%d,%d,%d)\n"
                      : "[CBehaviorSectorZigzag::CheckLineFilledParallelToYAxis] nCntCoveredCell,"
                        "nCntObstacleOnLineBoundary,nCntInvalidCell,nCntFilled = (%d,%d,%d,%d)\n",
               nCovered, nObstacle, nInvalid, nFilled);
    return nFilled >= kMinFilledCells && (nCovered == nFilled || nObstacle >= nFilled);
}

void CBehaviorSectorZigzag::DrawSZZLine(XYInt32_t start, XYInt32_t end) {
    ClearSZZLineObject();
    CMbDrawLine(start, end, kLaneObject, MBDRAW_DEFAULT_LINE_TYPE, kLaneLineWidth, 0, 255, 0).Draw();
}

void CBehaviorSectorZigzag::DrawPoints(XYInt32_t point) {
    CMbDrawPoint(&point, 1, kPointsObject, kPointSize, 222, 184, 135).Draw();
}

void CBehaviorSectorZigzag::ClearSZZLineObject() {
    CMbDraw::ClearObject(kLaneObject);
}

void CBehaviorSectorZigzag::ClearPoints() {
    CMbDraw::ClearObject(kPointsObject);
}
