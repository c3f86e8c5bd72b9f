#include "library/path_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_map_test_support.h"

using navi_map_test::CellCentre;
using navi_map_test::DrawMap;

namespace {

constexpr int kCell = 100;
constexpr int kDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDY[8] = {1, 1, 0, -1, -1, -1, 0, 1};

class PathPlannerTest : public ::testing::Test {
protected:
    void SetUp() override { m_poPlanner = CPathPlanner::CreateInstance(&m_oMap); }
    void TearDown() override { CPathPlanner::DestroyInstance(); }

    int Byte(XYInt32_t p) { return NAVI_CellByte(m_oMap.GetCellValue(p)); }
    Rectangular_t MapRect() {
        Rectangular_t r;
        m_oMap.GetGridMapRect(&r);
        return r;
    }
    std::vector<XYInt32_t> Plan(XYInt32_t goal, XYInt32_t start, int explored = 1, int* result = nullptr) {
        const Rectangular_t r = MapRect();
        const int n = m_poPlanner->PathPlanning(&r, &goal, &start, explored);
        if (result != nullptr)
            *result = n;
        std::vector<XYInt32_t> vecPath;
        for (int i = 0; i < n; ++i)
            vecPath.push_back(m_poPlanner->GetArrayPathPoints()[i]);
        return vecPath;
    }
    int Potential(XYInt32_t p) {
        int n = 0;
        m_poPlanner->GetCellPotential(&p, &n);
        return n;
    }

    // Walks the straight legs from the start's cell centre through every way point, sampling
    // off the cell lattice (half millimetres), and returns the length driven; fails on a
    // sample in a cell of 8 or more.
    double CheckRoute(XYInt32_t start, const std::vector<XYInt32_t>& path) {
        double dLength = 0;
        XYInt32_t a = CellCentre(start);
        for (const XYInt32_t& b : path) {
            const double dx = b.nXmm - a.nXmm;
            const double dy = b.nYmm - a.nYmm;
            const double d = std::sqrt(dx * dx + dy * dy);
            const int nSteps = static_cast<int>(d) + 1;
            for (int k = 0; k < nSteps; ++k) {
                const double t = (k + 0.5) / nSteps;
                const XYInt32_t p = {static_cast<int>(std::floor(a.nXmm + t * dx)),
                                     static_cast<int>(std::floor(a.nYmm + t * dy))};
                EXPECT_LT(Byte(p), 8) << "route enters (" << p.nXmm << ", " << p.nYmm << ")";
                if (Byte(p) >= 8)
                    return dLength;
            }
            dLength += d;
            a = b;
        }
        return dLength;
    }

    // Shortest 8-connected route (orthogonal 100, diagonal 141.4) over explored cells below 8,
    // with the planner's diagonal rules; infinity when there is none.
    double ShortestLength(XYInt32_t start, XYInt32_t goal) {
        const Rectangular_t r = MapRect();
        const int W = (r.nRightXmm + 1 - r.nLeftXmm) / kCell;
        const int H = (r.nTopYmm + 1 - r.nBottomYmm) / kCell;
        auto Index = [&](int cx, int cy) { return cy * W + cx; };
        auto ByteAt = [&](int cx, int cy) {
            return Byte(XYInt32_t{r.nLeftXmm + cx * kCell + 50, r.nBottomYmm + cy * kCell + 50});
        };
        auto Passable = [&](int cx, int cy) {
            if (cx < 0 || cy < 0 || cx >= W || cy >= H)
                return false;
            const int b = ByteAt(cx, cy);
            return b < 8 && b >= 2;
        };
        auto Wall = [&](int cx, int cy) {
            return cx >= 0 && cy >= 0 && cx < W && cy < H && ByteAt(cx, cy) >= 8;
        };
        auto Sill = [&](int cx, int cy) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (cx + dx >= 0 && cy + dy >= 0 && cx + dx < W && cy + dy < H &&
                        NAVI_IsSillValue(ByteAt(cx + dx, cy + dy)))
                        return true;
            return false;
        };
        std::vector<double> vecDist(static_cast<size_t>(W * H), std::numeric_limits<double>::infinity());
        using Item = std::pair<double, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
        const int sx = (CellCentre(start).nXmm - r.nLeftXmm) / kCell,
                  sy = (CellCentre(start).nYmm - r.nBottomYmm) / kCell;
        const int gx = (CellCentre(goal).nXmm - r.nLeftXmm) / kCell,
                  gy = (CellCentre(goal).nYmm - r.nBottomYmm) / kCell;
        vecDist[Index(sx, sy)] = 0;
        q.push({0, Index(sx, sy)});
        while (!q.empty()) {
            const Item it = q.top();
            q.pop();
            const int cx = it.second % W, cy = it.second / W;
            if (it.first > vecDist[it.second])
                continue;
            if (cx == gx && cy == gy)
                return it.first;
            for (int d = 0; d < 8; ++d) {
                const int nx = cx + kDX[d], ny = cy + kDY[d];
                if (!Passable(nx, ny))
                    continue;
                const bool bDiagonal = (d & 1) != 0;
                // The wave's diagonal rules, tested at the cell nearer the start.
                if (bDiagonal && (Sill(cx, cy) || (Wall(cx, ny) && Wall(nx, cy))))
                    continue;
                const double nd = it.first + (bDiagonal ? 141.42 : 100.0);
                if (nd < vecDist[Index(nx, ny)]) {
                    vecDist[Index(nx, ny)] = nd;
                    q.push({nd, Index(nx, ny)});
                }
            }
        }
        return std::numeric_limits<double>::infinity();
    }

