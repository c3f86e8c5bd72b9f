#include "Planner/sector/plan_aide_for_optimal_sector_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Planner/planner_test_support.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/path_planner.h"

namespace {

constexpr int kCells = 91;  // the drawn world: 3 x 3 sectors and the wall ring around them

Rectangular_t Rect(int left, int bottom, int right, int top) {
    return Rectangular_t{left, right, top, bottom};
}

bool SameRect(const Rectangular_t& a, const Rectangular_t& b) {
    return a.nLeftXmm == b.nLeftXmm && a.nRightXmm == b.nRightXmm && a.nTopYmm == b.nTopYmm &&
           a.nBottomYmm == b.nBottomYmm;
}

// The middle sector of the drawn world; its neighbours lie on all four sides.
const Rectangular_t kMiddle = Rect(3000, 3000, 6000, 6000);
const XYThetaInt32_t kMiddlePose = {4550, 4550, 0};

class OptimalSectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oAide.SetGridMap(&m_oMap);
        m_oAide.SetGridNaviMap(&m_oMap);
        m_oAide.InitOssManager(m_pOss.get());
    }
    void TearDown() override { CPathPlanner::DestroyInstance(); }

    // Draws the world cell by cell: `at(col, row)` gives the character of planner_test::DrawCells;
    // the outermost ring is wall.
    void Draw(const std::function<char(int, int)>& at) {
        std::vector<std::string> vecRows;
        for (int row = kCells - 1; row >= 0; --row) {
            std::string s;
            for (int col = 0; col < kCells; ++col) {
                const bool bRing = col == 0 || row == 0 || col == kCells - 1 || row == kCells - 1;
                s += bRing ? '#' : at(col, row);
            }
            vecRows.push_back(s);
        }
        planner_test::DrawCells(&m_oMap, vecRows);
    }
    static bool InMiddle(int col, int row) { return col >= 30 && col < 60 && row >= 30 && row < 60; }
    // The middle sector cleaned, everything around it still unexplored.
    void DrawCleanedMiddle() {
        Draw([](int col, int row) { return InMiddle(col, row) ? '.' : '?'; });
    }
    void SetCurrent(const Rectangular_t& rect, const XYThetaInt32_t& pose, int direction, int tried) {
        m_pOss->stOssMeta = OssMeta_t{rect, pose, direction, tried};
    }
    void Record(const Rectangular_t& rect, const XYThetaInt32_t& pose) {
        const OssMeta_t stKeep = m_pOss->stOssMeta;
        SetCurrent(rect, pose, 0, 0);
        m_oAide.UpdateOssManager(m_pOss.get());
        m_pOss->stOssMeta = stKeep;
    }
    int Byte(int x, int y) { return NAVI_CellByte(m_oMap.GetCellValue(XYInt32_t{x, y})); }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CPlanAideForOptimalSectorSelection m_oAide;
    std::unique_ptr<OssManager_t> m_pOss{new OssManager_t()};
};

TEST_F(OptimalSectorTest, InitialisationAndFirstSector) {
    m_pOss->anIndexTable[17] = 5;
    m_pOss->nNumOfSector = 3;
    m_pOss->stOssStack.nNum = 9;
    m_pOss->bFlag = 1;
    m_oAide.InitOssManager(m_pOss.get());
    EXPECT_EQ(m_pOss->nNumOfSector, 0);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 0);
    EXPECT_EQ(m_pOss->bFlag, 0);
    for (int n : m_pOss->anIndexTable)
        ASSERT_EQ(n, -1);

    // The first sector is the one the robot stands in.
    const XYThetaInt32_t stOrigin = {550, 50, 0};
    m_oAide.GetInitSector(m_pOss.get(), &stOrigin);
    EXPECT_TRUE(SameRect(m_pOss->stOssMeta.stRect, Rect(0, 0, 3000, 3000)));
    const XYThetaInt32_t stPose = {-7250, 12400, 900};
    m_oAide.GetInitSector(m_pOss.get(), &stPose);
    EXPECT_TRUE(SameRect(m_pOss->stOssMeta.stRect, Rect(-9000, 12000, -6000, 15000)));
    EXPECT_EQ(m_pOss->stOssMeta.RefPos.nXmm, -7250);
    EXPECT_EQ(m_pOss->stOssMeta.RefPos.nYmm, 12400);
    EXPECT_EQ(m_pOss->stOssMeta.nDirection, 0);
    EXPECT_EQ(m_pOss->stOssMeta.nTried, 0);

    EXPECT_EQ(m_oAide.GetCCW(), 0);
    EXPECT_EQ(m_oAide.GetCCWorCW(1), 1);
    EXPECT_EQ(m_oAide.GetCCWorCW(0), 0);
    EXPECT_EQ(m_oAide.GetSectorSize(), 3000);
}

