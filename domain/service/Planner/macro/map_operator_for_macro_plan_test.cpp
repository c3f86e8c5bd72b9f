#include "Planner/macro/map_operator_for_macro_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Planner/planner_test_support.h"
#include "library/grid_map.h"
#include "library/path_planner.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;

int At(CGridMap* map, int col, int row) {
    return map->GetCellValue(CellCentre(col, row)) & 0xFF;
}

XYThetaInt32_t Pose(XYInt32_t p) {
    return XYThetaInt32_t{p.nXmm, p.nYmm, 0};
}

// A loop of covered track around unexplored floor; the robot stands on it beside the origin
// cell (5, 0) that holds (550, 50).
const Rows kLoop = {
    "............", ".??????????.", ".??????????.", ".??????????.", "....R.......",
};

class MacroMapOperatorTest : public ::testing::Test {
protected:
    void TearDown() override { CPathPlanner::DestroyInstance(); }
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CMapOperatorForMacroPlan m_oOperator;
};

TEST_F(MacroMapOperatorTest, CoveredBoundingBoxNeedsTwoCells) {
    XYThetaInt32_t stMin = {}, stMax = {};
    EXPECT_EQ(m_oOperator.FindMinMaxAxisWithCovered(&m_oMap, {}, &stMin, &stMax), 0) << "no nodes";
    DrawCells(&m_oMap, {"?.?"});
    EXPECT_EQ(m_oOperator.FindMinMaxAxisWithCovered(&m_oMap, {}, &stMin, &stMax), 0) << "a single cell";
    DrawCells(&m_oMap, kLoop);
    ASSERT_EQ(m_oOperator.FindMinMaxAxisWithCovered(&m_oMap, {}, &stMin, &stMax), 1);
    // x: corners 0 to 1100, the maximum one cell further; y is sampled at the top of each cell,
    // so the snapped minimum lies one cell below the track.
    EXPECT_EQ(stMin.nXmm, 0);
    EXPECT_EQ(stMax.nXmm, 1200);
    EXPECT_EQ(stMin.nYmm, -100);
    EXPECT_EQ(stMax.nYmm, 500);
}

TEST_F(MacroMapOperatorTest, OutlineSpansOfRowsAndColumns) {
    const std::vector<XYInt32_t> vecPoints = {{100, 0},     {400, 0},      {300, 0},     {100, 200},
                                              {40000, 500}, {-40000, 500}, {-40100, 500}};
    const int n = static_cast<int>(vecPoints.size());
    struct Case {
        int nLine;
        bool bRow;
        bool bFound;
        int nMin, nMax;
    } const kCases[] = {
        {0, true, true, 100, 400},  {200, true, true, 100, 100},      {300, true, false, -1, -1},
        {100, false, true, 0, 200}, {500, true, true, -40100, 40000},  // no clipping at 32767
    };
    for (const Case& c : kCases) {
        int nMin = 7, nMax = 7;
        const bool bFound =
            c.bRow
                ? m_oOperator.FindMinMaxOfXmmOnPolygonMacroArea(vecPoints.data(), n, c.nLine, &nMin, &nMax)
                : m_oOperator.FindMinMaxOfYmmOnPolygonMacroArea(vecPoints.data(), n, c.nLine, &nMin, &nMax);
        EXPECT_EQ(bFound, c.bFound) << c.nLine;
        EXPECT_EQ(nMin, c.nMin) << c.nLine;
        EXPECT_EQ(nMax, c.nMax) << c.nLine;
    }
    int nMin = 7, nMax = 7;
    EXPECT_FALSE(m_oOperator.FindMinMaxOfXmmOnPolygonMacroArea(vecPoints.data(), 0, 0, &nMin, &nMax));
    EXPECT_EQ(nMin, 7) << "without an outline nothing is written";
}

