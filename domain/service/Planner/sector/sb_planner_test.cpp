#include "Planner/sector/sb_planner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "catalog/behavior_numbers.h"
#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "Planner/sector/sb_planner_sector_zigzag_aide.h"
#include "Planner/sector/sb_planner_states.h"
#include "Planner/sector/sector_state_machine.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;

constexpr int kCell = CGridMap::STANDARD_CELL_MM;

XYThetaInt32_t Pose(XYInt32_t p, int theta = 0) {
    return XYThetaInt32_t{p.nXmm, p.nYmm, theta};
}

// The lower part of a walled room cleaned, the upper part never seen; the robot in the corner.
const Rows kRoom = {
    "######################", "#????????????????????#", "#????????????????????#", "#????????????????????#",
    "#????????????????????#", "#????????????????????#", "#....................#", "#....................#",
    "#R...................#", "######################",
};

// The behaviour numbers of the requests that reached "/Navi", in order.
std::vector<int> Behaviours() {
    std::vector<int> vecBehaviours;
    for (const ReceivedFrame_t& f : TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR))
        vecBehaviours.push_back(f.nParam);
    return vecBehaviours;
}

std::vector<int> PlanStates() {
    std::vector<int> vecConditions;
    for (const ReceivedFrame_t& f : TakeAll("/Event", ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE))
        vecConditions.push_back(f.nParam);
    return vecConditions;
}

class SBPlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override {
        DrainAll();
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
    }
    void TearDown() override {
        m_oPlanner.Finalize();
        EXPECT_EQ(AStateSB::GetSBPlanData(), nullptr);
        EXPECT_EQ(AStateSector::GetSectorPlanner(), nullptr);
        CTrapMonitor::DestroyInstance();
        CTrapDetector::DestroyInstance();
        DrainAll();
    }

    // Hands every waiting frame to the planner; the result of the last one.
    int Deliver() {
        int nResult = -100;
        EXPECT_GE(DeliverToPlanner([&](AServiceMessage* m) { nResult = m_oPlanner.OnMessageHandler(m); }), 1);
        return nResult;
    }
    int Command(int type, const Rows& rows = kRoom) {
        m_stRobot = DrawCells(&m_oMap, rows);
        PublishCommandTransfer(ePLANNER_SB, type, &m_oMap, Pose(m_stRobot));
        return Deliver();
    }
    int Respond(int behavior, int condition) {
        PublishResponseBehavior(behavior, condition, &m_oMap, Pose(m_stRobot));
        return Deliver();
    }
    std::string StateName() {
        AStateSB* poState = m_oPlanner.GetCurrentState();
        return poState == nullptr ? "none"
                                  : std::string(poState->GetNameState()) + "/" + poState->GetNameEvent();
    }
    // The sector machine's state that runs next; "none" outside the planning state.
    std::string SectorStateName() {
        auto* poPlanning = dynamic_cast<CStateSBPlanning*>(m_oPlanner.GetCurrentState());
        AStateSector* poSector = poPlanning != nullptr ? poPlanning->GetSectorState() : nullptr;
        return poSector == nullptr ? "none"
                                   : std::string(poSector->GetNameState()) + "/" + poSector->GetNameEvent();
    }

    CSBPlanner m_oPlanner;
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    XYInt32_t m_stRobot = {0, 0};
};

TEST_F(SBPlannerTest, IsRegisteredAsPlannerTwo) {
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(ePLANNER_SB);
    ASSERT_NE(pfnFactory, nullptr);
    std::unique_ptr<IPlanner> poPlanner(pfnFactory(ePLANNER_SB));
    EXPECT_EQ(poPlanner->GetID(), ePLANNER_SB);
    EXPECT_STREQ(poPlanner->GetName(), "SB");
    EXPECT_NE(dynamic_cast<CSBPlanner*>(poPlanner.get()), nullptr);
}

TEST_F(SBPlannerTest, MessagesBeforeAnyCommandEndThePlan) {
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_SZZ, eBEHAVIOR_STATUS_COMPLETE, nullptr, {0, 0, 0});
    EXPECT_EQ(Deliver(), ePLANNER_RESULT_PLAN_OVER);
    EXPECT_TRUE(Behaviours().empty());
    EXPECT_TRUE(PlanStates().empty());
    EXPECT_EQ(StateName(), "none");
}

