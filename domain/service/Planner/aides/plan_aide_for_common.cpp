/*
 * Geometry and cell helpers for planning on a grid map: rectangles, the eight directions, cell
 * counts, cell spans and map copies. The cell helpers ask CellSize() first and give an empty
 * result when there is no usable map. CheckClosed brings the parts together: it copies the map,
 * opens the unexplored cells of the copy, plans from the robot's position and looks for potentials
 * on the rim of the widened map rectangle. It uses the shared path planner, so it replaces the
 * potentials held there.
 */
#include "Planner/aides/plan_aide_for_common.h"

#include <algorithm>
#include <cstdint>

#include "library/grid_map.h"
#include "library/path_planner.h"
#include "service/aservice.h"

namespace {

// Angles are in hundredths of a degree, so 18000 is 180 degrees.
constexpr int kHalfTurn = 18000;
constexpr int kFullTurn = 36000;
constexpr int kDirectionStep = 4500;
constexpr int kDirectionCount = 8;
// DegToDirection: the offset that puts each 45-degree sector's lower bound on a multiple of 4500.
constexpr int kSectorOffset = 38250;
// Puts the rim that CheckClosed tests outside the map's own rectangle, so a way out has to lead
// beyond the mapped area.
constexpr int kClosedCheckMarginMM = 500;

// Steps of the eight directions on each axis, clockwise from +y.
constexpr int kDirX[kDirectionCount] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDirY[kDirectionCount] = {1, 1, 0, -1, -1, -1, 0, 1};

int64_t FloorToMultiple(int64_t value, int64_t step) {
    // Integer division truncates towards zero, so a negative value that does not divide evenly
    // needs one step down: -150 with step 100 gives -1, then -2, thus -200.
    int64_t q = value / step;
    if (value % step != 0 && value < 0)
        --q;
    return q * step;
}

// 0 stands for no usable map. Callers test for it, as a loop with a step of 0 would not end.
int CellSize(CGridMap* map) {
    return map == nullptr || map->GetGridMapInfo() == nullptr ? 0 : map->GetSizeCellMM();
}

// The position `steps` cells of `size` mm away in `direction` taken modulo 8 (unchanged for a
// direction that stays negative).
XYInt32_t Step(XYInt32_t pos, int direction, int straight, int diagonal) {
    // Adding 8 lets -1 wrap to 7; -9 still gives -1 and leaves pos as it is.
    const int d = (direction + kDirectionCount) % kDirectionCount;
    if (d < 0)
        return pos;
    const int size = d % 2 == 0 ? straight : diagonal;
    return XYInt32_t{pos.nXmm + kDirX[d] * size, pos.nYmm + kDirY[d] * size};
}

// Four zero sides mark a rectangle that holds nothing yet; the first position or rectangle added
// replaces it.
bool IsEmptyRect(const Rectangular_t& rect) {
    return rect.nLeftXmm == 0 && rect.nRightXmm == 0 && rect.nTopYmm == 0 && rect.nBottomYmm == 0;
}

}  // namespace

void CPlanAideForCommon::ExtendRect(Rectangular_t& rect, int margin) const {
    rect.nLeftXmm -= margin;
    rect.nRightXmm += margin;
    rect.nBottomYmm -= margin;
    rect.nTopYmm += margin;
}

void CPlanAideForCommon::RectIncludePos(Rectangular_t& rect, const XYInt32_t& pos) const {
    if (IsEmptyRect(rect)) {
        rect = Rectangular_t{pos.nXmm, pos.nXmm, pos.nYmm, pos.nYmm};
        return;
    }
    rect.nLeftXmm = std::min(rect.nLeftXmm, pos.nXmm);
    rect.nRightXmm = std::max(rect.nRightXmm, pos.nXmm);
    rect.nBottomYmm = std::min(rect.nBottomYmm, pos.nYmm);
    rect.nTopYmm = std::max(rect.nTopYmm, pos.nYmm);
}

void CPlanAideForCommon::MergeRects(Rectangular_t& rect, const Rectangular_t& other) const {
    if (IsEmptyRect(rect)) {
        rect = other;
        return;
    }
    rect.nLeftXmm = std::min(rect.nLeftXmm, other.nLeftXmm);
    rect.nRightXmm = std::max(rect.nRightXmm, other.nRightXmm);
    rect.nBottomYmm = std::min(rect.nBottomYmm, other.nBottomYmm);
    rect.nTopYmm = std::max(rect.nTopYmm, other.nTopYmm);
}