// The outline of the loop rebuilds the map: outline passable, inside unexplored, outside and the
// frame around the rectangle obstacles.
TEST_F(MacroMapOperatorTest, OutlineRebuildsTheMapAsTheArea) {
    const XYInt32_t stRobot = DrawCells(&m_oMap, kLoop);
    XYThetaInt32_t stMin = {}, stMax = {};
    ASSERT_EQ(m_oOperator.FindMinMaxAxisWithCovered(&m_oMap, {}, &stMin, &stMax), 1);
    const Rectangular_t stRect = {stMin.nXmm, stMax.nXmm, stMax.nYmm, stMin.nYmm};
    std::vector<XYInt32_t> vecPoints;
    m_oOperator.GetMacroAreaPointsWithCovered(&m_oMap, Pose(stRobot), stRect, &vecPoints);
    ASSERT_FALSE(vecPoints.empty());
    for (const XYInt32_t& p : vecPoints) {
        EXPECT_EQ(p.nXmm % 100, 0);
        EXPECT_EQ(p.nYmm % 100, 0);
        EXPECT_EQ(m_oMap.GetCellValue(p), 2) << p.nXmm << "," << p.nYmm;
    }
    EXPECT_EQ(At(&m_oMap, 0, 0), 2);
    EXPECT_EQ(At(&m_oMap, 11, 4), 2);
    EXPECT_EQ(At(&m_oMap, 5, 2), 0) << "inside";
    EXPECT_EQ(At(&m_oMap, 12, 2), 8) << "frame beside the area";
    EXPECT_EQ(At(&m_oMap, 5, 6), 8) << "frame above the area";
    EXPECT_EQ(At(&m_oMap, -3, -3), 8) << "frame corner";
    EXPECT_EQ(m_oOperator.GetLargestRowWidth(), 1100);
    EXPECT_EQ(m_oOperator.GetLargestColumnHeight(), 400);
    EXPECT_EQ(m_oOperator.GetStartSearchingAxisForMacro(), CMapOperatorForMacroPlan::eSEARCHING_AXIS_Y);
}

// The track is closed with covered cells from the robot to the origin, also when the line is
// steep; at the origin itself the line is one cell.
TEST_F(MacroMapOperatorTest, ClosingLineReachesTheOriginWithoutGaps) {
    struct Case {
        XYInt32_t stRobot;
        std::vector<XYInt32_t> vecCovered;
    } const kCases[] = {
        {{550, 50}, {{550, 50}}},
        {{550, 650}, {{550, 50}, {550, 150}, {550, 250}, {550, 350}, {550, 450}, {550, 550}, {550, 650}}},
        {{950, 50}, {{550, 50}, {650, 50}, {750, 50}, {850, 50}, {950, 50}}},
    };
    for (const Case& c : kCases) {
        // The outline lists every covered cell of the line: the line is all the map holds.
        std::vector<XYInt32_t> vecPoints;
        CGridMap oProbe(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_oOperator.GetMacroAreaPointsWithCovered(&oProbe, Pose(c.stRobot), Rectangular_t{0, 1000, 1000, 0},
                                                  &vecPoints);
        for (const XYInt32_t& p : c.vecCovered) {
            const XYInt32_t stCorner = {p.nXmm - 50, p.nYmm - 50};
            bool bListed = false;
            for (const XYInt32_t& q : vecPoints)
                bListed = bListed || (q.nXmm == stCorner.nXmm && q.nYmm == stCorner.nYmm);
            EXPECT_TRUE(bListed) << c.stRobot.nXmm << "," << c.stRobot.nYmm << ": " << p.nXmm << ","
                                 << p.nYmm;
        }
    }
}

TEST_F(MacroMapOperatorTest, ClosestUnexploredCellSkipsTheRobotBlockAndWalledCells) {
    // The cell beside the robot is unexplored, but the 3 x 3 block counts as floor; the single
    // unexplored cell in the wall pocket is no target either. The opening at the right is.
    Rows vecRows = {
        "##########", "#.#?#....#", "#........#", "#........?", "#.R?.....?", "#........#", "##########",
    };
    XYInt32_t stRobot = DrawCells(&m_oMap, vecRows);
    int x = 0, y = 0;
    ASSERT_EQ(m_oOperator.FindClosestCellWithNoneProperty(&m_oMap, Pose(stRobot), &x, &y), 1);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 200);
    vecRows[3][9] = '#';
    vecRows[4][9] = '#';
    CGridMap oClosed(CGridMap::eGRIDMAP_CELL_1BYTE);
    stRobot = DrawCells(&oClosed, vecRows);
    EXPECT_EQ(m_oOperator.FindClosestCellWithNoneProperty(&oClosed, Pose(stRobot), &x, &y), 0);
}

