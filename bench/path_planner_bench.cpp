// What a plan costs on a whole flat: a 20 m x 20 m map of 100 mm cells with inner walls, doors
// and furniture, planned over the map's whole rectangle as the navigation service does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/navi_map_test_support.h"
#include "library/path_planner.h"
#include "library/grid_map.h"

namespace {

constexpr int kCells = 200;  // 20 m at 100 mm
constexpr int kCellMM = 100;

struct Block_t {
    int nLeft;  // cells, lower-left corner first
    int nBottom;
    int nWidth;
    int nHeight;
};

// Rows of the flat, top row first, for navi_map_test::DrawMap: four rooms split by walls with
// door openings, and furniture the robot has to drive around (sofa, table and chair legs, bed,
// wardrobe, kitchen counter, shelves).
std::vector<std::string> FlatRows() {
    std::vector<std::string> rows(kCells, std::string(kCells, '.'));
    auto Fill = [&rows](const Block_t& b, char c) {
        for (int y = b.nBottom; y < b.nBottom + b.nHeight; ++y)
            for (int x = b.nLeft; x < b.nLeft + b.nWidth; ++x)
                rows[kCells - 1 - y][x] = c;
    };
    // Outer walls, the wall between the west and east halves and one across each half; the gaps
    // in them are the doors, each with a sill.
    const Block_t walls[] = {
        {0, 0, kCells, 1}, {0, kCells - 1, kCells, 1},
        {0, 0, 1, kCells}, {kCells - 1, 0, 1, kCells},
        {100, 0, 2, 40},   {100, 50, 2, 100},
        {100, 160, 2, 40}, {102, 100, 38, 2},
        {150, 100, 50, 2}, {0, 120, 30, 2},
        {40, 120, 60, 2},
    };
    for (const Block_t& b : walls)
        Fill(b, '#');
    const Block_t sills[] = {{100, 40, 2, 10}, {100, 150, 2, 10}, {140, 100, 10, 2}, {30, 120, 10, 2}};
    for (const Block_t& b : sills)
        Fill(b, 's');
    const Block_t furniture[] = {
        {10, 10, 25, 9},    {10, 19, 8, 12},    {50, 30, 4, 4},    {70, 30, 4, 4},    {50, 55, 4, 4},
        {70, 55, 4, 4},     {85, 5, 12, 35},    {20, 70, 40, 3},   {45, 85, 3, 3},    {60, 85, 3, 3},
        {110, 10, 20, 40},  {160, 10, 35, 6},   {185, 16, 10, 30}, {130, 70, 22, 15}, {115, 110, 6, 30},
        {150, 130, 30, 40}, {170, 185, 15, 10}, {10, 140, 20, 40}, {60, 150, 4, 4},   {75, 150, 4, 4},
        {60, 170, 4, 4},    {75, 170, 4, 4},    {40, 185, 50, 10},
    };
    for (const Block_t& b : furniture)
        Fill(b, '#');
    return rows;
}

XYInt32_t Cell(int x, int y) {
    return XYInt32_t{x * kCellMM + kCellMM / 2, y * kCellMM + kCellMM / 2};
}

struct Route_t {
    const char* pcName;
    XYInt32_t stStart;
    XYInt32_t stGoal;
};

const Route_t kRoutes[] = {
    {"2 m in one room", Cell(40, 45), Cell(60, 45)},
    {"to the next room", Cell(40, 45), Cell(120, 60)},
    {"corner to corner", Cell(5, 5), Cell(194, 194)},
    {"through three doors", Cell(20, 100), Cell(170, 115)},
};

CGridMap* FlatMap() {
    static CGridMap* s_poMap = [] {
        CGridMap* poMap = new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        navi_map_test::DrawMap(poMap, FlatRows(), XYInt32_t{0, 0}, "");
        return poMap;
    }();
    return s_poMap;
}

void BM_PathPlanning(benchmark::State& state) {
    const Route_t& stRoute = kRoutes[state.range(0)];
    CGridMap* poMap = FlatMap();
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(poMap);
    Rectangular_t stRegion;
    poMap->GetGridMapRect(&stRegion);
    int nPoints = 0;
    for (auto _ : state) {
        nPoints = poPlanner->PathPlanning(&stRegion, &stRoute.stGoal, &stRoute.stStart, 1);
        benchmark::DoNotOptimize(nPoints);
    }
    CPathPlanner::DestroyInstance();
    if (nPoints <= 0) {
        state.SkipWithError("no route");
        return;
    }
    state.SetLabel(std::string(stRoute.pcName) + ", " + std::to_string(nPoints) + " way points");
}
BENCHMARK(BM_PathPlanning)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The reachability flood over the whole flat, which precedes choosing where to clean.
void BM_FastPlanning(benchmark::State& state) {
    CGridMap* poMap = FlatMap();
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(poMap);
    Rectangular_t stRegion;
    poMap->GetGridMapRect(&stRegion);
    const XYInt32_t stPosition = kRoutes[0].stStart;
    for (auto _ : state)
        poPlanner->FastPlanning(&stRegion, &stPosition, 1, 1);
    CPathPlanner::DestroyInstance();
}
BENCHMARK(BM_FastPlanning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
