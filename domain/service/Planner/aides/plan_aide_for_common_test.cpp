/*
 * Checks the planning toolbox's rectangle, angle, neighbour, cell counting, covering, fill score
 * and closed-room operations against values worked out by hand. Map tests sketch a few rows of
 * characters, which Draw turns into cells of a 1-byte map, and then query that map by millimetre
 * position. The closed-room tests also need the debug buffer service and the path planner, so they
 * have a fixture of their own that opens the one before each test and destroys the other after it.
 * Some of them look at the planner after the check, because its binding and potentials outlive the
 * call.
 */
#include "Planner/aides/plan_aide_for_common.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/path_planner.h"
#include "Planner/planner_test_support.h"
#include "library/grid_map.h"
#include "support/debug_records.h"

namespace {

// Cell pitch in mm. The sketches and the literal positions in the tests both rely on it: cell n
// spans n * 100 to n * 100 + 99 and has its centre at n * 100 + 50.
constexpr int kCell = 100;

// Draws `rows` (top row first) with the lower-left cell at (0, 0): '#' PSD wall (0x09), '.'
// covered, '?' unexplored in an assigned node, 'o' observed only, 's' door sill, 'b' bump (0x81),
// 'B' bump and PSD (0x88), 'v' virtual (0x41), ' ' left alone. Returns the centre of each cell
// drawn with a capital letter of `marks`, which are covered.
std::map<char, XYInt32_t> Draw(CGridMap* map, const std::vector<std::string>& rows,
                               const std::string& marks = "R") {
    // Characters missing here write nothing, so a sketch may hold a blank or a placeholder for a
    // cell that the test sets itself.
    static const std::map<char, int> kValues = {{'#', 0x09}, {'.', 0x03}, {'?', 0x00}, {'o', 0x01},
                                                {'s', 0x05}, {'b', 0x81}, {'B', 0x88}, {'v', 0x41}};
    std::map<char, XYInt32_t> mapMarks;
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const char ch = rows[r][c];
            // Rows are listed from the top while y grows upwards, hence the reversed row index: in
            // a sketch of 3 rows, row 0, column 2 has its centre at (250, 250) and row 2, column 0
            // at (50, 50).
            const XYInt32_t p = {c * kCell + 50, (nRows - 1 - r) * kCell + 50};
            // Marks are looked up first, so a letter in `marks` hides a cell kind of the same
            // letter. A mark drawn twice keeps only its last position.
            if (marks.find(ch) != std::string::npos) {
                mapMarks[ch] = p;
                map->SetCellValue(p, 0x03);
            } else if (kValues.count(ch) != 0) {
                map->SetCellValue(p, kValues.at(ch));
            }
        }
    }
    return mapMarks;
}

// Takes a copy of the map's buffer, so a snapshot stays as it was when the map is written later.
std::vector<signed char> Bytes(CGridMap* map) {
    int nSize = 0;
    signed char* pcData = map->GetGridMapDataBuffer(nSize);
    return std::vector<signed char>(pcData, pcData + nSize);
}

// GoogleTest builds a new fixture for each test, so cells drawn by one test are not seen by the
// next.
class PlanAideTest : public ::testing::Test {
protected:
    CPlanAideForCommon m_oAide;
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
};

