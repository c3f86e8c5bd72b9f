#include "Planner/sector/plan_aide_for_common_sector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Planner/planner_test_support.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "library/navi_map_cells.h"
#include "library/path_planner.h"
#include "osal/debug.h"
#include "service/current_service.h"
#include "support/debug_records.h"

// Found by argument-dependent lookup for the geometry records, which live in the global namespace.
static bool operator==(const Rectangular_t& a, const Rectangular_t& b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

static std::ostream& operator<<(std::ostream& os, const Rectangular_t& r) {
    return os << "(l " << r.nLeftXmm << ", b " << r.nBottomYmm << ", r " << r.nRightXmm << ", t " << r.nTopYmm
              << ")";
}

static bool operator==(const XYInt32_t& a, const XYInt32_t& b) {
    return a.nXmm == b.nXmm && a.nYmm == b.nYmm;
}

static std::ostream& operator<<(std::ostream& os, const XYInt32_t& p) {
    return os << "(" << p.nXmm << ", " << p.nYmm << ")";
}

namespace {

Rectangular_t Rect(int left, int bottom, int right, int top) {
    Rectangular_t r;
    r.nLeftXmm = left;
    r.nRightXmm = right;
    r.nTopYmm = top;
    r.nBottomYmm = bottom;
    return r;
}

XYThetaInt32_t Pose(int x, int y) {
    return XYThetaInt32_t{x, y, 0};
}

// Cell characters of the drawn maps: '0' uncovered in an assigned node, '1' observed only, '2'
// start mark, '.' covered, 's' door sill, '#' obstacle, 'x' filled obstacle, 'b' bump; ' ' is
// left alone.
const std::map<char, int> kCellOfChar = {{'0', 0x00}, {'1', 0x01}, {'2', 0x02}, {'.', 0x03},
                                         {'s', 0x05}, {'#', 0x09}, {'x', 0x41}, {'b', 0x81}};

class SectorAideTest : public ::testing::Test {
protected:
    void TearDown() override { CPathPlanner::DestroyInstance(); }

    // Draws `rows` (top row first) with the lower-left cell corner at `origin`, 100 mm cells.
    static void Draw(CGridMap* map, const std::vector<std::string>& rows, XYInt32_t origin = {0, 0}) {
        const int nRows = static_cast<int>(rows.size());
        for (int r = 0; r < nRows; ++r)
            for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
                if (rows[r][c] != ' ')
                    map->SetCellValue(XYInt32_t{origin.nXmm + 100 * c, origin.nYmm + 100 * (nRows - 1 - r)},
                                      kCellOfChar.at(rows[r][c]));
    }
    void Draw(const std::vector<std::string>& rows, XYInt32_t origin = {0, 0}) {
        Draw(&m_oMap, rows, origin);
    }
    // The map read back over `cols` x `rows` cells from `origin`, in the characters of Draw ('?'
    // for any other value).
    static std::vector<std::string> Read(CGridMap* map, int cols, int rows, XYInt32_t origin = {0, 0}) {
        std::vector<std::string> vecRows;
        for (int r = rows - 1; r >= 0; --r) {
            std::string strRow;
            for (int c = 0; c < cols; ++c) {
                const int v =
                    NAVI_CellByte(map->GetCellValue({origin.nXmm + 100 * c, origin.nYmm + 100 * r}));
                char ch = '?';
                for (const auto& stPair : kCellOfChar)
                    if (stPair.second == v)
                        ch = stPair.first;
                strRow += ch;
            }
            vecRows.push_back(strRow);
        }
        return vecRows;
    }
    std::vector<std::string> Read(int cols, int rows) { return Read(&m_oMap, cols, rows); }
    int Byte(XYInt32_t p) { return NAVI_CellByte(m_oMap.GetCellValue(p)); }
    static int Potential(CPathPlanner* planner, XYInt32_t p) {
        int n = 0;
        planner->GetCellPotential(&p, &n);
        return n;
    }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CPlanAideForCommonSector m_oAide;
};

// Sectors, their index and the rectangle operations.

TEST_F(SectorAideTest, QuantizedSectorsUseFloorDivision) {
    struct Case {
        XYThetaInt32_t stPos;
        Rectangular_t stSector;
    } cases[] = {
        {Pose(-1, -1), Rect(-3000, -3000, 0, 0)},
        {Pose(2999, 3000), Rect(0, 3000, 3000, 6000)},
        {Pose(0, 0), Rect(0, 0, 3000, 3000)},
        {Pose(-3000, 6001), Rect(-3000, 6000, 0, 9000)},
        {Pose(-3001, 5999), Rect(-6000, 3000, -3000, 6000)},
    };
    for (const Case& c : cases) {
        Rectangular_t r;
        m_oAide.GetQuantizedSector(&r, &c.stPos);
        EXPECT_EQ(r, c.stSector) << c.stPos.nXmm << ", " << c.stPos.nYmm;
    }
    // The first sector of a run: bottom through the robot, top at its sector's top, also for a
    // start far up on a reused map or below the origin.
    const struct {
        XYThetaInt32_t stPos;
        Rectangular_t stSector;
    } kFirst[] = {{Pose(-1700, 120), Rect(-3000, 120, 0, 3000)},
                  {Pose(500, 3000), Rect(0, 3000, 3000, 6000)},
                  {Pose(4200, 12400), Rect(3000, 12400, 6000, 15000)},
                  {Pose(100, -4000), Rect(0, -4000, 3000, -3000)}};
    for (const auto& c : kFirst) {
        Rectangular_t r;
        m_oAide.GetInitQuantizedSector(&r, &c.stPos);
        EXPECT_EQ(r, c.stSector) << c.stPos.nXmm << ", " << c.stPos.nYmm;
        EXPECT_LT(r.nBottomYmm, r.nTopYmm);
    }
}

TEST_F(SectorAideTest, SectorIndexSnapsToTheNearerCorner) {
    struct Case {
        int nLeft;
        int nBottom;
        int nIndex;
    } cases[] = {
        {0, 0, 5050},    {2500, 0, 5051},     {1500, 0, 5050},       {-2500, 0, 5049},       {0, -2500, 4950},
        {0, 3000, 5150}, {-1999, 1999, 5050}, {-150000, -150000, 0}, {147000, 147000, 9999},
    };
    for (const Case& c : cases) {
        const Rectangular_t r = Rect(c.nLeft, c.nBottom, c.nLeft + 3000, c.nBottom + 3000);
        EXPECT_EQ(m_oAide.GetSectorIndex(&r), c.nIndex) << c.nLeft << ", " << c.nBottom;
    }
}

TEST_F(SectorAideTest, RectIncludingPosMovesOnlyTheSidesThePositionLiesBeyond) {
    const Rectangular_t stSector = Rect(0, 0, 3000, 3000);
    struct Case {
        XYThetaInt32_t stPos;
        int n;
        int nResult;
        Rectangular_t stOut;
    } cases[] = {
        {Pose(3050, 1000), 0, 1, Rect(0, 0, 3150, 3000)},  // 150 mm beyond the old edge
        {Pose(0, 1000), 0, 0, stSector},                   // the left edge is inside
        {Pose(2999, 2999), 5, 0, stSector},
        {Pose(1500, 3000), 1, 1, Rect(0, 0, 3000, 3200)},  // the top edge is outside
        {Pose(-10, -20), 2, 1, Rect(-310, -320, 3000, 3000)},
        {Pose(4000, -1), 0, 1, Rect(0, -101, 4100, 3000)},
    };
    for (const Case& c : cases) {
        Rectangular_t r = Rect(1, 2, 3, 4);
        EXPECT_EQ(m_oAide.GetRectIncludingPos(&r, &stSector, &c.stPos, c.n), c.nResult);
        EXPECT_EQ(r, c.stOut) << c.stPos.nXmm << ", " << c.stPos.nYmm;
    }
    Rectangular_t r;
    const XYThetaInt32_t stRobot = Pose(700, -300);
    m_oAide.GetFakeRect(&r, &stRobot, 1500);
    EXPECT_EQ(r, Rect(-800, -1800, 2200, 1200));
}

TEST_F(SectorAideTest, PointTestsKeepLowerBoundsAndDropUpperBounds) {
    const Rectangular_t r = Rect(0, 0, 3000, 3000);
    struct Case {
        XYInt32_t stPoint;
        int nMargin;
        bool bInside;
    } cases[] = {
        {{0, 0}, 0, true},    {{2999, 2999}, 0, true}, {{3000, 10}, 0, false},    {{10, 3000}, 0, false},
        {{-1, 10}, 0, false}, {{3099, 10}, 100, true}, {{-100, -100}, 100, true}, {{3100, 10}, 100, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_oAide.CheckPointInRect(&r, &c.stPoint, c.nMargin), c.bInside) << c.stPoint;
        const XYThetaInt32_t stPose = {c.stPoint.nXmm, c.stPoint.nYmm, 9000};
        EXPECT_EQ(m_oAide.CheckPointInRect(&r, &stPose, c.nMargin), c.bInside) << c.stPoint;
    }
    const XYThetaInt32_t a = Pose(100, 100);
    for (const auto& stCase : std::vector<std::pair<XYThetaInt32_t, bool>>{
             {Pose(200, 0), true}, {Pose(0, 201), false}, {Pose(-1, 100), false}, {Pose(100, 100), true}})
        EXPECT_EQ(m_oAide.CheckVicinity(&a, &stCase.first, 100), stCase.second) << stCase.first.nXmm;
    const XYThetaInt32_t stFar = Pose(INT_MIN, 0);
    const XYThetaInt32_t stOther = Pose(INT_MAX, 0);
    EXPECT_FALSE(m_oAide.CheckVicinity(&stFar, &stOther, INT_MAX));
}

TEST_F(SectorAideTest, PowersAndAngles) {
    const int anPow[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 1}};
    for (const auto& c : anPow)
        EXPECT_EQ(m_oAide.GetPow(c[0]), c[1]) << c[0];
    const int anWrap[][2] = {{0, 0},           {17999, 17999},   {18000, -18000}, {-18000, -18000},
                             {-18001, 17999},  {36000, 0},       {54000, -18000}, {-90000, -18000},
                             {INT_MAX, 11647}, {INT_MIN, -11648}};
    for (const auto& c : anWrap)
        EXPECT_EQ(m_oAide.GetAtan2Deg(c[0]), c[1]) << c[0];
    EXPECT_EQ(m_oAide.GetAngleNearDiff(100, 35900), 200);
    EXPECT_EQ(m_oAide.GetAngleNearDiff(-17900, 17900), 200);
    EXPECT_EQ(m_oAide.GetAngleNearDiff(17900, -17900), -200);
    EXPECT_EQ(m_oAide.GetAngleNearDiff(INT_MIN, INT_MAX), m_oAide.GetAtan2Deg(-11648 - 11647));
}

// Rays and local tests.

TEST_F(SectorAideTest, RayMeetsCoveredObstacleOrTheWidenedEdge) {
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    struct Case {
        std::vector<std::string> vecRows;
        XYInt32_t stStart;
        Direction_t eDir;
        int nResult;
    } cases[] = {
        {{"0000."}, {0, 0}, eDIRECTION_RIGHT, 1},
        {{"01#0."}, {0, 0}, eDIRECTION_RIGHT, 0},
        {{"1s..."}, {0, 0}, eDIRECTION_RIGHT, 0},  // a sill stops the ray
        {{"0x..."}, {0, 0}, eDIRECTION_RIGHT, 0},
        {{"b...."}, {0, 0}, eDIRECTION_RIGHT, 0},  // the start is tested too
        {{"2000."}, {0, 0}, eDIRECTION_LEFT, 1},   // so is a covered start
        {{".", "0", "0"}, {0, 0}, eDIRECTION_UP, 1},
        {{"0", "0", "."}, {0, 200}, eDIRECTION_DOWN, 1},
        {{".0000"}, {400, 0}, eDIRECTION_LEFT, 1},
        {{"0"}, {0, 0}, eDIRECTION_DOWN, 0},              // passes -100, leaves at -200
        {{"0000000000."}, {0, 0}, eDIRECTION_RIGHT, 1},   // one cell beyond the right edge
        {{"00000000000."}, {0, 0}, eDIRECTION_RIGHT, 0},  // two cells beyond it
        {{"."}, {-200, 0}, eDIRECTION_RIGHT, 0},          // a start outside the widened rectangle
        {{"0."}, {0, 0}, eDIRECTION_UP_RIGHT, 0},         // no axis direction: no walk at all
    };
    for (const Case& c : cases) {
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(m_oAide.CheckReachable(&m_oMap, &c.stStart, &r, c.eDir), c.nResult)
            << c.vecRows[0] << " from " << c.stStart << " towards " << c.eDir;
    }
}

TEST_F(SectorAideTest, FilledPossibleNeedsCoveredCellsOnBothSidesOfOneAxis) {
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    struct Case {
        std::vector<std::string> vecRows;
        XYInt32_t stCell;
        bool bFilled;
    } cases[] = {
        {{".", "0", "."}, {0, 100}, true},
        {{".0."}, {100, 0}, true},
        {{".0", "00"}, {0, 0}, false},
        {{"#", "0", "."}, {0, 100}, false},
    };
    for (const Case& c : cases) {
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(m_oAide.CheckFilledPossible(&m_oMap, &r, &c.stCell), c.bFilled) << c.vecRows[0];
    }
}

TEST_F(SectorAideTest, UncoveredNeighbourIsLookedForUpDownLeftRight) {
    struct Case {
        std::vector<std::string> vecRows;
        XYInt32_t stPos;
        int nResult;
        XYInt32_t stOut;
    } cases[] = {
        {{".0.", "0.0", ".0."}, {137, 142}, 1, {100, 200}},  // the cell corner of the upper one
        {{"...", "0.0", ".0."}, {137, 142}, 1, {100, 0}},
        {{"...", "0.0", "..."}, {137, 142}, 1, {0, 100}},
        {{"...", "..0", "..."}, {137, 142}, 1, {200, 100}},
        {{"...", "1..", "..."}, {137, 142}, 1, {0, 100}},
        {{".b.", "#.s", ".2."}, {137, 142}, 0, {-1, -1}},
        // The left neighbour lies in an unassigned node and does not count.
        {{".", ".", "."}, {0, 100}, 1, {100, 100}},
        // A position in an unassigned node has no neighbours, even beside an assigned one.
        {{"0"}, {-50, 50}, 0, {-1, -1}},
    };
    const Rectangular_t r = Rect(0, 0, 3000, 3000);
    for (const Case& c : cases) {
        m_oMap.ClearMap();
        Draw(c.vecRows);
        XYInt32_t stOut = {-1, -1};
        EXPECT_EQ(m_oAide.CheckUncoveredAround(&stOut, &m_oMap, &c.stPos, &r), c.nResult) << c.vecRows[0];
        EXPECT_EQ(stOut, c.stOut) << c.vecRows[0];
    }
    // Off the map the map's cursor keeps its last cell; that cell's neighbours must not answer.
    m_oMap.ClearMap();
    Draw({"000", "0.0", "000"});
    XYInt32_t stOut = {-1, -1};
    const XYInt32_t stInside = {100, 100};
    const XYInt32_t stOffMap = {60000, 100};
    ASSERT_EQ(m_oAide.CheckUncoveredAround(&stOut, &m_oMap, &stInside, &r), 1);
    EXPECT_EQ(m_oAide.CheckUncoveredAround(&stOut, &m_oMap, &stOffMap, &r), 0);
}

TEST_F(SectorAideTest, CoveredNeighbourMustBeReachedByTheLastFlood) {
    Draw({"#####  ", "#...#  ", "#...#. ", "#...#  ", "#####  "});
    const XYThetaInt32_t stRobot = Pose(200, 200);
    const Rectangular_t r = Rect(0, 0, 700, 500);
    CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &r, &stRobot, 1, false);
    struct Case {
        XYInt32_t stPos;
        int nResult;
        XYInt32_t stOut;
    } cases[] = {
        {{200, 200}, 1, {200, 300}},  // up first
        {{200, 400}, 1, {200, 300}},  // up is unexplored, down is next
        {{400, 200}, 1, {300, 200}},  // wall cells above and below, left is next
        {{0, 200}, 1, {100, 200}},    // left lies in an unassigned node, right is next
        {{500, 300}, 0, {-1, -1}},    // the covered cell below is walled off
    };
    for (const Case& c : cases) {
        XYInt32_t stOut = {-1, -1};
        EXPECT_EQ(m_oAide.CheckReachableCovered4DirectionFast(&stOut, &m_oMap, poPlanner, &c.stPos),
                  c.nResult)
            << c.stPos;
        EXPECT_EQ(stOut, c.stOut) << c.stPos;
    }
}

