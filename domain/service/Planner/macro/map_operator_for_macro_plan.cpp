// Area and map shaping of the macro map operator; the searches are in
// map_operator_for_macro_plan_search.cpp.
#include "Planner/macro/map_operator_for_macro_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Planner/macro/map_operator_for_macro_plan_cells.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/outline_span.h"
#include "osal/debug.h"

using namespace macro_cells;

namespace {

// A cell that holds the area's outline in a navigation map: covered, or a door sill mark.
bool IsOutlineCandidate(int byte) {
    // The whole byte is compared, so a cell carrying just one of the two flags in kCovered, or an
    // extra bit, is not part of the outline.
    return byte == kCovered || byte == eNAVI_CELL_DOORSILL;
}

}  // namespace

// Scans `rect` cell by cell from the top row down. With exactly one hit it returns 1 and leaves
// `min` and `max` unwritten, so a caller must check for at least 2 before it reads them.
int CMapOperatorForMacroPlan::FindExtentOfValue(CGridMap* map, const Rectangular_t& rect, int value,
                                                XYThetaInt32_t* min, XYThetaInt32_t* max, const char* name) {
    // A cell size of 0 would keep both scan loops from advancing, hence the early return.
    const int c = CellMM(map);
    if (c <= 0 || min == nullptr || max == nullptr)
        return -1;
    // An all-zero rectangle counts as unset, although it would pass the order check below as a
    // single point.
    if (rect.nLeftXmm == 0 && rect.nRightXmm == 0 && rect.nTopYmm == 0 && rect.nBottomYmm == 0) {
        NAVI_Print("[%s] pRect is all zero, return\n", name);
        return -1;
    }
    if (rect.nTopYmm < rect.nBottomYmm || rect.nRightXmm < rect.nLeftXmm) {
        NAVI_Print("[FindMinMaxAxisWithNone] pRect value setting is invalid, return\n");
        return -1;
    }
    int nCount = 0;
    int64_t nMinX = 0, nMinY = 0, nMaxX = 0, nMaxY = 0;
    // The 64-bit counters let the last step go past the int32 range without wrapping, so the loops
    // end even for a rectangle at the limits.
    for (int64_t y = rect.nTopYmm; y >= rect.nBottomYmm; y -= c) {
        for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
            if (Byte(map, x, y) != value)
                continue;
            // The first hit seeds all four extremes. Otherwise the initial zeros would take part,
            // and cells at x 500 to 700 would give a minimum of 0.
            if (nCount++ == 0) {
                nMinX = nMaxX = x;
                nMinY = nMaxY = y;
            }
            nMinX = std::min(nMinX, x);
            nMaxX = std::max(nMaxX, x);
            nMinY = std::min(nMinY, y);
            nMaxY = std::max(nMaxY, y);
        }
    }
    if (nCount < 2) {
        NAVI_Print("[CMapOperatorForMacroPlan::%s] Min,Max cell with covered property cannot be extracted.\n",
                   name);
        return nCount;
    }
    *min = XYThetaInt32_t{Clamp32(nMinX), Clamp32(nMinY), 0};
    *max = XYThetaInt32_t{Clamp32(nMaxX), Clamp32(nMaxY), 0};
    return nCount;
}

// Searches the whole map rectangle and ignores the pose. The results -1, 0 and 1 of
// FindExtentOfValue all end as 0 here, with `min` and `max` untouched.
int CMapOperatorForMacroPlan::FindMinMaxAxisWithCovered(CGridMap* map, XYThetaInt32_t, XYThetaInt32_t* min,
                                                        XYThetaInt32_t* max) {
    const int c = CellMM(map);
    Rectangular_t stRect = {0, 0, 0, 0};
    if (c <= 0)
        return 0;
    map->GetGridMapRect(&stRect);
    XYThetaInt32_t stMin = {}, stMax = {};
    if (FindExtentOfValue(map, stRect, kCovered, &stMin, &stMax, "FindMinMaxAxisWithCovered") < 2)
        return 0;
    NAVI_Print(
        "[CMapOperatorForMacroPlan::FindMinMaxAxisWithCovered] Temp Min,Max cell with covered "
        "property(1): %d, %d(%d, %d)\n",
        stMin.nXmm, stMin.nYmm, stMax.nXmm, stMax.nYmm);
    // With 50 mm cells, extremes of 120 and 320 become 50 and 350: 120 loses its remainder 20 and
    // one more cell, 320 drops to 300 and gains a cell. Extremes already on the grid, 100 and 300,
    // give 100 and 350.
    min->nXmm = Clamp32(SnapDown(stMin.nXmm, c));
    min->nYmm = Clamp32(SnapDown(stMin.nYmm, c));
    max->nXmm = Clamp32(SnapUp(stMax.nXmm, c) + c);
    max->nYmm = Clamp32(SnapUp(stMax.nYmm, c) + c);
    NAVI_Print(
        "[CMapOperatorForMacroPlan::FindMinMaxAxisWithCovered] Final Min,Max cell with covered "
        "property(2): %d, %d(%d, %d)\n",
        min->nXmm, min->nYmm, max->nXmm, max->nYmm);
    return 1;
}

