#include "Planner/sector/sector_state_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Planner/planner_test_support.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/path_planner.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;

constexpr int kSide = 32;  // cells of 100 mm: a walled room a little larger than one sector

// A walled room `width` cells wide: floor rows below `coveredRows` and columns below
// `coveredCols` covered, the rest of the floor `fill`.
Rows Room(int coveredRows, char fill, int width = kSide, int coveredCols = kSide) {
    Rows vecRows(kSide, std::string(width, '#'));
    for (int r = 1; r < kSide - 1; ++r) {
        const int nRowFromBottom = kSide - 1 - r;
        for (int c = 1; c < width - 1; ++c)
            vecRows[r][c] = nRowFromBottom < coveredRows && c < coveredCols ? '.' : fill;
    }
    return vecRows;
}

// The behaviour requests that reached "/Navi", by behaviour number.
std::vector<int> Behaviours(const std::vector<ReceivedFrame_t>& frames) {
    std::vector<int> vecOut;
    for (const ReceivedFrame_t& f : frames)
        if (f.nId == eNAVIGATIONSERVICE_REQUEST_BEHAVIOR)
            vecOut.push_back(f.nParam);
    return vecOut;
}

bool PayloadHolds(const ReceivedFrame_t& f, const char* text) {
    const std::string strPayload(f.vecPayload.begin(), f.vecPayload.end());
    return strPayload.find(text) != std::string::npos;
}

class SectorStateMachineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override {
        DrainAll();
        m_poMap.reset(new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE));
    }
    void TearDown() override {
        CStateSectorPlanning::DestroyInstance();
        CStateSectorWallFollowing::DestroyInstance();
        CStateSubSectorPlanning::DestroyInstance();
        CStateSectorEscaping::DestroyInstance();
        CStateSectorEscaping::ForgetEscapes();
        CTrapMonitor::DestroyInstance();
        CTrapDetector::DestroyInstance();
        DrainAll();
    }

    // Runs the machine on every message waiting for "/Planner" as the outer state does: again at
    // once while the returned state asks to continue.
    AStateSector* Deliver(AStateSector* state) {
        DeliverToPlanner([&state](AServiceMessage* message) {
            do {
                state->SetContinue(0);
                state = state->Run(message);
            } while (state->GetContinue() != 0);
        });
        return state;
    }
    AStateSector* Start(const Rows& rows, XYThetaInt32_t pose) {
        DrawCells(m_poMap.get(), rows);
        m_stPose = pose;
        PublishCommandTransfer(2, 0, m_poMap.get(), pose);
        return Deliver(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eUSERINPUT));
    }
    AStateSector* Respond(AStateSector* state, int behavior, int status) {
        PublishResponseBehavior(behavior, status, m_poMap.get(), m_stPose);
        return Deliver(state);
    }
    static SectorPlanner_t& Planner() { return *AStateSector::GetSectorPlanner(); }
    // Takes what reached "/Navi" and makes its map edits in the map the next responses carry, as
    // the navigation service does.
    std::vector<ReceivedFrame_t> TakeNavi() {
        std::vector<ReceivedFrame_t> vecFrames = TakeAll("/Navi");
        for (const ReceivedFrame_t& f : vecFrames) {
            if (f.nId != eNAVIGATIONSERVICE_REQUEST_MAPEDIT)
                continue;
            ReceivedFrame_t stFrame = f;
            AServiceMessage oWrapped = stFrame.Wrap();
            const NavigationMapEditData_t* pstEdit = CNavigationServiceMessage(&oWrapped).GetMapEditData();
            for (int i = 0; pstEdit != nullptr && i < pstEdit->nCount; ++i)
                m_poMap->SetCellValue(pstEdit->astCell[i], pstEdit->nValue);
        }
        return vecFrames;
    }

    std::unique_ptr<CGridMap> m_poMap;
    XYThetaInt32_t m_stPose{};
};

TEST_F(SectorStateMachineTest, StartWallFollowsTheFirstSectorFromTheRobot) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1500, 1000, 0});

    EXPECT_EQ(poState, CStateSectorWallFollowing::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorWallFollowing::eSWF_WAIT);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_WAIT);
    const std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
    ASSERT_EQ(Behaviours(vecNavi), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
    const ReceivedFrame_t& f = vecNavi[0];
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, stSector.nLeftXmm)), 0);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, stSector.nRightXmm)), 3000);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, stSector.nBottomYmm)), 1000);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, stSector.nTopYmm)), 3000);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, nSectorSize)), 3000);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, nDirection)), 0);
    EXPECT_EQ(Word(f, offsetof(NavigationSectorWallFollowingData_t, nSkip)), 0);
    EXPECT_EQ(f.vecPayload.at(offsetof(NavigationSectorWallFollowingData_t, bDockWatch)), 0);

    const Rectangular_t& stFirst = Planner().stOssManager.stOssMeta.stRect;
    EXPECT_EQ(stFirst.nLeftXmm, 0);
    EXPECT_EQ(stFirst.nRightXmm, 3000);
    EXPECT_EQ(stFirst.nBottomYmm, 0);
    EXPECT_EQ(stFirst.nTopYmm, 3000);
    EXPECT_EQ(Planner().pstSBPlanData->nMsgType, eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    EXPECT_EQ(Planner().pstSBPlanData->stRobotPose.nXmm, 1500);
    // The planning map took the map of the command.
    EXPECT_EQ(Planner().pstSBPlanData->poGridMap->GetCellValue(CellCentre(0, 0)), 0x09);
}