TEST_F(OptimalSectorTest, RegistrationRecordsSectorsEntriesAndTheStack) {
    const Rectangular_t stA = Rect(0, 0, 3000, 3000);
    const Rectangular_t stB = Rect(3000, 0, 6000, 3000);
    struct Case {
        Rectangular_t stRect;
        XYThetaInt32_t stPos;
        int nSectors;   // records afterwards
        int nEntriesA;  // entries of the first record afterwards
        int nStack;     // stack elements afterwards
    } cases[] = {
        {stA, {100, 100, 0}, 1, 1, 1}, {stA, {100, 100, 0}, 1, 2, 2},  // one entry: the duplicate is added
        {stA, {100, 100, 0}, 1, 3, 3},                                 // two entries: added again
        {stA, {100, 100, 0}, 1, 3, 3},                                 // three: refused
        {stA, {200, 100, 0}, 1, 4, 4}, {stB, {3100, 100, 0}, 2, 4, 5},
    };
    for (const Case& c : cases) {
        SetCurrent(c.stRect, c.stPos, 1, 4);
        m_oAide.UpdateOssManager(m_pOss.get());
        EXPECT_EQ(m_pOss->nNumOfSector, c.nSectors);
        EXPECT_EQ(m_pOss->astSector[0].nCount, c.nEntriesA);
        EXPECT_EQ(m_pOss->stOssStack.nNum, c.nStack);
    }
    EXPECT_EQ(m_pOss->anIndexTable[m_oAide.GetSectorIndex(&stA)], 0);
    EXPECT_EQ(m_pOss->anIndexTable[m_oAide.GetSectorIndex(&stB)], 1);
    EXPECT_EQ(m_pOss->astSector[0].anDirection[3], 1);
    EXPECT_EQ(m_pOss->astSector[0].anTried[3], 4);
    EXPECT_EQ(m_pOss->astSector[0].InputZoneRefPos[3].nXmm, 200);
    EXPECT_EQ(m_pOss->stOssStack.anSector[4], 1);
    EXPECT_EQ(m_pOss->stOssStack.anZone[4], 0);
    EXPECT_EQ(m_pOss->stOssStack.anSector[3], 0);
    EXPECT_EQ(m_pOss->stOssStack.anZone[3], 3);

    // Full entry list and full record table: the registration is skipped.
    m_pOss->astSector[0].nCount = OSS_MAX_ZONE;
    SetCurrent(stA, XYThetaInt32_t{900, 900, 0}, 0, 0);
    m_oAide.UpdateOssManager(m_pOss.get());
    EXPECT_EQ(m_pOss->astSector[0].nCount, OSS_MAX_ZONE);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 5);
    m_pOss->nNumOfSector = OSS_MAX_SECTOR;
    SetCurrent(Rect(9000, 0, 12000, 3000), XYThetaInt32_t{9100, 100, 0}, 0, 0);
    m_oAide.UpdateOssManager(m_pOss.get());
    EXPECT_EQ(m_pOss->nNumOfSector, OSS_MAX_SECTOR);
    EXPECT_EQ(m_pOss->anIndexTable[m_oAide.GetSectorIndex(&m_pOss->stOssMeta.stRect)], -1);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 5);
}

