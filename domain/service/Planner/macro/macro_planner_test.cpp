/*
 * Plays the navigation side against a real CMacroPlanner: small maps drawn as text go in with
 * commands and behaviour responses, and the frames that the planner puts on the "/Navi" and
 * "/Event" ports are turned into short texts and numbers to compare. Reading a port empties it, so
 * each check sees what was sent since the previous read, and a test must read or discard old
 * frames before it looks at new ones. Most tests go through the message handler; the area check,
 * the outline blocks and the recovery steps are called directly on data set by hand.
 */
#include "Planner/macro/macro_planner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Planner/macro/macro_planner_events.h"
#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "library/path_planner.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The robot's track around an unexplored room; it stands beside the origin (550, 50).
const Rows kLoop = {
    "............", ".??????????.", ".??????????.", ".??????????.", "....R.......",
};
// The same room after a pass: all covered.
const Rows kCleaned = {
    "............", "............", "............", "............", "....R.......",
};
// After a pass a strip at the right is left.
const Rows kLeftover = {
    "............", "..........?.", "..........?.", "..........?.", "....R.......",
};

// Reduces a frame to the fields the tests compare. Word takes byte offsets into the payload, so
// for a map edit offset 0 holds the number of points and offset 4 the cell value.
std::string Describe(const ReceivedFrame_t& f) {
    char acText[160];
    if (f.nId == eNAVIGATIONSERVICE_REQUEST_MAPEDIT) {
        snprintf(acText, sizeof(acText), "EDIT %d x%d", Word(f, 4), Word(f, 0));
    } else if (f.nId == eNAVIGATIONSERVICE_REQUEST_CLEARMAP) {
        snprintf(acText, sizeof(acText), "CLEAR");
    } else if (f.nId == eNAVIGATIONSERVICE_REQUEST_BEHAVIOR && f.nParam == eNAVIGATION_BEHAVIOR_MACRO) {
        // Uses at() for the flag byte, so a payload that is too short throws and fails the test
        // instead of being read past its end.
        snprintf(acText, sizeof(acText), "MACRO %d %d first %d", Word(f, 0), Word(f, 4),
                 f.vecPayload.at(offsetof(NavigationAreaBehaviorData_t, bFlag)));
    } else if (f.nId == eNAVIGATIONSERVICE_REQUEST_BEHAVIOR &&
               f.nParam == eNAVIGATION_BEHAVIOR_PATHFOLLOWING) {
        const int nCount = Word(f, offsetof(NavigationPathFollowingData_t, nCount));
        // Points take 8 bytes each, x before y, so with three points the last one is read at
        // offsets 16 and 20. A count of 0 falls back to offset 0 rather than going negative.
        const size_t nLast = 8 * static_cast<size_t>(nCount > 0 ? nCount - 1 : 0);
        snprintf(acText, sizeof(acText), "PATH to (%d, %d) heading %d", Word(f, nLast), Word(f, nLast + 4),
                 Word(f, offsetof(NavigationPathFollowingData_t, nHeading)));
    } else {
        // Other frames stay visible by id and parameter, so an unexpected request breaks a
        // comparison instead of vanishing.
        snprintf(acText, sizeof(acText), "MSG 0x%x %d", f.nId, f.nParam);
    }
    return acText;
}

Texts NaviRequests() {
    Texts vecTexts;
    for (const ReceivedFrame_t& f : TakeAll("/Navi"))
        vecTexts.push_back(Describe(f));
    return vecTexts;
}

// "PlanState" publications: plan complete as its condition, plan status as 100 + status.
std::vector<int> PlanStates() {
    std::vector<int> vecStates;
    // The offset keeps a status of 0 apart from a completion condition: a start shows as 100, a
    // finished plan as 6.
    for (const ReceivedFrame_t& f : TakeAll("/Event"))
        vecStates.push_back(f.nId == ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE ? f.nParam : 100 + f.nParam);
    return vecStates;
}

