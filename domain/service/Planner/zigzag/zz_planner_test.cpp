#include "Planner/zigzag/zz_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "Planner/planning_service.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "Planner/zigzag/zz_planner_events.h"
#include "catalog/behavior_numbers.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "library/path_planner.h"
#include "registry/class_entry.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

constexpr int kCell = 100;

// Draws `rows` (top row first) with the lower-left cell at (0, 0): '#' PSD wall (0x09), '.'
// covered (0x03), '?' unexplored, 's' door sill (0x05); 'R' is covered and is the robot's cell.
// Cells not drawn but in the same 1 m nodes stay unexplored.
XYThetaInt32_t Draw(CGridMap* map, const Rows& rows) {
    static const std::map<char, int> kValues = {
        {'#', 0x09}, {'.', 0x03}, {'?', 0x00}, {'s', 0x05}, {'R', 0x03}};
    XYThetaInt32_t stRobot = {0, 0, 0};
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const XYInt32_t p = {c * kCell + kCell / 2, (nRows - 1 - r) * kCell + kCell / 2};
            if (rows[r][c] == 'R')
                stRobot = XYThetaInt32_t{p.nXmm, p.nYmm, 9000};
            map->SetCellValue(p, kValues.at(rows[r][c]));
        }
    }
    return stRobot;
}

// The left half of a walled room is covered; the right half is still unexplored.
const Rows kHalfCovered = {
    "############", "#.....?????#", "#.....?????#", "#.R...?????#",
    "#.....?????#", "#.....?????#", "############",
};
// The same room, all covered.
const Rows kAllCovered = {
    "############", "#..........#", "#..........#", "#.R........#",
    "#..........#", "#..........#", "############",
};
// The robot's room is closed and covered; beside it a room of 31 cells opens onto unexplored
// floor that the robot cannot reach.
const Rows kTrapped = {
    "#############?????", "#.....#......?????", "#.....#......?????", "#..R..#......?????",
    "#.....#......?????", "#.....#.......????", "#############?????",
};

// One line per request that reached "/Navi": behaviours with their words, map edits with
// value and count.
std::string Describe(const ReceivedFrame_t& f) {
    char acText[160];
    if (f.nId == eNAVIGATIONSERVICE_REQUEST_MAPEDIT) {
        snprintf(acText, sizeof(acText), "EDIT %d x%d", Word(f, 4), Word(f, 0));
        return acText;
    }
    if (f.nId != eNAVIGATIONSERVICE_REQUEST_BEHAVIOR) {
        snprintf(acText, sizeof(acText), "MSG 0x%x %d", f.nId, f.nParam);
        return acText;
    }
    switch (f.nParam) {
        case eNAVIGATION_BEHAVIOR_STOP:
            snprintf(acText, sizeof(acText), "STOP %d", Word(f, 0));
            break;
        case eNAVIGATION_BEHAVIOR_ZIGZAG:
            snprintf(acText, sizeof(acText), "ZIGZAG %d %d %d", Word(f, 0), Word(f, 4), Word(f, 8));
            break;
        case eNAVIGATION_BEHAVIOR_PATHFOLLOWING: {
            const int nCount = Word(f, offsetof(NavigationPathFollowingData_t, nCount));
            const size_t nLast = 8 * static_cast<size_t>(nCount > 0 ? nCount - 1 : 0);
            snprintf(acText, sizeof(acText), "PATH n>0:%d to (%d, %d) heading %d dock %d", nCount > 0 ? 1 : 0,
                     Word(f, nLast), Word(f, nLast + 4),
                     Word(f, offsetof(NavigationPathFollowingData_t, nHeading)),
                     f.vecPayload.at(offsetof(NavigationPathFollowingData_t, bCheckDock)));
            break;
        }
        case eNAVIGATION_BEHAVIOR_TRAP:
            snprintf(acText, sizeof(acText), "TRAP %d %d %d %d", Word(f, 0), Word(f, 4), Word(f, 8),
                     f.vecPayload.at(offsetof(NavigationTrapEscapeData_t, bDockWatch)));
            break;
        default:
            snprintf(acText, sizeof(acText), "BEHAVIOUR %d", f.nParam);
            break;
    }
    return acText;
}

