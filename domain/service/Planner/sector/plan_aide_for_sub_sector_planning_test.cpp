#include "Planner/sector/plan_aide_for_sub_sector_planning.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Planner/planner_test_support.h"
#include "Planner/trap/trap_detector.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/path_planner.h"

namespace {

Rectangular_t Rect(int left, int bottom, int right, int top) {
    return Rectangular_t{left, right, top, bottom};
}

bool SameRect(const Rectangular_t& a, const Rectangular_t& b) {
    return a.nLeftXmm == b.nLeftXmm && a.nRightXmm == b.nRightXmm && a.nTopYmm == b.nTopYmm &&
           a.nBottomYmm == b.nBottomYmm;
}

std::string Str(const Rectangular_t& r) {
    return "(l " + std::to_string(r.nLeftXmm) + ", b " + std::to_string(r.nBottomYmm) + ", r " +
           std::to_string(r.nRightXmm) + ", t " + std::to_string(r.nTopYmm) + ")";
}

SzzSubsect_t Sub(const Rectangular_t& r, int longDirection) {
    return SzzSubsect_t{r, longDirection, 1};
}

// The sector of the drawn rooms: the 10 x 10 cells inside a wall ring of 12 x 12 cells.
const Rectangular_t kRoom = Rect(100, 100, 1100, 1100);

class SubSectorAideTest : public ::testing::Test {
protected:
    void SetUp() override { m_oAide.SetGridMap(&m_oMap); }
    void TearDown() override { CPathPlanner::DestroyInstance(); }

    // Draws the room: `rows` (10 strings of 10, top row first) inside the wall ring.
    XYThetaInt32_t DrawRoom(const std::vector<std::string>& rows) {
        std::vector<std::string> vecAll;
        vecAll.push_back(std::string(12, '#'));
        for (const std::string& s : rows)
            vecAll.push_back("#" + s + "#");
        vecAll.push_back(std::string(12, '#'));
        const XYInt32_t p = planner_test::DrawCells(&m_oMap, vecAll);
        return XYThetaInt32_t{p.nXmm, p.nYmm, 0};
    }
    int Byte(int x, int y) { return NAVI_CellByte(m_oMap.GetCellValue(XYInt32_t{x, y})); }
    CPathPlanner* Flood(const XYThetaInt32_t& pose) {
        return m_oAide.GetMapPotentialFast(&m_oMap, &kRoom, &pose, 0, false);
    }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CPlanAideForSubSectorPlanning m_oAide;
};

TEST_F(SubSectorAideTest, RealSubsectClipsToTheSectorAndRefusesEmptyOrFullLists) {
    const Rectangular_t stSector = Rect(0, 0, 3000, 3000);
    SzzSubsectCandidates_t stList = {};
    stList.nNumOfCand = -4;  // a negative count starts a fresh list
    struct Case {
        Rectangular_t stIn;
        int nResult;
        Rectangular_t stListed;
        int nLongDirection;
    } cases[] = {
        {Rect(-200, 100, 300, 2000), 1, Rect(0, 100, 300, 2000), 2},
        {Rect(100, 100, 600, 600), 1, Rect(100, 100, 600, 600), 1},  // square: lanes along x
        {Rect(2500, 2900, 3600, 3100), 1, Rect(2500, 2900, 3000, 3000), 1},
        {Rect(3000, 0, 3500, 500), -1, {}, 0},
        {Rect(100, 500, 400, 500), -1, {}, 0},
    };
    int nListed = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(m_oAide.GetRealSubsect(&stList, &c.stIn, &stSector), c.nResult) << Str(c.stIn);
        if (c.nResult != 1)
            continue;
        ASSERT_EQ(stList.nNumOfCand, ++nListed);
        const SzzSubsect_t& s = stList.astSubsect[nListed - 1];
        EXPECT_TRUE(SameRect(s.stRect, c.stListed)) << Str(s.stRect);
        EXPECT_EQ(s.nLongDirection, c.nLongDirection);
        EXPECT_EQ(s.nValid, 1);
    }
    const Rectangular_t stSmall = Rect(0, 0, 100, 100);
    while (stList.nNumOfCand < MAX_SUBSECT_COUNT)
        ASSERT_EQ(m_oAide.GetRealSubsect(&stList, &stSmall, &stSector), 1);
    EXPECT_EQ(m_oAide.GetRealSubsect(&stList, &stSmall, &stSector), -2);
    EXPECT_EQ(stList.nNumOfCand, MAX_SUBSECT_COUNT);
    const XYInt32_t stIn = {299, 1999};
    const XYInt32_t stOut = {300, 1999};
    EXPECT_TRUE(m_oAide.CheckSubsectList(&stIn, &stList));
    EXPECT_FALSE(m_oAide.CheckSubsectList(&stOut, &stList));
}

