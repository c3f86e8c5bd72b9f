/*
 * Does the geometry and grid map work for planning a sector: it places sectors on a lattice,
 * classifies cells, finds the nearest place left to cover and edits maps to close off gaps. The
 * searches first have a CPathPlanner compute potentials from the robot's position, then scan a
 * rectangle for the lowest positive one. Building potentials also changes the map passed in, so
 * callers must hand over one that may be edited. Coordinates are in millimetres and mostly widened
 * to 64 bits, so that sums near the integer limits do not wrap.
 */
#include "Planner/sector/plan_aide_for_common_sector.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/path_planner.h"

namespace {

constexpr int kSector = CPlanAideForCommonSector::SECTOR_SIZE_MM;
// A run's first sector always ends at the top of the origin's sector row.
// A coordinate off the sector lattice snaps to the corner towards zero unless it lies within this
// of the next corner away from zero.
constexpr int kSnapSlack = 1000;
// Angles count 36000 units to a full turn, that is hundredths of a degree.
constexpr int kFullTurn = 36000;
constexpr int kHalfTurn = 18000;
// How far CheckReachableCovered4Direction looks, and how near a sector side pos must lie.
constexpr int kCoveredSearchCells = 30;
constexpr int kNearSideCells = 4;
constexpr int kFakeMapMarginMM = 400;
// A covered cell carries both flags; IsCovered compares with this whole value, so one flag alone
// does not match it.
constexpr int kCoveredValue = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;

// Division truncates towards zero, so a negative value with a remainder needs one step more: -1
// with step 3000 gives quotient 0, lowered to -1, hence -3000. Without this the sectors on both
// sides of zero would merge.
int FloorToMultiple(int64_t value, int step) {
    int64_t q = value / step;
    if (value % step != 0 && value < 0)
        --q;
    return static_cast<int>(q * step);
}

// Clamps instead of wrapping, so a rectangle side near the integer limits cannot jump to the
// opposite end.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value));
}

XYInt32_t ToXY(const XYThetaInt32_t* pos) {
    return XYInt32_t{pos->nXmm, pos->nYmm};
}

XYInt32_t Offset(XYInt32_t p, int64_t dx, int64_t dy) {
    return XYInt32_t{Saturate(p.nXmm + dx), Saturate(p.nYmm + dy)};
}

// Steps of the four axis directions, in cells.
bool AxisStep(Direction_t dir, int* dx, int* dy) {
    // Up is +y. Any other direction returns false and leaves dx and dy as they were.
    switch (dir) {
        case eDIRECTION_UP:
            *dx = 0;
            *dy = 1;
            return true;
        case eDIRECTION_RIGHT:
            *dx = 1;
            *dy = 0;
            return true;
        case eDIRECTION_DOWN:
            *dx = 0;
            *dy = -1;
            return true;
        case eDIRECTION_LEFT:
            *dx = -1;
            *dy = 0;
            return true;
        default:
            return false;
    }
}

// The order in which the local tests look at the neighbours of a cell.
constexpr Direction_t kAroundOrder[4] = {eDIRECTION_UP, eDIRECTION_DOWN, eDIRECTION_LEFT, eDIRECTION_RIGHT};

}  // namespace

CPlanAideForCommonSector::CPlanAideForCommonSector() : m_poNaviMessage(nullptr), m_poGridMap(nullptr) {}

CPlanAideForCommonSector::~CPlanAideForCommonSector() = default;

int CPlanAideForCommonSector::CellByte(CGridMap* map, XYInt32_t p) {
    return NAVI_CellByte(map->GetCellValue(p));
}

bool CPlanAideForCommonSector::IsUncovered(int cellByte) {
    return NAVI_IsPlannerUnexplored(cellByte);
}

bool CPlanAideForCommonSector::IsCovered(int cellByte) {
    return cellByte == eNAVI_CELL_PASSABLE || cellByte == kCoveredValue;
}

// Relies on the order of the cell values: everything from the sill threshold upwards stops a
// straight walk.
bool CPlanAideForCommonSector::IsBlocking(int cellByte) {
    return cellByte >= NAVI_CELL_THRESHOLD_SILL;
}