TEST_F(SectorStateMachineTest, StartAboveTheFirstSectorRowWallFollowsTheRobotsSector) {
    Start(Room(kSide, '.'), XYThetaInt32_t{1500, 3100, 0});
    const std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
    ASSERT_EQ(Behaviours(vecNavi), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
    // Bottom through the robot as on the first row, top at its sector's top; the selection
    // records the robot's sector, not the origin's.
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, stSector.nBottomYmm)), 3100);
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, stSector.nTopYmm)), 6000);
    const Rectangular_t& stFirst = Planner().stOssManager.stOssMeta.stRect;
    EXPECT_EQ(stFirst.nBottomYmm, 3000);
    EXPECT_EQ(stFirst.nTopYmm, 6000);
}

TEST_F(SectorStateMachineTest, MainRoadFromWallFollowingToTheSubSectorZigzag) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");

    // Responses of other behaviours and a running wall following change nothing.
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorWallFollowing::GetInstance());
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(poState, CStateSectorWallFollowing::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorWallFollowing::eSWF_WAIT);

    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(Planner().bWallFollowingFailure, 0);
    ASSERT_EQ(poState, CStateSubSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
    // The sub-sector lies in the sector's uncleaned part.
    const SzzSubsect_t& stSub = Planner().stSubsect;
    EXPECT_GE(stSub.stRect.nTopYmm, 1500);
    EXPECT_LE(stSub.stRect.nTopYmm, 3000);

    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
    EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSubSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_READY);
    EXPECT_EQ(poState->GetContinue(), 0);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_ZIGZAG);
}

// The uncleaned cells of a rectangle on the planning map, nearest its centre first.
std::vector<XYInt32_t> UncleanedCells(const Rectangular_t& r) {
    std::vector<XYInt32_t> cells;
    for (int y = r.nBottomYmm; y < r.nTopYmm; y += 100)
        for (int x = r.nLeftXmm; x < r.nRightXmm; x += 100)
            if ((AStateSector::GetSectorPlanner()->pstSBPlanData->poGridMap->GetCellValue(XYInt32_t{x, y}) & 0xFF) < 2)
                cells.push_back(XYInt32_t{x, y});
    const int cx = (r.nLeftXmm + r.nRightXmm) / 2, cy = (r.nBottomYmm + r.nTopYmm) / 2;
    std::stable_sort(cells.begin(), cells.end(), [cx, cy](const XYInt32_t& a, const XYInt32_t& b) {
        return std::abs(a.nXmm - cx) + std::abs(a.nYmm - cy) < std::abs(b.nXmm - cx) + std::abs(b.nYmm - cy);
    });
    return cells;
}

bool SameRect(const Rectangular_t& a, const Rectangular_t& b) {
    return a.nLeftXmm == b.nLeftXmm && a.nRightXmm == b.nRightXmm && a.nBottomYmm == b.nBottomYmm &&
           a.nTopYmm == b.nTopYmm;
}

// Whether the cell lies on the lanes of `subsect` nearest `start` (the rows of lanes along x,
// the columns of lanes along y).
bool OnStartLanes(const SzzSubsect_t& subsect, XYInt32_t start, XYInt32_t cell) {
    const int nBand = CStateSubSectorPlanning::STALL_LANE_CELLS * 100;
    const bool bRows = subsect.nLongDirection == 1;
    const int nLow = bRows ? subsect.stRect.nBottomYmm : subsect.stRect.nLeftXmm;
    const int nHigh = bRows ? subsect.stRect.nTopYmm : subsect.stRect.nRightXmm;
    const int nFrom = std::max(nLow, std::min((bRows ? start.nYmm : start.nXmm) - 100, nHigh - nBand));
    const int v = bRows ? cell.nYmm : cell.nXmm;
    return nFrom <= v && v < nFrom + nBand;
}

