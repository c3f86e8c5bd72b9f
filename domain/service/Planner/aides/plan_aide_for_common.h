#pragma once
// Rectangle, direction and cell operations that the planners' map operators, the trap detector
// and the sector planning share on a planning map (1-byte cells with the navigation map's
// coding). The toolbox holds nothing: callers make one on the stack or as a member.
//
// Cell classes, on the value as the map returns it (sign-extended; off the map or in an
// unassigned node it reads 0): none 0; floor 1 to 7; covered 3; obstacle any PSD, ultrasonic,
// cliff or virtual bit (a bump mark alone is no obstacle here); open for covering 0 or 1.
#include <cstdint>
#include <memory>

#include "library/geometry_types.h"
#include "library/navi_map_cells.h"

class CGridMap;

// The cells that a rectangle spans, both ends inclusive: from the cell holding left (bottom)
// to the cell holding right (top). A map's bounding rectangle spans exactly its nodes' cells.
struct PlanCellSpan_t {
    int32_t nLeftXmm;    // lower-left corner of the first cell
    int32_t nBottomYmm;  // lower-left corner of the first cell
    int nCols;           // 0 when the rectangle holds no cell
    int nRows;
    int nCellMM;

    XYInt32_t Centre(int col, int row) const {
        return XYInt32_t{nLeftXmm + col * nCellMM + nCellMM / 2, nBottomYmm + row * nCellMM + nCellMM / 2};
    }
};

class CPlanAideForCommon {
public:
    static constexpr int NEIGHBOR_STEP_MM = 100;
    static constexpr int NEAR_STEP_MM = 300;
    static constexpr int NEAR_DIAGONAL_STEP_MM = 200;
    // Fill score that closes a cell: one obstacle and three covered, or two obstacles and one
    // covered beside one other cell.
    static constexpr int FILL_SCORE = 5;

    CPlanAideForCommon() = default;
    virtual ~CPlanAideForCommon() = default;

    // Cell classes.
    static constexpr bool IsNoneCell(int value) { return value == eNAVI_CELL_UNEXPLORED; }
    static constexpr bool IsFloorCell(int value) {
        return value >= eNAVI_CELL_OBSERVED && value < NAVI_CELL_THRESHOLD_OBSTACLE;
    }
    static constexpr bool IsCoveredCell(int value) {
        return value == (eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
    }
    static constexpr bool IsObstacleCell(int value) { return NAVI_IsPlanningAidObstacle(value); }
    // Unsigned 0 or 1: a negative (bump) value never qualifies.
    static constexpr bool IsOpenForCovering(int value) {
        return value == eNAVI_CELL_UNEXPLORED || value == eNAVI_CELL_OBSERVED;
    }

    // Rectangles and points. A rectangle whose four values are all 0 is empty.
    void ExtendRect(Rectangular_t& rect, int margin) const;
    void RectIncludePos(Rectangular_t& rect, const XYInt32_t& pos) const;
    void MergeRects(Rectangular_t& rect, const Rectangular_t& other) const;
    Rectangular_t GetRectArea(const XYInt32_t& centre, int halfSize) const;
    // 1 when left - m <= x < right + m and bottom - m <= y < top + m, else 0.
    int CheckPointInRect(const Rectangular_t& rect, const XYInt32_t& pos, int margin) const;
    int CheckPointInRect(const Rectangular_t& rect, const XYThetaInt32_t& pose, int margin) const;

    // Angles in hundredths of a degree, counter-clockwise from +x; directions clockwise from +y.
    int Atan2Deg(int angle) const;  // wrapped into [-18000, 18000)
    int DirectionToDeg(Direction_t direction) const;
    Direction_t DegToDirection(int angle) const;  // each 45-degree sector holds its lower bound

    // The position one cell (100 mm), or the near position (300 mm straight, 200 mm on both
    // axes diagonally), away in `direction` taken modulo 8; a direction below -8 moves nothing.
    XYInt32_t GetNeighborCellPos(XYInt32_t pos, const signed char& direction) const;
    XYInt32_t GetNearCellPos(XYInt32_t pos, const signed char& direction) const;

    // Cells of one class in a rectangle (both bounds inclusive, one cell size apart) or in the
    // 3 x 3 cells around a position.
    int CountNoneCell(CGridMap* map, const Rectangular_t& rect) const;
    int CountFloorCell(CGridMap* map, const Rectangular_t& rect) const;
    int CountObstacleCell(CGridMap* map, const Rectangular_t& rect) const;
    int CountNoneCell(CGridMap* map, const XYInt32_t& pos) const;
    int CountFloorCell(CGridMap* map, const XYInt32_t& pos) const;
    // The centre cell counts at a signed value of 8 or more, a neighbour as an obstacle.
    int CountObstacleCell(CGridMap* map, const XYInt32_t& pos) const;

    // Every cell open for covering becomes covered: rows from the top down to the bottom, each
    // from left while x < right (the right edge column stays).
    void NoneToCovered(CGridMap* map, const Rectangular_t& rect) const;
    // Fill score of the cell at (x, y) from its four straight, or four diagonal, neighbours `step`
    // away: 1 for each covered neighbour, 2 for each obstacle.
    static constexpr int FillScoreOf(int value) {
        return IsCoveredCell(value) ? 1 : IsObstacleCell(value) ? 2 : 0;
    }
    int GetCountForFillingOfNonDiagnoal(CGridMap* map, int step, int x, int y) const;
    int GetCountForFillingOfDiagnoal(CGridMap* map, int step, int x, int y) const;
    // 1 when the free space around `pos`, unexplored cells counted as free, is ringed by
    // obstacles inside the map's rectangle widened by 500 mm; 0 when it reaches that border. The
    // path planner is left bound to `map` with the flood's potentials.
    int CheckClosed(CGridMap* map, const XYInt32_t& pos) const;
    int CheckClosed(CGridMap* map, const XYThetaInt32_t& pose) const;

    // Shared by the planning aids.
    static PlanCellSpan_t GetCellSpan(const Rectangular_t& rect, int cellMM);
    // The map's bounding rectangle (all 0 without nodes) and the cells it spans.
    static PlanCellSpan_t GetMapCellSpan(CGridMap* map, Rectangular_t* rect = nullptr);
    static XYInt32_t GetCellCentre(const XYInt32_t& pos, int cellMM);
    // A map with its own buffer holding a copy of `map`'s (same geometry and cell width).
    static std::unique_ptr<CGridMap> CopyMap(CGridMap* map);
    // Copies `from`'s buffer into `to`; false (nothing copied) when their sizes differ.
    static bool CopyMapData(CGridMap* from, CGridMap* to);

private:
    template <typename IsCounted>
    int CountInRect(CGridMap* map, const Rectangular_t& rect, IsCounted isCounted) const;
    template <typename IsCentreCounted, typename IsNeighbourCounted>
    int CountAround(CGridMap* map, const XYInt32_t& pos, IsCentreCounted isCentre,
                    IsNeighbourCounted isNeighbour) const;
    int FillScore(CGridMap* map, const XYInt32_t* neighbours) const;
};