// The command type chooses the sector machine's entry; every 0x603 starts over from the
// planning state, whatever state the planner was in.
TEST_F(SBPlannerTest, CommandTypesChooseTheSectorEntry) {
    struct Case {
        int nType;
        int nSectorEvent;  // where the sector planning state went first
    } kCases[] = {
        {0, CStateSectorPlanning::eMOVETOSECTOR_END}, {5, CStateSectorPlanning::eMOVETOSECTOR_END},
        {7, CStateSectorPlanning::eMOVETOSECTOR_END},  // unknown types start
        {2, CStateSectorPlanning::eRESUME},           {0, CStateSectorPlanning::eMOVETOSECTOR_END},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.nType));
        EXPECT_EQ(Command(c.nType), ePLANNER_RESULT_CONTINUE);
        ASSERT_NE(CStateSectorPlanning::GetInstance(), nullptr);
        EXPECT_EQ(CStateSectorPlanning::GetInstance()->GetEvent(), c.nSectorEvent);
        EXPECT_NE(AStateSB::GetSBPlanData(), nullptr);
        EXPECT_EQ(AStateSB::GetSBPlanData(), AStateSector::GetSectorPlanner());
        DrainAll();
    }
}

// A start sends the wall following of the first sector and waits for it in the planning state.
TEST_F(SBPlannerTest, StartWaitsForTheSectorWallFollowing) {
    EXPECT_EQ(Command(0), ePLANNER_RESULT_CONTINUE);
    EXPECT_EQ(Behaviours(), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
    EXPECT_EQ(StateName(), "SBPlanning/SBPLAN_RUNSTATESECTOR");
    EXPECT_EQ(SectorStateName(), "SectorWallFollowing/SWF_WAIT");
    EXPECT_TRUE(PlanStates().empty());
}

// The main road of one sub-sector: wall following, path following to the zigzag start (unless
// the robot stands on it), the sector zigzag and, when it ends with any final status, the sector
// machine at once on the same response.
TEST_F(SBPlannerTest, SubSectorIsZigzaggedAndTheMachineRunsOnItsEnd) {
    for (int nStatus : {eBEHAVIOR_STATUS_COMPLETE, eBEHAVIOR_STATUS_EXCEPTION, eBEHAVIOR_STATUS_TIMEOUT}) {
        SCOPED_TRACE("status " + std::to_string(nStatus));
        ASSERT_EQ(Command(0), ePLANNER_RESULT_CONTINUE);
        ASSERT_EQ(Behaviours(), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
        ASSERT_EQ(Respond(eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE), ePLANNER_RESULT_CONTINUE);
        std::vector<int> vecSent = Behaviours();
        for (int i = 0; i < 3 && vecSent == std::vector<int>{eNAVIGATION_BEHAVIOR_PATHFOLLOWING}; ++i) {
            ASSERT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE),
                      ePLANNER_RESULT_CONTINUE);
            vecSent = Behaviours();
        }
        ASSERT_EQ(vecSent, std::vector<int>{eNAVIGATION_BEHAVIOR_SZZ}) << SectorStateName();
        EXPECT_EQ(StateName(), "SZZ/SZZ_WAIT");

        // Other behaviours and running sector zigzags leave it waiting.
        const struct {
            int nBehavior;
            int nStatus;
        } kIgnored[] = {{eNAVIGATION_BEHAVIOR_SZZ, eBEHAVIOR_STATUS_PERIODIC_RESPONSE},
                        {eNAVIGATION_BEHAVIOR_SZZ, eBEHAVIOR_STATUS_RUNNING},
                        {eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE},
                        {eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_EXCEPTION}};
        for (const auto& c : kIgnored) {
            EXPECT_EQ(Respond(c.nBehavior, c.nStatus), ePLANNER_RESULT_CONTINUE);
            EXPECT_EQ(StateName(), "SZZ/SZZ_WAIT");
            EXPECT_TRUE(Behaviours().empty());
        }

        // Its end runs the sector machine in the same call: the next sub-sector is planned.
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_SZZ, nStatus), ePLANNER_RESULT_CONTINUE);
        EXPECT_NE(StateName(), "SZZ/SZZ_WAIT");
        EXPECT_FALSE(Behaviours().empty()) << StateName() << " " << SectorStateName();
        DrainAll();
    }
}

// A room cleaned everywhere: after the wall following nothing is left, so the same response
// runs the sector machine to its end and the ending state, which ends the plan.
TEST_F(SBPlannerTest, CleanRoomEndsThePlanComplete) {
    const Rows kClean = {
        "##########", "#........#", "#........#", "#........#", "#R.......#", "##########",
    };
    ASSERT_EQ(Command(0, kClean), ePLANNER_RESULT_CONTINUE);
    ASSERT_EQ(Behaviours(), std::vector<int>{eNAVIGATION_BEHAVIOR_SWF});
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_SWF, eBEHAVIOR_STATUS_COMPLETE), ePLANNER_RESULT_PLAN_OVER)
        << SectorStateName();
    EXPECT_EQ(StateName(), "Ending/ENDING_COMPLETE");
    EXPECT_EQ(PlanStates(), std::vector<int>{ePLANNINGSERVICE_SBPLANENDING_COMPLETE});
    // A new command starts over.
    EXPECT_EQ(Command(0, kClean), ePLANNER_RESULT_CONTINUE);
    EXPECT_EQ(StateName(), "SBPlanning/SBPLAN_RUNSTATESECTOR");
}