// A sub-sector whose zigzags clean nothing (a lane that runs into a table leg, floor under a bed
// that only the bumper meets), or only a cell a time (a nook the robot bumps into), is chosen
// again after each; the third choice without marked progress leaves the lanes at its zigzag
// start covered, on the planning map and the navigation map, and plans on from there. The rest
// of the sub-sector stays to clean: the flat's table leg once wrote off 3.5 square metres of open
// floor around it. A zigzag that cleans a fair share is no stall, and neither is one that cleans
// a few lanes' cells of a large sub-sector, a small share of it.
TEST_F(SectorStateMachineTest, ASubSectorChosenAgainWithoutProgressLeavesTheLanesAtItsStartCovered) {
    struct Case {
        const char* pcName;
        // Cells the test's map marks covered after each zigzag: this many, or with a divisor
        // that share of the cells left.
        int nCleanedPerZigzag;
        int nShareDivisor;
        bool bGivenUp;
    };
    const Case kCases[] = {
        {"nothing cleaned", 0, 0, true},
        {"a cell a zigzag", 1, 0, true},
        {"a fifth a zigzag", 0, 5, false},
        {"a few lanes' cells a zigzag", CStateSubSectorPlanning::SUBSECT_PROGRESS_CELLS, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
        TakeAll("/Navi");
        poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
        ASSERT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
        TakeAll("/Navi");
        const SzzSubsect_t stStuck = Planner().stSubsect;
        // Large enough that the few lanes' cells are well under a tenth of it.
        ASSERT_GT(UncleanedCells(stStuck.stRect).size(), 20u * CStateSubSectorPlanning::SUBSECT_PROGRESS_CELLS);
        for (int nZigzag = 1; nZigzag <= CStateSubSectorPlanning::SUBSECT_STALLS; ++nZigzag) {
            SCOPED_TRACE(nZigzag);
            poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
            ASSERT_EQ(poState->GetResult(), eSECTOR_END_ZIGZAG);
            const XYInt32_t stStart = Planner().stSzzStartPos;
            const std::vector<XYInt32_t> vecLeft = UncleanedCells(stStuck.stRect);
            const int nCleaned = c.nShareDivisor > 0 ? static_cast<int>(vecLeft.size()) / c.nShareDivisor
                                                     : c.nCleanedPerZigzag;
            for (int i = 0; i < nCleaned && i < static_cast<int>(vecLeft.size()); ++i)
                m_poMap->SetCellValue(vecLeft[static_cast<size_t>(i)], 0x03);
            const std::vector<XYInt32_t> vecBefore = UncleanedCells(stStuck.stRect);
            // The zigzag ends; the outer state runs the machine again.
            poState = Respond(poState, eNAVIGATION_BEHAVIOR_SZZ, eBEHAVIOR_STATUS_COMPLETE);
            const std::vector<ReceivedFrame_t> vecNavi = TakeNavi();
            EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
            EXPECT_EQ(Behaviours(vecNavi), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
            if (nZigzag < CStateSubSectorPlanning::SUBSECT_STALLS || !c.bGivenUp) {
                EXPECT_TRUE(SameRect(Planner().stSubsect.stRect, stStuck.stRect)) << "chosen again";
                EXPECT_EQ(UncleanedCells(stStuck.stRect).size(), vecBefore.size());
                continue;
            }
            // Given up: the cells of the lanes at the start went out as covered, none else, and
            // the next zigzag starts on another lane.
            size_t nOnLanes = 0;
            for (const XYInt32_t& cell : vecBefore)
                nOnLanes += OnStartLanes(stStuck, stStart, cell) ? 1 : 0;
            ASSERT_GT(nOnLanes, 0u);
            const std::vector<XYInt32_t> vecAfter = UncleanedCells(stStuck.stRect);
            EXPECT_EQ(vecAfter.size(), vecBefore.size() - nOnLanes);
            for (const XYInt32_t& cell : vecAfter)
                EXPECT_FALSE(OnStartLanes(stStuck, stStart, cell)) << cell.nXmm << ", " << cell.nYmm;
            EXPECT_GT(vecAfter.size(), vecBefore.size() / 2) << "most of the sub-sector is still to clean";
            const Rectangular_t& stNext = Planner().stSubsect.stRect;
            for (int y = stNext.nBottomYmm; y < stNext.nTopYmm; y += 100)
                for (int x = stNext.nLeftXmm; x < stNext.nRightXmm; x += 100)
                    ASSERT_FALSE(OnStartLanes(stStuck, stStart, XYInt32_t{x, y})) << "the next sub-sector lies beyond";
            int nCovered = 0;
            for (const ReceivedFrame_t& f : vecNavi)
                nCovered += f.nId != eNAVIGATIONSERVICE_REQUEST_BEHAVIOR ? 1 : 0;
            EXPECT_GE(nCovered, 1) << "the navigation map learns the covered cells";
        }
    }
}

// Floor that no zigzag ever cleans (under a low bed) goes a few lanes at a stall, so the sector
// is done with in a bounded number of choices and the run goes on.
TEST_F(SectorStateMachineTest, FloorThatNoZigzagCleansIsGivenUpLaneByLane) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    ASSERT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
    const Rectangular_t stSector = Planner().stCurrentSector;
    const int nLanes = 15;  // uncleaned rows of the sector, and its columns are more
    const int nBound = (CStateSubSectorPlanning::SUBSECT_STALLS + 1) *
                       (nLanes / CStateSubSectorPlanning::STALL_LANE_CELLS + 2);
    int nChoices = 0;
    while (poState == CStateSubSectorPlanning::GetInstance() &&
           poState->GetEvent() == CStateSubSectorPlanning::eSSP_WAIT && nChoices <= nBound) {
        TakeNavi();
        poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
        ASSERT_EQ(poState->GetResult(), eSECTOR_END_ZIGZAG);
        poState = Respond(poState, eNAVIGATION_BEHAVIOR_SZZ, eBEHAVIOR_STATUS_COMPLETE);
        ++nChoices;
    }
    EXPECT_LE(nChoices, nBound);
    EXPECT_NE(poState, CStateSubSectorPlanning::GetInstance()) << "the sector is done with";
    EXPECT_TRUE(UncleanedCells(stSector).empty());
}

TEST_F(SectorStateMachineTest, FailedWallFollowingZigzagsTheWidenedSectorFromTheRobot) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    m_stPose = XYThetaInt32_t{1550, 550, 0};  // the robot left the sector below its bottom

    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_EQ(Planner().bWallFollowingFailure, 1);
    EXPECT_EQ(poState, CStateSubSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_READY);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_ZIGZAG);
    const Rectangular_t& stSector = Planner().stCurrentSector;
    EXPECT_LE(stSector.nBottomYmm, 550);
    EXPECT_EQ(stSector.nTopYmm, 3000);
    EXPECT_EQ(std::memcmp(&Planner().stSubsect.stRect, &stSector, sizeof(stSector)), 0);
    EXPECT_EQ(Planner().stSzzStartPos.nXmm, 1550);
    EXPECT_EQ(Planner().stSzzStartPos.nYmm, 550);
    EXPECT_TRUE(TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR).empty());
}

