/*
 * Checks the direction choice and the arrival test of CMapOperatorForHoming with tables of cases.
 * Each direction case paints strips of unexplored cells on a covered map and compares the chosen
 * direction.
 */
#include "Planner/homing/map_operator_for_homing.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/grid_map.h"

namespace {

constexpr int kCell = CGridMap::STANDARD_CELL_MM;
constexpr int kReach = 10000;  // the rays' length with 1 m nodes

// A covered square of (2 x reach + 1 m) around the origin's cell, so that no ray leaves it.
void FillCovered(CGridMap* map) {
    map->FillRectangle(Rectangular_t{-kReach - 500, kReach + 500, kReach + 500, -kReach - 500}, 0x03,
                       CGridMap::eGRIDMAP_OPERATOR_SET);
}

TEST(MapOperatorForHoming, PickDirectionToWallFollowsTheMostUnexploredRay) {
    // The strips lie across the axis through the origin's cell and start some cells away from it,
    // so each one is met by a single ray.
    const Rectangular_t kRight = {5 * kCell, 20 * kCell, kCell / 2, -kCell / 2};
    const Rectangular_t kLeft = {-20 * kCell, -5 * kCell, kCell / 2, -kCell / 2};
    const Rectangular_t kDown = {-kCell / 2, kCell / 2, -5 * kCell, -20 * kCell};
    const Rectangular_t kUp = {-kCell / 2, kCell / 2, 20 * kCell, 5 * kCell};
    // Starts one cell nearer than kLeft, to show that a lead of one cell is enough to beat an
    // earlier direction.
    const Rectangular_t kLongerLeft = {-20 * kCell, -4 * kCell, kCell / 2, -kCell / 2};
    struct Case {
        const char* pcName;
        std::vector<Rectangular_t> vecUnexplored;
        Direction_t eExpected;
    } kCases[] = {
        {"only right", {kRight}, eDIRECTION_RIGHT},
        {"only left", {kLeft}, eDIRECTION_LEFT},
        {"only down", {kDown}, eDIRECTION_DOWN},
        {"nothing unexplored", {}, eDIRECTION_UP},
        {"up and right equal", {kUp, kRight}, eDIRECTION_UP},
        {"down and left equal", {kDown, kLeft}, eDIRECTION_DOWN},
        {"left one longer than down", {kDown, kLongerLeft}, eDIRECTION_LEFT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        // A new map for each case keeps the strips of one case out of the next.
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        FillCovered(&oMap);
        for (const Rectangular_t& stRect : c.vecUnexplored)
            oMap.FillRectangle(stRect, 0x00, CGridMap::eGRIDMAP_OPERATOR_SET);
        CMapOperatorForHoming oOperator;
        oOperator.SetGridMap(&oMap);
        // Off the cell's corner on purpose, so the start has to be snapped to the cell first.
        const XYInt32_t stRobot = {kCell / 4, kCell / 4};
        EXPECT_EQ(oOperator.PickDirectionToWall(&stRobot), c.eExpected);
    }
}

TEST(MapOperatorForHoming, CheckReachedPositionIncludesItsBounds) {
    CMapOperatorForHoming oOperator;
    const XYInt32_t stTarget = {1000, -2000};
    struct Case {
        XYInt32_t stRobot;
        // With tolerance 1000 the accepted square is x 0 to 2000 and y -3000 to -1000. Two cases
        // sit on opposite corners, and each rejected one is outside by 1 mm on one axis.
        int nExpected;
    } kCases[] = {
        {{1000, -2000}, 1}, {{0, -1000}, 1},    {{2000, -3000}, 1}, {{-1, -2000}, 0},
        {{1000, -3001}, 0}, {{2001, -1000}, 0}, {{1500, -999}, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(oOperator.CheckReachedPosition(&c.stRobot, &stTarget, 1000), c.nExpected)
            << c.stRobot.nXmm << ", " << c.stRobot.nYmm;
    EXPECT_EQ(oOperator.CheckReachedPosition(nullptr, &stTarget, 1000), 0);
    EXPECT_EQ(oOperator.CheckReachedPosition(&stTarget, nullptr, 1000), 0);
}

}  // namespace