    enum ePlan_t { FLOOD, FLOOD_FROM_OUTSIDE, ROUTE, WAVE, WAVE_FROM_OUTSIDE };
    // One plan over `region` from `start` (a route to `goal`) or from `outside`: the route's way
    // points, 1 for the others.
    int RunPlan(ePlan_t plan, const Rectangular_t& region, XYInt32_t start, XYInt32_t goal,
                XYInt32_t outside) {
        switch (plan) {
            case FLOOD:
            case FLOOD_FROM_OUTSIDE:
                m_poPlanner->FastPlanning(&region, plan == FLOOD ? &start : &outside, 1, 1);
                return 1;
            case ROUTE:
                return m_poPlanner->PathPlanning(&region, &goal, &start, 1);
            case WAVE:
            case WAVE_FROM_OUTSIDE:
                m_poPlanner->InitializePlanningMap(&region, 1, 1, 1);
                m_poPlanner->WavePlanningMap(&region, plan == WAVE ? &start : &outside);
                return 1;
        }
        return 0;
    }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CPathPlanner* m_poPlanner = nullptr;
};

// A maze of one-cell corridors (depth-first carving), `n` x `n` rooms, fixed seed.
std::vector<std::string> Maze(int n, unsigned seed) {
    const int S = 2 * n + 1;
    std::vector<std::string> rows(S, std::string(S, '#'));
    std::mt19937 rng(seed);
    std::vector<std::pair<int, int>> stack = {{0, 0}};
    std::vector<bool> seen(n * n, false);
    seen[0] = true;
    rows[1][1] = '.';
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (auto [dx, dy] : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < n && ny < n && !seen[ny * n + nx])
                next.push_back({nx, ny});
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        auto [nx, ny] = next[rng() % next.size()];
        seen[ny * n + nx] = true;
        rows[2 * ny + 1][2 * nx + 1] = '.';
        rows[y + ny + 1][x + nx + 1] = '.';
        stack.push_back({nx, ny});
    }
    return rows;
}

// A walled room of w x h cells with furniture blocks at least `gap` cells from each other and
// from the walls, fixed seed.
std::vector<std::string> Room(int w, int h, int blocks, int gap, unsigned seed) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (int x = 0; x < w; ++x)
        rows[0][x] = rows[h - 1][x] = '#';
    for (int y = 0; y < h; ++y)
        rows[y][0] = rows[y][w - 1] = '#';
    std::mt19937 rng(seed);
    for (int i = 0, tries = 0; i < blocks && tries < 1000; ++tries) {
        const int bw = 2 + static_cast<int>(rng() % 8), bh = 2 + static_cast<int>(rng() % 8);
        const int bx = gap + 1 + static_cast<int>(rng() % (w - bw - 2 * gap - 1));
        const int by = gap + 1 + static_cast<int>(rng() % (h - bh - 2 * gap - 1));
        bool bFree = true;
        for (int y = by - gap; y < by + bh + gap && bFree; ++y)
            for (int x = bx - gap; x < bx + bw + gap && bFree; ++x)
                bFree = rows[y][x] == '.';
        if (!bFree)
            continue;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x)
                rows[y][x] = '#';
        ++i;
    }
    return rows;
}

// Free cells at least `clearance` cells from every obstacle.
std::vector<std::pair<int, int>> ClearCells(const std::vector<std::string>& rows, int clearance) {
    std::vector<std::pair<int, int>> cells;
    const int H = static_cast<int>(rows.size());
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            bool bClear = rows[r][c] == '.';
            for (int dr = -clearance; dr <= clearance && bClear; ++dr)
                for (int dc = -clearance; dc <= clearance && bClear; ++dc)
                    bClear = r + dr >= 0 && r + dr < H && c + dc >= 0 &&
                             c + dc < static_cast<int>(rows[r].size()) && rows[r + dr][c + dc] != '#';
            if (bClear)
                cells.push_back({c, r});
        }
    return cells;
}

TEST_F(PathPlannerTest, OneInstancePerProcessBoundToTheLastMap) {
    CGridMap oOther(CGridMap::eGRIDMAP_CELL_1BYTE);
    EXPECT_EQ(CPathPlanner::CreateInstance(&oOther), m_poPlanner);
    DrawMap(&oOther, {"S.....G"}, XYInt32_t{0, 0});
    DrawMap(&m_oMap, {"S.#...G"}, XYInt32_t{0, 0});
    const Rectangular_t r = {0, 1000, 1000, -1000};
    XYInt32_t s = {50, 50}, g = {650, 50};
    EXPECT_EQ(m_poPlanner->PathPlanning(&r, &g, &s, 1), 1);  // bound to oOther: open
    CPathPlanner::CreateInstance(&m_oMap);
    EXPECT_EQ(m_poPlanner->PathPlanning(&r, &g, &s, 1), 0);  // the wall of m_oMap blocks
}