// Starting from 0 makes a cell for which the planner writes nothing count as unreached, since the
// searches accept positive potentials only.
int CPlanAideForCommonSector::CellPotential(CPathPlanner* planner, XYInt32_t p) {
    int nPotential = 0;
    planner->GetCellPotential(&p, &nPotential);
    return nPotential;
}

// Sectors are closed at the left and bottom and open at the right and top, so a position on a
// shared border belongs to the sector to its right or above. For x = -500 the sector runs from
// -3000 to 0.
void CPlanAideForCommonSector::GetQuantizedSector(Rectangular_t* out, const XYThetaInt32_t* pos) {
    out->nLeftXmm = FloorToMultiple(pos->nXmm, kSector);
    out->nBottomYmm = FloorToMultiple(pos->nYmm, kSector);
    out->nRightXmm = Saturate(static_cast<int64_t>(out->nLeftXmm) + kSector);
    out->nTopYmm = Saturate(static_cast<int64_t>(out->nBottomYmm) + kSector);
}

// Like GetQuantizedSector, except that the bottom is the robot's own y, so the height varies from
// 1 mm to a full sector. A start at y = 1200 gives 1200 to 3000, and one at y = -500 gives -500 to
// 0.
void CPlanAideForCommonSector::GetInitQuantizedSector(Rectangular_t* out, const XYThetaInt32_t* pos) {
    out->nLeftXmm = FloorToMultiple(pos->nXmm, kSector);
    out->nRightXmm = Saturate(static_cast<int64_t>(out->nLeftXmm) + kSector);
    out->nBottomYmm = pos->nYmm;
    // The top of the robot's own sector: 3000 for a start on the first row of sectors, and a
    // valid rectangle for a start further up (a reused map) or below the origin.
    out->nTopYmm = Saturate(static_cast<int64_t>(FloorToMultiple(pos->nYmm, kSector)) + kSector);
}

// Numbers sectors row by row from the grid origin, using the left and bottom sides. Snapping is
// needed because an initial sector's bottom can lie off the lattice. The result is unique only for
// corners inside the grid.
int CPlanAideForCommonSector::GetSectorIndex(const Rectangular_t* rect) {
    auto Snap = [](int64_t v) -> int64_t {
        if (v % kSector == 0)
            return v;
        // With 3000 mm sectors, 1200 becomes 2200 and snaps to 0, while 2500 becomes 3500 and
        // snaps to 3000. Negative values mirror this: -2500 snaps to -3000.
        return v > 0 ? (v + kSnapSlack) / kSector * kSector : (v - kSnapSlack) / kSector * kSector;
    };
    const int64_t nLeft = Snap(rect->nLeftXmm);
    const int64_t nBottom = Snap(rect->nBottomYmm);
    return static_cast<int>((nLeft - SECTOR_GRID_ORIGIN_MM) / kSector +
                            (nBottom - SECTOR_GRID_ORIGIN_MM) / kSector * SECTOR_GRID_DIM);
}

// Returns 0 with an unchanged copy when pos is already inside, otherwise 1 with only the sides
// that pos has passed moved beyond it.
int CPlanAideForCommonSector::GetRectIncludingPos(Rectangular_t* out, const Rectangular_t* rect,
                                                  const XYThetaInt32_t* pos, int n) {
    *out = *rect;
    const int x = pos->nXmm;
    const int y = pos->nYmm;
    if (rect->nLeftXmm <= x && x < rect->nRightXmm && rect->nBottomYmm <= y && y < rect->nTopYmm)
        return 0;
    // The margin grows with n. For a right side of 3000, x = 3000 and n = 1 it is 200, and the
    // side moves to 3200; x on the right side already counts as outside.
    const int64_t m = 100 + 100 * static_cast<int64_t>(n);
    if (x < rect->nLeftXmm)
        out->nLeftXmm = Saturate(x - m);
    if (x >= rect->nRightXmm)
        out->nRightXmm = Saturate(x + m);
    if (y < rect->nBottomYmm)
        out->nBottomYmm = Saturate(y - m);
    if (y >= rect->nTopYmm)
        out->nTopYmm = Saturate(y + m);
    return 1;
}