TEST_F(SectorStateMachineTest, ApproachToASectorWaitsForItsPathFollowing) {
    DrawCells(m_poMap.get(), Room(kSide, '.'));
    m_stPose = XYThetaInt32_t{1550, 1050, 0};
    AStateSector* poState = CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eMOVETOSECTOR_WAIT);

    struct Case_t {
        int nBehavior;
        int nStatus;
    };
    for (const Case_t& c : {Case_t{eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE},
                            Case_t{eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_PERIODIC_RESPONSE},
                            Case_t{eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_RUNNING}}) {
        poState = Respond(poState, c.nBehavior, c.nStatus);
        EXPECT_EQ(poState, CStateSectorPlanning::GetInstance()) << c.nBehavior << " " << c.nStatus;
        EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eMOVETOSECTOR_WAIT);
    }
    EXPECT_TRUE(TakeAll("/Navi").empty());

    // Arrived: the wall following of the sector starts.
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorWallFollowing::GetInstance());
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
}

// A path following to the sector that fails again and again at the same spots (the flat's
// doorway: the robot stopped at the wall's end, the drive planned from there failed back where
// it came from, for 1500 s until the time limit) is given up once APPROACH_FAILURES_MAX
// failures ended near an earlier one: its destination becomes a filled obstacle and the sector
// is chosen anew. Failures further on each time (a bump on the way) keep re-planning, and an
// arrival in between counts anew.
TEST_F(SectorStateMachineTest, AnApproachThatFailsAtTheSameSpotsIsGivenUp) {
    constexpr int kMax = AStateSector::APPROACH_FAILURES_MAX;
    constexpr int kNear = AStateSector::APPROACH_FAILURE_NEAR_MM;
    const XYInt32_t stDestination{2550, 2550};
    struct Case {
        const char* pcName;
        int nStartX;        // of the robot, before the first failure
        int nStepMM;        // how far each failure leaves the robot from the one before, along x
        bool bBackAndForth;  // every other failure goes back by the step
        int nArrivalAfter;  // failures before an arrival, 0 for none
        int nFailures;
        int nGivenUpAt;  // the failure that gives the approach up, 0 for none
    };
    // The room's floor runs from x = 100 to 3100.
    const Case kCases[] = {
        {"in one place", 550, 0, false, 0, kMax + 1, kMax + 1},
        {"each within the near distance of the last", 550, kNear, false, 0, kMax + 1, kMax + 1},
        {"back and forth between two spots", 1550, 620, true, 0, kMax + 2, kMax + 2},
        {"further on each time", 150, kNear + 100, false, 0, kMax + 2, 0},
        {"an arrival in between", 550, 0, false, kMax, 2 * kMax, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        AStateSector::ForgetApproachFailures();
        DrawCells(m_poMap.get(), Room(kSide, '.'));
        m_stPose = XYThetaInt32_t{c.nStartX, 550, 0};
        AStateSector* poState = CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eMOVETOSECTOR_WAIT);
        Planner().stOssManager.stOssMeta.RefPos = XYThetaInt32_t{stDestination.nXmm, stDestination.nYmm, 0};
        for (int n = 1; n <= c.nFailures; ++n) {
            SCOPED_TRACE(n);
            if (n == c.nArrivalAfter + 1 && c.nArrivalAfter > 0) {
                Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
                poState = CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eMOVETOSECTOR_WAIT);
                TakeAll("/Navi");
            }
            m_stPose.nXmm += c.bBackAndForth && n % 2 == 1 ? -c.nStepMM : c.nStepMM;
            poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION);
            const std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
            const bool bMarked = (Planner().pstSBPlanData->poGridMap->GetCellValue(stDestination) & 0xFF) ==
                                 eNAVI_CELL_FILLED_OBSTACLE;
            if (n != c.nGivenUpAt) {
                EXPECT_EQ(poState, CStateSectorPlanning::GetInstance());
                EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eMOVETOSECTOR_WAIT);
                EXPECT_EQ(Behaviours(vecNavi), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
                EXPECT_FALSE(bMarked);
                continue;
            }
            EXPECT_TRUE(bMarked) << "the destination that was never reached is an obstacle now";
            bool bEdit = false;
            for (const ReceivedFrame_t& f : vecNavi)
                bEdit = bEdit || f.nId == eNAVIGATIONSERVICE_REQUEST_MAPEDIT;
            EXPECT_TRUE(bEdit) << "and so in the navigation map";
            break;
        }
    }
}