// What the planner sent to "/Navi" since the last call; every request comes from "/Planner".
Texts NaviRequests() {
    Texts vecTexts;
    const int nPlanner = CPortMap::GetInstance()->GetServiceId("/Planner");
    for (const ReceivedFrame_t& f : TakeAll("/Navi")) {
        EXPECT_EQ(f.nSender, nPlanner) << Describe(f);
        vecTexts.push_back(Describe(f));
    }
    return vecTexts;
}

// The plan-complete conditions published on "PlanState" since the last call.
std::vector<int> PlanStates() {
    std::vector<int> vecConditions;
    for (const ReceivedFrame_t& f : TakeAll("/Event"))
        vecConditions.push_back(f.nId == ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE ? f.nParam : -f.nId);
    return vecConditions;
}

// The pose records of the black box since the last call: name and text.
Texts BlackBoxPoses() {
    Texts vecTexts;
    const int nMotion = CPortMap::GetInstance()->GetServiceId("/Motion");
    for (const ReceivedFrame_t& f : TakeAll("/BlackBox", eBLACKBOX_LOG)) {
        EXPECT_EQ(f.nSender, nMotion);
        const std::string strPayload(f.vecPayload.begin(), f.vecPayload.end());
        EXPECT_EQ(strPayload.substr(0, 4), "POSI");
        vecTexts.push_back(std::string(strPayload.c_str() + 4) + ":" + std::string(strPayload.c_str() + 20));
    }
    return vecTexts;
}

// The zigzag planner as the planning service runs it: every message comes out of the real
// mailbox of "/Planner"; "/Planner" also stands for the service whose parameters the trap
// monitor reads.
class ZZPlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }

    void SetUp() override {
        ASSERT_TRUE(m_oService.Open("/Planner", 1 << 20));
        m_oService.SetParameterList(&m_oParameters);
        DestroySingletons();
        DrainAll();
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
    }
    void TearDown() override {
        m_oPlanner.Finalize();
        DestroySingletons();
        m_oService.SetParameterList(nullptr);
        tl_poService = nullptr;
        DrainAll();
    }
    static void DestroySingletons() {
        CTrapMonitor::DestroyInstance();
        CTrapDetector::DestroyInstance();
        CPathPlanner::DestroyInstance();
    }

    void Deliver() {
        DeliverToPlanner([this](AServiceMessage* m) {
            EXPECT_EQ(m_oPlanner.OnMessageHandler(m), ePLANNER_RESULT_CONTINUE)
                << "the plan never ends itself";
        });
    }
    void Command(int type, const Rows& rows) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_stPose = Draw(&oMap, rows);
        PublishCommandTransfer(ePLANNER_ZZ, type, &oMap, m_stPose);
        Deliver();
    }
    void Respond(int behavior, int condition, const Rows& rows) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_stPose = Draw(&oMap, rows);
        PublishResponseBehavior(behavior, condition, &oMap, m_stPose);
        Deliver();
    }
    int EventId() { return m_oPlanner.GetCurrentEvent()->GetID(); }
    std::string State() { return m_oPlanner.GetCurrentEvent()->GetNameState(); }
    void Set(const char* key, const char* value) { m_oParameters.AddParameter(key, value); }
    // Start, then a finished zigzag in the trapping map: the trap escape is running.
    void StartTrapEscape() {
        Command(0, kTrapped);
        Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kTrapped);
        ASSERT_EQ(EventId(), CEventZZBeginTrapBhvr::m_nID);
        DrainAll();
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    CZZPlanner m_oPlanner;
    XYThetaInt32_t m_stPose = {0, 0, 0};
};

TEST_F(ZZPlannerTest, IsRegisteredAsPlannerOne) {
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(ePLANNER_ZZ);
    ASSERT_NE(pfnFactory, nullptr);
    std::unique_ptr<IPlanner> poPlanner(pfnFactory(ePLANNER_ZZ));
    EXPECT_NE(dynamic_cast<CZZPlanner*>(poPlanner.get()), nullptr);
    EXPECT_EQ(poPlanner->GetID(), ePLANNER_ZZ);
    EXPECT_STREQ(poPlanner->GetName(), "ZZ");
}