// Builds a square around pos whose side is twice half.
void CPlanAideForCommonSector::GetFakeRect(Rectangular_t* out, const XYThetaInt32_t* pos, int half) {
    out->nLeftXmm = Saturate(static_cast<int64_t>(pos->nXmm) - half);
    out->nRightXmm = Saturate(static_cast<int64_t>(pos->nXmm) + half);
    out->nBottomYmm = Saturate(static_cast<int64_t>(pos->nYmm) - half);
    out->nTopYmm = Saturate(static_cast<int64_t>(pos->nYmm) + half);
}

// A positive margin widens the rectangle on all four sides and a negative one shrinks it. The
// right and top limits stay exclusive either way.
bool CPlanAideForCommonSector::CheckPointInRect(const Rectangular_t* rect, const XYInt32_t* point,
                                                int margin) {
    const int64_t x = point->nXmm;
    const int64_t y = point->nYmm;
    return static_cast<int64_t>(rect->nLeftXmm) - margin <= x &&
           x < static_cast<int64_t>(rect->nRightXmm) + margin &&
           static_cast<int64_t>(rect->nBottomYmm) - margin <= y &&
           y < static_cast<int64_t>(rect->nTopYmm) + margin;
}

bool CPlanAideForCommonSector::CheckPointInRect(const Rectangular_t* rect, const XYThetaInt32_t* point,
                                                int margin) {
    const XYInt32_t p = ToXY(point);
    return CheckPointInRect(rect, &p, margin);
}

// Compares each axis separately, so the vicinity is a square with its border included: with d =
// 100, an offset of 100 on both axes still counts.
bool CPlanAideForCommonSector::CheckVicinity(const XYThetaInt32_t* a, const XYThetaInt32_t* b, int d) {
    return std::llabs(static_cast<int64_t>(a->nXmm) - b->nXmm) <= d &&
           std::llabs(static_cast<int64_t>(a->nYmm) - b->nYmm) <= d;
}

// Gives 1, 2, 4 or 8 for n from 0 to 3, and 1 for anything else.
int CPlanAideForCommonSector::GetPow(int n) {
    return n >= 0 && n <= 3 ? 1 << n : 1;
}

// Wraps an angle into -18000 up to but not including 18000. For 27000 the shifted value 45000
// leaves 9000, and the result is -9000; exactly 18000 becomes -18000.
int CPlanAideForCommonSector::GetAtan2Deg(int angle) {
    int64_t a = (static_cast<int64_t>(angle) + kHalfTurn) % kFullTurn;
    // The remainder of a negative number is negative or zero, so it is lifted into the range of
    // one turn before shifting back.
    if (a < 0)
        a += kFullTurn;
    return static_cast<int>(a - kHalfTurn);
}

// Signed shortest turn from b to a. With a = 17000 and b = -17000 the plain difference is 34000,
// which wraps to -2000. Taking the remainder first makes the value fit an int.
int CPlanAideForCommonSector::GetAngleNearDiff(int a, int b) {
    const int64_t d = static_cast<int64_t>(a) - GetAtan2Deg(b);
    return GetAtan2Deg(static_cast<int>(d % kFullTurn));
}

// Walks cell by cell from pos until it meets a covered cell (1), a blocking cell or the limit (0).
// The walk passes over all other cells, and pos itself is tested first, so a covered start returns
// 1 at once.
int CPlanAideForCommonSector::CheckReachable(CGridMap* map, const XYInt32_t* pos, const Rectangular_t* rect,
                                             Direction_t dir) {
    int dx = 0;
    int dy = 0;
    const int c = map->GetSizeCellMM();
    // Any other direction would never leave the rectangle.
    if (!AxisStep(dir, &dx, &dy) || c <= 0)
        return 0;
    // The limits lie one cell outside the rectangle, so a covered cell just across a side still
    // counts.
    const int64_t nLeft = static_cast<int64_t>(rect->nLeftXmm) - c;
    const int64_t nRight = static_cast<int64_t>(rect->nRightXmm) + c;
    const int64_t nBottom = static_cast<int64_t>(rect->nBottomYmm) - c;
    const int64_t nTop = static_cast<int64_t>(rect->nTopYmm) + c;
    for (int64_t x = pos->nXmm, y = pos->nYmm;; x += dx * c, y += dy * c) {
        if (x < nLeft || x >= nRight || y < nBottom || y >= nTop)
            return 0;
        const int v = CellByte(map, XYInt32_t{static_cast<int32_t>(x), static_cast<int32_t>(y)});
        if (IsBlocking(v))
            return 0;
        if (IsCovered(v))
            return 1;
    }
}