TEST_F(PathPlannerTest, ShortRoutesFollowTheCornerRules) {
    // A straight corridor: no corner but the destination.
    auto m = DrawMap(&m_oMap, {"#########", "#S.....G#", "#########"}, XYInt32_t{0, 0});
    std::vector<XYInt32_t> path = Plan(m['G'], m['S']);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].nXmm, m['G'].nXmm);
    EXPECT_EQ(path[0].nYmm, m['G'].nYmm);
    // Start and destination in one cell: that cell's centre.
    path = Plan(XYInt32_t{120, 130}, XYInt32_t{180, 110});
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].nXmm, 150);
    EXPECT_EQ(path[0].nYmm, 150);
}

TEST_F(PathPlannerTest, StaircaseOfSingleCellCornersKeepsItsFirstAndLastCorner) {
    // Sills everywhere forbid diagonal steps, so the route climbs the staircase cell by cell.
    auto m = DrawMap(&m_oMap,
                     {
                         "###############",
                         "###sssssssssG##",
                         "##ss###########",
                         "#ss############",
                         "#S#############",
                         "###############",
                     },
                     XYInt32_t{0, 0});
    const std::vector<XYInt32_t> path = Plan(m['G'], m['S']);
    // Corners (1,2) (2,2)? The route: up from S, then right, up, right, up, then the long leg.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].nXmm, 150);  // first corner: the cell above the start
    EXPECT_EQ(path[0].nYmm, 250);
    EXPECT_EQ(path[1].nXmm, 350);  // last corner of the staircase
    EXPECT_EQ(path[1].nYmm, 450);
    EXPECT_EQ(path[2].nXmm, m['G'].nXmm);
    EXPECT_EQ(path[2].nYmm, m['G'].nYmm);
}

TEST_F(PathPlannerTest, DestinationIsRefusedWhenMissingBlockedOrUnexplored) {
    DrawMap(&m_oMap, {"S..3", "...."}, XYInt32_t{0, 0}, "S");
    struct Case {
        int nValue;
        int nExplored;
        int nResult;
    };
    const Case cases[] = {
        {0x03, 1, 1}, {0x01, 1, -1}, {0x00, 1, -1}, {0x81, 1, -1}, {0x09, 0, -1}, {0x05, 1, 1}, {0x01, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nValue * 10 + c.nExplored);
        m_oMap.SetCellValue(XYInt32_t{350, 150}, c.nValue);
        int n = 0;
        Plan(XYInt32_t{350, 150}, XYInt32_t{50, 150}, c.nExplored, &n);
        EXPECT_EQ(n, c.nResult);
    }
    int n = 0;
    Plan(XYInt32_t{-5050, 150}, XYInt32_t{50, 150}, 1, &n);  // no node there
    EXPECT_EQ(n, -1);
}

TEST_F(PathPlannerTest, StartOnAnObstacleIsMadePassable) {
    auto m = DrawMap(&m_oMap, {"b.....G"}, XYInt32_t{0, 0});
    int n = 0;
    Plan(m['G'], XYInt32_t{50, 50}, 1, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{50, 50}), 2);
}

TEST_F(PathPlannerTest, DiagonalGapBetweenTwoObstaclesIsNeverCrossed) {
    auto m = DrawMap(&m_oMap,
                     {
                         "#######",
                         "#..#G.#",
                         "#..#..#",
                         "#.S#..#",
                         "###...#",
                         "#######",
                     },
                     XYInt32_t{0, 0});
    // The only connection of S's room is the diagonal between (3,2) and (2,1): both walls.
    int n = 0;
    Plan(m['G'], m['S'], 1, &n);
    EXPECT_EQ(n, 0);
    // With one side open the diagonal step is taken.
    m_oMap.SetCellValue(XYInt32_t{350, 250}, 3);
    const std::vector<XYInt32_t> path = Plan(m['G'], m['S'], 1, &n);
    EXPECT_GT(n, 0);
    CheckRoute(m['S'], path);
}

