/*
 * Checks the zigzag planner's map operator on small drawn maps: two closest-cell searches, the
 * start direction, the filling of cells, and the map edits that go to "/Navi". A test draws or
 * sets cells, calls the operator, then compares the returned cell, the changed map values or the
 * edits read back from the queue. Strings are drawn from the top while rows count upwards from 0,
 * so the last string is row 0. Expected positions are cell centres in millimetres: column 5, row 3
 * is (550, 350). Messages can outlast a test, so the fixture drains them before and after.
 */
#include "Planner/zigzag/map_operator_for_zz_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library/path_planner.h"
#include "Planner/planner_test_support.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

namespace {

// Cell edge in millimetres. It has to agree with the cell size of the map and the drawing helper,
// because an expected neighbour is computed by adding it to a centre.
constexpr int kCell = 100;

XYInt32_t Draw(CGridMap* map, const std::vector<std::string>& rows) {
    return planner_test::DrawCells(map, rows);
}

XYInt32_t Cell(int col, int row) {
    return planner_test::CellCentre(col, row);
}

// The heading is fixed at 0, so these tests say nothing about how a result depends on it.
XYThetaInt32_t Pose(XYInt32_t p) {
    return XYThetaInt32_t{p.nXmm, p.nYmm, 0};
}

// One edit message carries a single value for all its cells; the pairs are x and y in millimetres,
// not column and row.
struct MapEdit_t {
    int nValue;
    std::vector<std::pair<int, int>> vecCells;
};

// The map edits that reached "/Navi", oldest first.
std::vector<MapEdit_t> MapEdits() {
    std::vector<MapEdit_t> vecEdits;
    for (const auto& stFrame : planner_test::TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_MAPEDIT)) {
        // Offsets are in bytes: the number of cells at 0, the value at 4, then x and y for each
        // cell. Cell 1 therefore has its x at 16 and its y at 20.
        MapEdit_t stEdit = {planner_test::Word(stFrame, 4), {}};
        for (int i = 0; i < planner_test::Word(stFrame, 0); ++i)
            stEdit.vecCells.emplace_back(planner_test::Word(stFrame, 8 + 8 * i),
                                         planner_test::Word(stFrame, 12 + 8 * i));
        vecEdits.push_back(stEdit);
    }
    return vecEdits;
}

// Each test gets a new fixture object and so a fresh map and operator. The port map is set up once
// for the suite, while the queues and the path planner instance are shared and need explicit
// cleaning.
class MapOperatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { planner_test::SetUpPlannerPortMap(); }
    // An edit left over from an earlier test would otherwise be counted as one of this test's.
    void SetUp() override { planner_test::DrainAll(); }
    void TearDown() override {
        // The path planner is a single shared instance, so it is dropped here to keep its state
        // from reaching the next test.
        CPathPlanner::DestroyInstance();
        planner_test::DrainAll();
    }

    // The closest-cell search by the wavefront: the cell found, or {-1, -1}.
    std::pair<int, int> Closest(XYInt32_t robot, int dilation = 0, bool avoidDoorSills = true) {
        // The outputs are used only when the search reports a cell; a return of 0 becomes {-1, -1}
        // whatever they hold.
        int x = -1, y = -1;
        if (m_oOperator.FindClosestCellWithNoneProperty(&m_oMap, Pose(robot), &x, &y, dilation,
                                                        avoidDoorSills) == 0)
            return {-1, -1};
        return {x, y};
    }
    // Same contract as Closest, but for the search that uses the path planner's flood. The
    // dilation stays 0 here.
    std::pair<int, int> ClosestByFlood(XYInt32_t robot, bool avoidDoorSills) {
        int x = -1, y = -1;
        if (m_oOperator.FindClosestCellWithNonePropertyUsingFastPlanning(&m_oMap, Pose(robot), &x, &y, 0,
                                                                         avoidDoorSills) == 0)
            return {-1, -1};
        return {x, y};
    }

    // One byte per cell, the same kind of map that the planner keeps as its planning copy.
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CMapOperatorForZZPlan m_oOperator;
};