TEST_F(OptimalSectorTest, SectorsOutsideTheIndexAndBrokenStackElementsAreSkipped) {
    // Far outside the sector index: nothing may be written past the table.
    SetCurrent(Rect(300000, 300000, 303000, 303000), XYThetaInt32_t{300100, 300100, 0}, 0, 0);
    m_oAide.UpdateOssManager(m_pOss.get());
    EXPECT_EQ(m_pOss->nNumOfSector, 0);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 0);

    // A stack element without a valid record gives no entry to track back from.
    Draw([](int col, int row) { return InMiddle(col, row) ? '.' : '#'; });
    Record(kMiddle, kMiddlePose);
    m_pOss->stOssStack.anSector[1] = -1;
    m_pOss->stOssStack.anZone[1] = 0;
    m_pOss->stOssStack.anSector[2] = 0;
    m_pOss->stOssStack.anZone[2] = 7;
    m_pOss->stOssStack.nNum = 4;
    OssMeta_t stOut = {};
    EXPECT_EQ(m_oAide.GetSectorUsingTrackBackWithStack(&stOut, m_pOss.get(), &kMiddlePose, false, false), 0);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 4);
}

TEST_F(OptimalSectorTest, LoopCheckLooksAheadAndAheadLeft) {
    struct Case {
        int nDirection;
        Rectangular_t stRecorded;
        int nLoop;
    } cases[] = {
        {0, Rect(0, 6000, 3000, 9000), 1},     // up-left
        {0, Rect(3000, 6000, 6000, 9000), 1},  // up
        {0, Rect(6000, 6000, 9000, 9000), 0},  // up-right does not count
        {1, Rect(6000, 6000, 9000, 9000), 1},  // right-up
        {2, Rect(6000, 0, 9000, 3000), 1},     // down-right
        {3, Rect(0, 0, 3000, 3000), 1},        // left-down
        {3, Rect(0, 3000, 3000, 6000), 1},     // left
        {3, Rect(0, 6000, 3000, 9000), 0},
    };
    for (const Case& c : cases) {
        m_oAide.InitOssManager(m_pOss.get());
        Record(c.stRecorded, XYThetaInt32_t{c.stRecorded.nLeftXmm + 50, c.stRecorded.nBottomYmm + 50, 0});
        SetCurrent(kMiddle, kMiddlePose, c.nDirection, 0);
        EXPECT_EQ(m_oAide.CheckSectorLoop(m_pOss.get()), c.nLoop) << c.nDirection;
    }
}