TEST_F(SubSectorAideTest, NeighboursAlongTheLanesMerge) {
    SzzSubsectCandidates_t stIn = {};
    stIn.astSubsect[0] = Sub(Rect(0, 0, 300, 1000), 2);
    stIn.astSubsect[1] = Sub(Rect(300, 500, 600, 1500), 2);     // side by side, y ranges overlap
    stIn.astSubsect[2] = Sub(Rect(600, 1500, 900, 2000), 2);    // touches only at a corner
    stIn.astSubsect[3] = Sub(Rect(0, 2000, 1000, 2200), 1);     // lanes along x
    stIn.astSubsect[4] = Sub(Rect(500, 2200, 1200, 2400), 1);   // above it, x ranges overlap
    stIn.astSubsect[5] = Sub(Rect(1200, 2400, 2000, 2600), 1);  // x ranges only touch
    stIn.nNumOfCand = 6;
    SzzSubsectCandidates_t stOut;
    m_oAide.AnnexSubsect(&stOut, &stIn);
    ASSERT_EQ(stOut.nNumOfCand, 4);
    EXPECT_TRUE(SameRect(stOut.astSubsect[0].stRect, Rect(0, 0, 600, 1500)))
        << Str(stOut.astSubsect[0].stRect);
    EXPECT_EQ(stOut.astSubsect[0].nLongDirection, 2);
    EXPECT_TRUE(SameRect(stOut.astSubsect[1].stRect, Rect(600, 1500, 900, 2000)));
    EXPECT_TRUE(SameRect(stOut.astSubsect[2].stRect, Rect(0, 2000, 1200, 2400)));
    EXPECT_TRUE(SameRect(stOut.astSubsect[3].stRect, Rect(1200, 2400, 2000, 2600)));
    EXPECT_FALSE(m_oAide.CheckAdjacency(0, 6, &stIn));
    EXPECT_FALSE(m_oAide.CheckAdjacency(-1, 0, &stIn));
}

TEST_F(SubSectorAideTest, AnnexedResultsCoveringTheSectorAreRefused) {
    const Rectangular_t stSector = Rect(3000, 0, 6000, 3000);
    struct Case {
        std::vector<Rectangular_t> vecRects;
        int nResult;
    } cases[] = {
        {{}, 0},
        {{Rect(3000, 0, 4000, 1000)}, 1},
        {{Rect(3000, 0, 4000, 1000), Rect(0, 0, 3000, 3000)}, 0},  // one full square among several
        {{Rect(0, 0, 3000, 3000)}, 0},
        {{Rect(3000, 0, 6000, 3000)}, 0},
        {{Rect(3000, 0, 6000, 2900)}, 1},
    };
    for (const Case& c : cases) {
        SzzSubsectCandidates_t stList = {};
        for (const Rectangular_t& r : c.vecRects)
            stList.astSubsect[stList.nNumOfCand++] = Sub(r, 1);
        EXPECT_EQ(m_oAide.CheckValidAnnexedResults(&stList, &stSector), c.nResult) << c.vecRects.size();
    }
}

TEST_F(SubSectorAideTest, MinimumListKeepsTheEarlierOfEqualCounts) {
    SzzSubsectCandidates_t stMin = {};
    stMin.nNumOfCand = SUBSECT_LIST_UNFILLED;
    SzzSubsectCandidates_t stWork = {};
    const int anCounts[] = {3, 0, 3, 2, 4};
    const int anExpected[] = {3, 3, 3, 2, 2};
    for (int i = 0; i < 5; ++i) {
        stWork.nNumOfCand = anCounts[i];
        stWork.astSubsect[0].nLongDirection = i;
        m_oAide.CopyCandListMin(&stMin, &stWork);
        EXPECT_EQ(stMin.nNumOfCand, anExpected[i]);
    }
    EXPECT_EQ(stMin.astSubsect[0].nLongDirection, 3);
    // An unfilled list is never filtered.
    SzzSubsectCandidates_t stUnfilled = {};
    stUnfilled.nNumOfCand = SUBSECT_LIST_UNFILLED;
    EXPECT_EQ(m_oAide.FilteringAnnexedSubsect(&stWork, &stUnfilled, false), -1);
}