TEST_F(SectorAideTest, CoveredCellAlongTheAxesNearTheSectorSides) {
    const Rectangular_t stSector = Rect(0, 0, 3000, 3000);
    struct Case {
        const char* pcWhat;
        std::vector<XYInt32_t> vecCovered;
        XYInt32_t stPos;
        Rectangular_t stRect;
        int nResult;
        XYInt32_t stOut;
    } cases[] = {
        {"right before left at the same distance",
         {{1800, 100}, {1200, 100}},
         {1500, 100},
         stSector,
         1,
         {1800, 100}},
        {"the nearer one wins", {{1200, 100}, {1900, 100}}, {1500, 100}, stSector, 1, {1200, 100}},
        {"near the bottom only: no vertical search",
         {{1500, 300}, {2200, 100}},
         {1500, 100},
         stSector,
         1,
         {2200, 100}},
        {"near no side: no search", {{1600, 1500}}, {1500, 1500}, stSector, 0, {-1, -1}},
        {"the start cell first", {{1500, 100}, {1600, 100}}, {1500, 100}, stSector, 1, {1500, 100}},
        {"not beyond the right edge", {{3000, 100}}, {2500, 100}, stSector, 0, {-1, -1}},
        {"not beyond the top edge", {{2900, 3000}}, {2900, 1500}, stSector, 0, {-1, -1}},
        {"below the top edge", {{2900, 2900}}, {2900, 1500}, stSector, 1, {2900, 2900}},
        {"29 cells away", {{2900, 100}}, {0, 100}, stSector, 1, {2900, 100}},
        {"30 cells away", {{3000, 100}}, {0, 100}, Rect(0, 0, 6000, 3000), 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        m_oMap.ClearMap();
        for (const XYInt32_t& p : c.vecCovered)
            m_oMap.SetCellValue(p, 3);
        XYInt32_t stOut = {-1, -1};
        EXPECT_EQ(m_oAide.CheckReachableCovered4Direction(&stOut, &m_oMap, &c.stRect, &c.stPos), c.nResult)
            << c.pcWhat;
        EXPECT_EQ(stOut, c.stOut) << c.pcWhat;
    }
}

// Potentials.

TEST_F(SectorAideTest, PotentialClearsExploredOnlyMarksAndStartsAtTheRobot) {
    const XYThetaInt32_t stRobot = Pose(150, 150);
    const Rectangular_t r = Rect(0, 0, 500, 600);
    for (bool bFast : {false, true}) {
        m_oMap.ClearMap();
        Draw({"1.....1", "......1", "..###..", "..#0#..", "..###..", "......1", "1....s1"});
        CPathPlanner* poPlanner = bFast ? m_oAide.GetMapPotentialFast(&m_oMap, &r, &stRobot, 1, false)
                                        : m_oAide.GetMapPotential(&m_oMap, &r, &stRobot, 1, false);
        // The marks of 1 inside the rectangle, its edges included, are gone; outside they stay.
        EXPECT_EQ(Read(7, 7), (std::vector<std::string>{"0.....1", "......1", "..###..", "..#0#..", "..###..",
                                                        ".2....1", "0....s1"}));
        EXPECT_EQ(Potential(poPlanner, {150, 150}), 1);
        EXPECT_GE(Potential(poPlanner, {450, 550}), 1);
        EXPECT_EQ(Potential(poPlanner, {350, 350}), -2);  // unexplored blocks with option 1
        EXPECT_EQ(Potential(poPlanner, {50, 50}), -2);    // cleared to unexplored
        if (bFast)
            EXPECT_EQ(Potential(poPlanner, {450, 550}), 1);
        else
            EXPECT_GT(Potential(poPlanner, {450, 550}), 1);
    }
}

TEST_F(SectorAideTest, PotentialOptionAndSillFlagChooseWhatBlocks) {
    const std::vector<std::string> vecRoom = {"..0..", "sssss", ".....", "....."};
    const XYThetaInt32_t stRobot = Pose(0, 0);
    const Rectangular_t r = Rect(0, 0, 500, 400);
    struct Case {
        int nOption;
        bool bFlag;
        bool bFast;
        int nBeyondSill;  // potential above the sill line: 0 not reached, 1 reached
        int nUnexplored;
    } cases[] = {
        {1, false, true, 1, -2},  {0, false, true, 1, 1},  {1, true, true, 0, -2},
        {1, false, false, 1, -2}, {1, true, false, 0, -2},
    };
    for (const Case& c : cases) {
        m_oMap.ClearMap();
        Draw(vecRoom);
        CPathPlanner* poPlanner = c.bFast
                                      ? m_oAide.GetMapPotentialFast(&m_oMap, &r, &stRobot, c.nOption, c.bFlag)
                                      : m_oAide.GetMapPotential(&m_oMap, &r, &stRobot, c.nOption, c.bFlag);
        const int nBeyond = Potential(poPlanner, {0, 300});
        EXPECT_EQ(nBeyond > 0 ? 1 : nBeyond, c.nBeyondSill) << c.nOption << c.bFlag << c.bFast;
        const int nUnexplored = Potential(poPlanner, {200, 300});
        EXPECT_EQ(nUnexplored > 0 ? 1 : nUnexplored, c.nUnexplored) << c.nOption << c.bFlag << c.bFast;
        if (c.bFlag)
            EXPECT_EQ(Potential(poPlanner, {0, 200}), -1);  // the sill itself
        else
            EXPECT_GE(Potential(poPlanner, {0, 200}), 1);
    }
}

TEST_F(SectorAideTest, PotentialRectangleGrowsToHoldTheRobot) {
    Draw({"....", "....", "...."});
    const XYThetaInt32_t stRobot = Pose(-60, 150);  // in a node that nothing assigned yet
    const Rectangular_t r = Rect(0, 0, 400, 300);
    CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &r, &stRobot, 1, false);
    EXPECT_EQ(Byte({-60, 150}), 2);
    EXPECT_EQ(Potential(poPlanner, {-60, 150}), 1);
    EXPECT_EQ(Potential(poPlanner, {350, 250}), 1);
}