TEST_F(MacroMapOperatorTest, LaneAdvanceDirection) {
    // Lanes advance towards the side with more unexplored cells; without any, away from the side
    // with more covered or obstacle cells. The robot's cell counts on both sides.
    struct Case {
        std::string strRow;
        int nExpect;
    } const kCases[] = {
        {"??..R..??", 1},  // equal unexplored counts
        {"?...R....", 2}, {"....R..??", 1},
        {"??..R....", 2}, {"#...R....", 2},  // equal covered-or-obstacle counts
        {"....R...#", 2}, {"....R..22", 1},
    };
    for (const Case& c : kCases) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        const XYInt32_t p = DrawCells(&oMap, {c.strRow});
        EXPECT_EQ(m_oOperator.FindMacroDirectionParallelToXAxis(&oMap, p.nXmm, p.nYmm, 50, 850), c.nExpect)
            << c.strRow;
    }
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    const XYInt32_t p = DrawCells(&oMap, {"?", "?", ".", ".", "R", ".", ".", ".", "."});
    EXPECT_EQ(m_oOperator.FindMacroDirectionParallelToYAxis(&oMap, p.nXmm, p.nYmm, 50, 850), 3);
    EXPECT_EQ(m_oOperator.FindMacroDirectionParallelToYAxis(&oMap, p.nXmm, p.nYmm, 50, 450), 3)
        << "no unexplored cell in the span, fewer covered cells above";
}

TEST_F(MacroMapOperatorTest, ExtentThroughTheNearestOutlineColumn) {
    const std::vector<XYInt32_t> vecPoints = {{100, 0}, {100, 500}, {300, 100}, {300, 400}};
    int nMin = 0, nMax = 0;
    m_oOperator.GetMinMaxOfYParallelToXAxis(180, vecPoints.data(), 4, &nMin, &nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 500);
    m_oOperator.GetMinMaxOfYParallelToXAxis(200, vecPoints.data(), 4, &nMin, &nMax);
    EXPECT_EQ(nMin, 100) << "equal distance: the later point";
    EXPECT_EQ(nMax, 400);
    nMin = nMax = 0;
    m_oOperator.GetMinMaxOfXParallelToYAxis(450, vecPoints.data(), 4, &nMin, &nMax);
    EXPECT_EQ(nMin, 300) << "rows 500 and 400 are equally near: the later point's row";
    EXPECT_EQ(nMax, 300);
}

TEST_F(MacroMapOperatorTest, DistanceAndHalfwayCell) {
    EXPECT_EQ(m_oOperator.CalculateDistTwoPoints({0, 0}, {3, 4}), 5);
    EXPECT_EQ(m_oOperator.CalculateDistTwoPoints({0, 0}, {1, 1}), 1);
    DrawCells(&m_oMap, {"..?."});
    EXPECT_EQ(m_oOperator.IsValidForMacroPoints(&m_oMap, CellCentre(0, 0), CellCentre(2, 0)), 1);
    EXPECT_EQ(m_oOperator.IsValidForMacroPoints(&m_oMap, CellCentre(0, 0), CellCentre(4, 0)), 0);
}