// A cell may be filled when covered ground encloses it on two opposite sides, vertically or
// horizontally. Covered cells on two adjacent sides, such as up and left, are not enough.
bool CPlanAideForCommonSector::CheckFilledPossible(CGridMap* map, const Rectangular_t* rect,
                                                   const XYInt32_t* pos) {
    return (CheckReachable(map, pos, rect, eDIRECTION_UP) == 1 &&
            CheckReachable(map, pos, rect, eDIRECTION_DOWN) == 1) ||
           (CheckReachable(map, pos, rect, eDIRECTION_LEFT) == 1 &&
            CheckReachable(map, pos, rect, eDIRECTION_RIGHT) == 1);
}

// Writes to out only when it returns 1. If several neighbours are uncovered, the first in
// kAroundOrder wins. The map's cursor is left moved, so callers must not count on its earlier
// place.
int CPlanAideForCommonSector::CheckUncoveredAround(XYInt32_t* out, CGridMap* map, const XYInt32_t* pos,
                                                   const Rectangular_t*) {
    // Off the map the cursor would keep its last cell.
    if (map->SetCellPos(*pos) == 0)
        return 0;
    for (Direction_t dir : kAroundOrder) {
        int v = 0;
        if (map->GetNeighborCellValue(dir, &v) == 0 || !IsUncovered(NAVI_CellByte(v)))
            continue;
        map->MoveCell(dir);
        map->GetCellPos(out);
        return 1;
    }
    return 0;
}

// Looks at the four direct neighbours only and takes the first that is covered and also reached by
// the planner, so potentials must have been computed beforehand. On failure out is not written.
int CPlanAideForCommonSector::CheckReachableCovered4DirectionFast(XYInt32_t* out, CGridMap* map,
                                                                  CPathPlanner* planner,
                                                                  const XYInt32_t* pos) {
    const int c = map->GetSizeCellMM();
    for (Direction_t dir : kAroundOrder) {
        int dx = 0;
        int dy = 0;
        AxisStep(dir, &dx, &dy);
        const XYInt32_t p = Offset(*pos, static_cast<int64_t>(dx) * c, static_cast<int64_t>(dy) * c);
        // SetCellPos must come first, because GetCellValue without an argument reads the cell at
        // the cursor.
        if (map->SetCellPos(p) == 0 || !IsCovered(NAVI_CellByte(map->GetCellValue())) ||
            CellPotential(planner, p) <= 0)
            continue;
        *out = p;
        return 1;
    }
    return 0;
}

// Searches outwards from pos along the nearby side of the rectangle: horizontally near the top or
// bottom, vertically near the left or right, and both ways near a corner. If no side is near,
// nothing is examined and the result is 0.
int CPlanAideForCommonSector::CheckReachableCovered4Direction(XYInt32_t* out, CGridMap* map,
                                                              const Rectangular_t* rect,
                                                              const XYInt32_t* pos) {
    const int64_t c = map->GetSizeCellMM();
    const int64_t x = pos->nXmm;
    const int64_t y = pos->nYmm;
    const int64_t nNear = kNearSideCells * c;
    const bool bNearH = std::llabs(y - rect->nTopYmm) <= nNear || std::llabs(y - rect->nBottomYmm) <= nNear;
    const bool bNearV = std::llabs(x - rect->nRightXmm) <= nNear || std::llabs(x - rect->nLeftXmm) <= nNear;
    auto Covered = [&](int64_t px, int64_t py) {
        const XYInt32_t p = {Saturate(px), Saturate(py)};
        if (!IsCovered(CellByte(map, p)))
            return false;
        *out = p;
        return true;
    };
    // The first pass tests pos itself. With 50 mm cells a side is near within 200 mm and the
    // search extends 29 * 50 = 1450 mm each way. At equal distance right goes before left, and
    // both before up and down.
    for (int64_t k = 0; k < kCoveredSearchCells; ++k) {
        const int64_t d = k * c;
        if (bNearH && x + d < rect->nRightXmm && Covered(x + d, y))
            return 1;
        if (bNearH && x - d >= rect->nLeftXmm && Covered(x - d, y))
            return 1;
        if (bNearV && y + d < rect->nTopYmm && Covered(x, y + d))
            return 1;
        if (bNearV && y - d >= rect->nBottomYmm && Covered(x, y - d))
            return 1;
    }
    return 0;
}