TEST_F(PathPlannerTest, RegionIsWidenedToHoldTheStartWithTwoCellsToSpare) {
    struct Case {
        XYInt32_t stPos;
        int nMargin;
        Rectangular_t stExpected;
    };
    const Rectangular_t in = {0, 1000, 1000, 0};
    const Case cases[] = {
        {{-250, 500}, 2, {-500, 1000, 1000, 0}},     {{1000, 500}, 2, {0, 1300, 1000, 0}},
        {{500, 1030}, 2, {0, 1000, 1300, 0}},        {{500, -1}, 2, {0, 1000, 1000, -300}},
        {{500, 500}, 2, {0, 1000, 1000, 0}},         {{1000, 500}, 0, {0, 1100, 1000, 0}},
        {{-250, -250}, 0, {-300, 1000, 1000, -300}},
    };
    for (const Case& c : cases) {
        Rectangular_t out;
        CPathPlanner::GetRectangularIncludingPosition(&out, &in, &c.stPos, c.nMargin);
        EXPECT_EQ(out.nLeftXmm, c.stExpected.nLeftXmm);
        EXPECT_EQ(out.nRightXmm, c.stExpected.nRightXmm);
        EXPECT_EQ(out.nTopYmm, c.stExpected.nTopYmm);
        EXPECT_EQ(out.nBottomYmm, c.stExpected.nBottomYmm);
    }
    // A right side off the cell edges is inclusive.
    const Rectangular_t odd = {0, 1050, 1050, 0};
    XYInt32_t p = {1050, 1050};
    EXPECT_EQ(CPathPlanner::IsPositionInRectangular(&odd, &p, 0), 1);
    p = {1000, 500};
    EXPECT_EQ(CPathPlanner::IsPositionInRectangular(&in, &p, 0), 0);
    EXPECT_EQ(CPathPlanner::IsPositionInRectangular(&in, &p, 1), 1);
}

TEST_F(PathPlannerTest, RoutesAvoidObstaclesAndStayCloseToTheShortest) {
    // The planner keeps clear of obstacles (cells beside one cost far more), so the fixtures leave
    // room to pass at a distance and the ends of each route stand clear of obstacles.
    struct Fixture {
        const char* pcName;
        std::vector<std::string> vecRows;
        int nClearance;  // of the route's ends, cells
        double dSlack;   // allowed extra length, as a factor of the shortest
    };
    const Fixture fixtures[] = {
        {"maze", Maze(12, 7), 0, 1.02},
        {"room", Room(40, 30, 5, 6, 3), 3, 1.15},
        {"room 20 m x 20 m", Room(200, 200, 60, 7, 11), 3, 1.15},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.pcName);
        m_oMap.ClearMap();
        DrawMap(&m_oMap, f.vecRows, XYInt32_t{-1000, -2000});
        const int H = static_cast<int>(f.vecRows.size());
        const std::vector<std::pair<int, int>> vecEnds = ClearCells(f.vecRows, f.nClearance);
        std::mt19937 rng(5);
        for (int k = 0; k < 8; ++k) {
            auto Pick = [&]() {
                const auto& c = vecEnds[rng() % vecEnds.size()];
                return XYInt32_t{-1000 + c.first * kCell + 50, -2000 + (H - 1 - c.second) * kCell + 50};
            };
            const XYInt32_t s = Pick();
            const XYInt32_t g = Pick();
            const double dShortest = ShortestLength(s, g);
            int n = 0;
            const std::vector<XYInt32_t> path = Plan(g, s, 1, &n);
            m_oMap.SetCellValue(s, 3);  // the planner left its start mark
            ASSERT_GT(n, 0);
            // Thinned staircases cut corners, so a route can even be a little shorter.
            const double dLength = CheckRoute(s, path);
            EXPECT_LE(dLength, dShortest * f.dSlack + 2 * kCell) << "shortest " << dShortest;
        }
    }
}

TEST_F(PathPlannerTest, GoalAtTheEndOfAWindingCorridorThroughAFullMapIsFound) {
    // The map's whole capacity, 1000 nodes (40 m x 25 m), and 25 corridors of 40 m one cell wide
    // joined end to end: a wave of some 10000 cells before it reaches the goal.
    std::vector<std::string> rows(250, std::string(400, '#'));
    for (int k = 0; k < 25; ++k) {
        const int r = 5 + 10 * k;
        for (int c = 1; c < 399; ++c)
            rows[r][c] = '.';
        for (int j = 1; k < 24 && j < 10; ++j)
            rows[r + j][k % 2 == 0 ? 398 : 1] = '.';
    }
    rows[5][1] = 'S';
    rows[245][398] = 'G';
    auto m = DrawMap(&m_oMap, rows, XYInt32_t{-20000, -12000});
    ASSERT_EQ(m_oMap.GetNumberofNode(), 1000);
    int n = 0;
    const std::vector<XYInt32_t> path = Plan(m['G'], m['S'], 1, &n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(path.back().nXmm, m['G'].nXmm);
    EXPECT_EQ(path.back().nYmm, m['G'].nYmm);
}

TEST_F(PathPlannerTest, ReachabilityFloodMarksExactlyTheReachableCells) {
    const std::vector<std::string> rows = {
        "###########", "#....#....#", "#.S..#....#", "#....D....#", "#....#..?.#",
        "####.######", "#..#s#.#..#", "#..##...#.#", "###########",
    };
    struct Case {
        char cDoor;
        int nUnexploredBlocked;
        int nThreshold8;
        std::vector<std::pair<XYInt32_t, int>> vecExpect;  // a cell and its potential afterwards
    };
    const XYInt32_t right = {750, 550}, unexplored = {850, 450}, below = {450, 250}, pocket = {650, 250};
    const Case cases[] = {
        {'.', 1, 1, {{right, 1}, {unexplored, -2}, {below, 1}, {pocket, 0}}},
        {'#', 1, 1, {{right, 0}, {unexplored, -2}, {below, 1}}},
        {'.', 0, 1, {{right, 1}, {unexplored, 1}}},
        {'.', 1, 0, {{right, 1}, {below, -1}}},  // a sill blocks at the lower threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.cDoor) + std::to_string(c.nUnexploredBlocked) +
                     std::to_string(c.nThreshold8));
        m_oMap.ClearMap();
        auto m = DrawMap(&m_oMap, rows, XYInt32_t{0, 0}, "SD");
        m_oMap.SetCellValue(m['D'], c.cDoor == '.' ? 3 : 9);
        const Rectangular_t r = MapRect();
        m_poPlanner->FastPlanning(&r, &m['S'], c.nUnexploredBlocked, c.nThreshold8);
        EXPECT_EQ(m_oMap.GetCellValue(m['S']), 2);
        EXPECT_EQ(Potential(m['S']), 1);
        for (const auto& e : c.vecExpect)
            EXPECT_EQ(Potential(e.first), e.second) << e.first.nXmm << ", " << e.first.nYmm;
        EXPECT_EQ(Potential(XYInt32_t{50, 50}), -1);  // the wall
    }
}

