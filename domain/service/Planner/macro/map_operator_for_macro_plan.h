#pragma once
// The grid-map work of the macro planner on its planning map (1-byte cells with the navigation
// map's coding): the area that the robot's covered track outlines, closed towards the origin;
// the reshaping of a map into that area (obstacles outside, unexplored inside, the outline made
// passable); the nearest unexplored floor; the direction in which the lanes advance; and the
// middle of the reachable area for a resumed run. The planner makes one operator per task; the
// operator keeps no map, only the extents of its last outline extraction.
//
// Positions are cell corners: the outline holds the lower-left corners of its cells, so that
// rows and columns of the outline match by exact comparison.
#include <vector>

#include "library/geometry_types.h"

class CGridMap;
class CPathPlanner;

class CMapOperatorForMacroPlan {
public:
    enum eSearchingAxis_t {
        eSEARCHING_AXIS_X = 1,  // lanes advance along x
        eSEARCHING_AXIS_Y = 2,  // lanes advance along y
    };
    // Lane codes: 1 towards larger x, 2 smaller x, 3 larger y, 4 smaller y.
    static constexpr int DIRECTION_PLUS_X = 1;
    static constexpr int DIRECTION_MINUS_X = 2;
    static constexpr int DIRECTION_PLUS_Y = 3;
    static constexpr int DIRECTION_MINUS_Y = 4;
    // Where the closing line of the outline ends unless the caller names its origin.
    static constexpr int DEFAULT_ORIGIN_X_MM = 550;
    static constexpr int DEFAULT_ORIGIN_Y_MM = 50;
    // Width of the obstacle frame around the area.
    static constexpr int FRAME_MM = 1000;

    CMapOperatorForMacroPlan() = default;
    virtual ~CMapOperatorForMacroPlan() = default;

    int Initialize() { return 0; }
    int Finalize() { return 0; }

    // Area and map shaping.
    // Corners of the covered cells' bounding box (minima snapped down, maxima up plus one
    // cell): 1, or 0 with fewer than two covered cells or without nodes.
    int FindMinMaxAxisWithCovered(CGridMap* map, XYThetaInt32_t pose, XYThetaInt32_t* min,
                                  XYThetaInt32_t* max);
    // Closes the track with a line of covered cells from the robot to `origin`, takes the
    // outermost covered or sill cells of every row and column of `rect` as the outline, and
    // rebuilds `map` as the area. Keeps the largest row width and column height.
    void GetMacroAreaPointsWithCovered(CGridMap* map, XYThetaInt32_t robotPose, Rectangular_t rect,
                                       std::vector<XYInt32_t>* points,
                                       XYInt32_t origin = {DEFAULT_ORIGIN_X_MM, DEFAULT_ORIGIN_Y_MM});
    // Cells of `rect` left of and beyond each row's outline (and below and above each column's)
    // become obstacles, then the frame around `rect`.
    void FillObstaclesOuterPolygonMacroArea(CGridMap* map, Rectangular_t rect, const XYInt32_t* points,
                                            int count);
    void SetPsdProperty(CGridMap* map, Rectangular_t rect);
    // Non-obstacle cells between each row's (column's) outline ends become unexplored.
    void FillNoneInnerPolygonMacroArea(CGridMap* map, Rectangular_t rect, const XYInt32_t* points, int count);
    // The outline cells become passable (2).
    void FillCoveredInPolygonMacroPoints(CGridMap* map, Rectangular_t rect, const XYInt32_t* points,
                                         int count);
    // On a fresh navigation-map copy: the outside becomes obstacle again, except floor that the
    // robot has covered or made passable there; `rect` is widened to hold the robot first.
    void FillObstaclesOuterPolygonMacroAreaExceptCoveredProperty(CGridMap* map, Rectangular_t rect,
                                                                 XYThetaInt32_t robotPose,
                                                                 const XYInt32_t* points, int count);
    int GetRectIncludingPos(Rectangular_t* out, const Rectangular_t* rect, const XYThetaInt32_t* pose);
    // The outline's x span on row `y` (y span on column `x`): -1, -1 without a point on it.
    // Without an outline both stay unchanged. The result tells whether the line has a point.
    bool FindMinMaxOfXmmOnPolygonMacroArea(const XYInt32_t* points, int count, int y, int* min, int* max);
    bool FindMinMaxOfYmmOnPolygonMacroArea(const XYInt32_t* points, int count, int x, int* min, int* max);

    // Searches.
    // Breadth-first from the robot over floor to the first reached cell beside unexplored floor
    // (single unexplored cells walled in are no targets): 1 and the cell, or 0.
    int FindClosestCellWithNoneProperty(CGridMap* map, XYThetaInt32_t robotPose, int* x, int* y);
    // Which way the lanes advance along x through (x, y) on the outline's row span min..max:
    // towards the side with more unexplored cells, or with fewer covered and obstacle cells.
    int FindMacroDirectionParallelToXAxis(CGridMap* map, int x, int y, int min, int max);
    int FindMacroDirectionParallelToYAxis(CGridMap* map, int x, int y, int min, int max);
    // The outline's y span on the outline column nearest to `x` (x span on the row nearest to
    // `y`); unchanged when there is none.
    void GetMinMaxOfYParallelToXAxis(int x, const XYInt32_t* points, int count, int* min, int* max);
    void GetMinMaxOfXParallelToYAxis(int y, const XYInt32_t* points, int count, int* min, int* max);
    // X when the outline's largest column height exceeds its largest row width, else Y.
    int GetStartSearchingAxisForMacro();
    int CalculateDistTwoPoints(XYInt32_t a, XYInt32_t b);
    // 1 when the cell halfway from a to b is covered.
    int IsValidForMacroPoints(CGridMap* map, XYInt32_t a, XYInt32_t b);