// The first point must replace an empty rectangle. Taking minimum and maximum with the zeros would
// give left 0 and top 0 here instead of 500 and -300. Initialisers run left, right, top, bottom.
TEST_F(PlanAideTest, RectanglesGrowFromEmptyAndMerge) {
    Rectangular_t r = {0, 0, 0, 0};
    m_oAide.RectIncludePos(r, XYInt32_t{500, -300});
    EXPECT_EQ(r.nLeftXmm, 500);
    EXPECT_EQ(r.nRightXmm, 500);
    EXPECT_EQ(r.nTopYmm, -300);
    EXPECT_EQ(r.nBottomYmm, -300);
    m_oAide.RectIncludePos(r, XYInt32_t{-100, 200});
    EXPECT_EQ(r.nLeftXmm, -100);
    EXPECT_EQ(r.nRightXmm, 500);
    EXPECT_EQ(r.nTopYmm, 200);
    EXPECT_EQ(r.nBottomYmm, -300);

    // Only all four zero is empty: a rectangle with one zero side grows from what it holds.
    Rectangular_t stOneZero = {0, 400, 400, 100};
    m_oAide.RectIncludePos(stOneZero, XYInt32_t{200, 600});
    EXPECT_EQ(stOneZero.nLeftXmm, 0);
    EXPECT_EQ(stOneZero.nRightXmm, 400);
    EXPECT_EQ(stOneZero.nTopYmm, 600);
    EXPECT_EQ(stOneZero.nBottomYmm, 100);

    Rectangular_t stEmpty = {0, 0, 0, 0};
    const Rectangular_t stB = {-700, -200, 900, 300};
    m_oAide.MergeRects(stEmpty, stB);
    EXPECT_EQ(0, memcmp(&stEmpty, &stB, sizeof(stB)));
    // This rectangle and stB do not overlap (x from 100 and x up to -200), so the merge must
    // return the box around both, the gap included.
    Rectangular_t stA = {100, 1000, 50, -50};
    m_oAide.MergeRects(stA, stB);
    EXPECT_EQ(stA.nLeftXmm, -700);
    EXPECT_EQ(stA.nRightXmm, 1000);
    EXPECT_EQ(stA.nTopYmm, 900);
    EXPECT_EQ(stA.nBottomYmm, -50);

    Rectangular_t stExtended = {0, 100, 100, 0};
    m_oAide.ExtendRect(stExtended, 50);
    EXPECT_EQ(stExtended.nLeftXmm, -50);
    EXPECT_EQ(stExtended.nRightXmm, 150);
    EXPECT_EQ(stExtended.nTopYmm, 150);
    EXPECT_EQ(stExtended.nBottomYmm, -50);
    const Rectangular_t stArea = m_oAide.GetRectArea(XYInt32_t{1000, -1000}, 300);
    EXPECT_EQ(stArea.nLeftXmm, 700);
    EXPECT_EQ(stArea.nRightXmm, 1300);
    EXPECT_EQ(stArea.nTopYmm, -700);
    EXPECT_EQ(stArea.nBottomYmm, -1300);
}

TEST_F(PlanAideTest, PointInRectHoldsLowerEdgesOnly) {
    // With margin 0, x = 999 is inside and 1000 outside. A margin of 100 moves the half-open range
    // to -100 <= x < 1100, so 1099 is inside and 1100 outside.
    const Rectangular_t r = {0, 1000, 500, -500};
    struct Case {
        int x, y, margin, expected;
    } cases[] = {
        {0, 0, 0, 1},      {0, -500, 0, 1}, {999, 499, 0, 1},   {1000, 0, 0, 0},
        {0, 500, 0, 0},    {-1, 0, 0, 0},   {-100, 0, 100, 1},  {1099, 0, 100, 1},
        {1100, 0, 100, 0}, {0, -501, 0, 0}, {500, 590, 100, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_oAide.CheckPointInRect(r, XYInt32_t{c.x, c.y}, c.margin), c.expected)
            << c.x << ", " << c.y << " margin " << c.margin;
        // The pose overload must give the same answer; the heading of 4500 plays no part.
        EXPECT_EQ(m_oAide.CheckPointInRect(r, XYThetaInt32_t{c.x, c.y, 4500}, c.margin), c.expected);
    }
}