// With uncleaned floor on all four sides, each try takes the first untried direction, so
// excluding the first j directions of the order reveals the order.
TEST_F(OptimalSectorTest, NeighbourhoodTriesDirectionsInTurningOrder) {
    struct Case {
        bool bLoop;
        int aOrder[4];
    } cases[] = {
        {false, {3, 2, 1, 0}},
        {true, {3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        m_oAide.InitOssManager(m_pOss.get());
        if (c.bLoop)
            Record(Rect(6000, 6000, 9000, 9000), XYThetaInt32_t{6050, 6050, 0});
        int nTried = 0;
        for (int j = 0; j < 4; ++j) {
            DrawCleanedMiddle();
            SetCurrent(kMiddle, kMiddlePose, 1, nTried);
            OssMeta_t stOut = {};
            const int r =
                m_oAide.GetSectorUsingNeighborhood(&stOut, m_pOss.get(), &kMiddlePose, true, false, false, 0);
            EXPECT_EQ(r, 2) << "loop " << c.bLoop << " step " << j;
            EXPECT_EQ(stOut.nDirection, c.aOrder[j]) << "loop " << c.bLoop << " step " << j;
            Rectangular_t stExpected;
            m_oAide.GetNearRect(&stExpected, c.aOrder[j], &kMiddle);
            EXPECT_TRUE(SameRect(stOut.stRect, stExpected));
            EXPECT_EQ(stOut.nTried, 0);
            // The entry lies on the middle sector's border next to the new sector.
            const XYInt32_t e = {stOut.RefPos.nXmm, stOut.RefPos.nYmm};
            EXPECT_TRUE(m_oAide.CheckPointInRect(&kMiddle, &e, 0));
            EXPECT_TRUE(m_oAide.CheckPointInRect(&stExpected, &e, 100)) << e.nXmm << "," << e.nYmm;
            nTried |= m_oAide.GetPow(c.aOrder[j]);
        }
    }
}

TEST_F(OptimalSectorTest, NothingBeyondTheBordersMarksEveryDirectionTried) {
    Draw([](int col, int row) { return InMiddle(col, row) ? '.' : '#'; });
    SetCurrent(kMiddle, kMiddlePose, 0, 0);
    OssMeta_t stOut = {};
    EXPECT_EQ(m_oAide.GetSectorUsingNeighborhood(&stOut, m_pOss.get(), &kMiddlePose, true, false, false, 0),
              0);
    EXPECT_EQ(m_pOss->stOssMeta.nTried, 15);
}

TEST_F(OptimalSectorTest, NeighbourBeyondTheLimitIsMarkedTriedAndNeverProposed) {
    DrawCleanedMiddle();
    const Rectangular_t stEdge = Rect(45000, 0, 48000, 3000);
    SetCurrent(stEdge, XYThetaInt32_t{46000, 1000, 0}, 0, 1 | 4 | 8);
    OssMeta_t stOut = {};
    EXPECT_EQ(m_oAide.GetSectorUsingNeighborhood(&stOut, m_pOss.get(), &kMiddlePose, true, false, false, 0),
              0);
    EXPECT_EQ(m_pOss->stOssMeta.nTried, 15);
    EXPECT_EQ(m_oAide.CheckSectorLimitBoundary(&stEdge), 1);
    const Rectangular_t stOut1 = Rect(-48100, 0, -45100, 3000);
    EXPECT_EQ(m_oAide.CheckSectorLimitBoundary(&stOut1), 0);
}

TEST_F(OptimalSectorTest, UnreachableEntryIsSkippedWithoutMarkingItTried) {
    DrawCleanedMiddle();
    // The robot stands walled in, away from the middle sector.
    Draw([](int col, int row) {
        if (col >= 10 && col <= 14 && row >= 10 && row <= 14)
            return col == 12 && row == 12 ? '.' : '#';
        return InMiddle(col, row) ? '.' : '?';
    });
    const XYThetaInt32_t stRobot = {1250, 1250, 0};
    SetCurrent(kMiddle, kMiddlePose, 0, 0);
    OssMeta_t stOut = {};
    EXPECT_EQ(m_oAide.GetSectorUsingNeighborhood(&stOut, m_pOss.get(), &stRobot, true, false, false, 0), 0);
    EXPECT_EQ(m_pOss->stOssMeta.nTried, 0);
}

TEST_F(OptimalSectorTest, GetSectorMovesOnAndReplanUndoesTheChoice) {
    DrawCleanedMiddle();
    SetCurrent(kMiddle, XYThetaInt32_t{3100, 3100, 0}, 0, 0);
    m_pOss->stOldOssMeta = m_pOss->stOssMeta;
    const int r = m_oAide.GetSector(m_pOss.get(), &kMiddlePose, false, false, false);
    ASSERT_EQ(r, 2);
    // From direction 0 without a loop: back (down) comes first.
    EXPECT_EQ(m_pOss->stOssMeta.nDirection, 2);
    EXPECT_TRUE(SameRect(m_pOss->stOssMeta.stRect, Rect(3000, 0, 6000, 3000)));
    EXPECT_TRUE(SameRect(m_pOss->stOldOssMeta.stRect, kMiddle));
    EXPECT_EQ(m_pOss->stOldOssMeta.RefPos.nXmm, kMiddlePose.nXmm);
    // The old entry and the robot pose both stand as entries of the middle sector.
    ASSERT_EQ(m_pOss->nNumOfSector, 1);
    EXPECT_EQ(m_pOss->astSector[0].nCount, 2);
    EXPECT_EQ(m_pOss->stOssStack.nNum, 2);

    const int r2 = m_oAide.GetSector(m_pOss.get(), &kMiddlePose, true, false, false);
    EXPECT_EQ(r2, 2);
    EXPECT_TRUE(SameRect(m_pOss->stOssMeta.stRect, Rect(3000, 0, 6000, 3000)));
    EXPECT_EQ(m_pOss->stOssStack.nNum, 2);
}

TEST_F(OptimalSectorTest, TrackBackFindsAnEarlierEntryAndCutsTheStack) {
    // Left of the middle sector lies uncleaned floor; the current sector (right) is closed in.
    Draw([](int col, int row) {
        if (row >= 30 && row < 60 && col >= 30)
            return '.';
        if (row >= 30 && row < 60 && col < 30)
            return '?';
        return '#';
    });
    Record(kMiddle, kMiddlePose);
    const Rectangular_t stRight = Rect(6000, 3000, 9000, 6000);
    const XYThetaInt32_t stRightPose = {7050, 4550, 0};
    SetCurrent(stRight, stRightPose, 1, 0);
    m_pOss->stOldOssMeta = m_pOss->stOssMeta;
    ASSERT_EQ(m_oAide.GetSector(m_pOss.get(), &stRightPose, false, false, false), 2);
    EXPECT_EQ(m_pOss->stOssMeta.nDirection, 3);
    EXPECT_TRUE(SameRect(m_pOss->stOssMeta.stRect, Rect(0, 3000, 3000, 6000)));
    // The entry found the new sector: it is now the previous meta, and the stack ends there.
    EXPECT_TRUE(SameRect(m_pOss->stOldOssMeta.stRect, kMiddle));
    EXPECT_EQ(m_pOss->stOssStack.nNum, 1);
}

TEST_F(OptimalSectorTest, NothingLeftAnywhereGivesZero) {
    Draw([](int col, int row) { return row >= 30 && row < 60 && col >= 30 ? '.' : '#'; });
    Record(kMiddle, kMiddlePose);
    const Rectangular_t stRight = Rect(6000, 3000, 9000, 6000);
    const XYThetaInt32_t stRightPose = {7050, 4550, 0};
    SetCurrent(stRight, stRightPose, 1, 0);
    EXPECT_EQ(m_oAide.GetSector(m_pOss.get(), &stRightPose, false, false, false), 0);
    EXPECT_EQ(m_pOss->nNumOfSector, 2);
}

TEST_F(OptimalSectorTest, RecordedNeighbourInspection) {
    // The sector above is recorded from (4550, 7550) and cleaned except a 3 x 3 pocket whose
    // lowest row is `row`.
    struct Case {
        int nRow;
        int nResult;
        const char* pcWhy;
    } cases[] = {
        {65, 1, "the pocket lies inside, the sector is reachable from its entry and corner to corner"},
        {60, 3, "the border cell lies outside the recorded sector: no entry reaches it"},
        {59, -1, "the first candidate sticks out of the recorded sector"},
    };
    for (const Case& c : cases) {
        m_oAide.InitOssManager(m_pOss.get());
        Draw([&c](int col, int row) {
            if (row >= c.nRow && row < c.nRow + 3 && col >= 40 && col < 43)
                return '?';
            return InMiddle(col, row) || (row >= 60 && col >= 30 && col < 60) ? '.' : '#';
        });
        Record(Rect(3000, 6000, 6000, 9000), XYThetaInt32_t{4550, 7550, 0});
        SetCurrent(kMiddle, kMiddlePose, 0, 0);
        XYThetaInt32_t stEntry = kMiddlePose;
        const Rectangular_t stBlock = Rect(3000, 3000, 6000, 9000);
        EXPECT_EQ(
            m_oAide.GetSectorPlanning(&stEntry, m_pOss.get(), &kMiddlePose, 0, &stBlock, false, false, 0),
            c.nResult)
            << c.pcWhy;
        if (c.nResult < 0) {
            // Refused: the direction stays untried so a later selection tests it again.
            SetCurrent(kMiddle, kMiddlePose, 0, 2 | 4 | 8);
            OssMeta_t stOut = {};
            EXPECT_EQ(
                m_oAide.GetSectorUsingNeighborhood(&stOut, m_pOss.get(), &kMiddlePose, true, false, false, 0),
                0);
            EXPECT_EQ(m_pOss->stOssMeta.nTried, 2 | 4 | 8);
        }
    }
}

TEST_F(OptimalSectorTest, VertexReachabilityReadsTheCornerCellsInsideTheSector) {
    Draw([](int col, int row) { return InMiddle(col, row) ? '.' : '#'; });
    OssSector_t stRecord = {};
    stRecord.stRect = kMiddle;
    const XYInt32_t p = {4550, 4550};
    EXPECT_EQ(m_oAide.CheckReachableVertexPotentialBySector(&p, &stRecord, false), 1);
    m_oMap.SetCellValue(XYInt32_t{5950, 5950}, 0x09);
    EXPECT_EQ(m_oAide.CheckReachableVertexPotentialBySector(&p, &stRecord, false), 0);
}

TEST_F(OptimalSectorTest, OneCellGapIsClosed) {
    Draw([](int col, int row) {
        if (row == 45 && (col == 44 || col == 46))
            return '#';
        return InMiddle(col, row) ? '.' : '#';
    });
    CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &kMiddle, &kMiddlePose, 1, false);
    const XYInt32_t stGap = {4500, 4500};
    EXPECT_EQ(m_oAide.CheckObstacleBothSidesUpDown(&stGap, &kMiddle, poPlanner), 1);
    EXPECT_EQ(Byte(4500, 4500), eNAVI_CELL_FILLED_OBSTACLE);
    const XYInt32_t stOpen = {4000, 4000};
    EXPECT_EQ(m_oAide.CheckObstacleBothSidesUpDown(&stOpen, &kMiddle, poPlanner), 0);
}

// Beyond the top border of the cleaned middle: column 40 covered for five rows, column 50
// walled at the border row; everything else observed but not cleaned.
TEST_F(OptimalSectorTest, SingleLineSearchesBeyondTheBorder) {
    auto DrawBeyond = [this](char fill) {
        Draw([fill](int col, int row) {
            if (col == 40 && row >= 60 && row < 65)
                return '.';
            if (col == 50 && row == 60)
                return '#';
            return InMiddle(col, row) ? '.' : fill;
        });
    };
    DrawBeyond('o');
    const Rectangular_t stUp = Rect(3000, 3000, 6000, 9000);
    CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &stUp, &kMiddlePose, 1, false);
    const struct {
        int nLine;
        int nFound;
        XYInt32_t stPos;
    } kUp[] = {{4500, 1, {4500, 5900}}, {4000, 1, {4000, 6400}}, {5000, 0, {0, 0}}};
    for (const auto& c : kUp) {
        XYInt32_t p = {0, 0};
        EXPECT_EQ(m_oAide.GetCoveredPosWithUncoveredUpSub(&p, poPlanner, c.nLine, &stUp), c.nFound)
            << c.nLine;
        EXPECT_EQ(p.nXmm, c.stPos.nXmm) << c.nLine;
        EXPECT_EQ(p.nYmm, c.stPos.nYmm) << c.nLine;
    }
    // Downwards the walk starts on the neighbour's top row and steps back up to the border.
    const Rectangular_t stDown = Rect(3000, 0, 6000, 6000);
    poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &stDown, &kMiddlePose, 1, false);
    XYInt32_t p = {0, 0};
    EXPECT_EQ(m_oAide.GetCoveredPosWithUncoveredDownSub(&p, poPlanner, 4500, &stDown), 1);
    EXPECT_EQ(p.nYmm, 3000);
    const Rectangular_t stRight = Rect(3000, 3000, 9000, 6000);
    poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &stRight, &kMiddlePose, 1, false);
    EXPECT_EQ(m_oAide.GetCoveredPosWithUncoveredRightSub(&p, poPlanner, 4500, &stRight), 1);
    EXPECT_EQ(p.nXmm, 5900);

    // The direct form keeps the proposal of least potential over the lines it is given; its wave
    // passes no unexplored floor, so the floor beyond the border here is door sill.
    DrawBeyond('s');
    poPlanner = m_oAide.GetMapPotential(&m_oMap, &stUp, &kMiddlePose, 1, false);
    XYInt32_t stBest = {0, 0};
    int nBest = 0;
    EXPECT_EQ(m_oAide.GetCoveredWithUncoveredUpDirect(&stBest, &nBest, poPlanner, 4000, &stUp), 1);
    EXPECT_EQ(stBest.nYmm, 6400) << "the covered run is passed, its last cell proposed";
    const int nFar = nBest;
    EXPECT_EQ(m_oAide.GetCoveredWithUncoveredUpDirect(&stBest, &nBest, poPlanner, 4500, &stUp), 1);
    EXPECT_EQ(stBest.nXmm, 4500);
    EXPECT_EQ(stBest.nYmm, 5900);
    EXPECT_LT(nBest, nFar);
    EXPECT_EQ(m_oAide.GetCoveredWithUncoveredUpDirect(&stBest, &nBest, poPlanner, 4000, &stUp), 0);
    EXPECT_EQ(m_oAide.GetCoveredWithUncoveredUpDirect(&stBest, &nBest, poPlanner, 5000, &stUp), 0)
        << "the wall ends the walk at once";
    const XYInt32_t stCovered = {4050, 6050}, stBack = {4050, 5950};
    EXPECT_EQ(m_oAide.GetCoveredWithUncoveredPotential(&stBest, &nBest, poPlanner, &stCovered, &stBack), 0);
}