TEST_F(SectorStateMachineTest, EscapeSendsTrapEscapeOnRegionChangesAndEndsOnTheMonitorResult) {
    DrawCells(m_poMap.get(), Room(kSide, '.'));
    m_stPose = XYThetaInt32_t{1550, 1050, 0};
    CStateSectorEscaping* poEscaping =
        CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_ESCAPETRAP);

    struct Case_t {
        int nLevel;
        std::vector<int> vecSent;
        AStateSector* (*pfnNext)();
        int nEvent;
        int nContinue;
        int nResult;
    };
    auto Escaping = []() -> AStateSector* { return CStateSectorEscaping::GetInstance(); };
    auto SubSector = []() -> AStateSector* { return CStateSubSectorPlanning::GetInstance(); };
    const int kTrap = eNAVIGATION_BEHAVIOR_TRAP;
    const int kStop = eNAVIGATION_BEHAVIOR_STOP;
    const Case_t kCases[] = {
        {-1, {kTrap}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},
        {-1, {kTrap}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},  // always sent
        {0, {kTrap}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},
        {0, {}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},  // same class: nothing new
        {1, {kTrap}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},
        {3, {kTrap}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, 0},  // homing result: trapped
        {4, {kStop}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, eSECTOR_END_TRAP_TIMEOUT},
        {5, {kStop}, Escaping, CStateSectorEscaping::eESCAPING_ESCAPETRAP, 0, eSECTOR_END_ONE_ROUND},
        {2, {kStop}, SubSector, CStateSubSectorPlanning::eSSP_TRAPESCAPED, 1, 0},
    };
    for (const Case_t& c : kCases) {
        SCOPED_TRACE(c.nLevel);
        AStateSector* poNext = poEscaping->DriveTrapEscape(c.nLevel);
        EXPECT_EQ(Behaviours(TakeAll("/Navi")), c.vecSent);
        EXPECT_EQ(poNext, c.pfnNext());
        EXPECT_EQ(poNext->GetEvent(), c.nEvent);
        EXPECT_EQ(poNext->GetContinue(), c.nContinue);
        EXPECT_EQ(poNext->GetResult(), c.nResult);
    }
    EXPECT_EQ(CStateSectorEscaping::GetPreviousTrapLevel(), 3);
}