TEST_F(SubSectorAideTest, ReferenceRunsBridgeTwoCoveredCellsButNotThree) {
    const XYThetaInt32_t stRobot = DrawRoom({
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "?????????.",
        "?..?...?R.",
        "??..?....?",
    });
    CPathPlanner* poPlanner = Flood(stRobot);
    SzzSubsectCandidates_t stNone = {};
    struct Case {
        XYInt32_t stSeed;
        int nLength;
        int nStart;
    } cases[] = {
        // Row y = 100: cells 100, 200 uncleaned, 300 and 400 covered, 500 uncleaned, then
        // covered 600..900 (four in a row) and 1000 uncleaned.
        {{100, 100}, 500, 100},  // the leftmost column keeps its place in the run
        {{200, 100}, 400, 200},  // further right the walk left never reaches the first column
        {{500, 100}, 400, 200},
        {{1000, 100}, 100, 1000},
        // Row y = 200: 100 uncleaned, 200 and 300 covered, 400 uncleaned, 500..700 covered.
        {{100, 200}, 400, 100},
    };
    for (const Case& c : cases) {
        int32_t x0 = -1;
        EXPECT_EQ(m_oAide.GetReferenceLengthX(&x0, poPlanner, &stNone, &c.stSeed, &kRoom, &stRobot, false),
                  c.nLength)
            << c.stSeed.nXmm << ", " << c.stSeed.nYmm;
        EXPECT_EQ(x0, c.nStart) << c.stSeed.nXmm << ", " << c.stSeed.nYmm;
    }
    // Along y the seed's column; a listed rectangle stops the walk.
    const XYInt32_t stSeed = {100, 300};
    int32_t y0 = -1;
    EXPECT_EQ(m_oAide.GetReferenceLengthY(&y0, poPlanner, &stNone, &stSeed, &kRoom, &stRobot, false), 200);
    EXPECT_EQ(y0, 200);
    SzzSubsectCandidates_t stListed = {};
    stListed.astSubsect[0] = Sub(Rect(100, 200, 200, 300), 1);
    stListed.nNumOfCand = 1;
    EXPECT_EQ(m_oAide.GetReferenceLengthY(&y0, poPlanner, &stListed, &stSeed, &kRoom, &stRobot, false), 100);
    EXPECT_EQ(y0, 300);
}

TEST_F(SubSectorAideTest, RemainingHalfOfTheRoomIsTheSubSector) {
    const XYThetaInt32_t stRobot = DrawRoom({
        ".....?????",
        ".....?????",
        ".....?????",
        ".....?????",
        "..R..?????",
        ".....?????",
        ".....?????",
        ".....?????",
        ".....?????",
        ".....?????",
    });
    XYInt32_t stStart = {};
    SzzSubsect_t stSub = {};
    ASSERT_EQ(m_oAide.GetSubSector(&stStart, &stSub, &stRobot, &kRoom, false), 1);
    EXPECT_TRUE(SameRect(stSub.stRect, Rect(600, 100, 1100, 1100))) << Str(stSub.stRect);
    EXPECT_EQ(stSub.nLongDirection, 2);
    EXPECT_EQ(stSub.nValid, 1);
    // The zigzag starts on the covered column beside it, on the robot's row.
    EXPECT_EQ(stStart.nXmm, 500);
    EXPECT_EQ(stStart.nYmm, 600);
}

TEST_F(SubSectorAideTest, CleanRoomHasNoSubSector) {
    std::vector<std::string> vecRows(10, "..........");
    vecRows[4] = "....R.....";
    const XYThetaInt32_t stRobot = DrawRoom(vecRows);
    XYInt32_t stStart = {};
    SzzSubsect_t stSub = {};
    EXPECT_EQ(m_oAide.GetSubSector(&stStart, &stSub, &stRobot, &kRoom, false), 0);
}

TEST_F(SubSectorAideTest, SmallHoleInCoveredFloorBecomesCovered) {
    const XYThetaInt32_t stRobot = DrawRoom({
        "..........",
        "..........",
        "..........",
        "..........",
        "....??....",
        "....??....",
        "..........",
        ".R........",
        "...???....",
        "..........",
    });
    SzzSubsectCandidates_t stIn = {};
    stIn.astSubsect[0] = Sub(Rect(500, 500, 700, 700), 1);  // the 2 x 2 hole
    stIn.astSubsect[1] = Sub(Rect(400, 200, 700, 300), 1);  // 3 x 1: too wide to be a hole
    stIn.nNumOfCand = 2;
    SzzSubsectCandidates_t stOut;
    EXPECT_EQ(m_oAide.FilteringAnnexedSubsect(&stOut, &stIn, false), 1);
    ASSERT_EQ(stOut.nNumOfCand, 1);
    EXPECT_TRUE(SameRect(stOut.astSubsect[0].stRect, Rect(400, 200, 700, 300)));
    for (int x : {500, 600})
        for (int y : {500, 600})
            EXPECT_EQ(Byte(x, y), 3) << x << ", " << y;
    EXPECT_EQ(Byte(400, 200), 0);
    (void)stRobot;
}