// A room of covered floor ringed by walls, 10 x 10 cells with its lower-left corner at the origin,
// with uncovered cells where the caller puts them.
std::vector<std::string> Room(const std::vector<XYInt32_t>& uncovered,
                              const std::vector<XYInt32_t>& walls = {}) {
    std::vector<std::string> vecRows(10, "#........#");
    vecRows.front() = vecRows.back() = "##########";
    for (const XYInt32_t& p : uncovered)
        vecRows[9 - p.nYmm / 100][p.nXmm / 100] = '0';
    for (const XYInt32_t& p : walls)
        vecRows[9 - p.nYmm / 100][p.nXmm / 100] = '#';
    return vecRows;
}

TEST_F(SectorAideTest, ClosestCellsNextToUncoveredFloor) {
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    struct Case {
        const char* pcWhat;
        std::vector<XYInt32_t> vecUncovered;
        std::vector<XYInt32_t> vecWalls;
        XYThetaInt32_t stRobot;
        int nResult;
        XYInt32_t stUncovered;  // GetClosestUncoveredCell
        XYInt32_t stCovered;    // GetClosestCoveredCell
    } cases[] = {
        {"the nearer of two", {{500, 600}, {200, 200}}, {}, Pose(650, 550), 1, {500, 600}, {600, 600}},
        // Equal potentials above and below the robot: the uncovered search scans rows from the
        // bottom, the covered one from the top.
        {"ties", {{500, 700}, {500, 300}}, {}, Pose(550, 550), 1, {500, 300}, {500, 600}},
        {"walled off",
         {{700, 700}},
         {{600, 700}, {800, 700}, {700, 600}, {700, 800}},
         Pose(250, 250),
         -1,
         {-1, -1},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        XYInt32_t stOut = {-1, -1};
        m_oMap.ClearMap();
        Draw(Room(c.vecUncovered, c.vecWalls));
        EXPECT_EQ(m_oAide.GetClosestUncoveredCell(&stOut, &m_oMap, &c.stRobot, &r, false), c.nResult)
            << c.pcWhat;
        EXPECT_EQ(stOut, c.stUncovered) << c.pcWhat;
        stOut = {-1, -1};
        m_oMap.ClearMap();
        Draw(Room(c.vecUncovered, c.vecWalls));
        EXPECT_EQ(m_oAide.GetClosestCoveredCell(&stOut, &m_oMap, &c.stRobot, &r, false), c.nResult)
            << c.pcWhat;
        EXPECT_EQ(stOut, c.stCovered) << c.pcWhat;
    }
}

TEST_F(SectorAideTest, ClosestUncoveredCellBehindASillOnlyWithoutTheSillFlag) {
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    std::vector<std::string> vecRoom = Room({{500, 700}});
    vecRoom[4] = "#ssssssss#";
    for (bool bFlag : {false, true}) {
        m_oMap.ClearMap();
        Draw(vecRoom);
        XYInt32_t stOut = {-1, -1};
        const XYThetaInt32_t stRobot = Pose(250, 250);
        EXPECT_EQ(m_oAide.GetClosestUncoveredCell(&stOut, &m_oMap, &stRobot, &r, bFlag), bFlag ? -1 : 1);
        EXPECT_EQ(stOut, (bFlag ? XYInt32_t{-1, -1} : XYInt32_t{500, 700}));
    }
}

TEST_F(SectorAideTest, ClosestUncoveredCellSkipsTheRectangleBorder) {
    // The only cell next to uncovered floor lies on the rectangle's left column.
    std::vector<std::string> vecRows(10, "...........");
    vecRows[8][0] = '0';
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    const XYThetaInt32_t stRobot = Pose(550, 550);
    Draw(vecRows, {-100, 0});
    XYInt32_t stOut = {-1, -1};
    EXPECT_EQ(m_oAide.GetClosestUncoveredCell(&stOut, &m_oMap, &stRobot, &r, false), -1);
    m_oMap.ClearMap();
    Draw(vecRows, {-100, 0});
    EXPECT_EQ(m_oAide.GetClosestCoveredCell(&stOut, &m_oMap, &stRobot, &r, false), 1);
    EXPECT_EQ(stOut, (XYInt32_t{0, 100}));
}

// The fake map.

TEST_F(SectorAideTest, GapsBetweenCoveredCellsCountAsCovered) {
    Draw({"0000000000", "..........", "000#000000", "....#.....", "0000000000", ".........."});
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    const XYThetaInt32_t stRobot = Pose(0, 0);
    m_oAide.FillCoveredToFakeMap(&m_oMap, &r, &r, &stRobot);
    // (400, 300) has an obstacle below it and one to its left; (400, 100) has one above it and
    // open floor to its right up to the widened edge.
    EXPECT_EQ(Read(10, 6), (std::vector<std::string>{"0000000000", "..........", "...#0.....", "....#.....",
                                                     "....0.....", ".........."}));
}

TEST_F(SectorAideTest, UncoveredCellsOfTheRectangleBecomeFilledObstacles) {
    Draw({"000000", "01.#20", "b0s000", "000000"});
    const Rectangular_t r = Rect(0, 0, 500, 300);
    m_oAide.FillObstacleToFakeMap(&m_oMap, &r);
    EXPECT_EQ(Read(6, 4), (std::vector<std::string>{"000000", "xx.#20", "bxsxx0", "xxxxx0"}));
}

TEST_F(SectorAideTest, ReachedUncoveredCellsOfTheTargetBecomeFilledObstacles) {
    Draw(std::vector<std::string>(10, "00000#0000"));
    const Rectangular_t r = Rect(0, 0, 1000, 1000);
    const XYThetaInt32_t stRobot = Pose(250, 550);
    m_oAide.FillObstacleToFakeMap(&m_oMap, &r, &r, &stRobot);
    std::vector<std::string> vecExpected(10, "xxxxx#0000");
    vecExpected[4][2] = '2';
    EXPECT_EQ(Read(10, 10), vecExpected);
}

TEST_F(SectorAideTest, FakeMapTakesOnlyCoveredAndObstacleCells) {
    CGridMap oSource(CGridMap::eGRIDMAP_CELL_1BYTE);
    Draw(&oSource, {"...........", ".#b2s01....", "...........", "..........."}, {0, 700});
    Draw(&oSource, std::vector<std::string>(7, "..........."));
    Draw(std::vector<std::string>(11, "xxxxxxxxxxx"));
    const Rectangular_t r = Rect(400, 400, 500, 500);  // widened: 0 to 900, both edges included
    m_oAide.MakeFakeMap(&m_oMap, &oSource, &r);
    std::vector<std::string> vecExpected(11, "..........x");
    vecExpected[0] = "xxxxxxxxxxx";
    vecExpected[1] = ".#b2sxx...x";  // 0 and 1 leave the destination alone
    EXPECT_EQ(Read(11, 11), vecExpected);
}

TEST_F(SectorAideTest, ExploredOnlyMarksInTheRectangleBecomeUnexplored) {
    Draw({"111111", "1.1#s1", "111111", "111111"});
    const Rectangular_t r = Rect(100, 100, 400, 300);
    m_oAide.SetExploredOnlyToNoneInRect(&m_oMap, &r);
    EXPECT_EQ(Read(6, 4), (std::vector<std::string>{"100001", "1.0#s1", "100001", "111111"}));
}

TEST_F(SectorAideTest, ExploredOnlyMarksBecomeUnexploredExactlyWhereEveryPositionIsVisited) {
    // A map over several nodes and both signs of the coordinates, mixed cells, some nodes left
    // out; the rectangles start off the cell edges, cross nodes, run past the map or are empty.
    const XYInt32_t stOrigin = {-3050, -2000};
    std::vector<std::string> vecRows(50, std::string(70, ' '));
    const std::string strKinds = "1101.#s10 1";
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 70; ++c)
            vecRows[r][c] = (r / 7 + c / 9) % 5 == 4 ? ' ' : strKinds[(r * 7 + c * 3) % strKinds.size()];
    const Rectangular_t cases[] = {
        Rect(-3050, -2000, 3950, 3000), Rect(-2975, -1930, 1234, 987), Rect(-101, -99, 101, 99),
        Rect(-2000, 500, -2000, 500),   Rect(500, 500, 400, 900),      Rect(-60000, -60000, 60000, 60000),
        Rect(1999, -1001, 2001, 2999),
    };
    for (const Rectangular_t& r : cases) {
        SCOPED_TRACE(::testing::Message() << r);
        CGridMap oReference(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_oMap.ClearMap();
        Draw(vecRows, stOrigin);
        Draw(&oReference, vecRows, stOrigin);
        for (int64_t y = r.nBottomYmm; y <= r.nTopYmm; y += 100)
            for (int64_t x = r.nLeftXmm; x <= r.nRightXmm; x += 100) {
                const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
                if (NAVI_CellByte(oReference.GetCellValue(p)) == eNAVI_CELL_OBSERVED)
                    oReference.SetCellValue(p, eNAVI_CELL_UNEXPLORED);
            }
        m_oAide.SetExploredOnlyToNoneInRect(&m_oMap, &r);
        EXPECT_EQ(Read(&m_oMap, 70, 50, stOrigin), Read(&oReference, 70, 50, stOrigin));
        EXPECT_EQ(m_oMap.GetNumberofNode(), oReference.GetNumberofNode());
    }
}

// Forced map edits.

TEST_F(SectorAideTest, ForcedEditsGoOutInRunsOfFifty) {
    planner_test::SetUpPlannerPortMap();
    CNavigationServiceMessage oSender("/Planner", "/Navi");
    std::vector<XYInt32_t> vecPoints;
    for (int i = 0; i < 120; ++i)
        vecPoints.push_back({i * 100, -i});

    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(vecPoints.data(), 120, 0x41), 0);  // no sender yet
    m_oAide.SetNavigationServiceMessage(&oSender);
    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(vecPoints.data(), 0, 0x41), 0);
    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(vecPoints.data(), -3, 0x41), 0);
    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(nullptr, 5, 0x41), 0);
    EXPECT_TRUE(planner_test::TakeAll("/Navi").empty());

    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(vecPoints.data(), 120, 0x41), 1);
    std::vector<planner_test::ReceivedFrame_t> vecFrames = planner_test::TakeAll("/Navi");
    ASSERT_EQ(vecFrames.size(), 3u);
    int nFirst = 0;
    for (size_t i = 0; i < vecFrames.size(); ++i) {
        const int nRun = i < 2 ? 50 : 20;
        ASSERT_EQ(vecFrames[i].nId, eNAVIGATIONSERVICE_REQUEST_MAPEDIT);
        AServiceMessage oWrapped = vecFrames[i].Wrap();
        CNavigationServiceMessage oMessage(&oWrapped);
        const NavigationMapEditData_t* pstEdit = oMessage.GetMapEditData();
        ASSERT_NE(pstEdit, nullptr);
        EXPECT_EQ(pstEdit->nCount, nRun);
        EXPECT_EQ(pstEdit->nValue, 0x41);
        for (int k = 0; k < nRun; ++k)
            EXPECT_EQ(pstEdit->astCell[k], vecPoints[nFirst + k]) << nFirst + k;
        nFirst += nRun;
    }

    // A request that cannot go out is not reported as sent.
    CNavigationServiceMessage oNowhere("/Planner", "/Nowhere");
    m_oAide.SetNavigationServiceMessage(&oNowhere);
    EXPECT_EQ(m_oAide.SetCellPropertyForcibly(vecPoints.data(), 3, 3), -1);
}

