#include "Planner/trap/trap_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/planner_test_support.h"
#include "Planner/trap/labeling.h"
#include "catalog/navigation_service_message.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "library/path_planner.h"
#include "support/debug_records.h"

namespace {

constexpr int kCell = 100;
using CellList = std::set<std::pair<int, int>>;

XYInt32_t Draw(CGridMap* map, const std::vector<std::string>& rows) {
    return planner_test::DrawCells(map, rows);
}

XYInt32_t Cell(int col, int row) {
    return planner_test::CellCentre(col, row);
}

// The cells of `cols` x `rows` (inclusive ranges).
CellList Block(int col0, int col1, int row0, int row1) {
    CellList cells;
    for (int col = col0; col <= col1; ++col) {
        for (int row = row0; row <= row1; ++row)
            cells.insert({Cell(col, row).nXmm, Cell(col, row).nYmm});
    }
    return cells;
}

std::vector<signed char> Bytes(CGridMap* map) {
    int nSize = 0;
    signed char* pcData = map->GetGridMapDataBuffer(nSize);
    return std::vector<signed char>(pcData, pcData + nSize);
}

class TrapDetectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { planner_test::SetUpPlannerPortMap(); }
    void SetUp() override {
        ASSERT_TRUE(m_oService.Open("/Planner", 1 << 20));
        planner_test::DrainAll();
    }
    void TearDown() override {
        CTrapDetector::DestroyInstance();
        CPathPlanner::DestroyInstance();
        planner_test::DrainAll();
    }

    int CheckTrap(XYInt32_t robot) {
        return CTrapDetector::CreateInstance(&m_oMap)->CheckTrap(XYThetaInt32_t{robot.nXmm, robot.nYmm, 0});
    }
    // The cells of the map edits that reached "/Navi"; every edit must carry `value` and come
    // from "/Planner", and no cell may come twice.
    static CellList EditedCells(int value = CTrapDetector::MARK_NOISE) {
        CellList cells;
        for (const auto& f : planner_test::TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_MAPEDIT)) {
            EXPECT_EQ(f.nSender, CPortMap::GetInstance()->GetServiceId("/Planner"));
            EXPECT_EQ(planner_test::Word(f, 4), value);
            for (int i = 0; i < planner_test::Word(f, 0); ++i)
                EXPECT_TRUE(
                    cells.insert({planner_test::Word(f, 8 + 8 * i), planner_test::Word(f, 12 + 8 * i)})
                        .second);
        }
        return cells;
    }
    // The drawings of object 0x710 since the last call: 'C' for a clear, 'G' or 'R' for a green or
    // red point.
    static std::string Drawings() {
        std::string str;
        for (const test_support::DebugRecord_t& r : test_support::ReadDebugRecords("/Planner", "MB")) {
            int32_t nId = 0;
            if (r.strTag == "MBCLEAROBJ" && r.vecPayload.size() >= 4) {
                memcpy(&nId, r.vecPayload.data(), 4);
                str += nId == CTrapDetector::DRAWING_ID ? "C" : "?";
            } else if (r.strTag == "MBDRAWOBJ" && r.vecPayload.size() >= 24) {
                memcpy(&nId, r.vecPayload.data() + 4, 4);
                int32_t nWidth = 0, nCount = 0;
                memcpy(&nWidth, r.vecPayload.data() + 12, 4);
                memcpy(&nCount, r.vecPayload.data() + 16, 4);
                EXPECT_EQ(nId, CTrapDetector::DRAWING_ID);
                EXPECT_EQ(nWidth, 50);
                EXPECT_EQ(nCount, 1);
                const uint8_t* pucColour = r.vecPayload.data() + 20;
                str += pucColour[0] == 255 && pucColour[1] == 0
                           ? "R"
                           : (pucColour[1] == 255 && pucColour[0] == 0 ? "G" : "?");
            }
        }
        return str;
    }

    test_support::CDebugBufferService m_oService;
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
};