TEST_F(ZZPlannerTest, InitializeWaitsInStopAndFinalizeLeavesNothingToRun) {
    EXPECT_EQ(EventId(), CEventZZStop::m_nID);
    EXPECT_EQ(State(), "WAITING");
    EXPECT_STREQ(m_oPlanner.GetCurrentEvent()->GetNameEvent(), "STOP");
    EXPECT_TRUE(NaviRequests().empty()) << "STOP is made current without running";

    ASSERT_EQ(m_oPlanner.Finalize(), 0);
    EXPECT_EQ(m_oPlanner.GetCurrentEvent(), nullptr);
    EXPECT_EQ(m_oPlanner.GetData(), nullptr);
    Command(0, kHalfCovered);
    EXPECT_TRUE(NaviRequests().empty());
    // The events come back with the next Initialize.
    ASSERT_EQ(m_oPlanner.Initialize(), 0);
    Command(0, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
}

// Start, zigzag, region finding, path following to the next start, the next zigzag, and the
// end of the cleaning once nothing is left.
TEST_F(ZZPlannerTest, CleansRegionByRegionUntilNothingIsLeft) {
    Command(0, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
    EXPECT_EQ(State(), "ZZMOVING");
    EXPECT_EQ(m_oPlanner.GetData()->stGoal.nXmm, m_stPose.nXmm);
    EXPECT_EQ(m_oPlanner.GetData()->stGoal.nYmm, m_stPose.nYmm);

    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kHalfCovered);
    EXPECT_TRUE(NaviRequests().empty());
    EXPECT_EQ(EventId(), CEventZZBeginZZBhvr::m_nID);

    // The closest covered cell beside the unexplored half lies three cells to the robot's right.
    // The two unexplored corner cells that covered floor and walls enclose are filled first.
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"EDIT 65 x2", "PATH n>0:1 to (550, 350) heading 2147483647 dock 0"}));
    EXPECT_EQ(State(), "PFMOVING");
    EXPECT_TRUE(PlanStates().empty());

    // Lanes start towards the unexplored side and advance upwards (the floor below is covered).
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
    EXPECT_EQ(State(), "ZZMOVING");

    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kAllCovered);
    EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_ZZPLANENDING_COMPLETE}));
    EXPECT_EQ(NaviRequests(), (Texts{"STOP 1"}));
    EXPECT_EQ(EventId(), CEventZZStop::m_nID);
    EXPECT_EQ(m_oPlanner.GetData()->nZZDirection, 0);
    EXPECT_TRUE(BlackBoxPoses().empty());

    // Waiting: neither late responses nor the planner's own "PlanState" change anything.
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kHalfCovered);
    Respond(eNAVIGATION_BEHAVIOR_STOP, eBEHAVIOR_STATUS_COMPLETE, kHalfCovered);
    CLocalMessage oPlanState(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, ePLANNINGSERVICE_ZZPLANENDING_COMPLETE,
                             nullptr, 0);
    EXPECT_EQ(m_oPlanner.OnMessageHandler(oPlanState.Get()), ePLANNER_RESULT_CONTINUE);
    EXPECT_TRUE(NaviRequests().empty());
    EXPECT_TRUE(PlanStates().empty());
    EXPECT_EQ(EventId(), CEventZZStop::m_nID);
}

TEST_F(ZZPlannerTest, OnlyAnEndedZigzagLeadsToRegionFinding) {
    const struct Case {
        int nCondition;
        bool bPlans;
    } kCases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}, {7, true}};
    for (const Case& c : kCases) {
        Command(0, kHalfCovered);
        DrainAll();
        Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, c.nCondition, kHalfCovered);
        const Texts vecSent = NaviRequests();
        EXPECT_EQ(!vecSent.empty() && vecSent.back().rfind("PATH", 0) == 0, c.bPlans) << c.nCondition;
        EXPECT_EQ(State(), c.bPlans ? "PFMOVING" : "ZZMOVING") << c.nCondition;
    }
}