// Drawings and dumps.

class SectorDrawingTest : public SectorAideTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_oService.Open("/Planner", 65536)); }
    void TearDown() override {
        tl_poService = nullptr;
        SectorAideTest::TearDown();
    }
    static std::vector<test_support::DebugRecord_t> Drawings() {
        return test_support::ReadDebugRecords("/Planner", "MB");
    }

    test_support::CDebugBufferService m_oService;
};

TEST_F(SectorDrawingTest, EachIdHasItsWidthAndColour) {
    struct Style {
        int nId;
        int nWidth;
        unsigned char r, g, b;
    };
    const Style points[] = {{0x700, 80, 0, 0, 0},      {0x701, 50, 0, 0, 255},  {0x702, 50, 148, 0, 211},
                            {0x708, 50, 148, 0, 211},  {0x705, 50, 255, 0, 0},  {0x706, 50, 0, 255, 0},
                            {0x709, 100, 255, 165, 0}, {0x70A, 100, 255, 0, 0}, {0x703, 0, 0, 0, 0},
                            {0x70C, 0, 0, 0, 0}};
    const Style rects[] = {{0x703, 2, 0, 255, 0},   {0x704, 2, 255, 0, 0}, {0x70B, 2, 0, 0, 255},
                           {0x70C, 2, 148, 0, 211}, {0x700, 1, 0, 0, 0},   {0x707, 1, 0, 0, 0}};
    const Style circles[] = {{0x707, 3, 255, 0, 0}, {0x705, 3, 0, 0, 0}};
    const XYInt32_t stPoint = {1200, -300};
    const Rectangular_t stRect = Rect(0, 0, 3000, 3000);
    const XYThetaInt32_t stPose = {400, 500, 9000};

    std::vector<std::vector<uint8_t>> vecExpected;
    for (const Style& s : points) {
        m_oAide.DrawSectorPoints(stPoint, s.nId);
        vecExpected.push_back(BytesOf(CMbDrawPoint(&stPoint, 1, s.nId, s.nWidth, s.r, s.g, s.b)));
    }
    for (const Style& s : rects) {
        m_oAide.DrawSubRect(stRect, s.nId);
        vecExpected.push_back(BytesOf(CMbDrawRect(stRect, s.nId, 10, s.nWidth, s.r, s.g, s.b)));
    }
    for (const Style& s : circles) {
        m_oAide.DrawCircle(stPose, s.nId);
        vecExpected.push_back(
            BytesOf(CMbDrawCircle(Circle_t{400, 500, 500}, s.nId, 10, s.nWidth, s.r, s.g, s.b)));
    }
    const auto vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), vecExpected.size());
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        EXPECT_EQ(vecRecords[i].strTag, "MBDRAWOBJ") << i;
        EXPECT_EQ(vecRecords[i].vecPayload, vecExpected[i]) << i;
    }
}