TEST_F(TrapDetectorTest, OneAreaAroundTheRobotIsNoTrapHoweverManyLabelsItJoins) {
    const XYInt32_t r = Draw(&m_oMap, {
                                          "##########",
                                          "#..#..#..#",
                                          "#..#..#.?#",
                                          "#........#",
                                          "#R.......#",
                                          "##########",
                                      });
    EXPECT_EQ(CheckTrap(r), 0);
    EXPECT_TRUE(EditedCells().empty());
    EXPECT_EQ(Drawings(), "C");
}

// The robot's room on the left; on the right a second room of 6 x 5 covered cells whose right
// side opens onto unexplored floor.
const std::vector<std::string> kTwoRooms = {
    "#############?????", "#.....#......?????", "#.....#......?????", "#..R..#......?????",
    "#.....#......?????", "#.....#......?????", "#############?????",
};

// Noise is floor the robot never drove over: the second room holds made-passable marks only.
TEST_F(TrapDetectorTest, ASeparateAreaOfThirtyCellsIsNoiseAndGoesToNaviAsObstacles) {
    const XYInt32_t r = Draw(&m_oMap, kTwoRooms);
    for (const auto& cell : Block(7, 12, 1, 5))
        m_oMap.SetCellValue(XYInt32_t{cell.first, cell.second}, 0x02);
    EXPECT_EQ(CheckTrap(r), 0);
    EXPECT_EQ(EditedCells(), Block(7, 12, 1, 5));
}