// Gives each test a fresh service, parameter list and planner, and clears the process-wide path
// planner and the ports on both sides of it.
class MacroPlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }

    void SetUp() override {
        ASSERT_TRUE(m_oService.Open("/Planner", 1 << 20));
        // Must precede Initialize, which reads its keys from this list.
        m_oService.SetParameterList(&m_oParameters);
        // The path planner outlives a single test and would otherwise still be the one created
        // with an earlier test's map.
        CPathPlanner::DestroyInstance();
        DrainAll();
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
    }
    void TearDown() override {
        m_oPlanner.Finalize();
        CPathPlanner::DestroyInstance();
        // The list and the service are members of the fixture and are destroyed after this, so the
        // pointers to them are cleared first.
        m_oService.SetParameterList(nullptr);
        tl_poService = nullptr;
        DrainAll();
    }

    // Keeps the handler's return value in m_nResult; if nothing is delivered, the value from the
    // previous message remains.
    void Deliver() {
        DeliverToPlanner([this](AServiceMessage* m) { m_nResult = m_oPlanner.OnMessageHandler(m); });
    }
    // Sends a planner command as the planning side would: type 0 starts, 1 begins on the stored
    // area, 2 resumes. The robot stands where the map shows R, with heading 0.
    void Command(int type, const Rows& rows) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        const XYInt32_t p = DrawCells(&oMap, rows);
        PublishCommandTransfer(ePLANNER_MACRO, type, &oMap, XYThetaInt32_t{p.nXmm, p.nYmm, 0});
        Deliver();
    }
    // Answers as navigation would, with the behaviour's status and the map as it looks by then;
    // the planner bases its next step on that map.
    void Respond(int behavior, int status, const Rows& rows) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        const XYInt32_t p = DrawCells(&oMap, rows);
        PublishResponseBehavior(behavior, status, &oMap, XYThetaInt32_t{p.nXmm, p.nYmm, 0});
        Deliver();
    }
    int EventId() { return m_oPlanner.GetCurrentEvent()->GetID(); }
    // The start: clear, the outline as edits, the first macro request.
    void StartOnLoop() {
        Command(0, kLoop);
        const Texts vecSent = NaviRequests();
        // Three is the minimum: the clear, one block of outline and the macro request. A failed
        // ASSERT leaves this helper but not the calling test, which then continues.
        ASSERT_GE(vecSent.size(), 3u);
        EXPECT_EQ(vecSent.front(), "CLEAR");
        EXPECT_EQ(vecSent.back().substr(0, 6), "MACRO ");
        // The text "first 1" is seven characters long; the 1 tells the behaviour to read the
        // outline just sent.
        EXPECT_EQ(vecSent.back().substr(vecSent.back().size() - 7), "first 1");
        EXPECT_EQ(PlanStates(), (std::vector<int>{100}));
        EXPECT_EQ(EventId(), CEventMacroBeginMacroBhvr::m_nID);
        EXPECT_EQ(m_nResult, 0);
    }

    // Declared before the planner, so that the planner is destroyed first, while the service and
    // the parameters still exist.
    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    CMacroPlanner m_oPlanner;
    // Starts at a value that is neither 0 for a running plan nor 1 for a finished one.
    int m_nResult = -1;
};

TEST_F(MacroPlannerTest, IsRegisteredAsPlannerFour) {
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(ePLANNER_MACRO);
    ASSERT_NE(pfnFactory, nullptr);
    // The factory hands over ownership, so the pointer must be deleted here.
    std::unique_ptr<IPlanner> poPlanner(pfnFactory(ePLANNER_MACRO));
    EXPECT_NE(dynamic_cast<CMacroPlanner*>(poPlanner.get()), nullptr);
    EXPECT_EQ(poPlanner->GetID(), ePLANNER_MACRO);
    EXPECT_STREQ(poPlanner->GetName(), "MACRO");
}

TEST_F(MacroPlannerTest, KeysOfZeroGiveTheDefaults) {
    struct Case {
        // The same text goes into all three keys: "0" has to give three different defaults, while
        // "700" has to be taken as it is.
        const char* pcValue;
        int nDistance, nX, nY;
    } const kCases[] = {{"0", 1000, 550, 50}, {"700", 700, 700, 700}};
    for (const Case& c : kCases) {
        m_oParameters.AddParameter("MACRO_DISTANCE_OF_CLOSED_LOOP", c.pcValue);
        m_oParameters.AddParameter("ORIGIN_X_MM", c.pcValue);
        m_oParameters.AddParameter("ORIGIN_Y_MM", c.pcValue);
        // Initialize runs a second time on the same planner and has to read the changed keys
        // again.
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
        EXPECT_EQ(m_oPlanner.GetData()->nClosedLoopDistance, c.nDistance);
        EXPECT_EQ(m_oPlanner.GetData()->nOriginX, c.nX);
        EXPECT_EQ(m_oPlanner.GetData()->nOriginY, c.nY);
        EXPECT_EQ(m_oPlanner.GetData()->nDirection, 1);
        EXPECT_EQ(m_oPlanner.GetData()->nStartDirection, 4);
        EXPECT_EQ(EventId(), CEventMacroStop::m_nID);
    }
}