// The zigzag block for a chosen sub-sector: the rectangle grows to hold the robot, the start
// side is the one the robot is nearer to, the main direction comes from the map.
TEST_F(SBPlannerTest, PrepareSZZBuildsTheCommandBlock) {
    ASSERT_EQ(Command(0), ePLANNER_RESULT_CONTINUE);
    DrainAll();
    SectorPlanner_t* pstPlanner = AStateSB::GetSBPlanData();
    ASSERT_NE(pstPlanner, nullptr);
    // Unexplored floor to the right of and above the zigzag start at (1050, 1050).
    CGridMap* poMap = pstPlanner->pstSBPlanData->poGridMap;
    ASSERT_NE(poMap, nullptr);
    poMap->ClearMap();
    DrawCells(poMap,
              {"..........?????????", "..........?????????", "..........?????????", "..........?????????",
               "..........?????????", "..........?????????", "..........?????????", "..........?????????",
               "..........?????????", "..........?????????", "..........?????????", "..........?????????"});
    const Rectangular_t kSub = {1000, 1800, 1800, 1000};
    struct Case {
        int nLong;
        XYInt32_t stRobot;
        Rectangular_t stRect;
        int nMain;
        int nStart;
    } kCases[] = {
        {1, {1400, 1400}, kSub, 3, 1},                      // in the middle: towards larger x
        {1, {1700, 1400}, kSub, 3, 2},                      // nearer the right side
        {3, {1400, 1400}, kSub, 1, 3},                      // in the middle: towards larger y
        {3, {1400, 1700}, kSub, 1, 4},                      // nearer the top
        {2, {1400, 1100}, kSub, 1, 3},                      // nearer the bottom
        {1, {2500, 1400}, {1000, 2600, 1800, 1000}, 3, 2},  // outside: the rectangle grows
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("long " + std::to_string(c.nLong) + " robot " + std::to_string(c.stRobot.nXmm) + "," +
                     std::to_string(c.stRobot.nYmm));
        pstPlanner->stSubsect.stRect = kSub;
        pstPlanner->stSubsect.nLongDirection = c.nLong;
        pstPlanner->stSzzStartPos = XYInt32_t{1050, 1050};
        pstPlanner->pstSBPlanData->stRobotPose = Pose(c.stRobot);
        CLocalMessage oOther(eNAVIGATIONSERVICE_PUBLISH_CHECKPOINT, 0, nullptr, 0);
        AStateSB* poNext = CStateSBZigzag::CreateInstance(CStateSBZigzag::eSZZ_READY)->Run(oOther.Get());
        EXPECT_EQ(poNext->GetContinue(), 1);
        EXPECT_STREQ(poNext->GetNameEvent(), "SZZ_WAIT");
        const std::vector<ReceivedFrame_t> vecSent = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
        ASSERT_EQ(vecSent.size(), 1u);
        EXPECT_EQ(vecSent[0].nParam, eNAVIGATION_BEHAVIOR_SZZ);
        const ReceivedFrame_t& f = vecSent[0];
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, stRect.nLeftXmm)), c.stRect.nLeftXmm);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, stRect.nRightXmm)), c.stRect.nRightXmm);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, stRect.nTopYmm)), c.stRect.nTopYmm);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, stRect.nBottomYmm)), c.stRect.nBottomYmm);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, nLongDirection)), c.nLong);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, nMainDirection)), c.nMain);
        EXPECT_EQ(Word(f, offsetof(NavigationSectorZigzagData_t, nStartDirection)), c.nStart);
    }
}

// Each ending event publishes its condition; every one ends the plan.
TEST_F(SBPlannerTest, EndingPublishesItsConditionAndEndsThePlan) {
    struct Case {
        int nEvent;
        std::vector<int> vecConditions;
    } kCases[] = {
        {CStateSBEnding::eENDING_COMPLETE, {ePLANNINGSERVICE_SBPLANENDING_COMPLETE}},
        {CStateSBEnding::eENDING_TIMEOUT, {ePLANNINGSERVICE_SBPLANENDING_TIMEOUT}},
        {CStateSBEnding::eENDING_ONEROUND, {ePLANNINGSERVICE_SBPLANENDING_ONEROUND}},
        {7, {}},
    };
    CLocalMessage oOther(eNAVIGATIONSERVICE_PUBLISH_CHECKPOINT, 0, nullptr, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE("event " + std::to_string(c.nEvent));
        CStateSBEnding* poEnding = CStateSBEnding::CreateInstance(c.nEvent);
        poEnding->SetResult(0);
        EXPECT_EQ(poEnding->Run(oOther.Get()), poEnding);
        EXPECT_EQ(poEnding->GetResult(), ePLANNER_RESULT_PLAN_OVER);
        EXPECT_EQ(poEnding->GetContinue(), 0);
        EXPECT_EQ(PlanStates(), c.vecConditions);
    }
}