Rectangular_t CPlanAideForCommon::GetRectArea(const XYInt32_t& centre, int halfSize) const {
    return Rectangular_t{centre.nXmm - halfSize, centre.nXmm + halfSize, centre.nYmm + halfSize,
                         centre.nYmm - halfSize};
}

// The left and bottom edges belong to the rectangle, the right and top ones do not: from 0 to 100
// without margin, 0 is in and 100 is out. The 64-bit margin keeps the sums from overflowing.
int CPlanAideForCommon::CheckPointInRect(const Rectangular_t& rect, const XYInt32_t& pos, int margin) const {
    const int64_t m = margin;
    const bool bInX = pos.nXmm >= rect.nLeftXmm - m && pos.nXmm < rect.nRightXmm + m;
    const bool bInY = pos.nYmm >= rect.nBottomYmm - m && pos.nYmm < rect.nTopYmm + m;
    return bInX && bInY ? 1 : 0;
}

int CPlanAideForCommon::CheckPointInRect(const Rectangular_t& rect, const XYThetaInt32_t& pose,
                                         int margin) const {
    return CheckPointInRect(rect, XYInt32_t{pose.nXmm, pose.nYmm}, margin);
}

// Wrapped arithmetically rather than by repeated turns, so that no angle overflows.
int CPlanAideForCommon::Atan2Deg(int angle) const {
    // The result lies in -18000 to 17999: 27000 gives 45000 % 36000 = 9000, and less 18000 that is
    // -9000. The remainder of a negative sum is negative, hence the added turn.
    int64_t a = (static_cast<int64_t>(angle) + kHalfTurn) % kFullTurn;
    if (a < 0)
        a += kFullTurn;
    return static_cast<int>(a - kHalfTurn);
}

// Directions run clockwise from +y, angles counterclockwise from +x, so the index is subtracted: 0
// gives 2 * 4500 = 9000, 2 gives 0, and 6 gives 18000, wrapped to -18000.
int CPlanAideForCommon::DirectionToDeg(Direction_t direction) const {
    return Atan2Deg(((10 - static_cast<int>(direction)) % kDirectionCount) * kDirectionStep);
}

Direction_t CPlanAideForCommon::DegToDirection(int angle) const {
    // Example: angle 0 gives 38250 / 4500 = 8, then (18 - 8) % 8 = 2, which is +x. Even at -18000
    // the sum is 20250, so the division does not meet a negative value.
    const int a = Atan2Deg(angle);
    return static_cast<Direction_t>((18 - (a + kSectorOffset) / kDirectionStep) % kDirectionCount);
}

XYInt32_t CPlanAideForCommon::GetNeighborCellPos(XYInt32_t pos, const signed char& direction) const {
    return Step(pos, direction, NEIGHBOR_STEP_MM, NEIGHBOR_STEP_MM);
}

XYInt32_t CPlanAideForCommon::GetNearCellPos(XYInt32_t pos, const signed char& direction) const {
    return Step(pos, direction, NEAR_STEP_MM, NEAR_DIAGONAL_STEP_MM);
}

// Samples from the left and bottom edges with both ends included: 0 to 100 with 50 mm cells gives
// three samples per axis. The 64-bit counters keep the last step from overflowing near the int32
// limit.
template <typename IsCounted>
int CPlanAideForCommon::CountInRect(CGridMap* map, const Rectangular_t& rect, IsCounted isCounted) const {
    const int c = CellSize(map);
    if (c <= 0)
        return 0;
    int n = 0;
    for (int64_t x = rect.nLeftXmm; x <= rect.nRightXmm; x += c) {
        for (int64_t y = rect.nBottomYmm; y <= rect.nTopYmm; y += c) {
            if (isCounted(map->GetCellValue(XYInt32_t{static_cast<int32_t>(x), static_cast<int32_t>(y)})))
                ++n;
        }
    }
    return n;
}

int CPlanAideForCommon::CountNoneCell(CGridMap* map, const Rectangular_t& rect) const {
    return CountInRect(map, rect, IsNoneCell);
}

int CPlanAideForCommon::CountFloorCell(CGridMap* map, const Rectangular_t& rect) const {
    return CountInRect(map, rect, IsFloorCell);
}

