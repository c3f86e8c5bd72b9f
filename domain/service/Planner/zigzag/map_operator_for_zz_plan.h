#pragma once
// The map searches of the zigzag planner on its planning map (1-byte cells with the navigation
// map's coding): where the next zigzag starts (the closest reachable cell beside unexplored
// space), which way its first lane runs, and the closing of single unexplored cells that
// covered and obstacle cells enclose, which also goes to "/Navi" as map edits. The zigzag
// planner makes one operator per start search.
//
// "Unexplored" is a cell of value 0 or 1. Cells are reported by their centres. A search that
// finds nothing returns 0; the caller decides what follows.
#include <vector>

#include "library/geometry_types.h"

class CGridMap;
class CNavigationServiceMessage;

class CMapOperatorForZZPlan {
public:
    static constexpr int MAX_FILLED_CELLS = 900;
    static constexpr int START_DIRECTION_PLUS_X = 1;
    static constexpr int START_DIRECTION_MINUS_X = 2;
    static constexpr int START_DIRECTION_PLUS_Y = 3;
    static constexpr int START_DIRECTION_MINUS_Y = 4;

    // Map edits go from "/Planner" to "/Navi".
    CMapOperatorForZZPlan();
    ~CMapOperatorForZZPlan();
    CMapOperatorForZZPlan(const CMapOperatorForZZPlan&) = delete;
    CMapOperatorForZZPlan& operator=(const CMapOperatorForZZPlan&) = delete;

    int Initialize() { return 0; }
    int Finalize() { return 0; }

    // Breadth-first (4-connected) from the robot over passable cells (2 or 3, door sills unless
    // they are avoided) to the first reached cell beside a target; the 3 x 3 cells around the
    // robot count as passable. Cells beside cliffs, pockets of a single unexplored cell and,
    // `dilation` times, the cells beside every blocked cell are blocked first. 1 and the cell
    // in x, y, or 0.
    int FindClosestCellWithNoneProperty(CGridMap* map, XYThetaInt32_t robot, int* x, int* y, int dilation,
                                        bool avoidDoorSills);
    // The same question answered with the path planner's flood: the reached cell nearest the
    // robot (not its own) beside an unexplored one, door sills last. `dilation` is not used.
    // Leaves the path planner bound to `map`.
    int FindClosestCellWithNonePropertyUsingFastPlanning(CGridMap* map, XYThetaInt32_t robot, int* x, int* y,
                                                         int dilation, bool avoidDoorSills);
    // 1 and the first cell of value 0 or 1 in the (2r + 1) x (2r + 1) cells around `pos`, or 0.
    int FindUncoveredCell(CGridMap* map, XYThetaInt32_t pos, int* x, int* y, int radius);
    // The side on which four columns (rows) with unexplored cells show first, or the side away
    // from the first obstacle; mode 1 lets PSD marks pass, any other mode door sills.
    int FindZZStartDirectionParallelToXAxis(CGridMap* map, XYThetaInt32_t pos, int mode);
    int FindZZStartDirectionParallelToYAxis(CGridMap* map, XYThetaInt32_t pos, int mode);
    // Every unexplored cell whose straight or diagonal fill score is 5 becomes 0x41 in `map`
    // (at most 900 listings) and goes to "/Navi"; returns 0.
    int ModifyMapPropertyForcibly(CGridMap* map);
    // The same fill in `map` alone; the cells filled, in listing order.
    static std::vector<XYInt32_t> FillPockets(CGridMap* map);
    // Sends the cells as map edits of `value`, 50 per edit; 1 when something went, else 0.
    int SetCellPropertyForcibly(XYInt32_t* cells, int count, int value);
    // Unexplored inner cells between an obstacle and explored floor become covered; one map
    // edit with the first 50 of them goes through `sender`. The number of fills.
    int FillCellsCloseToObstacle(CGridMap* map, CNavigationServiceMessage* sender);
    // Unexplored inner cells beside a cell of value 2 or 3.
    int CountCellsWithNonePropertyNearCoveredCells(CGridMap* map);
    // 1 when the cell at `pos` or one of its four axis neighbours holds a zigzag obstacle.
    int CheckObstacleNeighborCells(CGridMap* map, XYInt32_t pos);

private:
    int FindStartDirection(CGridMap* map, XYInt32_t pos, int mode, bool alongX);

    CNavigationServiceMessage* m_poNavigationMessage;
};