// Cannot be mistaken for a found cell, since the centres of 100 mm cells end in 50.
const std::pair<int, int> kNone = {-1, -1};

// The unexplored cells are in columns 5 and 6, with the robot in column 4. Column 5 touches the
// robot and so counts as passable, which makes it the cell beside the unexplored column 6. The
// search returns the cell to stand on, not the unexplored one.
TEST_F(MapOperatorTest, TheCellsAroundTheRobotArePassableSoTheSearchLooksBeyondThem) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#........#",
                                          "#........#",
                                          "#...R??..#",
                                          "#........#",
                                          "#........#",
                                          "##########",
                                      });
    EXPECT_EQ(Closest(r), std::make_pair(r.nXmm + kCell, r.nYmm));
}

// The sill fills column 4 from wall to wall, so there is no way round it. Once it may be crossed,
// the target is column 5 in the robot's own row, the cell just before the unexplored columns 6 and
// 7.
TEST_F(MapOperatorTest, ADoorSillLineSeparatesUnlessSillsMayBeCrossed) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#...s.??.#",
                                          "#...s.??.#",
                                          "#.R.s.??.#",
                                          "#...s.??.#",
                                          "##########",
                                      });
    EXPECT_EQ(Closest(r, 0, true), kNone);
    EXPECT_EQ(Closest(r, 0, false), std::make_pair(550, 250));
}

TEST_F(MapOperatorTest, UnexploredCellsBesideACliffAreNoTargets) {
    // The corridor ends at one unexplored cell whose other sides are unexplored or the cliff.
    const XYInt32_t r = Draw(&m_oMap, {
                                          "############",
                                          "#...####???#",
                                          "#.R.....???#",
                                          "#...####c??#",
                                          "#...########",
                                          "############",
                                      });
    EXPECT_EQ(Closest(r), kNone);
    // Turning the cliff at (8, 2) into an unexplored cell is the only change, so the cliff alone
    // had ruled out the corridor's end at column 7.
    m_oMap.SetCellValue(Cell(8, 2), 0x00);
    EXPECT_EQ(Closest(r), std::make_pair(750, 350));
}

// The unexplored cell at (5, 2) has floor on all sides. It is too small to be worth a drive until
// its neighbours in columns 4 and 6 are unexplored too.
TEST_F(MapOperatorTest, ASingleEnclosedUnexploredCellIsAPocketButARowOfThreeIsATarget) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "#########",
                                          "#.......#",
                                          "#.R..?..#",
                                          "#.......#",
                                          "#########",
                                      });
    EXPECT_EQ(Closest(r), kNone);
    m_oMap.SetCellValue(Cell(4, 2), 0x00);
    // The value 0x01 helps to make up the row just as 0x00 does. The target is then column 3, the
    // floor cell at the robot's end of the row.
    m_oMap.SetCellValue(Cell(6, 2), 0x01);
    EXPECT_EQ(Closest(r), std::make_pair(350, 250));
}

// The wall in column 4 is open only at row 3. Growing obstacles by one cell from above and below
// closes that gap, so the unexplored area behind it can no longer be reached.
TEST_F(MapOperatorTest, DilationClosesACorridorOneCellWide) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#...#????#",
                                          "#...#????#",
                                          "#.R.....?#",
                                          "#...#????#",
                                          "#...#????#",
                                          "##########",
                                      });
    EXPECT_EQ(Closest(r, 0), std::make_pair(550, 350));
    EXPECT_EQ(Closest(r, 1), kNone);
}

TEST_F(MapOperatorTest, ARobotOffTheMapHasNoCellToSearchFrom) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "#######",
                                          "#.....#",
                                          "#.R.??#",
                                          "#.....#",
                                          "#######",
                                      });
    // Shows first that this map has a target, so that the two failures below come from the robot's
    // position alone.
    EXPECT_EQ(Closest(r), std::make_pair(350, 250));
    // Far beyond the drawn cells in x, then at a negative y: both must end in "none found".
    EXPECT_EQ(Closest(XYInt32_t{200000, 150}), kNone);
    EXPECT_EQ(Closest(XYInt32_t{150, -50000}), kNone);
}