TEST_F(SectorStateMachineTest, EscapeStartLogsAndRestartsOnException) {
    DrawCells(m_poMap.get(), Room(kSide, '.'));
    m_stPose = XYThetaInt32_t{1550, 1050, 0};
    AStateSector* poState =
        CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_TRAPOCCURRED);

    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState->GetEvent(), CStateSectorEscaping::eESCAPING_ESCAPETRAP);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_TRAP});
    bool bLogged = false;
    for (const ReceivedFrame_t& f : TakeAll("/BlackBox"))
        bLogged = bLogged || (PayloadHolds(f, "TrapStateStarts") && PayloadHolds(f, "SB cleaning"));
    EXPECT_TRUE(bLogged);

    // Another behaviour's response and a running escape change nothing.
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(poState->GetEvent(), CStateSectorEscaping::eESCAPING_ESCAPETRAP);
    EXPECT_TRUE(TakeAll("/Navi").empty());

    // An exception starts the escape again, with a new first command.
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_EQ(poState, CStateSectorEscaping::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorEscaping::eESCAPING_ESCAPETRAP);
    EXPECT_EQ(poState->GetContinue(), 0);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_TRAP});

    // The monitor goes on counting through restarts: with an exception after every few checks
    // the escape still times out after the monitor's count of checks (the room is large).
    const int nChecks =
        CTrapMonitor::DEFAULT_TIMEOUT_LARGE_REGION_S / CTrapMonitor::DEFAULT_RESPONSE_PERIOD_S;
    int nCheck = 0;
    for (; nCheck < nChecks && poState->GetResult() == eSECTOR_END_WAIT; ++nCheck) {
        if (nCheck % 10 == 9)
            poState = Respond(poState, eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_EXCEPTION);
        poState = Respond(poState, eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
    }
    EXPECT_EQ(nCheck, nChecks);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_ONE_ROUND);
    for (const ReceivedFrame_t& f : TakeAll("/BlackBox"))
        EXPECT_FALSE(PayloadHolds(f, "TrapStateStarts")) << "a restart is no new escape";
}

// The monitor calls the robot escaped whenever reachable floor borders uncleaned floor, also
// floor the robot cannot get to; when escape after escape is followed by (almost) no newly
// covered floor, the next trap ends the run as one round, whether the robot reached the escape's
// sector in between or not. Floor covered after an escape starts the count anew.
TEST_F(SectorStateMachineTest, EscapesThatCoverNoNewFloorEndTheRunAsOneRound) {
    constexpr int kCoveredRows = 10;
    // Rows of 30 floor cells: two of them more than ESCAPE_PROGRESS_CELLS.
    static_assert(2 * (kSide - 2) >= CStateSectorEscaping::ESCAPE_PROGRESS_CELLS, "two rows make progress");
    static_assert((kSide - 2) < CStateSectorEscaping::ESCAPE_PROGRESS_CELLS, "one row does not");
    m_stPose = XYThetaInt32_t{1550, 550, 0};
    struct Case {
        const char* pcName;
        bool bArrivesBetween;
        int nRowsCoveredBetween;  // after the second escape
        bool bEnds;
    };
    const Case kCases[] = {
        {"nothing covered", false, 0, true},
        {"a sector reached, nothing covered", true, 0, true},
        {"a row covered", true, 1, true},
        {"two rows covered", false, 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        DrawCells(m_poMap.get(), Room(kCoveredRows, 'o'));
        CStateSectorEscaping::ForgetEscapes();
        for (int nEscape = 1; nEscape <= CStateSectorEscaping::ESCAPES_FRUITLESS_MAX; ++nEscape) {
            AStateSector* poState =
                CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_TRAPOCCURRED);
            poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION);
            ASSERT_EQ(poState->GetEvent(), CStateSectorEscaping::eESCAPING_ESCAPETRAP) << nEscape;
            poState = CStateSectorEscaping::GetInstance()->DriveTrapEscape(eTRAP_MONITOR_ESCAPED_CLEANING);
            EXPECT_EQ(poState, CStateSubSectorPlanning::GetInstance());
            if (nEscape != 2)
                continue;
            if (c.bArrivesBetween) {
                poState = Respond(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eMOVETOSECTOR_WAIT),
                                  eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
                ASSERT_EQ(poState, CStateSectorWallFollowing::GetInstance());
            }
            DrawCells(m_poMap.get(), Room(kCoveredRows + c.nRowsCoveredBetween, 'o'));
        }
        TakeAll("/Navi");
        TakeAll("/BlackBox");

        AStateSector* poState = Respond(CStateSectorEscaping::CreateInstance(CStateSectorEscaping::eESCAPING_TRAPOCCURRED),
                                        eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION);
        EXPECT_EQ(poState, CStateSectorEscaping::GetInstance());
        EXPECT_EQ(poState->GetResult(), c.bEnds ? eSECTOR_END_ONE_ROUND : eSECTOR_END_WAIT);
        EXPECT_EQ(Behaviours(TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR)),
                  std::vector<int>{c.bEnds ? eNAVIGATION_BEHAVIOR_STOP : eNAVIGATION_BEHAVIOR_TRAP});
        bool bOneRound = false;
        for (const ReceivedFrame_t& f : TakeAll("/BlackBox"))
            bOneRound = bOneRound || (PayloadHolds(f, "TrapStateEnds") && PayloadHolds(f, "(oneround)"));
        EXPECT_EQ(bOneRound, c.bEnds);
    }
}