// The robot boxed in six cells by bump marks; beside them the trail it covered on its way in
// from the dock (the trail's right end), cut off from the pocket by the marks. A trail is never
// noise: it is the way out, so it is tested for unexplored floor like a large area.
TEST_F(TrapDetectorTest, ATrailTheRobotCoveredIsNeverNoise) {
    struct Case {
        const char* name;
        std::string trail;  // the trail's seven cells
        char beside;        // the cells above, below and after the trail
        int result;
        bool edited;  // the trail's cells go to "/Navi" as obstacles
    };
    const std::vector<Case> cases = {
        {"covered trail reaching unexplored floor", ".......", '?', CTrapDetector::TRAPPED, false},
        {"covered trail walled in", ".......", '#', 0, false},
        {"made-passable marks with one covered cell", "222.222", '?', CTrapDetector::TRAPPED, false},
        {"made-passable marks only", "2222222", '?', 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string strSide(9, c.beside);
        m_oMap.ClearMap();
        const XYInt32_t r =
            Draw(&m_oMap, {"???????????????", "?bbbbb?????????", "?b.R.b" + strSide,
                           "?b...bb" + c.trail + c.beside, "?bbbbb" + strSide, "???????????????"});
        EXPECT_EQ(CheckTrap(r), c.result);
        EXPECT_EQ(EditedCells(), c.edited ? Block(7, 13, 2, 2) : CellList());
    }
}

TEST_F(TrapDetectorTest, ASeparateAreaOfThirtyOneCellsReachingUnexploredFloorTrapsTheRobot) {
    const XYInt32_t r = Draw(&m_oMap, kTwoRooms);
    m_oMap.SetCellValue(Cell(13, 1), 0x03);
    EXPECT_EQ(CheckTrap(r), CTrapDetector::TRAPPED);
    EXPECT_TRUE(EditedCells().empty());
}

// A furnished flat: 136 single made-passable cells between furniture above the two rooms, so the
// rooms' labels lie far beyond 127. The cells are noise, the second room still traps the robot.
TEST_F(TrapDetectorTest, MoreThanAHundredAndTwentySevenAreasKeepTheirOwnLabels) {
    const std::string strWall(18, '#');
    const std::string strDots = "#2#2#2#2#2#2#2#2##";
    std::vector<std::string> vecRows = {strWall};
    for (int k = 0; k < 17; ++k) {
        vecRows.push_back(strDots);
        vecRows.push_back(strWall);
    }
    vecRows.insert(vecRows.end(), kTwoRooms.begin(), kTwoRooms.end());
    const XYInt32_t r = Draw(&m_oMap, vecRows);
    m_oMap.SetCellValue(Cell(13, 1), 0x03);
    CellList expected;
    const int nRows = static_cast<int>(vecRows.size());
    for (int i = 0; i < nRows; ++i) {
        for (int col = 0; vecRows[i] == strDots && col < 18; ++col) {
            if (strDots[col] == '2')
                expected.insert({Cell(col, nRows - 1 - i).nXmm, Cell(col, nRows - 1 - i).nYmm});
        }
    }
    ASSERT_EQ(expected.size(), 136u);
    CLabeling oLabeling(&m_oMap);
    ASSERT_GT(oLabeling.DoLabeling(7, 2), 136);
    EXPECT_GT(oLabeling.GetLabeledMap()->GetCellValue(r), 127);
    EXPECT_EQ(CheckTrap(r), CTrapDetector::TRAPPED);
    EXPECT_EQ(EditedCells(), expected);
}

TEST_F(TrapDetectorTest, ALargeSeparateAreaWithoutUnexploredFloorIsNoTrap) {
    const XYInt32_t r = Draw(&m_oMap, kTwoRooms);
    // The second room grows to 35 cells and is walled off from the unexplored floor.
    m_oMap.FillRectangle(Rectangular_t{1300, 1500, 700, 0}, 0x09, CGridMap::eGRIDMAP_OPERATOR_SET);
    m_oMap.FillRectangle(Rectangular_t{1300, 1400, 600, 100}, 0x03, CGridMap::eGRIDMAP_OPERATOR_SET);
    EXPECT_EQ(CheckTrap(r), 0);
    EXPECT_TRUE(EditedCells().empty());
}

TEST_F(TrapDetectorTest, ALargeSeparateAreaOfDoorSillsOnlyIsSkipped) {
    const XYInt32_t r = Draw(&m_oMap, kTwoRooms);
    m_oMap.FillRectangle(Rectangular_t{700, 1300, 600, 100}, 0x05, CGridMap::eGRIDMAP_OPERATOR_SET);
    m_oMap.SetCellValue(Cell(13, 1), 0x05);
    EXPECT_EQ(CheckTrap(r), 0);
    EXPECT_TRUE(EditedCells().empty());
}

TEST_F(TrapDetectorTest, WithTheRobotOffTheFloorEveryAreaCountsAsSeparate) {
    // One area of 71 cells, scanned as three labels at the top, around an unexplored block.
    Draw(&m_oMap, {
                      "##############",
                      "#..#..#......#",
                      "#..#..#......#",
                      "#............#",
                      "#....???.....#",
                      "#....???.....#",
                      "#....???.....#",
                      "#............#",
                      "##############",
                  });
    EXPECT_EQ(CheckTrap(Cell(0, 0)), CTrapDetector::TRAPPED);
    EXPECT_EQ(CheckTrap(Cell(1, 1)), 0) << "the robot's own area";
    // Closing the top row leaves one label, and with it nothing to compare.
    m_oMap.FillRectangle(Rectangular_t{100, 1300, 800, 600}, 0x03, CGridMap::eGRIDMAP_OPERATOR_SET);
    EXPECT_EQ(CheckTrap(Cell(0, 0)), 0);
}

TEST_F(TrapDetectorTest, ANoiseAreaJoinedThroughAChainOfLabelsGoesWhole) {
    // Scanned from the top, the small area's middle label is joined to its right label, which
    // is later joined to its left one: the middle label reaches the root only through a chain.
    const XYInt32_t r = Draw(&m_oMap, {
                                          "############",
                                          "#...#22###2#",
                                          "#.R.#2#2222#",
                                          "#...#2####2#",
                                          "#...#222222#",
                                          "############",
                                      });
    EXPECT_EQ(CheckTrap(r), 0);
    CellList expected = {{550, 450}, {650, 450}, {1050, 450}, {550, 350}, {750, 350},
                         {850, 350}, {950, 350}, {1050, 350}, {550, 250}, {1050, 250}};
    for (int col = 5; col <= 10; ++col)
        expected.insert({Cell(col, 1).nXmm, Cell(col, 1).nYmm});
    EXPECT_EQ(EditedCells(), expected);
}

TEST_F(TrapDetectorTest, TheChecksWorkOnACopyThatEachCreationRefreshes) {
    const XYInt32_t r = Draw(&m_oMap, kTwoRooms);
    m_oMap.SetCellValue(Cell(2, 1), 0x01);
    const std::vector<signed char> vecBefore = Bytes(&m_oMap);
    CheckTrap(r);
    EXPECT_EQ(Bytes(&m_oMap), vecBefore);
    CGridMap* poOwn = CTrapDetector::CreateInstance(&m_oMap)->GetGridMap();
    EXPECT_EQ(poOwn->GetCellValue(Cell(2, 1)), 0x01);
    CTrapDetector::CreateInstance(&m_oMap)->ChangeFromExploredToNoneCell();
    EXPECT_EQ(poOwn->GetCellValue(Cell(2, 1)), 0);
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->GetGridMap()->GetCellValue(Cell(2, 1)), 0x01);
}