TEST_F(MapOperatorTest, TheFloodSearchTakesTheNearestFrontierCellAndTheUpperOneOnATie) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#........#",
                                          "#..R.....#",
                                          "#........#",
                                          "#....??..#",
                                          "#....??..#",
                                          "##########",
                                      });
    // (4, 2) and (5, 3) are both sqrt(5) cells away; the upper row is scanned first.
    EXPECT_EQ(ClosestByFlood(r, true), std::make_pair(550, 350));
    EXPECT_EQ(m_oMap.GetCellValue(r), 2) << "the flood marks its start passable";
}

// The robot's own cell (2, 2) touches the unexplored cell (3, 2) but is left out. Cells (3, 3) and
// (3, 1) are next, both sqrt(2) cells away, and the upper one wins; (4, 2) is 2 cells away.
TEST_F(MapOperatorTest, TheFloodSearchNeverReturnsTheRobotsOwnCell) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "#######",
                                          "#.....#",
                                          "#.R?..#",
                                          "#.....#",
                                          "#######",
                                      });
    EXPECT_EQ(ClosestByFlood(r, true), std::make_pair(350, 350));
}

// The single unexplored cell is ringed by sills, so no plain floor cell touches it. With sills
// allowed, the target is itself a sill cell, (5, 3), directly above the unexplored one; with sills
// avoided there is nothing to return.
TEST_F(MapOperatorTest, TheFloodSearchFallsBackToDoorSillsOnlyWhenTheyMayBeCrossed) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#..R.....#",
                                          "#...sss..#",
                                          "#...s?s..#",
                                          "#...sss..#",
                                          "##########",
                                      });
    EXPECT_EQ(ClosestByFlood(r, false), std::make_pair(550, 350));
    EXPECT_EQ(ClosestByFlood(r, true), kNone);
}

// Radius 1 covers the nine cells around (1, 1). Column 0 comes first, so the cell at its top is
// found before the unexplored one directly to the right of the position.
TEST_F(MapOperatorTest, UncoveredCellsAreSearchedColumnByColumnAroundThePosition) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "o...",
                                          ".R?.",
                                          "b2..",
                                      });
    int x = 0, y = 0;
    ASSERT_EQ(m_oOperator.FindUncoveredCell(&m_oMap, Pose(r), &x, &y, 1), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(50, 250));
    // With column 0 used up, the scan passes the made-passable cell at the bottom of column 1 and
    // stops at (2, 1).
    m_oMap.SetCellValue(Cell(0, 2), 0x03);
    ASSERT_EQ(m_oOperator.FindUncoveredCell(&m_oMap, Pose(r), &x, &y, 1), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(250, 150)) << "bump and made-passable cells are no way";
    // Radius 0 takes in none of the neighbours, so the unexplored cell beside the position is not
    // found.
    EXPECT_EQ(m_oOperator.FindUncoveredCell(&m_oMap, Pose(r), &x, &y, 0), 0);
}