// Arrived: the zigzag starts; failed on the way: the start is searched again from where the
// robot stands; still under way: nothing.
TEST_F(ZZPlannerTest, PathFollowingEndsInTheNextZigzagOrANewSearch) {
    const struct Case {
        int nCondition;
        const char* pcSent;
        const char* pcState;
    } kCases[] = {
        {1, "", "PFMOVING"},
        {2, "", "PFMOVING"},
        {3, "ZIGZAG 3 1 20000", "ZZMOVING"},
        {4, "PATH n>0:1 to (550, 350) heading 2147483647 dock 0", "PFMOVING"},
        {6, "PATH n>0:1 to (550, 350) heading 2147483647 dock 0", "PFMOVING"},
    };
    for (const Case& c : kCases) {
        Command(0, kHalfCovered);
        Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kHalfCovered);
        ASSERT_EQ(State(), "PFMOVING");
        DrainAll();
        Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, c.nCondition, kHalfCovered);
        Texts vecSent = NaviRequests();
        if (!vecSent.empty() && vecSent.front().rfind("EDIT", 0) == 0)
            vecSent.erase(vecSent.begin());
        EXPECT_EQ(vecSent, *c.pcSent != '\0' ? Texts{c.pcSent} : Texts{}) << c.nCondition;
        EXPECT_EQ(State(), c.pcState) << c.nCondition;
    }
}

// A drive to the start that keeps failing where it failed before (the robot stops at a doorway's
// edge every time) is planned anew only so often: then the start and the unexplored cells beside
// it are given up, here and in "/Navi"'s map, and the search moves on to another start.
TEST_F(ZZPlannerTest, DrivesThatKeepFailingInPlaceGiveTheirGoalUp) {
    // Unexplored floor to the right, near the robot, and through a gap in the left wall.
    const Rows kTwoWaysOn = {
        "############", "?.....?????#", "?.....?????#", "#..R..?????#",
        "#.....?????#", "#.....?????#", "############",
    };
    const std::string strPathRight = "PATH n>0:1 to (550, 350) heading 2147483647 dock 0";
    // The goal's own cell and the three unexplored cells beside it.
    const std::string strGivenUp = "EDIT 65 x4";
    Command(0, kTwoWaysOn);
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kTwoWaysOn);
    ASSERT_EQ(NaviRequests().back(), strPathRight);
    for (int nFailure = 1; nFailure <= CDriveFailureSpots::FAILURES_MAX; ++nFailure) {
        Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, kTwoWaysOn);
        const Texts vecSent = NaviRequests();
        ASSERT_FALSE(vecSent.empty());
        EXPECT_EQ(vecSent.back(), strPathRight) << nFailure;
        EXPECT_EQ(std::count(vecSent.begin(), vecSent.end(), strGivenUp), 0) << nFailure;
    }
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, kTwoWaysOn);
    const Texts vecSent = NaviRequests();
    ASSERT_FALSE(vecSent.empty());
    EXPECT_EQ(vecSent.front(), strGivenUp);
    EXPECT_EQ(vecSent.back(), "PATH n>0:1 to (150, 450) heading 2147483647 dock 0");
    EXPECT_EQ(State(), "PFMOVING");
}

// Drives that fail at two spots by turns, each towards the start nearest the other spot (the
// robot goes round a table and stops at a chair on either side, and the search from there picks
// the start beyond the table again): the goals take turns, but the failures in place still add up
// and the goal of the fifth failure near an earlier one is given up, instead of the robot circling
// the table until the time limit.
TEST_F(ZZPlannerTest, DrivesFailingInPlaceByTurnsTowardsTwoGoalsGiveOneUp) {
    // Unexplored floor at either end; the robot stands at one end or the other.
    const Rows kAtLeft = {
        "##############", "#???......???#", "#???......???#",
        "#.R..........#", "#............#", "##############",
    };
    const Rows kAtRight = {
        "##############", "#???......???#", "#???......???#",
        "#..........R.#", "#............#", "##############",
    };
    const std::string strToLeft = "PATH n>0:1 to (250, 250) heading 2147483647 dock 0";
    const std::string strToRight = "PATH n>0:1 to (1150, 250) heading 2147483647 dock 0";
    Command(0, kAtLeft);
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kAtLeft);
    ASSERT_EQ(NaviRequests().back(), strToRight);
    // Each search sends its own edit of the start's neighbourhood, then the drive; the drive that
    // fails for the fifth time near an earlier failure has its goal given up (one edit more).
    const int nGiveUp = CDriveFailureSpots::FAILURES_MAX + 2;
    for (int nFailure = 1; nFailure <= nGiveUp; ++nFailure) {
        const bool bAtRight = nFailure % 2 == 1;
        Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION,
                bAtRight ? kAtRight : kAtLeft);
        const Texts vecSent = NaviRequests();
        ASSERT_FALSE(vecSent.empty()) << nFailure;
        EXPECT_EQ(vecSent.back(), bAtRight ? strToLeft : strToRight) << nFailure;
        EXPECT_EQ(vecSent.size(), nFailure < nGiveUp ? 2u : 3u) << nFailure;
    }
}