void CMapOperatorForMacroPlan::DrawClosingLine(CGridMap* map, XYInt32_t from, XYInt32_t to) {
    // Integer division makes this 1 mm for cells below 200 mm, far finer than a cell, so truncated
    // positions still hit each cell in turn.
    const int nStep = std::max(1, CellMM(map) / 100);
    const int64_t dx = static_cast<int64_t>(from.nXmm) - to.nXmm;
    const int64_t dy = static_cast<int64_t>(from.nYmm) - to.nYmm;
    // Stepping along the longer axis keeps a steep line free of gaps.
    const bool bAlongX = std::llabs(dx) >= std::llabs(dy);
    const int64_t nFrom = bAlongX ? from.nXmm : from.nYmm;
    const int64_t nTo = bAlongX ? to.nXmm : to.nYmm;
    const int64_t nToOther = bAlongX ? to.nYmm : to.nXmm;
    const float fSlope = (bAlongX ? dx : dy) == 0
                             ? 0.0f
                             : static_cast<float>(bAlongX ? dy : dx) / static_cast<float>(bAlongX ? dx : dy);
    // The intercept is anchored at `to` with the same truncated product as in the loop, so the
    // line meets `to` exactly. From (1050, 250) to (550, 50) the slope is 0.4 and the intercept 50
    // - 220 = -170; x 1050 then gives 420 - 170 = 250.
    const int64_t nIntercept = nToOther - static_cast<int64_t>(static_cast<float>(nTo) * fSlope);
    for (int64_t v = std::min(nFrom, nTo); v <= std::max(nFrom, nTo); v += nStep) {
        const int64_t w = static_cast<int64_t>(fSlope * static_cast<float>(v)) + nIntercept;
        if (bAlongX)
            Set(map, v, w, kCovered);
        else
            Set(map, w, v, kCovered);
    }
}

// Reads the outline out of `map` first and only then wipes and redraws the same map from the
// points. The closing line has to be drawn before the scan, because its cells are outline
// candidates too.
void CMapOperatorForMacroPlan::GetMacroAreaPointsWithCovered(CGridMap* map, XYThetaInt32_t robotPose,
                                                             Rectangular_t rect,
                                                             std::vector<XYInt32_t>* points,
                                                             XYInt32_t origin) {
    const int c = CellMM(map);
    if (c <= 0 || points == nullptr)
        return;
    points->clear();
    DrawClosingLine(map, XYInt32_t{robotPose.nXmm, robotPose.nYmm}, origin);

    std::vector<XYInt32_t> vecCandidates;
    for (int64_t y = rect.nTopYmm; y >= rect.nBottomYmm; y -= c)
        for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c)
            if (IsOutlineCandidate(Byte(map, x, y)))
                vecCandidates.push_back(XYInt32_t{Clamp32(x), Clamp32(y)});

    const XYInt32_t* pstCandidates = vecCandidates.data();
    const int nCandidates = static_cast<int>(vecCandidates.size());
    int64_t nRowWidth = 0;
    int64_t nColumnHeight = 0;
    // Without candidates the span search would assert. The points then stay empty, both extents
    // become 0, and the map ends up cleared with just the obstacle frame.
    if (nCandidates > 0) {
        int nMin = 0, nMax = 0;
        // Candidates were taken from the top edge down, while these rows run from the bottom edge
        // up. As rows match by exact y, the height of `rect` must be a whole number of cells: with
        // 50 mm cells, a top of 1020 over a bottom of 0 would match nothing.
        for (int64_t y = rect.nBottomYmm; y <= rect.nTopYmm; y += c) {
            if (!FindMinMaxOfXmmOnPolygonMacroArea(pstCandidates, nCandidates, Clamp32(y), &nMin, &nMax))
                continue;
            points->push_back(XYInt32_t{nMin, Clamp32(y)});
            if (nMax != nMin)
                points->push_back(XYInt32_t{nMax, Clamp32(y)});
            // The width is the distance between cell corners, one cell less than the floor it
            // spans: cells at x 100 to 300 count as 200.
            nRowWidth = std::max<int64_t>(nRowWidth, std::llabs(static_cast<int64_t>(nMin) - nMax));
        }
        for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
            if (!FindMinMaxOfYmmOnPolygonMacroArea(pstCandidates, nCandidates, Clamp32(x), &nMin, &nMax))
                continue;
            points->push_back(XYInt32_t{Clamp32(x), nMin});
            if (nMax != nMin)
                points->push_back(XYInt32_t{Clamp32(x), nMax});
            nColumnHeight = std::max<int64_t>(nColumnHeight, std::llabs(static_cast<int64_t>(nMin) - nMax));
        }
    }

    const int nCount = static_cast<int>(points->size());
    map->ClearMap();
    // The order of the three fills matters. The first also turns outline cells into obstacles, the
    // second leaves obstacles alone and clears the rest of the inside, and the last puts the
    // outline back as passable.
    FillObstaclesOuterPolygonMacroArea(map, rect, points->data(), nCount);
    FillNoneInnerPolygonMacroArea(map, rect, points->data(), nCount);
    FillCoveredInPolygonMacroPoints(map, rect, points->data(), nCount);
    m_nLargestRowWidth = Clamp32(nRowWidth);
    m_nLargestColumnHeight = Clamp32(nColumnHeight);
}