// Start, a periodic response, the first pass, the second at 90 degrees, the way home and the
// end with plan complete 6.
TEST_F(MacroPlannerTest, CleansTheAreaTwiceAndDrivesHome) {
    StartOnLoop();
    // Taken after the start, because setting up the area chooses the axis.
    const int nFirstAxis = m_oPlanner.GetData()->nSearchingAxis;

    Respond(eNAVIGATION_BEHAVIOR_MACRO, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kLoop);
    const Texts vecAgain = NaviRequests();
    ASSERT_EQ(vecAgain.size(), 1u);
    EXPECT_EQ(vecAgain[0].substr(vecAgain[0].size() - 7), "first 0") << "the request again, without the flag";

    // No unexplored cell is left, so region finding fails, the count goes from 0 to 1 and the
    // second pass starts within this one message.
    Respond(eNAVIGATION_BEHAVIOR_MACRO, eBEHAVIOR_STATUS_COMPLETE, kCleaned);
    Texts vecSecond = NaviRequests();
    ASSERT_GE(vecSecond.size(), 3u);
    EXPECT_EQ(vecSecond.front(), "CLEAR") << "the area again for the second pass";
    EXPECT_EQ(vecSecond.back().substr(0, 6), "MACRO ");
    EXPECT_EQ(m_oPlanner.GetData()->nNumOfRepeated, 1);
    EXPECT_NE(m_oPlanner.GetData()->nSearchingAxis, nFirstAxis) << "lanes turned by 90 degrees";

    // The same again takes the count from 1 to 2; completion then raises it to 3 and sends the
    // robot to the origin with its heading of 0.
    Respond(eNAVIGATION_BEHAVIOR_MACRO, eBEHAVIOR_STATUS_COMPLETE, kCleaned);
    EXPECT_EQ(NaviRequests(), (Texts{"PATH to (550, 50) heading 0"}));
    EXPECT_EQ(m_oPlanner.GetData()->nNumOfRepeated, 3);
    EXPECT_TRUE(PlanStates().empty());

    // Arrival runs the macro event once more, which sees the flag for the way home and completes
    // instead of sending a request.
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, kCleaned);
    EXPECT_TRUE(NaviRequests().empty());
    EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_MACROPLANENDING_COMPLETE}));
    EXPECT_EQ(EventId(), CEventMacroStop::m_nID);
    EXPECT_EQ(m_nResult, ePLANNER_RESULT_PLAN_OVER);
}

// A leftover part is reached with path following, then cleaned with the macro behaviour; a
// failed path following sends the planner back to region finding.
TEST_F(MacroPlannerTest, DrivesToLeftoverParts) {
    StartOnLoop();
    // The strip of unexplored cells at the right gives region finding a target, so the pass is not
    // counted as finished yet.
    Respond(eNAVIGATION_BEHAVIOR_MACRO, eBEHAVIOR_STATUS_COMPLETE, kLeftover);
    const Texts vecPath = NaviRequests();
    ASSERT_EQ(vecPath.size(), 1u);
    EXPECT_EQ(vecPath[0].substr(0, 5), "PATH ");
    EXPECT_NE(vecPath[0].find("heading 2147483647"), std::string::npos) << vecPath[0];
    EXPECT_EQ(EventId(), CEventMacroBeginPathFollowingBhvr::m_nID);

    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, kLeftover);
    EXPECT_EQ(NaviRequests().size(), 1u) << "the path again";
    // The map is unchanged, so the search that follows the failure finds the same strip and a new
    // path is sent.
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, kLeftover);
    EXPECT_EQ(EventId(), CEventMacroBeginPathFollowingBhvr::m_nID) << "region finding found the part again";
    // Discards that path, so that the next read holds the macro request alone.
    NaviRequests();
    // The robot is not on its way home, so arriving starts cleaning there rather than ending the
    // plan.
    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, kLeftover);
    const Texts vecMacro = NaviRequests();
    ASSERT_EQ(vecMacro.size(), 1u);
    EXPECT_EQ(vecMacro[0].substr(0, 6), "MACRO ");
    EXPECT_TRUE(PlanStates().empty());
}