// New start and map reuse start a zigzag at the robot; resume searches the next start at once;
// any other type runs the current event again.
TEST_F(ZZPlannerTest, CommandTypesPickTheFirstEvent) {
    Command(5, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
    Command(1, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
    EXPECT_EQ(State(), "ZZMOVING");

    Command(2, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"EDIT 65 x2", "PATH n>0:1 to (550, 350) heading 2147483647 dock 0"}));
    EXPECT_EQ(State(), "PFMOVING");

    Command(2, kAllCovered);
    EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_ZZPLANENDING_COMPLETE}));
    EXPECT_EQ(NaviRequests(), (Texts{"STOP 1"}));
    Command(3, kHalfCovered);
    EXPECT_EQ(NaviRequests(), (Texts{"STOP 1"}));
    EXPECT_EQ(EventId(), CEventZZStop::m_nID);
    EXPECT_TRUE(PlanStates().empty());
}

// With door sills avoided nothing is left on the robot's side; the second search crosses the
// sill line and finds the covered column beyond it.
TEST_F(ZZPlannerTest, TheSecondSearchCrossesDoorSills) {
    const Rows kSill = {
        "#######?????", "#....s.?????", "#.R..s.?????", "#....s.?????", "#######?????",
    };
    Command(0, kSill);
    DrainAll();
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kSill);
    EXPECT_EQ(NaviRequests(), (Texts{"PATH n>0:1 to (650, 250) heading 2147483647 dock 0"}));
    // The sills on the left end the start-direction walk there: lanes start towards +x.
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, kSill);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 3 1 20000"}));
}

TEST_F(ZZPlannerTest, LanesAdvanceDownwardsWhenTheFloorBelowTheStartIsUnexplored) {
    const Rows kLowerPartOpen = {
        "############", "#..........#", "#.R........#", "#..........#",
        "#??????????#", "#??????????#", "############",
    };
    Command(0, kLowerPartOpen);
    DrainAll();
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kLowerPartOpen);
    EXPECT_EQ(NaviRequests(), (Texts{"EDIT 65 x2", "PATH n>0:1 to (250, 350) heading 2147483647 dock 0"}));
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, kLowerPartOpen);
    EXPECT_EQ(NaviRequests(), (Texts{"ZIGZAG 4 1 20000"}));
}