// A resumed run goes to the middle of the reachable area: the cell with the longest reach in
// all four directions.
TEST_F(MacroMapOperatorTest, MidstOfTheReachableArea) {
    const XYInt32_t stRobot = DrawCells(&m_oMap, {
                                                     "#########",
                                                     "#.......#",
                                                     "#.......#",
                                                     "#.......#",
                                                     "#.......#",
                                                     "#R......#",
                                                     "#########",
                                                 });
    const Rectangular_t stRect = {100, 800, 600, 100};
    CGridMap oFilled(CGridMap::eGRIDMAP_CELL_1BYTE);
    DrawCells(&oFilled, {"", ".......", ".......", ".......", ".......", "......."});
    XYInt32_t stMidst = {0, 0};
    ASSERT_EQ(m_oOperator.GetMidstPosition(&stMidst, &m_oMap, &oFilled, stRect, Pose(stRobot)), 1);
    EXPECT_EQ(stMidst.nXmm, 400);
    EXPECT_EQ(stMidst.nYmm, 300);
}

TEST_F(MacroMapOperatorTest, FilledAreaTakesEnclosedCells) {
    DrawCells(&m_oMap, {"?????", "?...?", "?.?.?", "?...?", "?????"});
    const Rectangular_t stRect = {0, 500, 500, 0};
    m_oOperator.GetMacroAreaFilled(&m_oMap, stRect, nullptr, 0);
    EXPECT_EQ(At(&m_oMap, 2, 2), 3) << "enclosed on four sides";
    EXPECT_EQ(At(&m_oMap, 0, 0), 0) << "open towards the rectangle's edge";
}

}  // namespace

// A room whose outline is its own ring of cells: corners 0..1100 in x, 0..400 in y.
std::vector<XYInt32_t> RingOutline() {
    std::vector<XYInt32_t> vecPoints;
    for (int x = 0; x <= 1100; x += 100) {
        vecPoints.push_back({x, 0});
        vecPoints.push_back({x, 400});
    }
    for (int y = 100; y < 400; y += 100) {
        vecPoints.push_back({0, y});
        vecPoints.push_back({1100, y});
    }
    return vecPoints;
}

TEST_F(MacroMapOperatorTest, RobotOutsideTheAreaFindsTheNearestUsableCell) {
    DrawCells(&m_oMap, kLoop);
    const std::vector<XYInt32_t> vecOutline = RingOutline();
    const int n = static_cast<int>(vecOutline.size());
    const Rectangular_t stRect = {0, 1200, 500, 0};
    struct Case {
        XYInt32_t stPos;
        int nOut;
    } const kCases[] = {{{550, 250}, 0},  {{50, 50}, 0},   {{1150, 450}, 0},
                        {{1350, 250}, 1}, {{550, 750}, 1}, {{-150, -150}, 1},
                        // The cells right of and above the outline are outside.
                        {{1250, 250}, 1}, {{550, 550}, 1}};
    for (const Case& k : kCases)
        EXPECT_EQ(
            m_oOperator.CheckOutOfRangeForMacroPointsArea(&m_oMap, stRect, vecOutline.data(), n, k.stPos),
            k.nOut)
            << k.stPos.nXmm << "," << k.stPos.nYmm;

    // Nearest outline point of a covered or unexplored cell; a wall on the nearest is passed by.
    XYInt32_t p = m_oOperator.GetNearestPointToMacroAreaPoints(&m_oMap, vecOutline.data(), n, {1420, 220});
    EXPECT_EQ(p.nXmm, 1100);
    EXPECT_EQ(p.nYmm, 200);
    m_oMap.SetCellValue(XYInt32_t{1100, 200}, 0x09);
    p = m_oOperator.GetNearestPointToMacroAreaPoints(&m_oMap, vecOutline.data(), n, {1420, 220});
    EXPECT_EQ(p.nYmm, 300);
    p = m_oOperator.GetNearestPointToMacroAreaPoints(&m_oMap, vecOutline.data(), 0, {1420, 220});
    EXPECT_EQ(p.nXmm, -1);

    // Nearest cell of the rectangle: the bottom row does not count; of two at the same distance
    // the later one.
    p = m_oOperator.GetNearestPointToMacroRect(&m_oMap, Rectangular_t{0, 1200, 400, 0}, {550, -300});
    EXPECT_EQ(p.nXmm, 600);
    EXPECT_EQ(p.nYmm, 100);
    m_oMap.SetCellValue(XYInt32_t{0, 100}, 0x09);
    p = m_oOperator.GetNearestPointToMacroRect(&m_oMap, Rectangular_t{0, 100, 100, 0}, {550, -300});
    EXPECT_EQ(p.nXmm, -1);
    EXPECT_EQ(p.nYmm, -1);
}