TEST_F(PlanAideTest, AnglesWrapAndMapToDirections) {
    // 54000 less one turn is 18000, which belongs to the lower end and becomes -18000. The two
    // integer limits catch an implementation that adds half a turn before reducing, as that sum
    // would overflow; 2147483647 leaves 11647 after 59652 whole turns.
    struct Wrap {
        int in, out;
    } wraps[] = {{0, 0},          {17999, 17999},   {18000, -18000},  {-18000, -18000},
                 {-18001, 17999}, {36000, 0},       {-36000, 0},      {54000, -18000},
                 {99000, -9000},  {INT_MAX, 11647}, {INT_MIN, -11648}};
    for (const Wrap& w : wraps)
        EXPECT_EQ(m_oAide.Atan2Deg(w.in), w.out) << w.in;

    // Indexed by direction: 9000 less 4500 per step, wrapped. Direction 7 gives 9000 - 31500 =
    // -22500, which wraps to 13500.
    const int kDegrees[8] = {9000, 4500, 0, -4500, -9000, -13500, -18000, 13500};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(m_oAide.DirectionToDeg(static_cast<Direction_t>(d)), kDegrees[d]) << d;
        EXPECT_EQ(m_oAide.DegToDirection(kDegrees[d]), d) << d;
    }
    // Each sector reaches 2250 to either side of its direction and owns its lower bound: direction
    // 0 holds 6750 to 11249, and 11250 already belongs to 7. Direction 6 lies across the wrap, so
    // it holds both 15750 to 17999 and -18000 to -15751.
    struct Sector {
        int angle, direction;
    } sectors[] = {{11249, 0}, {11250, 7},  {6750, 0},   {6749, 1},   {2250, 1},
                   {2249, 2},  {-2250, 2},  {-2251, 3},  {-18000, 6}, {17999, 6},
                   {36000, 2}, {-15750, 5}, {-15751, 6}, {15749, 7},  {15750, 6}};
    for (const Sector& s : sectors)
        EXPECT_EQ(m_oAide.DegToDirection(s.angle), s.direction) << s.angle;
}

TEST_F(PlanAideTest, NeighbourPositionsFollowTheDirection) {
    const XYInt32_t p = {1000, 2000};
    // Values outside 0 to 7 check the modulo: -1 acts as 7, -8 as 0 and 9 as 1. The value -9 is
    // the first one below the accepted range, and there the position comes back unchanged.
    struct Case {
        int direction;
        XYInt32_t neighbour, near;
    } cases[] = {
        {0, {1000, 2100}, {1000, 2300}},  {1, {1100, 2100}, {1200, 2200}}, {2, {1100, 2000}, {1300, 2000}},
        {3, {1100, 1900}, {1200, 1800}},  {4, {1000, 1900}, {1000, 1700}}, {5, {900, 1900}, {800, 1800}},
        {6, {900, 2000}, {700, 2000}},    {7, {900, 2100}, {800, 2200}},   {-1, {900, 2100}, {800, 2200}},
        {-8, {1000, 2100}, {1000, 2300}}, {9, {1100, 2100}, {1200, 2200}}, {-9, {1000, 2000}, {1000, 2000}},
    };
    for (const Case& c : cases) {
        const signed char d = static_cast<signed char>(c.direction);
        const XYInt32_t n = m_oAide.GetNeighborCellPos(p, d);
        const XYInt32_t f = m_oAide.GetNearCellPos(p, d);
        EXPECT_EQ(n.nXmm, c.neighbour.nXmm) << c.direction;
        EXPECT_EQ(n.nYmm, c.neighbour.nYmm) << c.direction;
        EXPECT_EQ(f.nXmm, c.near.nXmm) << c.direction;
        EXPECT_EQ(f.nYmm, c.near.nYmm) << c.direction;
    }
}