// No start left and floor beyond a wall: the escape starts with the monitor's defaults and the
// monitor is asked on every periodic response; the escape goes out again only when the region
// class changes, and an escape that fails in the behaviour is started again.
TEST_F(ZZPlannerTest, ATrappedRobotEscapesUnderTheMonitorsWatch) {
    Set("TRAP_DISTTOWALL_SMALLREGION_MM", "35");
    Set("TRAP_DESIREDVELOCITY_SMALLREGION_MMS", "150");
    Command(0, kTrapped);
    DrainAll();
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kTrapped);
    EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"}));
    EXPECT_EQ(State(), "ESCAPING");
    EXPECT_EQ(BlackBoxPoses(), (Texts{"TrapStateStarts: 350, 350, 9000, zz cleaning"}));
    EXPECT_TRUE(PlanStates().empty());

    const struct Step {
        int nBehavior;
        int nCondition;
        const char* pcSent;
        int nEvent;
    } kSteps[] = {
        {eNAVIGATION_BEHAVIOR_TRAP, 1, "TRAP 20 200 5 0", CEventZZCheckTrapMonitor::m_nID},  // first check
        {eNAVIGATION_BEHAVIOR_TRAP, 1, "TRAP 35 150 5 0", CEventZZCheckTrapMonitor::m_nID},  // small region
        {eNAVIGATION_BEHAVIOR_TRAP, 1, "", CEventZZCheckTrapMonitor::m_nID},                 // no change
        {eNAVIGATION_BEHAVIOR_TRAP, 3, "", CEventZZCheckTrapMonitor::m_nID},
        {eNAVIGATION_BEHAVIOR_TRAP, 5, "", CEventZZCheckTrapMonitor::m_nID},
        {eNAVIGATION_BEHAVIOR_PATHFOLLOWING, 3, "", CEventZZCheckTrapMonitor::m_nID},  // not commanded
        {eNAVIGATION_BEHAVIOR_ZIGZAG, 3, "", CEventZZCheckTrapMonitor::m_nID},
        {eNAVIGATION_BEHAVIOR_TRAP, 4, "TRAP 20 200 5 0", CEventZZBeginTrapBhvr::m_nID},  // started again
        {eNAVIGATION_BEHAVIOR_TRAP, 1, "", CEventZZCheckTrapMonitor::m_nID},  // still small: not resent
    };
    for (const Step& s : kSteps) {
        Respond(s.nBehavior, s.nCondition, kTrapped);
        EXPECT_EQ(NaviRequests(), *s.pcSent != '\0' ? Texts{s.pcSent} : Texts{})
            << s.nBehavior << "/" << s.nCondition;
        EXPECT_EQ(EventId(), s.nEvent) << s.nBehavior << "/" << s.nCondition;
    }
    EXPECT_TRUE(BlackBoxPoses().empty());

    // A gap in the wall: the escape is stopped and the next start lies in the other room.
    Rows vecOpened = kTrapped;
    vecOpened[3][6] = '.';
    Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, vecOpened);
    EXPECT_EQ(NaviRequests(), (Texts{"STOP 1", "PATH n>0:1 to (1250, 350) heading 2147483647 dock 0"}));
    EXPECT_EQ(BlackBoxPoses(), (Texts{"TrapStateEnds: 350, 350, 9000, zz cleaning"}));
    EXPECT_EQ(State(), "PFMOVING");
    EXPECT_TRUE(PlanStates().empty());
}

// A single unexplored cell against the wall of the robot's room is a pocket the region finding
// fills at once: it is no way out, so the escape (and its time-out) goes on.
TEST_F(ZZPlannerTest, AnEscapeDoesNotEndAtAPocketTheRegionFindingFills) {
    StartTrapEscape();
    Rows vecPocket = kTrapped;
    vecPocket[1][3] = '?';
    Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, vecPocket);
    EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"}));
    EXPECT_EQ(EventId(), CEventZZCheckTrapMonitor::m_nID);
    EXPECT_TRUE(BlackBoxPoses().empty());
    // The next check finds the small region; the pocket goes to "/Navi" only from a search.
    Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, vecPocket);
    EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"}));
    EXPECT_EQ(EventId(), CEventZZCheckTrapMonitor::m_nID);

    // Two unexplored cells side by side are floor to clean: the escape ends there.
    vecPocket[1][4] = '?';
    Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, vecPocket);
    EXPECT_EQ(BlackBoxPoses(), (Texts{"TrapStateEnds: 350, 350, 9000, zz cleaning"}));
    EXPECT_EQ(State(), "PFMOVING");
}