// Works in two passes, by row and by column, and a cell beyond the outline in either one is
// replaced. This shapes notches that a row span alone would bridge. `band` only adds lines to look
// at; the cells written on a line stay between the edges of `rect`.
template <typename IsReplaced>
void CMapOperatorForMacroPlan::FillOutside(CGridMap* map, const Rectangular_t& rect, const XYInt32_t* points,
                                           int count, int band, IsReplaced isReplaced) {
    const int c = CellMM(map);
    if (c <= 0 || count <= 0)
        return;
    auto Replace = [&](int64_t x, int64_t y) {
        if (isReplaced(Byte(map, x, y)))
            Set(map, x, y, kObstacle);
    };
    int nMin = 0, nMax = 0;
    // Outline positions lie on the cell grid; the lines start on it too.
    for (int64_t y = FloorTo(static_cast<int64_t>(rect.nBottomYmm) - band, c);
         y <= static_cast<int64_t>(rect.nTopYmm) + band; y += c) {
        // A line without an outline point is left as it is; its cells can still be reached by the
        // other pass.
        if (!FindMinMaxOfXmmOnPolygonMacroArea(points, count, Clamp32(y), &nMin, &nMax))
            continue;
        for (int64_t x = rect.nLeftXmm; x < nMin; x += c)
            Replace(x, y);
        // Starts on the outline's own far cell. With ends 100 and 400 in a rectangle from 0 to
        // 500, the cells 0, 50, 400, 450 and 500 are replaced, so a caller that needs 400 as floor
        // must restore it afterwards.
        for (int64_t x = nMax; x <= rect.nRightXmm; x += c)
            Replace(x, y);
    }
    // FloorTo rounds down below zero as well: a left edge of 120 less 1000 is -880, which starts
    // at -900 with 50 mm cells.
    for (int64_t x = FloorTo(static_cast<int64_t>(rect.nLeftXmm) - band, c);
         x <= static_cast<int64_t>(rect.nRightXmm) + band; x += c) {
        if (!FindMinMaxOfYmmOnPolygonMacroArea(points, count, Clamp32(x), &nMin, &nMax))
            continue;
        for (int64_t y = rect.nBottomYmm; y < nMin; y += c)
            Replace(x, y);
        for (int64_t y = nMax; y <= rect.nTopYmm; y += c)
            Replace(x, y);
    }
}

void CMapOperatorForMacroPlan::FillObstaclesOuterPolygonMacroArea(CGridMap* map, Rectangular_t rect,
                                                                  const XYInt32_t* points, int count) {
    FillOutside(map, rect, points, count, FRAME_MM, [](int) { return true; });
    SetPsdProperty(map, rect);
}

void CMapOperatorForMacroPlan::SetPsdProperty(CGridMap* map, Rectangular_t rect) {
    // The frame includes the right and top edge lines of `rect` but not the left and bottom ones.
    // Maxima one cell beyond the last covered cell, as FindMinMaxAxisWithCovered gives them, keep
    // it off the area.
    FillFrame(map, rect, FRAME_MM, [](int) { return true; });
}