TEST_F(PlanAideTest, CountsCellsByClassInRectanglesAndAroundPositions) {
    Draw(&m_oMap, {
                      "#?ob.",
                      "s.B..",
                      "v?#..",
                  });
    // Both bounds inclusive: x 50..250 and y 50..250 are the left 3 x 3 cells.
    const Rectangular_t r = {50, 250, 250, 50};
    EXPECT_EQ(m_oAide.CountNoneCell(&m_oMap, r), 2);
    EXPECT_EQ(m_oAide.CountFloorCell(&m_oMap, r), 3);     // 'o', 's' and '.'; not the bump cell
    EXPECT_EQ(m_oAide.CountObstacleCell(&m_oMap, r), 4);  // '#', 'v', 'B' and '#'; not 'b'

    const XYInt32_t stBump = {250, 150};                       // the 'B' cell: 0x88 reads -120
    EXPECT_EQ(m_oAide.CountObstacleCell(&m_oMap, stBump), 1);  // the wall below; not itself, not 'b'
    // With the wall counted above, 2 unexplored, 4 floor and 1 obstacle make 7 of the 9 cells. The
    // other two are the centre and 'b', whose negative values fall in no class here.
    EXPECT_EQ(m_oAide.CountNoneCell(&m_oMap, stBump), 2);
    EXPECT_EQ(m_oAide.CountFloorCell(&m_oMap, stBump), 4);
    // As a neighbour a 0x88 cell is an obstacle; a wall as the centre counts from 8 up.
    EXPECT_EQ(m_oAide.CountObstacleCell(&m_oMap, XYInt32_t{150, 150}), 4);
    // The wall itself counts as the centre (0x09 is at least 8) and the 'B' cell above it as a
    // neighbour. The row below lies outside the sketch and adds nothing.
    EXPECT_EQ(m_oAide.CountObstacleCell(&m_oMap, XYInt32_t{250, 50}), 2);

    // An unassigned node reads 0 everywhere, also beside assigned cells.
    EXPECT_EQ(m_oAide.CountNoneCell(&m_oMap, XYInt32_t{-50, 150}), 9);
    EXPECT_EQ(m_oAide.CountObstacleCell(&m_oMap, XYInt32_t{-50, 150}), 0);
}

TEST_F(PlanAideTest, NoneToCoveredTurnsOnlyOpenCellsAndLeavesTheRightColumn) {
    Draw(&m_oMap, {
                      "?o.?",
                      "bs#?",
                      "?v2?",
                  });
    // Draw knows no '2', so this cell is set by hand: covered without the observed bit is not open
    // for covering and must stay 2.
    m_oMap.SetCellValue(XYInt32_t{250, 50}, 0x02);
    // x runs over 50, 150 and 250 and stops before 350, which is why the fourth column is still 0
    // afterwards; y runs from 250 down to 50 inclusive.
    m_oAide.NoneToCovered(&m_oMap, Rectangular_t{50, 350, 250, 50});
    // Rows from the top, as in the sketch. The bump cell 0x81 reads back sign-extended as -127.
    const int kExpected[3][4] = {{3, 3, 3, 0}, {-127, 5, 9, 0}, {3, 0x41, 2, 0}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{col * kCell + 50, (2 - row) * kCell + 50}),
                      kExpected[row][col])
                << row << ", " << col;
    }
}

TEST_F(PlanAideTest, FillScoresCountCoveredOnceAndObstaclesTwice) {
    // The scored cell is the centre of each sketch. In the first, the straight neighbours give 2 +
    // 1 + 1 + 1 = 5, which is exactly FILL_SCORE, while the four covered corners give 4. The last
    // has covered cells straight (4) and obstacles on all corners (4 * 2 = 8).
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int straight, diagonal;
    } cases[] = {
        {"one obstacle, three covered", {"...", "#?.", "..."}, 5, 4},
        {"two obstacles, two covered", {"...", "#?#", "..."}, 6, 4},
        {"bump only scores nothing", {"b.b", "b?b", "b.b"}, 2, 0},
        {"unexplored scores nothing", {"???", ".?o", "?s?"}, 1, 0},
        {"obstacle kinds", {"v.B", ".?.", "#.v"}, 4, 8},
    };
    for (const Case& c : cases) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        Draw(&oMap, c.rows);
        EXPECT_EQ(m_oAide.GetCountForFillingOfNonDiagnoal(&oMap, kCell, 150, 150), c.straight) << c.name;
        EXPECT_EQ(m_oAide.GetCountForFillingOfDiagnoal(&oMap, kCell, 150, 150), c.diagonal) << c.name;
    }
}

class CheckClosedTest : public PlanAideTest {
protected:
    static void SetUpTestSuite() { planner_test::SetUpPlannerPortMap(); }
    // CheckClosed logs its map copy through this buffer. A failed assertion in SetUp keeps the
    // test body from running without it.
    void SetUp() override { ASSERT_TRUE(m_oService.Open("/Planner", 1 << 20)); }
    // The planner outlives a single check and stays bound to m_oMap, which dies with the fixture,
    // so it must go before the next test.
    void TearDown() override { CPathPlanner::DestroyInstance(); }