TEST_F(TrapDetectorTest, CliffNeighboursAreClosedAlsoInNodesNotYetAssigned) {
    Draw(&m_oMap, {
                      "?.......?c",
                      "?...c....?",
                  });
    CTrapDetector* poDetector = CTrapDetector::CreateInstance(&m_oMap);
    poDetector->FillObstacleNearCliff();
    CGridMap* poOwn = poDetector->GetGridMap();
    for (const XYInt32_t& p : {Cell(3, 0), Cell(5, 0), Cell(4, 1), Cell(8, 1), Cell(9, 0), Cell(10, 1)})
        EXPECT_EQ(poOwn->GetCellValue(p), 0x41) << p.nXmm << ", " << p.nYmm;
    EXPECT_EQ(poOwn->GetCellValue(Cell(4, -1)), 0x41) << "below the map";
    EXPECT_EQ(poOwn->GetCellValue(Cell(4, 0)), 0x21) << "the cliff itself stays";
    EXPECT_EQ(m_oMap.GetCellValue(Cell(10, 1)), 0) << "the planner's map is left alone";
}

TEST_F(TrapDetectorTest, SingleUnexploredCellsAreClosedFromTheSnapshotOnly) {
    Draw(&m_oMap, {
                      "...?.",
                      "#??..",
                      ".o...",
                  });
    CTrapDetector* poDetector = CTrapDetector::CreateInstance(&m_oMap);
    poDetector->FillObstacleOneNoneCell();
    CGridMap* poOwn = poDetector->GetGridMap();
    // The first scores 4 beside the wall; the second would score 5 beside the first's fill.
    EXPECT_EQ(poOwn->GetCellValue(Cell(1, 1)), 0x41);
    EXPECT_EQ(poOwn->GetCellValue(Cell(2, 1)), 0);
    EXPECT_EQ(poOwn->GetCellValue(Cell(1, 0)), 1);
    EXPECT_EQ(poOwn->GetCellValue(Cell(3, 2)), 0);
}

TEST_F(TrapDetectorTest, TheFrontierTestSkipsAPositionThePreviousFloodReached) {
    Draw(&m_oMap, {
                      "#######",
                      "#.....#",
                      "#...???",
                      "#.....#",
                      "#######",
                  });
    CTrapDetector* poDetector = CTrapDetector::CreateInstance(&m_oMap);
    EXPECT_EQ(poDetector->CheckFrontierCell(0, Cell(1, 1)), 1);
    EXPECT_EQ(poDetector->CheckFrontierCell(1, Cell(2, 3)), 0);
    EXPECT_EQ(poDetector->CheckFrontierCell(0, Cell(2, 3)), 1);
    poDetector->GetGridMap()->SetCellValue(Cell(4, 2), 0x09);
    poDetector->GetGridMap()->SetCellValue(Cell(5, 2), 0x09);
    poDetector->GetGridMap()->SetCellValue(Cell(6, 2), 0x09);
    EXPECT_EQ(poDetector->CheckFrontierCell(0, Cell(2, 3)), 0);
}