void CMapOperatorForMacroPlan::FillNoneInnerPolygonMacroArea(CGridMap* map, Rectangular_t rect,
                                                             const XYInt32_t* points, int count) {
    const int c = CellMM(map);
    if (c <= 0 || count <= 0)
        return;
    // Obstacles are kept, so a cell that the column pass of FillOutside closed is not reopened
    // because it lies within a row's span.
    auto Clear = [&](int64_t x, int64_t y) {
        if (Byte(map, x, y) < NAVI_CELL_THRESHOLD_OBSTACLE)
            Set(map, x, y, eNAVI_CELL_UNEXPLORED);
    };
    int nMin = 0, nMax = 0;
    for (int64_t y = rect.nBottomYmm; y <= rect.nTopYmm; y += c) {
        // A line with a single outline point has no inside, so it is skipped.
        if (FindMinMaxOfXmmOnPolygonMacroArea(points, count, Clamp32(y), &nMin, &nMax) && nMin != nMax)
            for (int64_t x = nMin; x <= nMax; x += c)
                Clear(x, y);
    }
    for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
        if (FindMinMaxOfYmmOnPolygonMacroArea(points, count, Clamp32(x), &nMin, &nMax) && nMin != nMax)
            for (int64_t y = nMin; y <= nMax; y += c)
                Clear(x, y);
    }
}

void CMapOperatorForMacroPlan::FillCoveredInPolygonMacroPoints(CGridMap* map, Rectangular_t,
                                                               const XYInt32_t* points, int count) {
    // An empty outline may arrive as a null pointer with a count of 0.
    if (map == nullptr || points == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        map->SetCellValue(points[i], eNAVI_CELL_PASSABLE);
}

void CMapOperatorForMacroPlan::FillObstaclesOuterPolygonMacroAreaExceptCoveredProperty(
    CGridMap* map, Rectangular_t rect, XYThetaInt32_t robotPose, const XYInt32_t* points, int count) {
    Rectangular_t stRect = rect;
    GetRectIncludingPos(&stRect, &rect, &robotPose);
    // Floor that the robot covered or made passable outside the outline stays floor.
    FillOutside(map, stRect, points, count, FRAME_MM,
                [](int byte) { return byte < eNAVI_CELL_PASSABLE || byte >= NAVI_CELL_THRESHOLD_OBSTACLE; });
    // Unlike the fill above, the frame also replaces covered and passable floor, while cells that
    // are already obstacles keep their own value.
    FillFrame(map, stRect, FRAME_MM, [](int byte) { return byte < NAVI_CELL_THRESHOLD_OBSTACLE; });
}

// Moves just the edges that the pose lies beyond: x 1200 against 0 to 1000 gives 0 to 1200. The
// work is done on a copy, so `out` and `rect` may be the same object.
int CMapOperatorForMacroPlan::GetRectIncludingPos(Rectangular_t* out, const Rectangular_t* rect,
                                                  const XYThetaInt32_t* pose) {
    Rectangular_t stRect = *rect;
    if (pose->nXmm < stRect.nLeftXmm)
        stRect.nLeftXmm = pose->nXmm;
    if (pose->nXmm >= stRect.nRightXmm)
        stRect.nRightXmm = pose->nXmm;
    if (pose->nYmm < stRect.nBottomYmm)
        stRect.nBottomYmm = pose->nYmm;
    if (pose->nYmm >= stRect.nTopYmm)
        stRect.nTopYmm = pose->nYmm;
    NAVI_Print("[CMapOperatorForMacroPlan::GetRectIncludingPos] Expanded Rect..!!!! \n");
    *out = stRect;
    return 1;
}

bool CMapOperatorForMacroPlan::FindMinMaxOfXmmOnPolygonMacroArea(const XYInt32_t* points, int count, int y,
                                                                 int* min, int* max) {
    return FindSpan(points, count, y, true, min, max, "FindMinMaxOfXmmOnPolygonMacroArea");
}

bool CMapOperatorForMacroPlan::FindMinMaxOfYmmOnPolygonMacroArea(const XYInt32_t* points, int count, int x,
                                                                 int* min, int* max) {
    return FindSpan(points, count, x, false, min, max, "FindMinMaxOfYmmOnPolygonMacroArea");
}

// Shared by the row and column searches; `name` tells in the assertion which of them was called.
// An empty outline also asserts and leaves `min` and `max` unchanged, which is why the fills test
// the count before they search.
bool CMapOperatorForMacroPlan::FindSpan(const XYInt32_t* points, int count, int line, bool onRow, int* min,
                                        int* max, const char* name) {
    if (points == nullptr || count < 1 || count >= kMaxOutlinePoints) {
        DEBG_AssertFailed("0", name, __LINE__);
        return false;
    }
    return OUTLINE_FindSpan(points, count, line, onRow, min, max);
}