// The potential map a plan leaves is the one a fresh planner leaves for the same plan, whatever ran
// before it: nothing of an earlier, larger plan lingers, and cells of nodes added since are there.
TEST_F(PathPlannerTest, PotentialsOfAPlanDoNotDependOnThePlansBefore) {
    const int W = 60, H = 40;
    auto DrawRoom = [&](bool grown) {
        m_oMap.ClearMap();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool bWall = x == 0 || y == 0 || x == W - 1 || y == H - 1 || (x == 30 && y > 5);
                m_oMap.SetCellValue(XYInt32_t{x * kCell + 50, y * kCell + 50}, bWall ? 9 : 3);
            }
        if (grown)  // a floor strip in nodes of its own, far from the rest
            for (int x = 0; x < W; ++x)
                m_oMap.SetCellValue(XYInt32_t{x * kCell + 50, -3050}, 3);
    };
    const XYInt32_t stStart = {550, 550}, stGoal = {4550, 3450};
    const Rectangular_t stAll = {0, W * kCell, H * kCell, 0};
    const Rectangular_t stPart = {1000, 2500, 2000, 500};
    const XYInt32_t stOutside = {-40000, 550};  // beyond the arrays of any plan here
    auto Run = [&](ePlan_t plan, const Rectangular_t& region) {
        RunPlan(plan, region, stStart, stGoal, stOutside);
    };
    // As read from the plan and from the potential map itself.
    auto Potentials = [&]() {
        std::vector<int> vec;
        for (int y = -32; y < H + 2; ++y)
            for (int x = -2; x < W + 2; ++x) {
                XYInt32_t p = {x * kCell + 50, y * kCell + 50};
                int n = 0;
                m_poPlanner->GetStoredCellPotential(&p, &n);
                vec.push_back(Potential(p));
                vec.push_back(n);
            }
        vec.push_back(Potential(stOutside));
        return vec;
    };
    struct Case {
        ePlan_t eFirst;
        Rectangular_t stFirst;
        bool bGrow;  // the map gains nodes between the two plans
        ePlan_t eSecond;
        Rectangular_t stSecond;
    };
    const Case cases[] = {
        {WAVE, stAll, false, FLOOD, stPart},
        {ROUTE, stAll, false, WAVE, stPart},
        {FLOOD, stAll, true, ROUTE, stPart},
        {FLOOD_FROM_OUTSIDE, stAll, false, FLOOD, stPart},
        {WAVE, stAll, false, FLOOD_FROM_OUTSIDE, stPart},
        {FLOOD, stPart, true, FLOOD, stAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.eFirst << " then " << c.eSecond << (c.bGrow ? " grown" : ""));
        DrawRoom(false);
        Run(c.eFirst, c.stFirst);
        DrawRoom(c.bGrow);
        Run(c.eSecond, c.stSecond);
        const std::vector<int> vecAfterOther = Potentials();

        CPathPlanner::DestroyInstance();
        m_poPlanner = CPathPlanner::CreateInstance(&m_oMap);
        DrawRoom(c.bGrow);
        Run(c.eSecond, c.stSecond);
        EXPECT_EQ(vecAfterOther, Potentials());
    }
}