TEST_F(SubSectorAideTest, RectangleAmongObstaclesWithoutCoveredFloorIsWalledIn) {
    DrawRoom({
        "..........",
        "..........",
        "..........",
        "..........",
        "#####.....",
        "??###.....",
        "??###.....",
        "#####.....",
        "..........",
        "....R.....",
    });
    SzzSubsectCandidates_t stIn = {};
    stIn.astSubsect[0] = Sub(Rect(100, 400, 300, 600), 1);  // walls and the outer ring all round
    stIn.astSubsect[1] = Sub(Rect(600, 500, 900, 800), 1);  // open covered floor
    stIn.nNumOfCand = 2;
    SzzSubsectCandidates_t stOut;
    EXPECT_EQ(m_oAide.FilteringAnnexedSubsect(&stOut, &stIn, false), 1);
    ASSERT_EQ(stOut.nNumOfCand, 1);
    EXPECT_TRUE(SameRect(stOut.astSubsect[0].stRect, Rect(600, 500, 900, 800)));
    for (int x : {100, 200})
        for (int y : {400, 500})
            EXPECT_EQ(Byte(x, y), eNAVI_CELL_FILLED_OBSTACLE) << x << ", " << y;
}

TEST_F(SubSectorAideTest, CandidateWithoutAdmissibleStartIsNeverChosen) {
    const XYThetaInt32_t stRobot = DrawRoom({
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..#####...",
        "..#???#...",
        "..#####...",
        "..........",
        "....R.....",
    });
    SzzSubsectCandidates_t stList = {};
    stList.astSubsect[0] = Sub(Rect(400, 400, 700, 500), 1);   // walled in: no reachable start cell
    stList.astSubsect[1] = Sub(Rect(700, 800, 1100, 900), 1);  // covered floor: nothing to clean
    stList.nNumOfCand = 2;
    XYInt32_t stStart = {};
    SzzSubsect_t stSub = {};
    EXPECT_EQ(m_oAide.GetSubsetClosest(&stStart, &stSub, &stList, &stRobot, &kRoom, false, &m_oMap, true), 0);
    EXPECT_EQ(stList.astSubsect[0].nValid, 0);
    EXPECT_EQ(stList.astSubsect[1].nValid, 0);
}

TEST_F(SubSectorAideTest, BruteForceStripStartsBesideTheCheapestUncleanedCell) {
    const XYThetaInt32_t stRobot = DrawRoom({
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "......?...",
        "..........",
        "..........",
        "....R.....",
    });
    XYInt32_t stStart = {};
    SzzSubsect_t stSub = {};
    SzzSubsectCandidates_t stList = {};
    ASSERT_EQ(m_oAide.GetSubsectBrute(&stStart, &stSub, &stList, &stRobot, &kRoom, false), 1);
    // The cheapest neighbour of the hole at (700, 400) is the cell below it: the hole lies above,
    // so the strip runs from the row above the start to the sector's top.
    EXPECT_EQ(stStart.nXmm, 700);
    EXPECT_EQ(stStart.nYmm, 300);
    EXPECT_EQ(stSub.nLongDirection, 2);
    EXPECT_EQ(stSub.stRect.nBottomYmm, 400);
    EXPECT_EQ(stSub.stRect.nTopYmm, 1100);
    EXPECT_EQ(stSub.stRect.nLeftXmm, 700);  // neither side column has uncleaned floor: rightward
    EXPECT_EQ(stSub.stRect.nRightXmm, 1100);

    DrawRoom(std::vector<std::string>(10, ".........."));
    EXPECT_EQ(m_oAide.GetSubsectBrute(&stStart, &stSub, &stList, &stRobot, &kRoom, false), -1);
}