TEST_F(OptimalSectorTest, CornerSequenceNearACorner) {
    const Rectangular_t stSector = Rect(0, 0, 3000, 3000);
    struct Case {
        XYThetaInt32_t stRobot;
        XYInt32_t aPoints[5];
    } cases[] = {
        {{2900, 2900, 0}, {{2950, 2950}, {50, 2950}, {50, 50}, {2950, 50}, {2950, 2900}}},
        {{2980, 2900, 0}, {{2980, 2950}, {50, 2950}, {50, 50}, {2980, 50}, {2980, 2900}}},
        {{2900, 2980, 0}, {{2950, 2980}, {50, 2980}, {50, 50}, {2950, 50}, {2950, 2980}}},
        {{3000, 3000, 0}, {{3000, 3000}, {50, 3000}, {50, 50}, {3000, 50}, {3000, 3000}}},
    };
    for (const Case& c : cases) {
        XYInt32_t a[5] = {};
        ASSERT_EQ(m_oAide.CheckRobotNearCorner(a, &c.stRobot, &stSector, 0, 0), 1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(a[i].nXmm, c.aPoints[i].nXmm)
                << c.stRobot.nXmm << "," << c.stRobot.nYmm << " P" << i + 1;
            EXPECT_EQ(a[i].nYmm, c.aPoints[i].nYmm)
                << c.stRobot.nXmm << "," << c.stRobot.nYmm << " P" << i + 1;
        }
    }
    XYInt32_t a[5] = {};
    const XYThetaInt32_t stFar = {1500, 1500, 0};
    EXPECT_EQ(m_oAide.CheckRobotNearCorner(a, &stFar, &stSector, 0, 0), 0);
    // Clockwise from c0: c0, c1, c2, c3.
    const XYThetaInt32_t stNearC0 = {100, 30, 0};
    ASSERT_EQ(m_oAide.CheckRobotNearCorner(a, &stNearC0, &stSector, 1, 0), 1);
    EXPECT_EQ(a[1].nXmm, 50);
    EXPECT_EQ(a[1].nYmm, 2950);
    EXPECT_EQ(a[2].nXmm, 2950);
}