// A potential read from the last plan's arrays is the potential map's own answer, cell for cell,
// before and after the map is written: inside and around the plan's region, off the cell
// centres, in cells without a node, beyond the map's limits, after a plan from outside the arrays,
// when the map gains nodes after the plan, and on maps whose nodes are not where the arrays
// would put them. The potential map itself is the one a fresh planner leaves, whatever plans
// (written out or not) came before.
TEST_F(PathPlannerTest, PotentialsReadFromThePlanAreThePotentialMaps) {
    enum eBadNode_t { NONE, OFF_ITS_SQUARE, TWICE_ON_A_SQUARE };
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;
        XYInt32_t stOrigin;  // lower-left cell of the drawing
        ePlan_t ePlan;
        bool bPart;       // the plan covers part of the map only
        bool bGrowAfter;  // nodes added to the map after the plan
        bool bOddGeometry;
        eBadNode_t eBadNode;  // a node record that disagrees with the look-up table
    };
    const std::vector<std::string> vecRoom = Room(40, 30, 6, 2, 3);
    const std::vector<std::string> vecMaze = Maze(8, 5);
    const std::vector<std::string> vecGaps = {"#########", "#S..#..?#", "#...   .#",
                                              "#.##s##.#", "#.....G.#", "#########"};
    const Case cases[] = {
        {"room flood", vecRoom, {0, 0}, FLOOD, false, false, false, NONE},
        {"room part flood", vecRoom, {-1200, -800}, FLOOD, true, true, false, NONE},
        {"room route", vecRoom, {0, 0}, ROUTE, false, true, false, NONE},
        {"room wave", vecRoom, {-3000, 500}, WAVE, true, false, false, NONE},
        {"maze route", vecMaze, {0, 0}, ROUTE, false, false, false, NONE},
        {"maze flood from outside", vecMaze, {0, 0}, FLOOD_FROM_OUTSIDE, false, false, false, NONE},
        {"maze wave from outside", vecMaze, {0, 0}, WAVE_FROM_OUTSIDE, false, false, false, NONE},
        {"gaps flood", vecGaps, {-450, -250}, FLOOD, false, true, false, NONE},
        {"gaps flood at the map's corner", vecGaps, {-50000, -50000}, FLOOD, false, false, false, NONE},
        {"gaps on a map off the cell edges", vecGaps, {0, 0}, FLOOD, false, false, true, NONE},
        {"room with a node off its square", vecRoom, {0, 0}, FLOOD, false, false, false, OFF_ITS_SQUARE},
        {"room with two nodes on a square", vecRoom, {0, 0}, FLOOD, false, false, false, TWICE_ON_A_SQUARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        // Nodes of 9 x 9 cells on a look-up grid of odd side: they lie 50 mm off the cell edges.
        CGridMap oOdd;
        std::vector<signed char> vecOdd(CGridMap::StandardMapSize(1));
        CGridMap* poMap = &m_oMap;
        if (c.bOddGeometry) {
            ASSERT_EQ(oOdd.InitGridMap(CGridMap::STANDARD_MAX_NODES, 9, 100, 99,
                                       CGridMap::eGRIDMAP_CELL_1BYTE, vecOdd.data()),
                      0);
            oOdd.SetGridMapDataBuffer(vecOdd.data(), static_cast<int>(vecOdd.size()));
            poMap = &oOdd;
        }
        const int W = static_cast<int>(c.vecRows[0].size()), H = static_cast<int>(c.vecRows.size());
        const Rectangular_t stAll = {c.stOrigin.nXmm, c.stOrigin.nXmm + W * kCell,
                                     c.stOrigin.nYmm + H * kCell, c.stOrigin.nYmm};
        Rectangular_t stRegion = stAll;
        if (c.bPart)
            stRegion = {stAll.nLeftXmm + 700, stAll.nLeftXmm + 2150, stAll.nBottomYmm + 1940,
                        stAll.nBottomYmm + 330};
        // Without marks: the first and the last cell of open floor.
        const std::vector<std::pair<int, int>> vecClear = ClearCells(c.vecRows, 0);
        ASSERT_FALSE(vecClear.empty());
        auto Centre = [&](std::pair<int, int> cell) {
            return XYInt32_t{c.stOrigin.nXmm + cell.first * kCell + 50,
                             c.stOrigin.nYmm + (H - 1 - cell.second) * kCell + 50};
        };
        // Outside the arrays, in a node beside the map that reaches into them.
        XYInt32_t stOutside = {stAll.nLeftXmm - 350, stAll.nBottomYmm + 250};
        const int nLimit =
            CGridMap::STANDARD_CELL_MM * CGridMap::STANDARD_CELLS_PER_SIDE * CGridMap::STANDARD_LUT_DIM / 2;
        std::vector<XYInt32_t> vecPlaces = {
            stOutside,  {-nLimit, 50}, {50, -nLimit}, {-nLimit + 1, 50}, {nLimit - 1, nLimit - 1},
            {nLimit, 0}};
        for (int y = -25; y < H + 25; ++y)
            for (int x = -25; x < W + 25; ++x)
                for (XYInt32_t d : {XYInt32_t{0, 0}, XYInt32_t{99, 1}, XYInt32_t{50, 50}, XYInt32_t{1, 99}})
                    vecPlaces.push_back(
                        {stAll.nLeftXmm + x * kCell + d.nXmm, stAll.nBottomYmm + y * kCell + d.nYmm});
        // The answers, read from the arrays first and then from the potential map, after the case's
        // plan on a fresh planner, or after two plans before it on fewer nodes (the first written out).
        auto Run = [&](bool earlierPlans, std::vector<int>* fast, std::vector<int>* stored) {
            CPathPlanner::DestroyInstance();
            m_poPlanner = CPathPlanner::CreateInstance(poMap);
            poMap->ClearMap();
            auto m = DrawMap(poMap, c.vecRows, c.stOrigin);
            XYInt32_t stStart = m.count('S') != 0 ? m['S'] : Centre(vecClear.front());
            XYInt32_t stGoal = m.count('G') != 0 ? m['G'] : Centre(vecClear.back());
            if (c.bPart)
                stStart = XYInt32_t{stRegion.nLeftXmm + 350, stRegion.nBottomYmm + 470};
            if (c.eBadNode == OFF_ITS_SQUARE)
                poMap->GetNode(1)->nPosXmm += 1000;
            if (c.eBadNode == TWICE_ON_A_SQUARE)
                *poMap->GetNode(1) = *poMap->GetNode(0);
            if (earlierPlans) {
                const Rectangular_t stWide = {stAll.nLeftXmm - 2000, stAll.nRightXmm + 900, stAll.nTopYmm,
                                              stAll.nBottomYmm - 1000};
                m_poPlanner->FastPlanning(&stWide, &stGoal, 0, 0);
                int n = 0;
                m_poPlanner->GetStoredCellPotential(&stGoal, &n);
                const Rectangular_t stCorner = {stAll.nLeftXmm, stAll.nLeftXmm + 900, stAll.nBottomYmm + 800,
                                                stAll.nBottomYmm};
                m_poPlanner->InitializePlanningMap(&stCorner, 0, 1, 1);
            }
            // Nodes the earlier plans' map did not have.
            for (int x = -40; x < W + 40; ++x)
                poMap->SetCellValue(XYInt32_t{stAll.nLeftXmm + x * kCell, stAll.nTopYmm + 1200}, 3);
            EXPECT_GT(RunPlan(c.ePlan, stRegion, stStart, stGoal, stOutside), 0);
            if (c.bGrowAfter)
                for (int x = -40; x < W + 40; ++x)
                    poMap->SetCellValue(XYInt32_t{stAll.nLeftXmm + x * kCell, stAll.nTopYmm + 1500}, 3);
            CPathPlanner* poPlanner = m_poPlanner;
            for (auto [read, answers] : {std::pair{&CPathPlanner::GetCellPotential, fast},
                                         std::pair{&CPathPlanner::GetStoredCellPotential, stored}})
                for (XYInt32_t p : vecPlaces) {
                    int n = 7;
                    answers->push_back((poPlanner->*read)(&p, &n));
                    answers->push_back(n);
                }
        };
        std::vector<int> vecFast, vecStored, vecFreshFast, vecFreshStored;
        Run(true, &vecFast, &vecStored);
        Run(false, &vecFreshFast, &vecFreshStored);
        for (size_t i = 0; i < vecPlaces.size(); ++i) {
            ASSERT_EQ(vecFast[2 * i], vecStored[2 * i]) << vecPlaces[i].nXmm << ", " << vecPlaces[i].nYmm;
            ASSERT_EQ(vecFast[2 * i + 1], vecStored[2 * i + 1])
                << vecPlaces[i].nXmm << ", " << vecPlaces[i].nYmm;
        }
        EXPECT_EQ(vecStored, vecFreshStored);
        EXPECT_EQ(vecFast, vecFreshFast);
        int nReached = 0;
        for (size_t i = 0; i < vecPlaces.size(); ++i)
            nReached += vecStored[2 * i + 1] > 0;
        EXPECT_GT(nReached, c.ePlan == FLOOD_FROM_OUTSIDE || c.ePlan == WAVE_FROM_OUTSIDE ? 0 : 20);
    }
}