// Shared preparation for both potential builders, run before they create the planner. Both edits
// go into the caller's map: observed-only cells in rect turn unexplored, and the cell under pos
// becomes passable whatever it held.
void CPlanAideForCommonSector::PrepareMapPotential(CGridMap* map, const Rectangular_t* rect,
                                                   const XYThetaInt32_t* pos, Rectangular_t* region,
                                                   XYInt32_t* origin) {
    *origin = ToXY(pos);
    SetExploredOnlyToNoneInRect(map, rect);
    map->SetCellValue(*origin, eNAVI_CELL_PASSABLE);
    CPathPlanner::GetRectangularIncludingPosition(region, rect, origin, 0);
}

// The planning map has to be initialised before the wave runs over it. flag reaches the planner
// inverted, so true is passed as 0. The searches here use the returned planner without deleting
// it.
CPathPlanner* CPlanAideForCommonSector::GetMapPotential(CGridMap* map, const Rectangular_t* rect,
                                                        const XYThetaInt32_t* pos, int option, bool flag) {
    Rectangular_t stRegion;
    XYInt32_t stOrigin;
    PrepareMapPotential(map, rect, pos, &stRegion, &stOrigin);
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(map);
    poPlanner->InitializePlanningMap(&stRegion, option, 1, flag ? 0 : 1);
    poPlanner->WavePlanningMap(&stRegion, &stOrigin);
    return poPlanner;
}

// Same preparation and inverted flag as GetMapPotential, but one FastPlanning call replaces the
// separate initialise and wave steps.
CPathPlanner* CPlanAideForCommonSector::GetMapPotentialFast(CGridMap* map, const Rectangular_t* rect,
                                                            const XYThetaInt32_t* pos, int option,
                                                            bool flag) {
    Rectangular_t stRegion;
    XYInt32_t stOrigin;
    PrepareMapPotential(map, rect, pos, &stRegion, &stOrigin);
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(map);
    poPlanner->FastPlanning(&stRegion, &stOrigin, option, flag ? 0 : 1);
    return poPlanner;
}

// Finds the reached cell with the lowest potential that has an uncovered neighbour and returns
// that neighbour, not the cell. Gives 1 on success and -1, with out untouched, when there is none.
int CPlanAideForCommonSector::GetClosestUncoveredCell(XYInt32_t* out, CGridMap* map,
                                                      const XYThetaInt32_t* pos, const Rectangular_t* rect,
                                                      bool flag) {
    const int c = map->GetSizeCellMM();
    CPathPlanner* poPlanner = GetMapPotential(map, rect, pos, 1, flag);
    if (c <= 0)
        return -1;
    int nBest = INT_MAX;
    // The scan stays a cell or more inside each side, so the neighbours it reports remain within
    // rect. For 0 to 3000 with 50 mm cells it runs from 50 to 2900, with neighbours from 0 to
    // 2950.
    for (int64_t y = static_cast<int64_t>(rect->nBottomYmm) + c; y < static_cast<int64_t>(rect->nTopYmm) - c;
         y += c) {
        for (int64_t x = static_cast<int64_t>(rect->nLeftXmm) + c;
             x < static_cast<int64_t>(rect->nRightXmm) - c; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            const int nPotential = CellPotential(poPlanner, p);
            XYInt32_t stUncovered;
            // A potential below 1 means unreached. The strict comparison keeps the first of equal
            // candidates, here the lowest row and then the leftmost, and spares the neighbour
            // lookup for cells that cannot improve the result.
            if (nPotential >= 1 && nPotential < nBest &&
                CheckUncoveredAround(&stUncovered, map, &p, rect) == 1) {
                nBest = nPotential;
                *out = stUncovered;
            }
        }
    }
    return nBest == INT_MAX ? -1 : 1;
}