// The results are 1 for +x, 2 for -x, 3 for +y and 4 for -y. Some marks lie one row or column
// beside the position's own line, such as (21, 6), and still turn the direction, so the walk looks
// at a band and not at a single line.
TEST_F(MapOperatorTest, StartDirectionGoesTowardsUnexploredSpaceAndAwayFromObstacles) {
    // A covered field of 30 x 11 cells; the position is cell (20, 5). Past the field the map
    // reads unexplored: 10 columns to the right, 21 to the left, 6 rows up and down.
    struct Case {
        const char* name;
        std::vector<std::pair<XYInt32_t, int>> cells;
        bool alongX;
        int mode;
        int expected;
    } cases[] = {
        {"plain field: the nearer edge", {}, true, 1, 1},
        {"obstacle right at distance 1", {{Cell(21, 6), 0x11}}, true, 1, 2},
        {"obstacle left at distance 1", {{Cell(19, 5), 0x41}}, true, 1, 1},
        {"unexplored here and three columns right",
         {{Cell(20, 5), 0}, {Cell(21, 4), 0}, {Cell(22, 5), 1}, {Cell(23, 6), 0}, {Cell(19, 3), 0}},
         true,
         1,
         1},
        {"four unexplored columns left",
         {{Cell(19, 5), 0}, {Cell(18, 5), 0}, {Cell(17, 4), 0}, {Cell(16, 6), 1}},
         true,
         1,
         2},
        {"PSD mark passes in mode 1", {{Cell(21, 4), 0x09}}, true, 1, 1},
        {"PSD mark blocks in mode 0", {{Cell(21, 4), 0x09}}, true, 0, 2},
        {"door sill blocks in mode 1", {{Cell(21, 5), 0x05}}, true, 1, 2},
        {"door sill passes in mode 0", {{Cell(21, 5), 0x05}}, true, 0, 1},
        {"bump blocks in mode 1", {{Cell(21, 5), 0x81}}, true, 1, 2},
        {"obstacle above", {{Cell(20, 6), 0x09}}, false, 0, 4},
        {"obstacle below", {{Cell(21, 4), 0x21}}, false, 0, 3},
    };
    for (const Case& c : cases) {
        // A new map for each case keeps the marks of one case out of the next.
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        // Covers x from 0 to 3000 and y from 0 to 1100 mm, that is columns 0 to 29 and rows 0 to
        // 10. In the plain case the right side wins because unexplored space starts 10 columns
        // away there against 21 on the left.
        oMap.FillRectangle(Rectangular_t{0, 3000, 1100, 0}, 0x03, CGridMap::eGRIDMAP_OPERATOR_SET);
        for (const auto& stCell : c.cells)
            oMap.SetCellValue(stCell.first, stCell.second);
        const XYThetaInt32_t p = Pose(Cell(20, 5));
        const int nDirection = c.alongX ? m_oOperator.FindZZStartDirectionParallelToXAxis(&oMap, p, c.mode)
                                        : m_oOperator.FindZZStartDirectionParallelToYAxis(&oMap, p, c.mode);
        EXPECT_EQ(nDirection, c.expected) << c.name;
    }
}

// Bands of three rows from the bottom: a wall row, a row of covered cells with `perBand` single
// unexplored cells at odd columns, a covered row; a wall row on top. Each unexplored cell scores
// 5 straight (wall below, covered on three sides) and 6 diagonally.
std::vector<XYInt32_t> DrawEnclosedCells(CGridMap* map, int width, int bands, int perBand) {
    // Collected in the order in which the operator is expected to list the cells, so that callers
    // can compare the two lists directly.
    std::vector<XYInt32_t> vecCells;
    for (int b = 0; b <= bands; ++b) {
        for (int col = 0; col < width; ++col) {
            map->SetCellValue(Cell(col, 3 * b), 0x09);
            // The last round draws only the closing wall on top.
            if (b == bands)
                continue;
            map->SetCellValue(Cell(col, 3 * b + 1), 0x03);
            map->SetCellValue(Cell(col, 3 * b + 2), 0x03);
        }
    }
    // Bands run from the top down to match the scan order; drawing order would give the reverse.
    for (int b = bands - 1; b >= 0; --b) {
        for (int i = 0; i < perBand; ++i) {
            // Odd columns leave a covered cell between any two unexplored ones. The width must
            // exceed 2 * perBand: with 20 cells the last is in column 39, and column 40 has to be
            // covered.
            map->SetCellValue(Cell(2 * i + 1, 3 * b + 1), 0x00);
            vecCells.push_back(Cell(2 * i + 1, 3 * b + 1));
        }
    }
    return vecCells;
}

std::vector<std::pair<int, int>> AllCells(const std::vector<MapEdit_t>& edits) {
    std::vector<std::pair<int, int>> vecCells;
    for (const MapEdit_t& e : edits)
        vecCells.insert(vecCells.end(), e.vecCells.begin(), e.vecCells.end());
    return vecCells;
}