TEST_F(ZZPlannerTest, AnEscapeThatTimesOutEndsThePlan) {
    const struct Case {
        std::vector<std::pair<const char*, const char*>> vecParameters;
        int nCondition;
        const char* pcLog;
    } kCases[] = {
        {{{"TRAP_TIMEOUT_SMALLREGION_SECOND", "10"}},
         ePLANNINGSERVICE_ZZPLANENDING_TIMEOUT,
         "TrapStateEnds: 350, 350, 9000, zz cleaning (timeout)"},
        {{{"TRAP_SMALLREGION_CELLCOUNTMAX", "10"}, {"TRAP_TIMEOUT_LARGEREGION_SECOND", "10"}},
         ePLANNINGSERVICE_ZZPLANENDING_ONEROUND,
         "TrapStateEnds: 350, 350, 9000, zz cleaning (oneround)"},
    };
    for (const Case& c : kCases) {
        CTrapMonitor::DestroyInstance();  // the time-outs are read when the monitor is created
        m_oParameters.DeleteAll();
        for (const auto& p : c.vecParameters)
            Set(p.first, p.second);
        StartTrapEscape();
        Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kTrapped);
        EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"})) << c.nCondition;
        EXPECT_TRUE(PlanStates().empty());
        // Two checks of 5 s reach the time-out of 10 s.
        Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kTrapped);
        EXPECT_EQ(PlanStates(), (std::vector<int>{c.nCondition}));
        EXPECT_EQ(NaviRequests(), (Texts{"STOP 1", "STOP 1"})) << c.nCondition;
        EXPECT_EQ(BlackBoxPoses(), (Texts{c.pcLog}));
        EXPECT_EQ(EventId(), CEventZZStop::m_nID);
        Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kTrapped);
        EXPECT_TRUE(NaviRequests().empty());
    }
}

// The closest cell beside unexplored floor is one of the walls boxing the robot in: no path
// leads there, and the escape starts without asking the trap detector.
TEST_F(ZZPlannerTest, NoPathToTheStartStartsATrapEscape) {
    const Rows kBoxed = {"?????", "?###?", "?#R#?", "?###?", "?????"};
    Command(0, kBoxed);
    DrainAll();
    Respond(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, kBoxed);
    EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"}));
    EXPECT_EQ(BlackBoxPoses(), (Texts{"TrapStateStarts: 250, 250, 9000, zz cleaning"}));
    EXPECT_EQ(EventId(), CEventZZBeginTrapBhvr::m_nID);
    // The monitor was initialised: its next check is a first one.
    Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kBoxed);
    EXPECT_EQ(NaviRequests(), (Texts{"TRAP 20 200 5 0"}));
    EXPECT_EQ(EventId(), CEventZZCheckTrapMonitor::m_nID);
}

// "/Planner" with the real planner table: the command makes the zigzag planner active, and the
// planner's end of plan comes back to the service, which switches safe mode off.
class ZZPlannerInServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }

    void SetUp() override {
        DrainAll();
        m_poService.reset(static_cast<CPlanningService*>(
            static_cast<IService*>(CClassEntry::GetClassForName("CPlanningService"))));
        ASSERT_NE(m_poService, nullptr);
        m_poService->SetName("/Planner");
        ASSERT_EQ(m_poService->Start(), 0);
        Deliver();  // its own subscription to "PlanState"
        DrainAll();
    }
    void TearDown() override {
        m_poService->Finalize();
        m_poService.reset();
        CPathPlanner::DestroyInstance();
        tl_poService = nullptr;
        DrainAll();
    }
    void Deliver() {
        DeliverToPlanner([this](AServiceMessage* message) { m_poService->OnReceive(message); });
    }

    std::unique_ptr<CPlanningService> m_poService;
};

TEST_F(ZZPlannerInServiceTest, CommandOneRunsTheZigzagPlannerToTheEndOfThePlan) {
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    const XYThetaInt32_t stPose = Draw(&oMap, kAllCovered);
    PublishCommandTransfer(ePLANNER_ZZ, 0, &oMap, stPose);
    Deliver();
    EXPECT_EQ(NaviRequests(), (Texts{"MSG 0x61a 0", "ZIGZAG 3 1 20000"}));
    ASSERT_EQ(m_poService->GetActivePlanner()->GetID(), ePLANNER_ZZ);
    EXPECT_NE(dynamic_cast<CZZPlanner*>(m_poService->GetActivePlanner()), nullptr);

    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, &oMap, stPose);
    Deliver();
    EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_ZZPLANENDING_COMPLETE}));
    EXPECT_EQ(NaviRequests(), (Texts{"STOP 1", "MSG 0x61a 0"}));
    EXPECT_EQ(m_poService->GetActivePlanner()->GetID(), ePLANNER_ZZ) << "stays active until the next command";
}

}  // namespace