// The wave on a flat queue, kept simple to compare with: passes over a queue scanned for its minimum,
// slots marked used, the pass ended and the rest carried over as soon as the new queue holds an
// entry no costlier than the one taken. Cells of a dense grid; 0 outside.
class CReferenceWave {
public:
    CReferenceWave(std::vector<std::vector<int>> bytes, int threshold, bool unexploredBlocked, bool weights)
        : m_vecBytes(std::move(bytes)) {
        H = static_cast<int>(m_vecBytes.size());
        W = static_cast<int>(m_vecBytes[0].size());
        m_vecPot.assign(H, std::vector<int>(W, 0));
        m_vecWeight.assign(H, std::vector<int>(W, 0));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int v = m_vecBytes[y][x];
                m_vecPot[y][x] = v >= threshold ? -1 : (unexploredBlocked && v <= 1) ? -2 : 0;
                m_vecWeight[y][x] = weights && v < threshold ? Weight(x, y) : 0;
            }
    }
    int Byte(int x, int y) const { return x < 0 || y < 0 || x >= W || y >= H ? 0 : m_vecBytes[y][x]; }
    int Pot(int x, int y) const { return x < 0 || y < 0 || x >= W || y >= H ? 0 : m_vecPot[y][x]; }
    int Weight(int x, int y) const {
        if (Byte(x, y) >= 4)
            return 50;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Byte(x + dx, y + dy) >= 4)
                    return Byte(x + dx, y + dy) >= 8 ? 100 : 25;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((std::abs(dx) == 2 || std::abs(dy) == 2) && Byte(x + dx, y + dy) >= 8)
                    return 1;
        return 0;
    }
    int Propagate(int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H || m_vecPot[y][x] != 0)
            return 0;
        int p[8];
        bool bSill = false;
        for (int d = 0; d < 8; ++d)
            p[d] = Pot(x + kDX[d], y + kDY[d]);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                bSill = bSill || NAVI_IsSillValue(Byte(x + dx, y + dy));
        int best = -1;
        for (int d = 0; d < 8; ++d) {
            if (p[d] < 1 || ((d & 1) && (bSill || (p[d - 1] == -1 && p[(d + 1) % 8] == -1))))
                continue;
            if (best < 0 || p[d] < p[best])
                best = d;
        }
        if (best < 0)
            return 0;
        m_vecPot[y][x] = p[best] + ((best & 1) ? 3 : 2) + 10 * m_vecWeight[y][x];
        return m_vecPot[y][x];
    }
    void Run(int ox, int oy) {
        struct E {
            int p, x, y;
        };
        std::vector<E> old = {{1, ox, oy}};
        m_vecPot[oy][ox] = 1;
        for (;;) {
            std::vector<bool> used(old.size(), false);
            std::vector<E> fresh;
            for (;;) {
                int k = -1;
                for (size_t i = 0; i < old.size(); ++i)
                    if (!used[i] && (k < 0 || old[i].p < old[k].p))
                        k = static_cast<int>(i);
                if (k < 0)
                    break;
                used[k] = true;
                bool bCarry = false;
                for (const E& e : fresh)
                    bCarry = bCarry || e.p <= old[k].p;
                if (bCarry) {
                    fresh.push_back(old[k]);
                    for (size_t i = 0; i < old.size(); ++i)
                        if (!used[i]) {
                            used[i] = true;
                            fresh.push_back(old[i]);
                        }
                    break;
                }
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx != 0 || dy != 0) {
                            const int p = Propagate(old[k].x + dx, old[k].y + dy);
                            if (p != 0)
                                fresh.push_back({p, old[k].x + dx, old[k].y + dy});
                        }
            }
            if (fresh.empty())
                return;
            old = fresh;
        }
    }
    int W = 0, H = 0;
    std::vector<std::vector<int>> m_vecBytes, m_vecPot, m_vecWeight;
};