TEST_F(SectorStateMachineTest, InvalidEventsAreStoredAndLeaveTheStateUnchanged) {
    CStateSectorPlanning* poPlanning = CStateSectorPlanning::CreateInstance(42);
    EXPECT_EQ(poPlanning->GetEvent(), 42);
    EXPECT_STREQ(poPlanning->GetNameEvent(), "PLANNING_MAX");
    EXPECT_STREQ(poPlanning->GetNameState(), "SectorPlannning");
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE, m_poMap.get(), m_stPose);
    EXPECT_EQ(Deliver(poPlanning), poPlanning);

    struct Case_t {
        AStateSector* poState;
        const char* pcName;
        const char* pcCount;
    };
    const Case_t kCases[] = {
        {CStateSubSectorPlanning::CreateInstance(9), "SubSectorPlanning", "SSP_MAX"},
        {CStateSectorWallFollowing::CreateInstance(9), "SectorWallFollowing", "SWF_MAX"},
        {CStateSectorEscaping::CreateInstance(9), "Escaping", "ESCAPING_MAX"},
    };
    for (const Case_t& c : kCases) {
        EXPECT_EQ(c.poState->GetEvent(), 9);
        EXPECT_STREQ(c.poState->GetNameState(), c.pcName);
        EXPECT_STREQ(c.poState->GetNameEvent(), c.pcCount);
        PublishResponseBehavior(eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE, m_poMap.get(), m_stPose);
        EXPECT_EQ(Deliver(c.poState), c.poState);
    }
    EXPECT_TRUE(TakeAll("/Navi").empty());
}

TEST_F(SectorStateMachineTest, SharedRecordLivesUntilTheLastStateIsDestroyed) {
    CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eUSERINPUT);
    AStateSector* poWall = CStateSectorWallFollowing::CreateInstance(CStateSectorWallFollowing::eSWF_WAIT);
    ASSERT_NE(AStateSector::GetSectorPlanner(), nullptr);

    CStateSectorPlanning::DestroyInstance();
    ASSERT_NE(AStateSector::GetSectorPlanner(), nullptr);
    ASSERT_NE(AStateSector::m_poNavigationServiceMessage, nullptr);
    m_stPose = XYThetaInt32_t{700, 800, 0};
    DrawCells(m_poMap.get(), Room(kSide, '.'));
    EXPECT_EQ(Respond(poWall, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_RUNNING), poWall);
    EXPECT_EQ(Planner().pstSBPlanData->stRobotPose.nXmm, 700);
    // The planning map took the response's map.
    EXPECT_EQ(Planner().pstSBPlanData->poGridMap->GetCellValue(CellCentre(0, 0)), 0x09);

    CStateSectorWallFollowing::DestroyInstance();
    EXPECT_EQ(AStateSector::GetSectorPlanner(), nullptr);
    EXPECT_EQ(AStateSector::m_poNavigationServiceMessage, nullptr);
}

TEST_F(SectorStateMachineTest, FinishedSectorWithNothingLeftEndsTheCleaning) {
    AStateSector* poState = Start(Room(kSide, '.'), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eSECTORCLEAR);
    EXPECT_EQ(poState->GetContinue(), 0);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_COMPLETE);
    EXPECT_TRUE(TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR).empty());
}

TEST_F(SectorStateMachineTest, FinishedSectorMovesToTheNextOneAndReplansAFailedApproach) {
    // The left sector is cleaned; floor beyond x = 3100 is unexplored.
    const Rows kRooms = Room(kSide, '?', 64, 31);
    AStateSector* poState = Start(kRooms, XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eMOVETOSECTOR_WAIT);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
    const OssMeta_t stMeta = Planner().stOssManager.stOssMeta;
    EXPECT_EQ(stMeta.stRect.nLeftXmm, 3000);
    EXPECT_EQ(stMeta.stRect.nRightXmm, 6000);

    // Time-out of the approach with the way still open: a new path.
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_TIMEOUT);
    EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eMOVETOSECTOR_WAIT);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});

    // The entry turned out to be a wall: it becomes a filled obstacle here and in navigation.
    const XYInt32_t stEntry{stMeta.RefPos.nXmm, stMeta.RefPos.nYmm};
    m_poMap->SetCellValue(stEntry, 0x09);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_EQ(NAVI_CellByte(Planner().pstSBPlanData->poGridMap->GetCellValue(stEntry)),
              eNAVI_CELL_FILLED_OBSTACLE);
    EXPECT_EQ(NAVI_CellByte(Planner().pstSBPlanData->poGridNaviMap->GetCellValue(stEntry)),
              eNAVI_CELL_FILLED_OBSTACLE);
    const std::vector<ReceivedFrame_t> vecEdits = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_MAPEDIT);
    ASSERT_FALSE(vecEdits.empty());
    EXPECT_EQ(poState->GetContinue(), 0);
}