int CPlanAideForCommon::CountObstacleCell(CGridMap* map, const Rectangular_t& rect) const {
    return CountInRect(map, rect, IsObstacleCell);
}

// A position off the map or in an unassigned node reads 0 for all nine cells.
template <typename IsCentreCounted, typename IsNeighbourCounted>
int CPlanAideForCommon::CountAround(CGridMap* map, const XYInt32_t& pos, IsCentreCounted isCentre,
                                    IsNeighbourCounted isNeighbour) const {
    if (CellSize(map) <= 0)
        return 0;
    // Makes pos the map's current cell, which the reads below start from; the map keeps it after
    // the return.
    const bool bValid = map->SetCellPos(pos) != 0;
    int n = isCentre(bValid ? map->GetCellValue() : 0) ? 1 : 0;
    for (int d = 0; d < kDirectionCount; ++d) {
        int v = 0;
        if (bValid)
            map->GetNeighborCellValue(static_cast<Direction_t>(d), &v);
        if (isNeighbour(v))
            ++n;
    }
    return n;
}

int CPlanAideForCommon::CountNoneCell(CGridMap* map, const XYInt32_t& pos) const {
    return CountAround(map, pos, IsNoneCell, IsNoneCell);
}

int CPlanAideForCommon::CountFloorCell(CGridMap* map, const XYInt32_t& pos) const {
    return CountAround(map, pos, IsFloorCell, IsFloorCell);
}

// The centre is tested against the threshold alone, the eight neighbours with IsObstacleCell.
int CPlanAideForCommon::CountObstacleCell(CGridMap* map, const XYInt32_t& pos) const {
    return CountAround(
        map, pos, [](int v) { return v >= NAVI_CELL_THRESHOLD_OBSTACLE; }, IsObstacleCell);
}