TEST_F(SectorDrawingTest, ClearingRemovesOneOrEverySectorObject) {
    m_oAide.ClearObject(0x70A);
    m_oAide.ClearAllObject();
    const auto vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 14u);
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        EXPECT_EQ(vecRecords[i].strTag, "MBCLEAROBJ");
        EXPECT_EQ(vecRecords[i].vecPayload,
                  CRecordBytes().I32(i == 0 ? 0x70A : 0x700 + static_cast<int>(i) - 1).Get());
    }
}

TEST_F(SectorAideTest, DumpsPrintRowsFromTheTopAtDebugLevelInfo) {
    Draw({".#", "01"});
    const Rectangular_t r = Rect(0, 0, 100, 100);
    const int nLevel = debug_level;
    debug_level = eDEBG_WARN;
    testing::internal::CaptureStdout();
    m_oAide.PrintMap(&m_oMap, r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    debug_level = eDEBG_INFO;
    testing::internal::CaptureStdout();
    m_oAide.PrintMap(&m_oMap, r);
    const XYThetaInt32_t stRobot = Pose(50, 150);
    const Rectangular_t stWide = Rect(0, 0, 200, 200);
    CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &stWide, &stRobot, 1, false);
    m_oAide.PrintPotentialValue(poPlanner, &r, 100);
    m_oAide.PrintPotentialValue(poPlanner, &r, 0);  // no step: nothing to walk
    const std::string strHeader = "[CPlanAideForSubSectorPlanning::PrintPotentialValue] **** \n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              strHeader + "  3,  9,\n  0,  1,\n\n\n" + strHeader + " 1,-1,\n-2,-2,\n\n\n");
    debug_level = nLevel;
}

}  // namespace