TEST_F(SectorStateMachineTest, ArrivalStartsTheWallFollowingOfTheChosenSector) {
    AStateSector* poState = Start(Room(kSide, '?', 64, 31), XYThetaInt32_t{1550, 1050, 0});
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    TakeAll("/Navi");
    m_stPose = XYThetaInt32_t{3050, 1050, 9000};
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorWallFollowing::GetInstance());
    const std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
    ASSERT_EQ(Behaviours(vecNavi), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, stSector.nLeftXmm)), 3000);
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, stSector.nRightXmm)), 6000);
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, stSector.nBottomYmm)), 0);
    EXPECT_EQ(Word(vecNavi[0], offsetof(NavigationSectorWallFollowingData_t, nDirection)), 1);  // theta > 0
}

TEST_F(SectorStateMachineTest, AfterAnEscapeTheSectorOfTheClosestCoveredCellIsApproached) {
    Start(Room(kSide, '?', 64, 31), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    AStateSector* poState =
        CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_TRAPESCAPED);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE);
    EXPECT_EQ(poState, CStateSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorPlanning::eMOVETOSECTOR_WAIT);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
    const OssMeta_t& stMeta = Planner().stOssManager.stOssMeta;
    EXPECT_EQ(std::memcmp(&stMeta.stRect, &Planner().stCurrentSector, sizeof(Rectangular_t)), 0);
    EXPECT_GE(stMeta.RefPos.nXmm, stMeta.stRect.nLeftXmm);
    EXPECT_LT(stMeta.RefPos.nXmm, stMeta.stRect.nRightXmm);
    EXPECT_EQ(stMeta.nDirection, 0);
}

TEST_F(SectorStateMachineTest, ResumeGoesStraightToSubSectorPlanning) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
    TakeAll("/Navi");
    PublishCommandTransfer(2, 2, m_poMap.get(), m_stPose);
    poState = Deliver(CStateSectorPlanning::CreateInstance(CStateSectorPlanning::eRESUME));
    EXPECT_EQ(poState, CStateSubSectorPlanning::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSubSectorPlanning::eSSP_WAIT);
    EXPECT_EQ(Planner().pstSBPlanData->nCommandType, 2);
    EXPECT_EQ(Behaviours(TakeAll("/Navi")), std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING});
}

TEST_F(SectorStateMachineTest, NothingLeftButATrapEscapes) {
    // The robot in a walled pocket; beyond its walls cleaned floor borders unexplored floor.
    Rows vecRows = Room(20, '?');
    for (int r = 19; r <= 27; ++r)
        for (int c = 6; c <= 12; ++c)
            vecRows[r][c] = r == 19 || r == 27 || c == 6 || c == 12 ? '#' : '.';
    AStateSector* poState = Start(vecRows, XYThetaInt32_t{850, 750, 0});
    TakeAll("/Navi");
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poState, CStateSectorEscaping::GetInstance());
    EXPECT_EQ(poState->GetEvent(), CStateSectorEscaping::eESCAPING_ESCAPETRAP);
    EXPECT_EQ(poState->GetResult(), eSECTOR_END_WAIT);
    EXPECT_EQ(Behaviours(TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR)),
              std::vector<int>{eNAVIGATION_BEHAVIOR_TRAP});
}

TEST_F(SectorStateMachineTest, FakeMapKeepsItsMarksAndMergesOnlyEndedResponses) {
    AStateSector* poState = Start(Room(15, '?'), XYThetaInt32_t{1550, 1050, 0});
    CGridMap* poPlanning = Planner().pstSBPlanData->poGridMap;
    const XYInt32_t stSynthetic{1550, 2550};
    const XYInt32_t stSeen{1550, 2050};
    m_poMap->SetCellValue(stSeen, 0x03);

    CStateSectorPlanning::GetInstance()->SetFakeMapFlag(CStateSectorPlanning::eHOMING_USERINPUT);
    poPlanning->SetCellValue(stSynthetic, eNAVI_CELL_FILLED_OBSTACLE);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(poPlanning->GetCellValue(stSeen), 0);
    EXPECT_EQ(Planner().pstSBPlanData->poGridNaviMap->GetCellValue(stSeen), 0x03);
    poState = Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(poPlanning->GetCellValue(stSeen), 0x03);
    EXPECT_EQ(poPlanning->GetCellValue(stSynthetic), eNAVI_CELL_FILLED_OBSTACLE);

    // Without the flag the planning map is the navigation map again.
    CStateSectorPlanning::GetInstance()->SetFakeMapFlag(CStateSectorPlanning::eUSERINPUT);
    Respond(poState, eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(poPlanning->GetCellValue(stSynthetic), 0);
}

}  // namespace