// Events outside a state's table are stored all the same and named by the count entry.
TEST_F(SBPlannerTest, SetEventStoresEveryEvent) {
    struct Case {
        AStateSB* (*pfnCreate)(int);
        int nEvent;
        const char* pcState;
        const char* pcEvent;
    } kCases[] = {
        {[](int e) -> AStateSB* { return CStateSBPlanning::CreateInstance(e); }, 1, "SBPlanning",
         "SBPLAN_TRAPESCAPED"},
        {[](int e) -> AStateSB* { return CStateSBPlanning::CreateInstance(e); }, 2, "SBPlanning", "SB_MAX"},
        {[](int e) -> AStateSB* { return CStateSBZigzag::CreateInstance(e); }, 2, "SZZ", "SZZ_END"},
        {[](int e) -> AStateSB* { return CStateSBZigzag::CreateInstance(e); }, 9, "SZZ", "SZZ_MAX"},
        {[](int e) -> AStateSB* { return CStateSBEnding::CreateInstance(e); }, 1, "Ending", "ENDING_TIMEOUT"},
        {[](int e) -> AStateSB* { return CStateSBEnding::CreateInstance(e); }, -1, "Ending", "ENDING_MAX"},
    };
    for (const Case& c : kCases) {
        AStateSB* poState = c.pfnCreate(c.nEvent);
        EXPECT_EQ(poState->GetEvent(), c.nEvent);
        EXPECT_STREQ(poState->GetNameState(), c.pcState);
        EXPECT_STREQ(poState->GetNameEvent(), c.pcEvent);
    }
}

// The main direction runs towards the side of the start with more uncovered cells within the
// rectangle; on a tie towards the side with fewer other cells, and on a full tie backwards.
TEST(PlanAideForSectorZigzagTest, MainDirectionFollowsTheUncoveredSide) {
    struct Case {
        const char* pcLine;  // one row (x) or one column read bottom up (y); R is the start
        int nFirst;          // cells of the line inside the rectangle
        int nLast;
        int nAlongX;
        int nAlongY;
    } kCases[] = {
        {"??R..", 0, 4, 2, 4},  {"..R??", 0, 4, 1, 3}, {"??R??", 0, 4, 2, 4},  // full tie
        {"oR?#", 0, 3, 1, 3},    // free tie, fewer others on the lower side
        {".?R?.", 0, 4, 2, 4},   // free and other tie
        {"bbR??", 0, 4, 1, 3},   // a bump mark is no free floor
        {"??R.??", 0, 3, 2, 4},  // the rectangle ends the walk upwards
        {"??.R??", 2, 5, 1, 3},  // and downwards
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcLine);
        const std::string strLine = c.pcLine;
        const int nCol = static_cast<int>(strLine.find('R'));
        const int nLen = static_cast<int>(strLine.size());
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        // Lines lie at row/column 5 so that nothing outside them is read.
        Rows vecRow(11, std::string(static_cast<size_t>(nLen) + 10, '#'));
        vecRow[5].replace(5, static_cast<size_t>(nLen), strLine);
        CPlanAideForSectorZigzag oAide;
        oAide.SetGridMap(&oMap);
        DrawCells(&oMap, vecRow);
        const XYInt32_t stR = CellCentre(5 + nCol, 5);
        const XYThetaInt32_t stPos = Pose(stR);
        const Rectangular_t stRectX = {CellCentre(5 + c.nFirst, 0).nXmm, CellCentre(5 + c.nLast, 0).nXmm,
                                       stR.nYmm, stR.nYmm};
        EXPECT_EQ(oAide.GetMainDirectionParallelToXAxis(stRectX, &stPos), c.nAlongX);

        // The same line standing upright, read bottom up.
        oMap.ClearMap();
        Rows vecCol(static_cast<size_t>(nLen) + 10, std::string(11, '#'));
        for (int i = 0; i < nLen; ++i)
            vecCol[vecCol.size() - 1 - static_cast<size_t>(5 + i)][5] = strLine[static_cast<size_t>(i)];
        DrawCells(&oMap, vecCol);
        const XYInt32_t stRy = CellCentre(5, 5 + nCol);
        const XYThetaInt32_t stPosY = Pose(stRy);
        const Rectangular_t stRectY = {stRy.nXmm, stRy.nXmm, CellCentre(0, 5 + c.nLast).nYmm,
                                       CellCentre(0, 5 + c.nFirst).nYmm};
        EXPECT_EQ(oAide.GetMainDirectionParallelToYAxis(stRectY, &stPosY), c.nAlongY);
    }
}

}  // namespace