TEST_F(OptimalSectorTest, CornerSequenceFromTheNearestEdge) {
    const Rectangular_t stSector = Rect(0, 0, 3000, 3000);
    struct Case {
        XYThetaInt32_t stRobot;
        int nWf;
        XYInt32_t aPoints[5];
    } cases[] = {
        // Counter-clockwise, robot by the left edge: c0, c3, c2, c1, and the run ends on its line.
        {{300, 1200, 0}, 0, {{300, 50}, {2950, 50}, {2950, 2950}, {300, 2950}, {300, 1200}}},
        // Clockwise, robot by the top edge: c2, c3, c0, c1.
        {{1500, 2700, 0}, 1, {{2950, 2700}, {2950, 50}, {50, 50}, {50, 2700}, {1500, 2700}}},
        // Clockwise, robot by the bottom edge: c0, c1, c2, c3.
        {{1000, 200, 0}, 1, {{50, 200}, {50, 2950}, {2950, 2950}, {2950, 200}, {1000, 200}}},
    };
    for (const Case& c : cases) {
        XYInt32_t a[5] = {};
        ASSERT_EQ(m_oAide.SetCornerSequence(a, &c.stRobot, &stSector, c.nWf, 0), 1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(a[i].nXmm, c.aPoints[i].nXmm)
                << c.stRobot.nXmm << "," << c.stRobot.nYmm << " P" << i + 1;
            EXPECT_EQ(a[i].nYmm, c.aPoints[i].nYmm)
                << c.stRobot.nXmm << "," << c.stRobot.nYmm << " P" << i + 1;
        }
    }
}