// Applies the same test as GetClosestUncoveredCell but returns the reached cell itself, so the
// goal is a place beside the uncovered one.
int CPlanAideForCommonSector::GetClosestCoveredCell(XYInt32_t* out, CGridMap* map, const XYThetaInt32_t* pos,
                                                    const Rectangular_t* rect, bool flag) {
    const int c = map->GetSizeCellMM();
    CPathPlanner* poPlanner = GetMapPotential(map, rect, pos, 1, flag);
    if (c <= 0)
        return -1;
    int nBest = INT_MAX;
    // This scan includes the sides and runs from the top down, so on equal potential the highest
    // row wins, then the leftmost cell.
    for (int64_t y = rect->nTopYmm; y >= rect->nBottomYmm; y -= c) {
        for (int64_t x = rect->nLeftXmm; x <= rect->nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            const int nPotential = CellPotential(poPlanner, p);
            XYInt32_t stUncovered;
            if (nPotential >= 1 && nPotential < nBest &&
                CheckUncoveredAround(&stUncovered, map, &p, rect) == 1) {
                nBest = nPotential;
                *out = p;
            }
        }
    }
    return nBest == INT_MAX ? -1 : 1;
}

// Edits the map while scanning it from the bottom up and left to right. A cell just filled counts
// as covered for those after it, so one filling can make the next possible and the scan order
// affects the result.
void CPlanAideForCommonSector::FillCoveredToFakeMap(CGridMap* map, const Rectangular_t* rect,
                                                    const Rectangular_t*, const XYThetaInt32_t*) {
    const int c = map->GetSizeCellMM();
    if (c <= 0)
        return;
    for (int64_t y = rect->nBottomYmm; y < rect->nTopYmm; y += c) {
        for (int64_t x = rect->nLeftXmm; x < rect->nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (IsUncovered(CellByte(map, p)) && CheckFilledPossible(map, rect, &p))
                map->SetCellValue(p, kCoveredValue);
        }
    }
}

// Turns every uncovered cell in rect into an obstacle, reached or not; the overload with a target
// fills only cells the planner reached.
void CPlanAideForCommonSector::FillObstacleToFakeMap(CGridMap* map, const Rectangular_t* rect) {
    const int c = map->GetSizeCellMM();
    if (c <= 0)
        return;
    for (int64_t y = rect->nBottomYmm; y < rect->nTopYmm; y += c) {
        for (int64_t x = rect->nLeftXmm; x < rect->nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (IsUncovered(CellByte(map, p)))
                map->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
        }
    }
}