// Six bands of 20 give 120 cells, which go out as edits of 50, 50 and 20. The value in the
// planning map and the value sent must both be 0x41, or the two maps would disagree.
TEST_F(MapOperatorTest, EnclosedCellsAreFilledAndSentInEditsOfFifty) {
    const std::vector<XYInt32_t> vecEnclosed = DrawEnclosedCells(&m_oMap, 42, 6, 20);
    ASSERT_EQ(vecEnclosed.size(), 120u);
    EXPECT_EQ(m_oOperator.ModifyMapPropertyForcibly(&m_oMap), 0);
    const std::vector<MapEdit_t> vecEdits = MapEdits();
    ASSERT_EQ(vecEdits.size(), 3u);
    EXPECT_EQ(vecEdits[0].vecCells.size(), 50u);
    EXPECT_EQ(vecEdits[1].vecCells.size(), 50u);
    EXPECT_EQ(vecEdits[2].vecCells.size(), 20u);
    std::vector<std::pair<int, int>> vecExpected;
    for (const XYInt32_t& p : vecEnclosed) {
        vecExpected.emplace_back(p.nXmm, p.nYmm);
        EXPECT_EQ(m_oMap.GetCellValue(p), 0x41);
    }
    EXPECT_EQ(AllCells(vecEdits), vecExpected) << "in scan order: rows from the top, each from the left";
    for (const MapEdit_t& e : vecEdits)
        EXPECT_EQ(e.nValue, 0x41);
}

// Twenty bands of 50 give 1000 cells, of which 900 are listed, in 900 / 50 = 18 edits. The last
// 100 in scan order, the two lowest bands, stay unexplored in the map as well, so nothing is
// changed locally without being sent.
TEST_F(MapOperatorTest, FillingStopsListingAtNineHundredCells) {
    const std::vector<XYInt32_t> vecEnclosed = DrawEnclosedCells(&m_oMap, 102, 20, 50);
    ASSERT_EQ(vecEnclosed.size(), 1000u);
    m_oOperator.ModifyMapPropertyForcibly(&m_oMap);
    const std::vector<MapEdit_t> vecEdits = MapEdits();
    EXPECT_EQ(vecEdits.size(), 18u);
    EXPECT_EQ(AllCells(vecEdits).size(), 900u);
    for (size_t i = 0; i < vecEnclosed.size(); ++i)
        EXPECT_EQ(m_oMap.GetCellValue(vecEnclosed[i]), i < 900 ? 0x41 : 0x00) << i;
}

// The unexplored cell (2, 1) has one wall and three covered cells straight around it, and the same
// diagonally. Counting a wall as 2 and a covered cell as 1, both scores are 5, and the cell is
// listed once for each. The banded cells score 5 and 6 and are listed once.
TEST_F(MapOperatorTest, ACellClosedStraightAndDiagonallyIsListedTwice) {
    Draw(&m_oMap, {
                      ".....",
                      ".#...",
                      ".#?..",
                      ".....",
                  });
    m_oOperator.ModifyMapPropertyForcibly(&m_oMap);
    const std::vector<MapEdit_t> vecEdits = MapEdits();
    ASSERT_EQ(vecEdits.size(), 1u);
    EXPECT_EQ(vecEdits[0].vecCells, (std::vector<std::pair<int, int>>{{250, 150}, {250, 150}}));
    EXPECT_EQ(m_oMap.GetCellValue(Cell(2, 1)), 0x41);
}

// The return value tells the cases apart: 0 when there was nothing to send, 1 when edits went out.
// For 51 cells the second edit holds just the last one, column 50 at (5050, 50), and carries the
// caller's value unchanged.
TEST_F(MapOperatorTest, ForcedCellPropertiesGoInEditsOfFiftyAndNothingGoesForNone) {
    std::vector<XYInt32_t> vecCells;
    for (int i = 0; i < 51; ++i)
        vecCells.push_back(Cell(i, 0));
    EXPECT_EQ(m_oOperator.SetCellPropertyForcibly(vecCells.data(), 0, 0x41), 0);
    EXPECT_TRUE(MapEdits().empty());
    EXPECT_EQ(m_oOperator.SetCellPropertyForcibly(vecCells.data(), 51, 0x40), 1);
    const std::vector<MapEdit_t> vecEdits = MapEdits();
    ASSERT_EQ(vecEdits.size(), 2u);
    EXPECT_EQ(vecEdits[0].vecCells.size(), 50u);
    ASSERT_EQ(vecEdits[1].vecCells.size(), 1u);
    EXPECT_EQ(vecEdits[1].vecCells[0], std::make_pair(5050, 50));
    EXPECT_EQ(vecEdits[1].nValue, 0x40);
}