// The search of a neighbour sector read a row at a time gives what the search cell by cell
// (CheckReachableCovered4DirectionFast on each open uncleaned cell) gives, and leaves the map's
// cursor where that one leaves it: on worlds of mixed cells with holes of unassigned nodes, for
// rectangles on and off the cell edges and reaching past the drawn world.
TEST_F(OptimalSectorTest, NeighbourSearchReadByRowsIsTheSearchCellByCell) {
    const Rectangular_t nears[] = {Rect(3000, 6000, 6000, 9000), Rect(6000, 3000, 9000, 6000),
                                   Rect(0, 3000, 3000, 6000),    Rect(3000, 0, 6000, 3000),
                                   Rect(3050, 5950, 6050, 8950), Rect(7000, 7000, 10000, 10000),
                                   Rect(4000, 4000, 4000, 6000)};
    const std::string strKinds = "..?o?s#b2. ?";
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 oRandom(seed);
        m_oMap.ClearMap();
        Draw([&](int col, int row) {
            if (InMiddle(col, row))
                return oRandom() % 7 == 0 ? '#' : '.';
            return (col / 10 + row / 10 + static_cast<int>(seed)) % 6 == 0
                       ? ' '
                       : strKinds[oRandom() % strKinds.size()];
        });
        for (const Rectangular_t& near : nears) {
            SCOPED_TRACE(::testing::Message()
                         << "seed " << seed << ", " << near.nLeftXmm << ", " << near.nBottomYmm);
            Rectangular_t stBlock = Rect(0, 0, 9100, 9100);
            CPathPlanner* poPlanner = m_oAide.GetMapPotentialFast(&m_oMap, &stBlock, &kMiddlePose, 1, false);
            // Cell by cell, as the search was written first; the cursor starts at the same cell.
            m_oMap.SetCellPos(XYInt32_t{50, 50});
            XYInt32_t stExpected = {7, 7};
            int nExpected = 0;
            for (int y = near.nBottomYmm; nExpected == 0 && y < near.nTopYmm; y += 100) {
                for (int x = near.nLeftXmm; x < near.nRightXmm; x += 100) {
                    XYInt32_t q = {x, y};
                    const int v = NAVI_CellByte(m_oMap.GetCellValue(q));
                    int n = 0;
                    poPlanner->GetCellPotential(&q, &n);
                    if (n == -1 || n == 0 || (v & eNAVI_CELL_DOORSILL) != 0 || (v & eNAVI_CELL_COVERED) != 0)
                        continue;
                    if (m_oAide.CheckReachableCovered4DirectionFast(&stExpected, &m_oMap, poPlanner, &q) ==
                        1) {
                        nExpected = 1;
                        break;
                    }
                }
            }
            XYInt32_t stCursorExpected = {7, 7};
            const int nCursorExpected = m_oMap.GetCellPos(&stCursorExpected);
            m_oMap.SetCellPos(XYInt32_t{50, 50});
            XYInt32_t stFound = {7, 7};
            EXPECT_EQ(nExpected, m_oAide.GetCoveredBesideUncovered(&stFound, poPlanner, &near));
            EXPECT_EQ(stExpected.nXmm, stFound.nXmm);
            EXPECT_EQ(stExpected.nYmm, stFound.nYmm);
            XYInt32_t stCursor = {7, 7};
            EXPECT_EQ(nCursorExpected, m_oMap.GetCellPos(&stCursor));
            EXPECT_EQ(stCursorExpected.nXmm, stCursor.nXmm);
            EXPECT_EQ(stCursorExpected.nYmm, stCursor.nYmm);
        }
    }
}

}  // namespace