TEST_F(MacroPlannerTest, RefusedAreasEndThePlanWithAnException) {
    struct Case {
        const char* pcName;
        // Each map fails for a different reason: nothing is covered; two columns of 100 mm give
        // 200 mm, which is not wider than the minimum; the robot in column 29 is about 2400 mm
        // from the origin, beyond 1.3 times the closed-loop distance.
        Rows vecRows;
    } const kCases[] = {
        {"no covered cells", {"???R"}},
        {"area 200 mm wide", {"..", "..", "..", "R."}},
        {"robot far from the origin", {"..............................", ".............................R"}},
    };
    for (const Case& c : kCases) {
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
        DrainAll();
        Command(0, c.vecRows);
        EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION})) << c.pcName;
        // Not even a clear may go out, since the set-up failed before the area was sent.
        EXPECT_TRUE(NaviRequests().empty()) << c.pcName;
        EXPECT_EQ(m_nResult, ePLANNER_RESULT_PLAN_OVER) << c.pcName;
    }
}

// The track closes within the closed-loop distance; up to 1.3 times it only when the cell
// halfway back to the origin is covered.
TEST_F(MacroPlannerTest, ClosedLoopDistance) {
    struct Case {
        // The robot's x, at the origin's y of 50, so the distance is nX - 550. With the default of
        // 1000 mm, 1550 is the last that closes by itself, and 1850 (1300 mm) the last that a
        // covered halfway cell can rescue.
        int nX;
        bool bHalfwayCovered;
        int nValid;
    } const kCases[] = {
        {1550, false, 1}, {1551, true, 1}, {1551, false, 0}, {1850, true, 1}, {1851, true, 0},
    };
    for (const Case& c : kCases) {
        MacroPlannerData* pstData = m_oPlanner.GetData();
        pstData->poGridMap->ClearMap();
        // Far wider than the 200 mm minimum, so the distance alone decides the cases in this loop.
        pstData->stRect = Rectangular_t{0, 2000, 500, 0};
        pstData->stNavigation.stRobotPose = XYThetaInt32_t{c.nX, 50, 0};
        // For 1551 this is 550 + 1001 / 2 = 1050 in integer division.
        const XYInt32_t stHalfway = {550 + (c.nX - 550) / 2, 50};
        pstData->poGridMap->SetCellValue(stHalfway, c.bHalfwayCovered ? 3 : 0);
        EXPECT_EQ(m_oPlanner.CheckValidForMacroAreaPoints(), c.nValid) << c.nX;
    }
    m_oPlanner.GetData()->stRect = Rectangular_t{0, 200, 500, 0};
    // On the origin the loop is closed, which leaves the width as the reason for refusal: exactly
    // 200 mm is too narrow.
    m_oPlanner.GetData()->stNavigation.stRobotPose = XYThetaInt32_t{550, 50, 0};
    EXPECT_EQ(m_oPlanner.CheckValidForMacroAreaPoints(), 0) << "200 mm wide";
}

TEST_F(MacroPlannerTest, OutlineGoesOutInBlocksOfFifty) {
    struct Case {
        int nCount;
        Texts vecEdits;
    } const kCases[] = {
        {120, {"EDIT 3 x50", "EDIT 3 x50", "EDIT 3 x20"}},
        {50, {"EDIT 3 x50"}},
        {0, {"EDIT 3 x0"}},
    };
    for (const Case& c : kCases) {
        // The same point repeated is enough, since the texts compare the cell value and the block
        // sizes, not the positions.
        std::vector<XYInt32_t> vecPoints(static_cast<size_t>(c.nCount), XYInt32_t{100, 100});
        m_oPlanner.MakeMapForMacroBehavior(vecPoints.data(), c.nCount);
        EXPECT_EQ(NaviRequests(), c.vecEdits) << c.nCount;
    }
}

TEST_F(MacroPlannerTest, ResumeAndBeginNeedAnArea) {
    for (int nType : {1, 2}) {
        // Starts each type from fresh data, so no area can be left from the round before.
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
        Command(nType, kLoop);
        EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION})) << nType;
        EXPECT_TRUE(NaviRequests().empty()) << "the navigation map is not cleared: " << nType;
        EXPECT_EQ(m_nResult, ePLANNER_RESULT_PLAN_OVER);
    }
}