// Fills uncovered cells of target that are connected to the robot. Potentials are computed over
// area, but cells are filled in target only. Even when nothing gets filled, the preparation has
// already edited the map.
void CPlanAideForCommonSector::FillObstacleToFakeMap(CGridMap* map, const Rectangular_t* area,
                                                     const Rectangular_t* target, const XYThetaInt32_t* pos) {
    const int c = map->GetSizeCellMM();
    CPathPlanner* poPlanner = GetMapPotentialFast(map, area, pos, 0, false);
    if (c <= 0)
        return;
    auto InTarget = [&](int64_t x, int64_t y) {
        return x >= target->nLeftXmm && x < target->nRightXmm && y >= target->nBottomYmm &&
               y < target->nTopYmm;
    };
    bool bFound = false;
    int64_t nStartX = 0;
    int64_t nStartY = 0;
    for (int64_t y = target->nBottomYmm; y < target->nTopYmm && !bFound; y += c) {
        for (int64_t x = target->nLeftXmm; x < target->nRightXmm; x += c) {
            // The fill starts at the first cell with a potential of exactly 1, in rows from the
            // bottom. Without such a cell in target nothing is filled.
            if (CellPotential(poPlanner, XYInt32_t{static_cast<int32_t>(x), static_cast<int32_t>(y)}) == 1) {
                bFound = true;
                nStartX = x;
                nStartY = y;
                break;
            }
        }
    }
    if (!bFound)
        return;
    constexpr int kQuadrants[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // Spreads from the start cell into four quadrants, each including the start row and column.
    // Cells on those lines are visited again, but once filled they are no longer uncovered.
    for (const auto& q : kQuadrants) {
        for (int64_t y = nStartY; InTarget(nStartX, y); y += q[1] * c) {
            for (int64_t x = nStartX; InTarget(x, y); x += q[0] * c) {
                const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
                // A zero potential ends this row only. Later rows begin again at the start column,
                // so one whose start column is unreached adds nothing, even if cells further along
                // are reached.
                if (CellPotential(poPlanner, p) == 0)
                    break;
                if (IsUncovered(CellByte(map, p)))
                    map->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
            }
        }
    }
}

// Copies the part of src around rect into dst, with a 400 mm border so that walks leaving the
// rectangle still meet real cells: 0 to 3000 is read from -400 to 3400.
void CPlanAideForCommonSector::MakeFakeMap(CGridMap* dst, CGridMap* src, const Rectangular_t* rect) {
    const int c = src->GetSizeCellMM();
    if (c <= 0)
        return;
    for (int64_t y = static_cast<int64_t>(rect->nBottomYmm) - kFakeMapMarginMM;
         y <= static_cast<int64_t>(rect->nTopYmm) + kFakeMapMarginMM; y += c) {
        for (int64_t x = static_cast<int64_t>(rect->nLeftXmm) - kFakeMapMarginMM;
             x <= static_cast<int64_t>(rect->nRightXmm) + kFakeMapMarginMM; x += c) {
            const XYInt32_t p = {Saturate(x), Saturate(y)};
            const int v = src->GetCellValue(p);
            // Lower values are skipped rather than written, so dst keeps its own content there and
            // should start out empty if an exact extract is wanted.
            if (NAVI_CellByte(v) >= eNAVI_CELL_PASSABLE)
                dst->SetCellValue(p, v);
        }
    }
}

namespace {

// Rounds down like FloorToMultiple but returns the quotient: -1 with step 50 is cell -1, not cell
// 0.
int64_t FloorDivide(int64_t value, int64_t step) {
    const int64_t q = value / step;
    return value % step != 0 && value < 0 ? q - 1 : q;
}

// The same as visiting every position of the rectangle cell by cell, but reading the map node by
// node: a planning step calls this for every wave, and looking each cell up is most of its time.
// False when the map's layout does not allow it (the caller then visits the positions).
bool SetObservedToUnexploredByNodes(CGridMap* map, const Rectangular_t& rect) {
    const GridMapInfo_t* h = map->GetGridMapInfo();
    if (h == nullptr || h->nSzCellByte != 1 || h->nSzCellmm <= 0)
        return false;
    const int64_t c = h->nSzCellmm;
    const int64_t nHalf = static_cast<int64_t>(h->nSzNodemm) * h->nDimSzLUT / 2;
    // Nodes must span exactly their cells and the table's corner must lie on a cell border, or the
    // column and row arithmetic below would pick wrong cells. The position limit must also lie
    // within the table.
    if (h->nSzNodemm != h->nDimCellInNode * c || nHalf % c != 0 || h->nLimitPosLUTmm > nHalf)
        return false;
    // An inverted rectangle has no positions to visit, so the work counts as done and the caller
    // skips its own loop.
    if (rect.nRightXmm < rect.nLeftXmm || rect.nTopYmm < rect.nBottomYmm)
        return true;
    // The positions visited are left + i c and bottom + j c; position i lies in cell column
    // colLeft + i counted from the look-up table's lower-left corner.
    const int64_t nColLeft = FloorDivide(rect.nLeftXmm + nHalf, c);
    const int64_t nRowBottom = FloorDivide(rect.nBottomYmm + nHalf, c);
    // Both ends are visited, hence the + 1: 0 to 3000 in 50 mm steps makes 61 columns.
    const int64_t nCols = (static_cast<int64_t>(rect.nRightXmm) - rect.nLeftXmm) / c + 1;
    const int64_t nRows = (static_cast<int64_t>(rect.nTopYmm) - rect.nBottomYmm) / c + 1;
    const int64_t nLimit = h->nLimitPosLUTmm;
    const int nDim = h->nDimCellInNode;
    const int nNodes = map->GetNumberofNode();
    for (int n = 0; n < nNodes; ++n) {
        const GridMapNode_t* pstNode = map->GetNode(n);
        const signed char* pcCells = map->GetCellBuffer(n);
        if (pstNode == nullptr || pcCells == nullptr)
            continue;
        // Column and row of the node's first cell relative to the rectangle's; negative when the
        // node begins left of it or below it.
        const int64_t nCol0 = (pstNode->nPosXmm + nHalf) / c - nColLeft;
        const int64_t nRow0 = (pstNode->nPosYmm + nHalf) / c - nRowBottom;
        if (nCol0 >= nCols || nRow0 >= nRows || nCol0 + nDim <= 0 || nRow0 + nDim <= 0)
            continue;
        // The node's cells row by row, those inside the rectangle only, in the order of the cells.
        const int nFirst = static_cast<int>(std::max<int64_t>(0, -nCol0));
        // Clips the node to the rectangle's columns. With 10 cells per node and 61 columns, a node
        // at column -3 uses cells 3 to 9, and one at column 55 uses cells 0 to 5.
        const int nEnd = static_cast<int>(std::min<int64_t>(nDim, nCols - nCol0));
        for (int r = 0; r < nDim; ++r) {
            const int64_t j = nRow0 + r;
            if (j < 0 || j >= nRows)
                continue;
            const int64_t y = rect.nBottomYmm + j * c;
            for (int k = nFirst; k < nEnd; ++k) {
                if (NAVI_CellByte(pcCells[r * nDim + k]) != eNAVI_CELL_OBSERVED)
                    continue;
                // Converts back to the position the cell by cell loop would visit, which may lie
                // anywhere within the cell, not just at its corner.
                const int64_t x = rect.nLeftXmm + (nCol0 + k) * c;
                if (x <= -nLimit || x >= nLimit || y <= -nLimit || y >= nLimit)
                    continue;
                // Only the reading bypasses the map's lookup; the write still goes through
                // SetCellValue.
                map->SetCellValue(XYInt32_t{static_cast<int32_t>(x), static_cast<int32_t>(y)},
                                  eNAVI_CELL_UNEXPLORED);
            }
        }
    }
    return true;
}

}  // namespace

// Resets cells that were merely observed to unexplored, so the searches treat them as still to be
// covered. Unlike the fill methods, it includes the right and top sides.
void CPlanAideForCommonSector::SetExploredOnlyToNoneInRect(CGridMap* map, const Rectangular_t* rect) {
    const int c = map->GetSizeCellMM();
    if (c <= 0)
        return;
    // The node version returns false before it has changed any cell, so the loop below starts from
    // an untouched map.
    if (c == map->GetGridMapInfo()->nSzCellmm && SetObservedToUnexploredByNodes(map, *rect))
        return;
    for (int64_t y = rect->nBottomYmm; y <= rect->nTopYmm; y += c) {
        for (int64_t x = rect->nLeftXmm; x <= rect->nRightXmm; x += c) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (CellByte(map, p) == eNAVI_CELL_OBSERVED)
                map->SetCellValue(p, eNAVI_CELL_UNEXPLORED);
        }
    }
}

// Sends the points in runs of at most MAP_EDIT_RUN. Returns 0 when there is nothing to send or no
// message object, 1 when all runs went out, and -1 when at least one failed.
int CPlanAideForCommonSector::SetCellPropertyForcibly(XYInt32_t* points, int count, int value) {
    // A negative count or a missing list has nothing to send either.
    if (count <= 0 || points == nullptr || m_poNaviMessage == nullptr)
        return 0;
    int nResult = 1;
    for (int i = 0; i < count; i += MAP_EDIT_RUN) {
        // The last run carries the remainder: a count of two full runs plus 5 sends three
        // messages, the third with 5 points.
        const int nRun = count - i < MAP_EDIT_RUN ? count - i : MAP_EDIT_RUN;
        // A failed run does not stop the loop, so after -1 some of the points may still have been
        // sent.
        if (m_poNaviMessage->SendMapEdit(points + i, value, nRun) < 0)
            nResult = -1;
    }
    return nResult;
}