TEST_F(MacroMapOperatorTest, FrontierCountAndCellsBesideObstacles) {
    DrawCells(&m_oMap, {"#######", "#?.?.??", "#.?#?.#", "#######"});
    // Frontier: unexplored cells beside floor, border cells of the map excluded.
    EXPECT_EQ(m_oOperator.CountCellsWithNonePropertyNearCoveredCells(&m_oMap), 5);
    // Between a wall on one side and floor on the other, on either axis; (3,2) has walls above
    // and below and floor left and right, and (6,2) walls above and below only.
    EXPECT_EQ(m_oOperator.FillCellsCloseToObstacle(&m_oMap), 4);
    EXPECT_EQ(At(&m_oMap, 1, 2), 3);
    EXPECT_EQ(At(&m_oMap, 5, 2), 3);
    EXPECT_EQ(At(&m_oMap, 2, 1), 3);
    EXPECT_EQ(At(&m_oMap, 4, 1), 3);
    EXPECT_EQ(At(&m_oMap, 3, 2), 0);
    EXPECT_EQ(At(&m_oMap, 6, 2), 0);
}

TEST_F(MacroMapOperatorTest, ReachableCellAlongALine) {
    const XYInt32_t r = DrawCells(&m_oMap, {"##########", "#R...#...#", "#....#...#", "##########"});
    int nOut = 0;
    // Along y on column 3: the cell itself first.
    EXPECT_EQ(m_oOperator.FindReachableCellAlongYAxis(&m_oMap, Pose(r), Pose(CellCentre(3, 2)), &nOut, 2), 1);
    EXPECT_EQ(nOut, CellCentre(3, 2).nYmm);
    // Along x from behind the wall: the nearest reachable cell lies two cells to the left.
    EXPECT_EQ(m_oOperator.FindReachableCellAlongXAxis(&m_oMap, Pose(r), Pose(CellCentre(6, 2)), &nOut, 3), 1);
    EXPECT_EQ(nOut, CellCentre(4, 2).nXmm);
    EXPECT_EQ(m_oOperator.FindReachableCellAlongXAxis(&m_oMap, Pose(r), Pose(CellCentre(7, 2)), &nOut, 1), 0);
    EXPECT_EQ(m_oOperator.FindReachableCellAlongXAxis(&m_oMap, Pose(r), Pose(CellCentre(7, 2)), &nOut, -1),
              0);
}