TEST_F(SubSectorAideTest, LeftoversBecomeFilledObstacles) {
    const XYThetaInt32_t stRobot = DrawRoom({
        "..........",
        ".......??.",
        "..........",
        "..........",
        "..........",
        "...?......",
        "..........",
        "..........",
        "..........",
        "....R.....",
    });
    const XYThetaInt32_t stOutside = {2000, 2000, 0};
    m_oAide.SetLastCoveredOrObstacleForcibly(&m_oMap, &kRoom, &stOutside, false);
    EXPECT_EQ(Byte(400, 500), 0);  // the robot is not in the sector: nothing changes
    m_oAide.SetLastCoveredOrObstacleForcibly(&m_oMap, &kRoom, &stRobot, false);
    EXPECT_EQ(Byte(400, 500), eNAVI_CELL_FILLED_OBSTACLE);
    EXPECT_EQ(Byte(800, 900), eNAVI_CELL_FILLED_OBSTACLE);
    EXPECT_EQ(Byte(900, 900), eNAVI_CELL_FILLED_OBSTACLE);
    EXPECT_EQ(Byte(500, 500), 3);
}

// The lanes of a stalled sub-sector are given up. Cells behind a line of bump marks (floor under
// a bed that only the bumper meets; the lanes bumping into its edge mark every other cell) become
// filled obstacles, in the map and in the navigation map's edits, so that no travel is planned
// into them: marked covered, they read as known free floor and the path to the next start ran
// into the bed again and again. They explain the stall, so the open floor of the lanes stays to
// clean; lanes with nothing behind bumps are left as a planner's made-passable mark ('g').
TEST_F(SubSectorAideTest, GivenUpLanesBehindBumpMarksBecomeObstacles) {
    planner_test::SetUpPlannerPortMap();
    CNavigationServiceMessage oSender("/Planner", "/Navi");
    m_oAide.SetNavigationServiceMessage(&oSender);
    // The room: its top three rows, covered floor with a strip of uncleaned cells, the robot.
    auto Picture = [](std::vector<std::string> top, const char* strip) {
        top.insert(top.end(), {"..........", strip, "..........", "..........", "..........", "..........",
                               "....R....."});
        return top;
    };
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;
        std::vector<std::string> vecAfter;  // F filled obstacle, g made passable
        int nFilled;
        int nPassable;
    } cases[] = {
        {"under a bed", Picture({"??????????", "??????????", "b?b?b?b?b?"}, "..???....."),
         Picture({"??FFF?????", "??FFF?????", "b?bFb?b?b?"}, "..???....."), 7, 0},
        {"open floor", Picture({"??????????", "??????????", "??????????"}, "..???....."),
         Picture({"??ggg?????", "??ggg?????", "??ggg?????"}, "..ggg....."), 0, 12},
    };
    const Rectangular_t stLanes = Rect(300, 600, 600, 1100);
    const std::map<char, int> kValues = {{'.', 3},
                                         {'R', 3},
                                         {'?', 0},
                                         {'b', 0x81},
                                         {'F', eNAVI_CELL_FILLED_OBSTACLE},
                                         {'g', eNAVI_CELL_PASSABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        planner_test::TakeAll("/Navi");
        const XYThetaInt32_t stRobot = DrawRoom(c.vecRows);
        int nFilled = -1;
        EXPECT_EQ(m_oAide.SetRectGivenUpForcibly(&stLanes, &stRobot, &kRoom, &nFilled),
                  c.nFilled + c.nPassable);
        EXPECT_EQ(nFilled, c.nFilled);
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10; ++col)
                EXPECT_EQ(Byte(100 + col * 100, 1000 - r * 100), kValues.at(c.vecAfter[r][col]))
                    << "row " << r << ", column " << col;
        // The navigation map learns the same marks.
        std::map<int, int> mapEdited;
        for (planner_test::ReceivedFrame_t& f : planner_test::TakeAll("/Navi")) {
            AServiceMessage oWrapped = f.Wrap();
            const NavigationMapEditData_t* pstEdit = CNavigationServiceMessage(&oWrapped).GetMapEditData();
            ASSERT_NE(pstEdit, nullptr);
            mapEdited[pstEdit->nValue] += pstEdit->nCount;
        }
        EXPECT_EQ(mapEdited[eNAVI_CELL_FILLED_OBSTACLE], c.nFilled);
        EXPECT_EQ(mapEdited[eNAVI_CELL_PASSABLE], c.nPassable);
    }
}