TEST_F(MacroPlannerTest, BeginAndResumeReuseTheStoredArea) {
    StartOnLoop();
    const size_t nOutline = m_oPlanner.GetData()->vecMacroPoints.size();
    Command(1, kLoop);
    Texts vecSent = NaviRequests();
    ASSERT_GE(vecSent.size(), 3u);
    EXPECT_EQ(vecSent.front(), "CLEAR");
    // The clear and the macro request plus the outline in blocks of 50, rounded up: 120 points
    // would give 2 + 169 / 50 = 5 frames.
    EXPECT_EQ(vecSent.size(), 2 + (nOutline + 49) / 50);
    EXPECT_EQ(vecSent.back().substr(0, 6), "MACRO ");
    EXPECT_EQ(m_nResult, 0);

    // Resuming in the half-cleaned room drives to the middle of the reachable covered floor.
    Command(2, kLeftover);
    vecSent = NaviRequests();
    // A single frame also shows that resuming neither clears the navigation map nor sends the
    // outline again.
    ASSERT_EQ(vecSent.size(), 1u);
    EXPECT_EQ(vecSent[0].substr(0, 5), "PATH ");
    EXPECT_EQ(EventId(), CEventMacroBeginPathFollowingBhvr::m_nID);
}

TEST_F(MacroPlannerTest, OtherMessagesRunNothing) {
    StartOnLoop();
    // Neither a command transfer nor a behaviour response, so the handler must ignore it although
    // a plan is running.
    CLocalMessage oMessage(ePLANNINGSERVICE_PUBLISH_PLAN_STATUS, 0, nullptr, 0);
    EXPECT_EQ(m_oPlanner.OnMessageHandler(oMessage.Get()), 0);
    EXPECT_TRUE(NaviRequests().empty());
    Respond(eNAVIGATION_BEHAVIOR_STOP, eBEHAVIOR_STATUS_COMPLETE, kLoop);
    EXPECT_EQ(m_nResult, ePLANNER_RESULT_PLAN_OVER) << "the stop behaviour ends the plan";
    EXPECT_EQ(EventId(), CEventMacroStop::m_nID);
}

}  // namespace

// Calls the recovery steps directly, with the robot's pose written into the data. The order of the
// blocks matters, because the planner's failure count carries over from one to the next.
TEST_F(MacroPlannerTest, RecoveryStepsBringALostRobotBackIntoTheArea) {
    StartOnLoop();
    MacroPlannerData* d = m_oPlanner.GetData();
    ASSERT_NE(d, nullptr);
    // Inside the area's lanes: nothing to recover; the region search runs once more.
    d->stNavigation.stRobotPose = XYThetaInt32_t{550, 250, 0};
    EXPECT_EQ(m_oPlanner.CheckOutOfMacroPointsArea(), 0);
    // Counts as the first failure, which is still forgiven.
    m_oPlanner.ExceptionHandlerEndPFBhvr();
    EXPECT_NE(EventId(), CEventMacroStop::m_nID);
    EXPECT_TRUE(PlanStates().empty());

    // Far to the right of the area: the target becomes the nearest usable outline point.
    d->stNavigation.stRobotPose = XYThetaInt32_t{3050, 250, 0};
    d->stTargetPose = XYThetaInt32_t{};
    EXPECT_EQ(m_oPlanner.CheckOutOfMacroPointsArea(), 1);
    // The drawn room has 12 columns of 100 mm, so its right edge lies between 1100 and 1200; the y
    // range is the robot's own row, from 200 to 300.
    EXPECT_GE(d->stTargetPose.nXmm, 1000);
    EXPECT_LE(d->stTargetPose.nXmm, 1200);
    EXPECT_GE(d->stTargetPose.nYmm, 200);
    EXPECT_LT(d->stTargetPose.nYmm, 300);
    m_oPlanner.ExceptionHandlerEndPFBhvr();
    EXPECT_EQ(EventId(), CEventMacroBeginPathFollowingBhvr::m_nID);

    // Inside again, a second failure in a row ends the plan with the exception condition.
    d->stNavigation.stRobotPose = XYThetaInt32_t{550, 250, 0};
    // The recovery from outside in between has not reset the failure count, so this call ends the
    // plan.
    m_oPlanner.ExceptionHandlerEndPFBhvr();
    EXPECT_EQ(EventId(), CEventMacroStop::m_nID);
    EXPECT_EQ(PlanStates(), (std::vector<int>{ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION}));
}