// The second trap test: the robot in a room of n x n cells; beside it, behind a double wall, a
// room of 7 cells across with an unexplored block of 3 x 3 inside.
std::vector<std::string> TwoRoomsForMethodTwo(int n) {
    const int nHeight = std::max(n, 6);
    std::vector<std::string> vecRows;
    for (int y = nHeight + 1; y >= 0; --y) {
        const bool bWallRow = y == 0 || y == nHeight + 1;
        std::string strRow;
        for (int x = 0; x <= n + 1; ++x)
            strRow += bWallRow || x == 0 || x == n + 1 || y > n ? '#' : '.';
        for (int x = 0; x <= 8; ++x) {
            const bool bUnexplored = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            strRow += bWallRow || x == 0 || x == 8 ? '#' : (bUnexplored ? '?' : '.');
        }
        vecRows.push_back(strRow);
    }
    vecRows[static_cast<size_t>(nHeight - 1)][2] = 'R';
    return vecRows;
}

TEST_F(TrapDetectorTest, MethodTwoFindsACoveredCellReachingUnexploredFloor) {
    const XYInt32_t r = Draw(&m_oMap, TwoRoomsForMethodTwo(6));
    XYThetaInt32_t stPose = {r.nXmm, r.nYmm, 0};
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->CheckTrapCondition(&stPose), 1);
    // Cleared first; the robot's room is checked green, then the other room red.
    EXPECT_EQ(Drawings(), "CGR");
}

TEST_F(TrapDetectorTest, MethodTwoTellsALargeAreaAroundTheRobot) {
    const XYInt32_t r = Draw(&m_oMap, TwoRoomsForMethodTwo(13));
    XYThetaInt32_t stPose = {r.nXmm, r.nYmm, 0};
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->CheckTrapCondition(&stPose), 2);
}

TEST_F(TrapDetectorTest, MethodTwoWithoutUnexploredFloorFindsNothing) {
    const XYInt32_t r = Draw(&m_oMap, TwoRoomsForMethodTwo(6));
    m_oMap.FillRectangle(Rectangular_t{1100, 1400, 500, 200}, 0x03, CGridMap::eGRIDMAP_OPERATOR_SET);
    XYThetaInt32_t stPose = {r.nXmm, r.nYmm, 0};
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->CheckTrapCondition(&stPose), 0);
    const std::string strDrawings = Drawings();
    EXPECT_EQ(strDrawings.find('R'), std::string::npos);
    EXPECT_NE(strDrawings.find('G'), std::string::npos);
}

TEST_F(TrapDetectorTest, CheckPointsAreDrawnGreenOrRedAndCleared) {
    CTrapDetector* poDetector = CTrapDetector::CreateInstance(&m_oMap);
    poDetector->DrawTrapCkeckPointReachable(XYInt32_t{150, -250});
    poDetector->DrawTrapCkeckPointUnreachable(XYInt32_t{0, 0});
    poDetector->ClearDrawing();
    EXPECT_EQ(Drawings(), "GRC");
}