// Lanes given up on open floor are a planner's mark, not floor the robot drove over. Cut off from
// the robot later (a wall drawn between, as a drifted pose draws it), a few of them are noise to
// the trap detector, as floor the robot never covered is: taken for its own trail beside
// unexplored floor, they started a trap escape that could not reach them and ran out its time.
TEST_F(SubSectorAideTest, LanesGivenUpOnOpenFloorAreNoTrailForTheTrapDetector) {
    planner_test::SetUpPlannerPortMap();
    CNavigationServiceMessage oSender("/Planner", "/Navi");
    m_oAide.SetNavigationServiceMessage(&oSender);
    // Three rows of unexplored floor at the top, covered floor below them, the robot at the bottom.
    std::vector<std::string> vecRows(3, std::string(10, '?'));
    vecRows.insert(vecRows.end(), 6, std::string(10, '.'));
    vecRows.push_back("....R.....");
    const XYThetaInt32_t stRobot = DrawRoom(vecRows);
    const Rectangular_t stLanes = Rect(300, 800, 600, 1100);
    int nFilled = -1;
    ASSERT_EQ(m_oAide.SetRectGivenUpForcibly(&stLanes, &stRobot, &kRoom, &nFilled), 9);
    ASSERT_EQ(nFilled, 0);
    EXPECT_EQ(Byte(400, 900), eNAVI_CELL_PASSABLE);
    // A wall drawn later between the lanes and the robot cuts them off.
    for (int x = 100; x <= 1000; x += 100)
        m_oMap.SetCellValue(XYInt32_t{x, 700}, NAVI_MarkValue(eNAVI_CELL_USS));
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->CheckTrap(stRobot), 0)
        << "the lanes cut off are no trail of the robot's beside unexplored floor";
    // Floor the robot did drive over there is its trail, and still traps it.
    for (int y = 800; y <= 1000; y += 100)
        for (int x = 300; x <= 500; x += 100)
            m_oMap.SetCellValue(XYInt32_t{x, y}, eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
    EXPECT_EQ(CTrapDetector::CreateInstance(&m_oMap)->CheckTrap(stRobot), CTrapDetector::TRAPPED);
    CTrapDetector::DestroyInstance();
}

TEST_F(SubSectorAideTest, ClosedUncleanedCellsBecomeFilledObstacles) {
    DrawRoom({
        "?.........",
        "..........",
        "?.........",
        "..........",
        ".....#....",
        "....#?#...",
        ".....?....",
        "..........",
        "..........",
        "....R.....",
    });
    m_oAide.ModifyMapPropertyForcibly(&m_oMap, &kRoom);
    // A score of exactly 5 closes a cell: a wall and three covered neighbours.
    EXPECT_EQ(Byte(100, 800), eNAVI_CELL_FILLED_OBSTACLE);
    EXPECT_EQ(Byte(100, 1000), 0);  // the corner: two walls and two covered score 6
    EXPECT_EQ(Byte(600, 500), 0);   // three walls score 6, diagonally four covered score 4
    EXPECT_EQ(Byte(600, 400), 0);   // the still uncleaned cell above scores nothing: 3, and 6 diagonally
}

}  // namespace

namespace {

// Uncleaned floor on the right of the room, split by a wall: the edge lines count only what the
// flood reached.
TEST_F(SubSectorAideTest, EdgeLinesCountTheReachedUncleanedCells) {
    std::vector<std::string> vecRows(10, ".....??#??");
    vecRows[4] = "..R..??#??";
    const XYThetaInt32_t stRobot = DrawRoom(vecRows);
    CPathPlanner* poPlanner = Flood(stRobot);
    EXPECT_EQ(m_oAide.GetUncoveredCountLeftLine(&kRoom, poPlanner, false), 0) << "covered";
    EXPECT_EQ(m_oAide.GetUncoveredCountRightLine(&kRoom, poPlanner, false), 0) << "beyond the wall";
    EXPECT_EQ(m_oAide.GetUncoveredCountUpLine(&kRoom, poPlanner, false), 2);
    EXPECT_EQ(m_oAide.GetUncoveredCountDownLine(&kRoom, poPlanner, false), 2);

    const XYThetaInt32_t stBeyond = {950, 550, 0};
    poPlanner = Flood(stBeyond);
    EXPECT_EQ(m_oAide.GetUncoveredCountRightLine(&kRoom, poPlanner, false), 10);
    EXPECT_EQ(m_oAide.GetUncoveredCountUpLine(&kRoom, poPlanner, false), 2);
    EXPECT_EQ(m_oAide.GetUncoveredCountLeftLine(&kRoom, poPlanner, false), 0);
}

}  // namespace