    test_support::CDebugBufferService m_oService;
};

// The gap is the covered cell at the right end of the marked row, at (850, 350), where the ring
// would otherwise have a wall.
TEST_F(CheckClosedTest, ARoomWithAGapToTheMapBorderIsOpen) {
    const auto marks = Draw(&m_oMap, {
                                         "??????????",
                                         "?########?",
                                         "?#......#?",
                                         "?#..??..#?",
                                         "?#..R....?",
                                         "?#......#?",
                                         "?########?",
                                         "??????????",
                                     });
    const std::vector<signed char> vecBefore = Bytes(&m_oMap);
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, marks.at('R')), 0);
    EXPECT_EQ(Bytes(&m_oMap), vecBefore) << "the caller's map is left alone";
    // The copy was logged for the viewer.
    EXPECT_EQ(test_support::ReadDebugRecords("/Planner", "MBGRIDMAP").size(), 1u);
    int nPotential = 0;
    // 450 mm left of the sketch and above it, so only the rectangle widened by 500 mm reaches this
    // cell.
    const XYInt32_t stOutside = {-450, 1450};
    // Reads the potentials left by the check, so asking for the planner with the caller's map must
    // not clear them.
    CPathPlanner::CreateInstance(&m_oMap)->GetCellPotential(&stOutside, &nPotential);
    EXPECT_EQ(nPotential, 1) << "the flood reached the widened border";
}

// The ring includes one virtual cell, which must block like a wall. The unexplored and observed
// cells inside are passable but lead nowhere out.
TEST_F(CheckClosedTest, ARoomRingedByObstaclesIsClosedEvenWithUnexploredInside) {
    const auto marks = Draw(&m_oMap, {
                                         "??????????",
                                         "?########?",
                                         "?#??....#?",
                                         "?#..??..#?",
                                         "?#..R..o#?",
                                         "?#......v?",
                                         "?########?",
                                         "??????????",
                                     });
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, marks.at('R')), 1);
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, XYThetaInt32_t{marks.at('R').nXmm, marks.at('R').nYmm, 0}), 1);
    // Outside the ring the same map is open.
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, XYInt32_t{50, 50}), 0);
}

TEST_F(CheckClosedTest, ThePlannerIsLeftBoundToTheCallersMapNotToTheFreedCopy) {
    const auto marks = Draw(&m_oMap, {
                                         "#####",
                                         "#R..#",
                                         "#####",
                                     });
    // Fetched before the check, so the pointer shows which map the check leaves the planner bound
    // to.
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(&m_oMap);
    m_oAide.CheckClosed(&m_oMap, marks.at('R'));
    // A caller that kept the planner floods its own map afterwards.
    const Rectangular_t stRect = {0, 499, 299, 0};
    const XYInt32_t stStart = {250, 150};
    poPlanner->FastPlanning(&stRect, &stStart, 1, 1);
    // The start cell was covered (3) before the flood. Reading 2 from m_oMap shows that the flood
    // wrote to the caller's map.
    EXPECT_EQ(m_oMap.GetCellValue(stStart), 2);
}

TEST_F(CheckClosedTest, AWallOnTheMapBorderStillLeavesTheWidenedBandOpen) {
    // The room fills its node; the 500 mm band around the map is passable all round.
    const auto marks = Draw(&m_oMap, {
                                         "##########",
                                         "#........#",
                                         "#...R....#",
                                         "#.........",
                                         "##########",
                                     });
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, marks.at('R')), 0);
    // Closes the one gap, at the right end of the fourth row, through which the flood got from the
    // room into the band.
    m_oMap.SetCellValue(XYInt32_t{950, 150}, 0x09);
    EXPECT_EQ(m_oAide.CheckClosed(&m_oMap, marks.at('R')), 1);
}

}  // namespace