// The map preparation, written the plain way: every cell and neighbour looked up in the maps
// on its own, snapshots as copied maps.
void PrepareCellByCell(CGridMap* map) {
    const int c = map->GetSizeCellMM();
    auto ForEachCell = [&](auto visit) {
        const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(map);
        for (int row = stSpan.nRows - 1; row >= 0; --row)
            for (int col = 0; col < stSpan.nCols; ++col)
                visit(stSpan.Centre(col, row));
    };
    const int kAxis[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    auto Score = [&](CGridMap* snapshot, XYInt32_t p, const int(*steps)[2]) {
        int n = 0;
        for (int k = 0; k < 4; ++k)
            n += CPlanAideForCommon::FillScoreOf(
                snapshot->GetCellValue(XYInt32_t{p.nXmm + steps[k][0] * c, p.nYmm + steps[k][1] * c}));
        return n;
    };
    std::unique_ptr<CGridMap> poSnapshot = CPlanAideForCommon::CopyMap(map);
    ForEachCell([&](XYInt32_t p) {
        if ((poSnapshot->GetCellValue(p) & eNAVI_CELL_CLIFF) != 0)
            for (const auto& d : kAxis)
                map->SetCellValue(XYInt32_t{p.nXmm + d[0] * c, p.nYmm + d[1] * c},
                                  eNAVI_CELL_FILLED_OBSTACLE);
    });
    poSnapshot = CPlanAideForCommon::CopyMap(map);
    ForEachCell([&](XYInt32_t p) {
        if (CPlanAideForCommon::IsOpenForCovering(poSnapshot->GetCellValue(p)) &&
            (Score(poSnapshot.get(), p, kAxis) >= 4 || Score(poSnapshot.get(), p, kDiagonal) >= 4))
            map->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
    });
    ForEachCell([&](XYInt32_t p) {
        if (map->GetCellValue(p) == eNAVI_CELL_OBSERVED)
            map->SetCellValue(p, eNAVI_CELL_UNEXPLORED);
    });
}

// The detector's preparation of its map against the plain one: the same cells, nodes assigned in
// the same order, on maps with cliffs at their edges, holes of unassigned nodes and single cells.
TEST_F(TrapDetectorTest, MapPreparationMatchesTheCellByCellForm) {
    const std::vector<std::vector<std::string>> vecMaps = {
        {"c.##.?#", "#?#c#.?", ".#?#.#c", "?.#?##."},
        {"c????????????????????????c", "?#.#.#.#.#.#.#.#.#.#.#.#.?", "?.#.#.#.#.#.#.#.#.#.#.#.#?",
         "?#?#?#?#?#?#?#?#?#?#?#?#??", "c????????????????????????c"},
    };
    std::mt19937 oRandom(5);
    std::vector<std::string> vecRandom(27, std::string(43, '?'));
    const char kKinds[] = "..##?c#oos";
    for (std::string& row : vecRandom)
        for (char& ch : row)
            ch = kKinds[oRandom() % 10];
    std::vector<std::vector<std::string>> vecAll = vecMaps;
    vecAll.push_back(vecRandom);
    for (size_t m = 0; m < vecAll.size(); ++m) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        Draw(&oMap, vecAll[m]);
        // Unassigned nodes inside the map's rectangle and cells beside its edge.
        oMap.SetCellValue(XYInt32_t{Cell(0, 0).nXmm - 3000, Cell(0, 0).nYmm + 2500}, eNAVI_CELL_CLIFF);
        oMap.SetCellValue(XYInt32_t{Cell(0, 0).nXmm + 6000, Cell(0, 0).nYmm - 1950}, eNAVI_CELL_OBSERVED);
        std::unique_ptr<CGridMap> poPlain = CPlanAideForCommon::CopyMap(&oMap);
        CTrapDetector* poDetector = CTrapDetector::CreateInstance(&oMap);
        poDetector->FillObstacleNearCliff();
        poDetector->FillObstacleOneNoneCell();
        poDetector->ChangeFromExploredToNoneCell();
        PrepareCellByCell(poPlain.get());
        EXPECT_GT(poPlain->GetNumberofNode(), oMap.GetNumberofNode())
            << "map " << m << ": no node was assigned";
        EXPECT_EQ(Bytes(poPlain.get()), Bytes(poDetector->GetGridMap())) << "map " << m;
    }
}

}  // namespace