// Leaves out the right edge, unlike CountInRect, but includes top and bottom. The whole cell value
// is replaced; cells that IsOpenForCovering rejects keep theirs.
void CPlanAideForCommon::NoneToCovered(CGridMap* map, const Rectangular_t& rect) const {
    const int c = CellSize(map);
    if (c <= 0)
        return;
    for (int64_t y = rect.nTopYmm; y >= rect.nBottomYmm; y -= c) {
        for (int64_t x = rect.nLeftXmm; x < rect.nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (IsOpenForCovering(map->GetCellValue(p)))
                map->SetCellValue(p, eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
        }
    }
}

int CPlanAideForCommon::FillScore(CGridMap* map, const XYInt32_t* neighbours) const {
    if (CellSize(map) <= 0)
        return 0;
    int n = 0;
    for (int i = 0; i < 4; ++i)
        n += FillScoreOf(map->GetCellValue(neighbours[i]));
    return n;
}

int CPlanAideForCommon::GetCountForFillingOfNonDiagnoal(CGridMap* map, int step, int x, int y) const {
    const XYInt32_t astNeighbours[4] = {{x + step, y}, {x, y + step}, {x - step, y}, {x, y - step}};
    return FillScore(map, astNeighbours);
}

int CPlanAideForCommon::GetCountForFillingOfDiagnoal(CGridMap* map, int step, int x, int y) const {
    const XYInt32_t astNeighbours[4] = {
        {x + step, y + step}, {x - step, y + step}, {x + step, y - step}, {x - step, y - step}};
    return FillScore(map, astNeighbours);
}

// Returns 1 when no rim cell has a positive potential after planning from pos, and 0 as soon as
// one has. Without a map to copy the answer is 0 too, so 0 does not prove that a way out was
// found.
int CPlanAideForCommon::CheckClosed(CGridMap* map, const XYInt32_t& pos) const {
    std::unique_ptr<CGridMap> poCopy = CopyMap(map);
    const int c = CellSize(map);
    if (poCopy == nullptr || c <= 0)
        return 0;
    Rectangular_t stRect;
    map->GetGridMapRect(&stRect);
    ExtendRect(stRect, kClosedCheckMarginMM);
    // Unexplored space is passable: only obstacles can close the robot in.
    NoneToCovered(poCopy.get(), stRect);
    int nSize = 0;
    const signed char* pcView = poCopy->GetViewingMapData(nSize);
    if (pcView != nullptr)
        AService::Log("MBGRIDMAP", pcView, nSize);
    CPathPlanner::CreateInstance(poCopy.get())->FastPlanning(&stRect, &pos, 0, 1);
    // The copy goes with this call: the planner keeps the potentials but must not keep the copy.
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(map);
    poCopy.reset();

    const PlanCellSpan_t stSpan = GetCellSpan(stRect, c);
    auto Escaped = [&](int col, int row) {
        const XYInt32_t p = stSpan.Centre(col, row);
        int nPotential = 0;
        poPlanner->GetCellPotential(&p, &nPotential);
        return nPotential > 0;
    };
    // Bottom and top rows first, then the left and right columns. A way out has to cross this rim,
    // so the cells inside need no look.
    for (int col = 0; col < stSpan.nCols; ++col) {
        if (Escaped(col, 0) || Escaped(col, stSpan.nRows - 1))
            return 0;
    }
    for (int row = 0; row < stSpan.nRows; ++row) {
        if (Escaped(0, row) || Escaped(stSpan.nCols - 1, row))
            return 0;
    }
    return 1;
}

int CPlanAideForCommon::CheckClosed(CGridMap* map, const XYThetaInt32_t& pose) const {
    return CheckClosed(map, XYInt32_t{pose.nXmm, pose.nYmm});
}

// Both end cells count, hence the + 1: -150 to 250 with 100 mm cells floors to -200 and 200, which
// makes five columns. A reversed rectangle or a cell size of 0 gives no columns and no rows.
PlanCellSpan_t CPlanAideForCommon::GetCellSpan(const Rectangular_t& rect, int cellMM) {
    PlanCellSpan_t stSpan = {0, 0, 0, 0, cellMM};
    if (cellMM <= 0)
        return stSpan;
    const int64_t nLeft = FloorToMultiple(rect.nLeftXmm, cellMM);
    const int64_t nBottom = FloorToMultiple(rect.nBottomYmm, cellMM);
    const int64_t nRight = FloorToMultiple(rect.nRightXmm, cellMM);
    const int64_t nTop = FloorToMultiple(rect.nTopYmm, cellMM);
    if (nRight < nLeft || nTop < nBottom)
        return stSpan;
    stSpan.nLeftXmm = static_cast<int32_t>(nLeft);
    stSpan.nBottomYmm = static_cast<int32_t>(nBottom);
    stSpan.nCols = static_cast<int>((nRight - nLeft) / cellMM + 1);
    stSpan.nRows = static_cast<int>((nTop - nBottom) / cellMM + 1);
    return stSpan;
}

PlanCellSpan_t CPlanAideForCommon::GetMapCellSpan(CGridMap* map, Rectangular_t* rect) {
    Rectangular_t stRect = {0, 0, 0, 0};
    const int c = CellSize(map);
    const bool bNodes = c > 0 && map->GetGridMapRect(&stRect) != 0;
    if (rect != nullptr)
        *rect = stRect;
    return bNodes ? GetCellSpan(stRect, c) : PlanCellSpan_t{0, 0, 0, 0, c};
}

// Flooring first keeps negative positions in their own cell: -130 with 100 mm cells goes to -200
// and gives -150.
XYInt32_t CPlanAideForCommon::GetCellCentre(const XYInt32_t& pos, int cellMM) {
    if (cellMM <= 0)
        return pos;
    return XYInt32_t{static_cast<int32_t>(FloorToMultiple(pos.nXmm, cellMM) + cellMM / 2),
                     static_cast<int32_t>(FloorToMultiple(pos.nYmm, cellMM) + cellMM / 2)};
}

std::unique_ptr<CGridMap> CPlanAideForCommon::CopyMap(CGridMap* map) {
    if (map == nullptr || map->GetGridMapInfo() == nullptr)
        return nullptr;
    // CopyMapData brings the cells over; if it fails, the new map is freed and the caller gets
    // null.
    std::unique_ptr<CGridMap> poCopy(new CGridMap(map));
    if (!CopyMapData(map, poCopy.get()))
        return nullptr;
    return poCopy;
}

bool CPlanAideForCommon::CopyMapData(CGridMap* from, CGridMap* to) {
    if (from == nullptr || to == nullptr)
        return false;
    int nSize = 0;
    signed char* pcData = from->GetGridMapDataBuffer(nSize);
    // A buffer of another size is refused before anything is written, so the target keeps its
    // cells on failure.
    if (pcData == nullptr || nSize != to->GetSizeofMapData())
        return false;
    to->SetCopyGridMapData(pcData, nSize);
    return true;
}