// Cell (2, 3) lies between the wall on its left and the floor on its right and is filled. Both
// fills must appear in the map, in the returned count and in one edit with the value 3.
TEST_F(MapOperatorTest, UnexploredCellsBetweenAnObstacleAndFloorBecomeCovered) {
    Draw(&m_oMap, {
                      "......",
                      ".#?...",
                      ".#?o..",
                      ".s?#..",
                      "......",
                  });
    CNavigationServiceMessage oSender("/Planner", "/Navi");
    EXPECT_EQ(m_oOperator.FillCellsCloseToObstacle(&m_oMap, &oSender), 2);
    EXPECT_EQ(m_oMap.GetCellValue(Cell(2, 3)), 3);
    // The observed-only cell is filled by the wall below it, but only after the scan passed the
    // cell on its left, for which it was no floor yet; between a sill and a wall nothing is filled.
    EXPECT_EQ(m_oMap.GetCellValue(Cell(3, 2)), 3);
    EXPECT_EQ(m_oMap.GetCellValue(Cell(2, 2)), 0);
    EXPECT_EQ(m_oMap.GetCellValue(Cell(2, 1)), 0);
    const std::vector<MapEdit_t> vecEdits = MapEdits();
    ASSERT_EQ(vecEdits.size(), 1u);
    EXPECT_EQ(vecEdits[0].nValue, 3);
    EXPECT_EQ(vecEdits[0].vecCells, (std::vector<std::pair<int, int>>{{250, 350}, {350, 250}}));
}

// The covered cell at (5, 4) has three such neighbours, its right side being wall, and the
// made-passable cell at (4, 2) has four, which gives 7. Diagonal neighbours add nothing, nor does
// the unexplored cell at (2, 4), which touches neither.
TEST_F(MapOperatorTest, FrontierCellsAreUnexploredCellsBesideMadePassableOrCoveredOnes) {
    Draw(&m_oMap, {
                      "#######",
                      "#ooooo#",
                      "#o?oo.#",
                      "#ooooo#",
                      "#oo?2o#",
                      "#ooooo#",
                      "#######",
                  });
    EXPECT_EQ(m_oOperator.CountCellsWithNonePropertyNearCoveredCells(&m_oMap), 7);
}

// Walls, sills, virtual cells and cliffs count; a bump or a covered cell does not, and neither
// does a wall that is diagonal or two cells away.
TEST_F(MapOperatorTest, ObstacleNeighboursAreTheCellAndItsFourAxisNeighbours) {
    struct Case {
        const char* name;
        XYInt32_t cell;
        int value, expected;
    } cases[] = {
        {"own cell", Cell(2, 2), 0x09, 1},        {"door sill right", Cell(3, 2), 0x05, 1},
        {"virtual below", Cell(2, 1), 0x41, 1},   {"cliff left", Cell(1, 2), 0x21, 1},
        {"bump only above", Cell(2, 3), 0x81, 0}, {"diagonal wall", Cell(3, 3), 0x09, 0},
        {"two cells away", Cell(4, 2), 0x09, 0},  {"covered", Cell(3, 2), 0x03, 0},
    };
    for (const Case& c : cases) {
        // Only the one cell of the case is set, so the result can come from nothing else.
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        oMap.SetCellValue(c.cell, c.value);
        EXPECT_EQ(m_oOperator.CheckObstacleNeighborCells(&oMap, Cell(2, 2)), c.expected) << c.name;
    }
}

}  // namespace