    // Resume support.
    // The area as covered cells on `map`: its outline and every cell that covered cells enclose
    // in all four directions inside `rect`.
    void GetMacroAreaFilled(CGridMap* map, const Rectangular_t& rect, const XYInt32_t* points,
                            const int& count);
    void FillCoveredMacroArea(CGridMap* map, const Rectangular_t& rect);
    int CheckReachable(CGridMap* map, const XYInt32_t& pos, const Rectangular_t& rect, Direction_t dir);
    // Cells from `pos` on in `dir` that the last flood did not find blocked.
    int GetLengthReachable(CPathPlanner* planner, CGridMap* map, const XYInt32_t& pos, Direction_t dir);
    // The reachable cell of the filled area inside `rect` with the largest product of its four
    // reachable lengths: 1 and the cell, or 0.
    int GetMidstPosition(XYInt32_t* out, CGridMap* planningMap, CGridMap* filledMap,
                         const Rectangular_t& rect, const XYThetaInt32_t& robotPose);

    // Recovery and inspection, outside the planner's event graph.
    // 0 when `pos` lies within the outline's span on its row or column, 1 when it is outside.
    int CheckOutOfRangeForMacroPointsArea(CGridMap* map, const Rectangular_t& rect, const XYInt32_t* points,
                                          int count, XYInt32_t pos);
    // The outline point (the cell of `rect`) of value covered or unexplored nearest to `pos`;
    // (-1, -1) when there is none.
    XYInt32_t GetNearestPointToMacroAreaPoints(CGridMap* map, const XYInt32_t* points, int count,
                                               XYInt32_t pos);
    XYInt32_t GetNearestPointToMacroRect(CGridMap* map, const Rectangular_t& rect, XYInt32_t pos);
    // Unexplored cells between an obstacle and floor become covered; the number changed.
    int FillCellsCloseToObstacle(CGridMap* map);
    // Unexplored cells beside floor: the frontier of the area.
    int CountCellsWithNonePropertyNearCoveredCells(CGridMap* map);
    // The nearest cell reachable from `from` on the row (column) through `at`, within `range`
    // cells: 1 and its x (y), or 0.
    int FindReachableCellAlongXAxis(CGridMap* map, XYThetaInt32_t from, XYThetaInt32_t at, int* out,
                                    int range);
    int FindReachableCellAlongYAxis(CGridMap* map, XYThetaInt32_t from, XYThetaInt32_t at, int* out,
                                    int range);
    // `rect` becomes unexplored inside a border of passable cells.
    void SetNoneProperty(CGridMap* map, const Rectangular_t& rect, XYThetaInt32_t pose);
    // The lane code towards the nearer of a and b from v.
    int FindMacroStartDirectionParallelToXAxis(int v, int a, int b);
    int FindMacroStartDirectionParallelToYAxis(int v, int a, int b);
    // The extent of the unexplored cells of `rect`: 1, or 0 with fewer than two.
    int FindMinMaxAxisWithNone(CGridMap* map, XYThetaInt32_t pose, const Rectangular_t& rect,
                               XYThetaInt32_t* min, XYThetaInt32_t* max);
    // `pos` when covered, else the nearest covered cell on the side of `rect` nearest to it,
    // else the centre of `rect`.
    XYInt32_t GetValidNearestPoint(CGridMap* map, const Rectangular_t& rect, XYInt32_t pos);
    void GetMinMaxUsingMacroAreaPoints(const XYInt32_t* points, int count, int* minX, int* maxX, int* minY,
                                       int* maxY);
    // 1 when covered or passable cells enclose `pos` in all four directions within `rect`.
    int CheckFillPropriety(CGridMap* map, const Rectangular_t& rect, XYInt32_t pos);
    void PrintMap(CGridMap* map, const Rectangular_t& rect);
    // The map-viewer square of one cell around `pos`, and its removal.
    static constexpr int DRAW_ID_CELL = 0x610;
    void DrawRect(XYInt32_t pos);
    void ClearDrawing();

    int GetLargestRowWidth() const { return m_nLargestRowWidth; }
    int GetLargestColumnHeight() const { return m_nLargestColumnHeight; }

private:
    // Extremes of the cells of `rect` that hold `value`: the number of such cells (extremes
    // written only from two on), -1 for a map without cells or a broken rectangle.
    int FindExtentOfValue(CGridMap* map, const Rectangular_t& rect, int value, XYThetaInt32_t* min,
                          XYThetaInt32_t* max, const char* name);
    int FindReachableCellAlong(CGridMap* map, XYThetaInt32_t from, XYThetaInt32_t at, int* out, int range,
                               bool alongX);
    bool FindSpan(const XYInt32_t* points, int count, int line, bool onRow, int* min, int* max,
                  const char* name);
    int FindMacroDirection(CGridMap* map, int x, int y, int min, int max, bool alongX);
    void GetMinMaxThroughNearest(int value, const XYInt32_t* points, int count, int* min, int* max,
                                 bool column);
    void DrawClosingLine(CGridMap* map, XYInt32_t from, XYInt32_t to);
    // Outside cells for which `isReplaced` holds become obstacles, in `band` around `rect` too.
    template <typename IsReplaced>
    void FillOutside(CGridMap* map, const Rectangular_t& rect, const XYInt32_t* points, int count, int band,
                     IsReplaced isReplaced);

    int m_nLargestRowWidth = 0;
    int m_nLargestColumnHeight = 0;
};