TEST_F(PathPlannerTest, WaveGivesThePotentialsOfTheFlatQueueWave) {
    struct Case {
        unsigned nSeed;
        int nWidth;
        int nHeight;
        int nDensity;  // percent of cells that are not plain floor
        int nThreshold8;
        int nUnexploredBlocked;
        int nWeights;
    };
    const Case cases[] = {
        {1, 40, 30, 22, 1, 1, 1}, {2, 40, 30, 22, 1, 1, 1}, {3, 60, 40, 15, 1, 1, 1},
        {4, 60, 40, 30, 1, 1, 1}, {5, 40, 30, 22, 0, 1, 1}, {6, 40, 30, 22, 1, 0, 1},
        {7, 40, 30, 22, 1, 1, 0}, {8, 80, 50, 10, 1, 1, 1},
    };
    const int kinds[] = {0x09, 0x81, 0x05, 0x01, 0x00, 0x07, 0x21};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSeed);
        std::mt19937 rng(c.nSeed);
        const int W = c.nWidth, H = c.nHeight;
        std::vector<std::vector<int>> bytes(H, std::vector<int>(W, 3));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (static_cast<int>(rng() % 100) < c.nDensity)
                    bytes[y][x] = kinds[rng() % 7];
        bytes[H / 2][W / 2] = 3;
        m_oMap.ClearMap();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                m_oMap.SetCellValue(XYInt32_t{x * kCell + 50, y * kCell + 50}, bytes[y][x]);
        CReferenceWave oReference(bytes, c.nThreshold8 == 1 ? 8 : 4, c.nUnexploredBlocked == 1,
                                  c.nWeights == 1);
        oReference.Run(W / 2, H / 2);
        const Rectangular_t r = {0, W * kCell, H * kCell, 0};
        const XYInt32_t origin = {W / 2 * kCell + 50, H / 2 * kCell + 50};
        m_poPlanner->InitializePlanningMap(&r, c.nUnexploredBlocked, c.nWeights, c.nThreshold8);
        m_poPlanner->WavePlanningMap(&r, &origin);
        int nReached = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(Potential(XYInt32_t{x * kCell + 50, y * kCell + 50}), oReference.m_vecPot[y][x])
                    << "cell " << x << ", " << y;
                nReached += oReference.m_vecPot[y][x] > 0;
            }
        EXPECT_GT(nReached, W * H / 4);
    }
}

}  // namespace