TEST_F(MacroMapOperatorTest, SmallShapingsAndExtents) {
    DrawCells(&m_oMap, {"........", "........", "........", "........", "........"});
    const Rectangular_t stRect = {100, 400, 400, 100};
    m_oOperator.SetNoneProperty(&m_oMap, stRect, {});
    EXPECT_EQ(At(&m_oMap, 2, 2), 0) << "inside";
    EXPECT_EQ(At(&m_oMap, 1, 2), 2) << "left column";
    EXPECT_EQ(At(&m_oMap, 4, 4), 2) << "top right corner";
    EXPECT_EQ(At(&m_oMap, 5, 2), 3) << "outside";

    // The unexplored cells: corners 100..300 without snapping.
    XYThetaInt32_t stMin = {}, stMax = {};
    ASSERT_EQ(m_oOperator.FindMinMaxAxisWithNone(&m_oMap, {}, Rectangular_t{0, 700, 400, 0}, &stMin, &stMax),
              1);
    EXPECT_EQ(stMin.nXmm, 200);
    EXPECT_EQ(stMax.nXmm, 300);
    EXPECT_EQ(stMin.nYmm, 200);
    EXPECT_EQ(stMax.nYmm, 300);
    EXPECT_EQ(m_oOperator.FindMinMaxAxisWithNone(&m_oMap, {}, Rectangular_t{0, 0, 0, 0}, &stMin, &stMax), 0);
    EXPECT_EQ(
        m_oOperator.FindMinMaxAxisWithNone(&m_oMap, {}, Rectangular_t{500, 700, 400, 0}, &stMin, &stMax), 0);

    // Filled: the unexplored middle is enclosed; a cell of the border ring is not.
    EXPECT_EQ(m_oOperator.CheckFillPropriety(&m_oMap, stRect, XYInt32_t{250, 250}), 1);
    m_oMap.SetCellValue(XYInt32_t{250, 450}, 0x09);
    m_oMap.SetCellValue(XYInt32_t{150, 250}, 0x09);
    EXPECT_EQ(m_oOperator.CheckFillPropriety(&m_oMap, stRect, XYInt32_t{250, 250}), 0);

    EXPECT_EQ(m_oOperator.FindMacroStartDirectionParallelToXAxis(10, 0, 100), 1);
    EXPECT_EQ(m_oOperator.FindMacroStartDirectionParallelToXAxis(50, 0, 100), 2);
    EXPECT_EQ(m_oOperator.FindMacroStartDirectionParallelToYAxis(90, 0, 100), 4);
    EXPECT_EQ(m_oOperator.FindMacroStartDirectionParallelToYAxis(-5, 0, 100), 3);

    int nMinX = 7, nMaxX = 7, nMinY = 7, nMaxY = 7;
    const XYInt32_t astPoints[] = {{300, 500}, {100, 900}, {700, 200}};
    m_oOperator.GetMinMaxUsingMacroAreaPoints(astPoints, 3, &nMinX, &nMaxX, &nMinY, &nMaxY);
    EXPECT_EQ(nMinX, 0) << "extremes start from 0";
    EXPECT_EQ(nMaxX, 700);
    EXPECT_EQ(nMinY, 0);
    EXPECT_EQ(nMaxY, 900);
}

TEST_F(MacroMapOperatorTest, ValidNearestPointOnTheNearestSide) {
    DrawCells(&m_oMap, {"????????", "????????", "????????", "????????", "????????"});
    const Rectangular_t stRect = {100, 600, 400, 0};
    // Covered position: itself.
    m_oMap.SetCellValue(XYInt32_t{350, 250}, 3);
    XYInt32_t p = m_oOperator.GetValidNearestPoint(&m_oMap, stRect, XYInt32_t{350, 250});
    EXPECT_EQ(p.nXmm, 350);
    // Nearest side the left one: searched upwards first, then downwards.
    m_oMap.SetCellValue(XYInt32_t{100, 100}, 3);
    p = m_oOperator.GetValidNearestPoint(&m_oMap, stRect, XYInt32_t{120, 250});
    EXPECT_EQ(p.nXmm, 100);
    EXPECT_EQ(p.nYmm, 150);
    m_oMap.SetCellValue(XYInt32_t{100, 350}, 3);
    p = m_oOperator.GetValidNearestPoint(&m_oMap, stRect, XYInt32_t{120, 250});
    EXPECT_EQ(p.nYmm, 350);
    // Nothing covered on the nearest side (right): the centre.
    p = m_oOperator.GetValidNearestPoint(&m_oMap, stRect, XYInt32_t{590, 250});
    EXPECT_EQ(p.nXmm, 350);
    EXPECT_EQ(p.nYmm, 200);
}
