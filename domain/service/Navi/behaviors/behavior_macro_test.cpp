#include "Navi/behaviors/behavior_macro.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_zigzag.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "config/parameter_list.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace navi_test;

namespace {

constexpr int kLaneObject = 1552;

// Line following as the behaviour commands it.
struct Lane_t {
    int nX1, nY1, nX2, nY2;
    int nMode;
};

std::vector<Frame_t> Motions() {
    return MotionCommands();
}

void ExpectLane(const Frame_t& frame, const Lane_t& lane, int velocity = 300) {
    EXPECT_EQ(frame.nParam, eMOTION_LINE_FOLLOWING);
    EXPECT_EQ(frame.Word(0), velocity);
    EXPECT_EQ(frame.Word(4), lane.nX1);
    EXPECT_EQ(frame.Word(8), lane.nY1);
    EXPECT_EQ(frame.Word(12), lane.nX2);
    EXPECT_EQ(frame.Word(16), lane.nY2);
    EXPECT_EQ(frame.Word(20), 190);
    EXPECT_EQ(frame.Word(24), 100);
    EXPECT_EQ(frame.Word(28), 180);
    EXPECT_EQ(frame.Word(32), lane.nMode);
    EXPECT_EQ(frame.Word(36), 1);
    EXPECT_EQ(frame.Word(40), 0);
    EXPECT_EQ(frame.Word(44), 1);
    ASSERT_GE(frame.vecPayload.size(), 57u);
    EXPECT_EQ(frame.vecPayload[48], 1);
    EXPECT_EQ(frame.vecPayload[56], 0);
}

void ExpectOneLane(const Lane_t& lane, int velocity = 300) {
    const std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectLane(vecMotions[0], lane, velocity);
}

// The behaviour on its own, without a navigation map: no outline, so it cleans the bare
// rectangle by reference lines. "/Navi" runs on the test thread with parameters and a debug
// buffer that keeps the drawings.
class MacroTest : public CBehaviorFixture<CBehaviorMacro, eNAVIGATION_BEHAVIOR_MACRO> {
protected:
    static constexpr Rectangular_t kRect = {-1000, 1500, 2000, -2000};

    void SetUp() override {
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 16));
        CBehaviorFixture::SetUp();
    }
    void TearDown() override {
        CBehaviorFixture::TearDown();
        tl_poService = nullptr;
    }

    int Deliver() {
        std::vector<int> vecStatus;
        DeliverToNavi([&](AServiceMessage* m) { vecStatus.push_back(m_oBehavior.OnMessageHandler(m)); });
        EXPECT_EQ(vecStatus.size(), 1u);
        return vecStatus.empty() ? -100 : vecStatus.back();
    }
    int Request(int direction, int startDirection, Rectangular_t rect = kRect, bool first = true) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Macro(direction, startDirection, rect, first), 0);
        return Deliver();
    }
    int Sensor(int x, int y) {
        PublishSensor(MakeSensor(x, y));
        return Deliver();
    }
    int Report(int state) {
        PublishMotionState(eMOTION_LINE_FOLLOWING, state);
        return Deliver();
    }
    // Ends the running lane where the robot now stands.
    int EndLaneAt(int x, int y) {
        EXPECT_EQ(Report(eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        return Sensor(x, y);
    }
    std::vector<test_support::DebugRecord_t> Drawings() {
        return test_support::ReadDebugRecords("/Navi", "MB");
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
};

TEST_F(MacroTest, FirstLaneRunsThroughTheRobotInTheChosenSense) {
    struct Case {
        int nDirection;
        int nStartDirection;
        Lane_t stLane;
    };
    // Reference-line lanes end 1.5 cells before the side ahead, 2.5 cells before the side behind.
    const Case astCases[] = {
        {1, 1, {0, 0, 0, 1850, 3}},  {1, 2, {0, 0, 0, -1750, 2}}, {2, 1, {0, 0, 0, 1850, 2}},
        {2, 2, {0, 0, 0, -1750, 3}}, {3, 1, {0, 0, 1350, 0, 2}},  {3, 2, {0, 0, -750, 0, 3}},
        {4, 3, {0, 0, 1350, 0, 3}},  {4, 4, {0, 0, -750, 0, 2}},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nDirection << "/" << c.nStartDirection);
        EXPECT_EQ(Request(c.nDirection, c.nStartDirection), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(m_oBehavior.IsReferenceLineMode());
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
        ExpectOneLane(c.stLane);
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 0);
    }
    // Another start direction keeps the last sense.
    Request(1, 2);
    Request(1, 0);
    Sensor(0, 0);
    ExpectOneLane({0, 0, 0, -1750, 2});
}

// Robot at x 1000, right side at 1500: lanes at 1000, 1200 and one more at the margin, 1350.
TEST_F(MacroTest, LanesAdvanceToOneLastLaneAtTheMarginThenComplete) {
    Request(1, 1);
    EXPECT_EQ(Sensor(1000, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({1000, 0, 1000, 1850, 3});
    // While the lane runs nothing is sent.
    EXPECT_EQ(Report(eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1000, 900), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // A failed lane only ends the lane.
    EXPECT_EQ(Report(eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(1000, 1850), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({1200, 1850, 1200, -1750, 2});
    EXPECT_EQ(EndLaneAt(1200, -1750), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({1350, -1750, 1350, 1850, 3});
    EXPECT_EQ(m_oBehavior.GetReferenceLine(), 1350);
    EXPECT_EQ(EndLaneAt(1350, 1850), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());

    // The same towards -y, with lanes along x: 0, -200, ... down to bottom + 150.
    Request(4, 4, {-1000, 1500, 2000, -500});
    Sensor(0, 0);
    ExpectOneLane({0, 0, -750, 0, 2});
    EXPECT_EQ(EndLaneAt(-750, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({-750, -200, 1350, -200, 3});
    EXPECT_EQ(EndLaneAt(1350, -200), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({1350, -350, -750, -350, 2});
    EXPECT_EQ(EndLaneAt(-750, -350), eBEHAVIOR_STATUS_COMPLETE);
}

TEST_F(MacroTest, LeavingTheLaneOrTheAreaCompletes) {
    struct Case {
        const char* pcName;
        int nX, nY;
        int nStatus;
    };
    const Case astCases[] = {
        {"400 mm off the lane", 1400, 500, eBEHAVIOR_STATUS_RUNNING},
        {"401 mm off the lane", 1401, 500, eBEHAVIOR_STATUS_COMPLETE},
        {"401 mm off on the other side", 599, 500, eBEHAVIOR_STATUS_COMPLETE},
        {"three cells above the area", 1000, 2300, eBEHAVIOR_STATUS_RUNNING},
        {"beyond three cells above", 1000, 2301, eBEHAVIOR_STATUS_COMPLETE},
        {"beyond three cells below", 1000, -2301, eBEHAVIOR_STATUS_COMPLETE},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        Request(1, 1);
        Sensor(1000, 0);
        ExpectOneLane({1000, 0, 1000, 1850, 3});
        EXPECT_EQ(Sensor(c.nX, c.nY), c.nStatus);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(MacroTest, LaneIsDrawnAndClearedWhenTheRunEnds) {
    Drawings();
    Request(3, 1, {-1000, 1500, 2000, -2000});
    // The first lane would lie 100 mm before the top: it moves to the margin, 150 mm.
    Sensor(0, 1900);
    ExpectOneLane({0, 1850, 1350, 1850, 2});
    EXPECT_EQ(EndLaneAt(1350, 1900), eBEHAVIOR_STATUS_COMPLETE);
    const std::vector<test_support::DebugRecord_t> vecRecords = Drawings();
    const std::vector<uint8_t> vecLine =
        BytesOf(CMbDrawLine({0, 1850}, {1350, 1850}, kLaneObject, 10, 3, 0, 255, 0));
    const std::vector<uint8_t> vecClear = CRecordBytes().I32(kLaneObject).Get();
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strTag, "MBDRAWOBJ");
    EXPECT_EQ(vecRecords[0].vecPayload, vecLine);
    EXPECT_EQ(vecRecords[1].strTag, "MBCLEAROBJ");
    EXPECT_EQ(vecRecords[1].vecPayload, vecClear);
}

TEST_F(MacroTest, VelocityIsAParameterAndOtherMessagesKeepItRunning) {
    m_oBehavior.Finalize();
    m_oParameters.AddParameter("NAVI_ZZ_VELOCITY", "220");
    ASSERT_EQ(m_oBehavior.Initialize(), 0);
    EXPECT_EQ(m_oBehavior.GetID(), eNAVIGATION_BEHAVIOR_MACRO);
    EXPECT_STREQ(m_oBehavior.GetName(), "MACRO");
    Request(1, 1);
    Sensor(0, 0);
    ExpectOneLane({0, 0, 0, 1850, 3}, 220);
    PublishDasEvent(0x30, 1);
    EXPECT_EQ(Deliver(), eBEHAVIOR_STATUS_RUNNING);
    // A request frame too short for its record is read as zeros: no direction, no lanes.
    const char acShort[2] = {};
    CLocalMessage oShort(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_MACRO, acShort, 2);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oShort.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
}

// Cells of a test picture, rows top first, the lower-left cell at (0, 0): '.' covered, 'o' observed
// only, 's' door sill, '#' obstacle; ' ' is left alone.
void Paint(CGridMap* map, const std::vector<std::string>& rows) {
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const char cKind = rows[r][c];
            const int nValue = cKind == '.'   ? 0x03
                               : cKind == 'o' ? 0x01
                               : cKind == 's' ? 0x05
                               : cKind == '#' ? 0x09
                                              : -1;
            if (nValue >= 0)
                map->SetCellValue(XYInt32_t{c * 100 + 50, (nRows - 1 - r) * 100 + 50}, nValue);
        }
    }
}

// An area of 16 x 16 cells with its top-right corner cut out (x >= 1000 above y 1000), outlined
// by covered cells.
const std::vector<std::string> kNotchedArea = {
    "..........",       ".oooooooo.",       ".oooooooo.",       ".oooooooo.",
    ".oooooooo.",       ".oooooooo.......", ".oooooooooooooo.", ".oooooooooooooo.",
    ".oooooooooooooo.", ".oooooooooooooo.", ".oooooooooooooo.", ".oooooooooooooo.",
    ".oooooooooooooo.", ".oooooooooooooo.", ".oooooooooooooo.", "................",
};
constexpr Rectangular_t kAreaRect = {0, 1500, 1500, 0};

// The behaviour inside the manager, on the manager's navigation map: the planner's requests
// reach it as in "/Navi" and its end reaches "ResponseBehavior".
class MacroInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        DeliverToNavi(
            [this](AServiceMessage* m) { EXPECT_EQ(m_poManager->OnMessageHandler(m, m_astHoming), 0); });
    }
    void Request(int direction, int startDirection, bool first = true, Rectangular_t rect = kAreaRect) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        ASSERT_EQ(oPlanner.Macro(direction, startDirection, rect, first), 0);
        Deliver();
        ASSERT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_MACRO);
    }
    void Sensor(int x, int y) {
        PublishSensor(MakeSensor(x, y));
        Deliver();
    }
    void EndLaneAt(int x, int y) {
        PublishMotionState(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
        Deliver();
        Sensor(x, y);
    }
    // The run ended with COMPLETE: one response and the manager's stop.
    void ExpectCompleted() {
        const std::vector<Frame_t> vecResponses = Responses();
        ASSERT_EQ(vecResponses.size(), 1u);
        EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_MACRO);
        EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
        const std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
        EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
    }
    void ExpectRunning() { EXPECT_TRUE(Responses().empty()); }
    CBehaviorMacro* Macro() {
        return dynamic_cast<CBehaviorMacro*>(m_poManager->GetBehavior(eNAVIGATION_BEHAVIOR_MACRO));
    }
};

TEST_F(MacroInManagerTest, LanesEndBeforeTheOutlineAndGoRoundItsNotch) {
    Paint(m_poMap.get(), kNotchedArea);
    Request(2, 1);
    ASSERT_NE(Macro(), nullptr);
    EXPECT_FALSE(Macro()->IsReferenceLineMode());
    // The outline: 10 and 16 cells of the top and bottom rows, 2 on each of 13 side rows, 7 more
    // at the notch.
    EXPECT_EQ(Macro()->GetOutlinePointCount(), 10 + 16 + 2 * 13 + 8);
    Sensor(1200, 100);
    // Up to two cells before the notch, then down to two cells before the outside below the
    // bottom row, then up the full height left of the notch.
    ExpectOneLane({1200, 100, 1200, 900, 2});
    ExpectRunning();
    EndLaneAt(1200, 900);
    ExpectOneLane({1000, 900, 1000, 100, 3});
    EndLaneAt(1000, 100);
    ExpectOneLane({800, 100, 800, 1400, 2});
    ExpectRunning();

    // A new request without the first flag keeps the outline.
    Request(3, 1, false);
    EXPECT_EQ(Macro()->GetOutlinePointCount(), 60);
    EXPECT_FALSE(Macro()->IsReferenceLineMode());
    Sensor(500, 500);
    // Lanes along x: towards +x up to two cells before the band right of the area.
    ExpectOneLane({500, 500, 1400, 500, 2});
    // The robot driven on along its lane beyond three cells right of the area, off every row and
    // column of the outline.
    Sensor(1801, 500);
    ExpectCompleted();
}

TEST_F(MacroInManagerTest, ACoveredLaneCompletesAtOnce) {
    std::vector<std::string> vecArea = kNotchedArea;
    // Columns 11 to 13 covered from the notch down to the bottom row.
    for (size_t r = 5; r < vecArea.size(); ++r)
        vecArea[r].replace(11, 3, "...");
    Paint(m_poMap.get(), vecArea);
    Request(2, 1);
    Sensor(1200, 100);
    ExpectCompleted();
}

TEST_F(MacroInManagerTest, DoorSillsMakeTheAreaCarpetAtTheNextCheck) {
    std::vector<std::string> vecArea = kNotchedArea;
    vecArea[10].replace(2, 7, "sssssss");
    Paint(m_poMap.get(), vecArea);
    Request(2, 1);
    Sensor(1200, 100);
    ExpectOneLane({1200, 100, 1200, 900, 2});
    // The first check comes with the 501st packet.
    for (int i = 0; i < 499; ++i)
        Sensor(1200, 500);
    EXPECT_FALSE(Macro()->IsCarpet());
    Sensor(1200, 500);
    EXPECT_TRUE(Macro()->IsCarpet());
    EXPECT_EQ(Macro()->GetCellSize(), 300);
    EndLaneAt(1200, 900);
    ExpectOneLane({1000, 900, 1000, 200, 3});
    ExpectRunning();
}

TEST_F(MacroInManagerTest, NoCoveredCellsMeanReferenceLines) {
    Request(1, 1, true, {0, 1000, 1000, 0});
    EXPECT_EQ(Macro()->GetOutlinePointCount(), 0);
    EXPECT_TRUE(Macro()->IsReferenceLineMode());
    Sensor(500, 500);
    ExpectOneLane({500, 500, 500, 850, 3});
    ExpectRunning();
}

TEST_F(MacroInManagerTest, OutlineExtentOfARowOrColumn) {
    CBehaviorMacro* poMacro = Macro();
    ASSERT_NE(poMacro, nullptr);
    XYInt32_t astPoints[] = {{100, 0}, {40000, 200}, {35000, 200}, {38000, 200},
                             {300, 0}, {0, 500},     {0, -700}};
    struct Case {
        const char* pcName;
        int nLine;
        bool bRow;
        int nMin, nMax;
    };
    const Case astCases[] = {
        {"row without points", 100, true, -1, -1},
        {"two points", 0, true, 100, 300},
        // Three points far out are not clipped to 16 bits.
        {"three points beyond 32767", 200, true, 35000, 40000},
        {"one point", 40000, false, 200, 200},
        {"column", 0, false, -700, 500},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        int nMin = 7;
        int nMax = 7;
        if (c.bRow)
            poMacro->FindMinMaxOfXmmOnPolygonMacroArea(astPoints, 7, c.nLine, &nMin, &nMax);
        else
            poMacro->FindMinMaxOfYmmOnPolygonMacroArea(astPoints, 7, c.nLine, &nMin, &nMax);
        EXPECT_EQ(nMin, c.nMin);
        EXPECT_EQ(nMax, c.nMax);
    }
    int nMin = 7;
    int nMax = 7;
    poMacro->FindMinMaxOfXmmOnPolygonMacroArea(astPoints, 0, 0, &nMin, &nMax);
    EXPECT_EQ(nMin, 7);
    EXPECT_EQ(nMax, 7);
}

TEST_F(MacroInManagerTest, RobotInsideWhenItsCellLiesOnTheOutline) {
    Paint(m_poMap.get(), kNotchedArea);
    Request(2, 1);
    CBehaviorMacro* poMacro = Macro();
    std::vector<XYInt32_t> vecPoints(3000);
    int nCount = 0;
    poMacro->GetMacroAreaPoints(m_poMap.get(), kAreaRect, vecPoints.data(), 3000, &nCount);
    ASSERT_EQ(nCount, 60);
    struct Case {
        int nX, nY;
        int nOut;
    };
    const Case astCases[] = {
        {50, 550, 0},   {1550, 550, 0},  {1250, 1050, 0}, {750, 1550, 0},
        {1650, 550, 1}, {1250, 1150, 1}, {-50, 550, 1},   {550, -50, 1},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nX << "," << c.nY);
        EXPECT_EQ(poMacro->CheckOutOfRangeForMacroPointsArea(m_poMap.get(), kAreaRect, vecPoints.data(),
                                                             nCount, {c.nX, c.nY}),
                  c.nOut);
    }
    EXPECT_EQ(
        poMacro->CheckOutOfRangeForMacroPointsArea(m_poMap.get(), kAreaRect, vecPoints.data(), 0, {50, 550}),
        1);
}

TEST_F(MacroInManagerTest, DistanceToObstacleWalksCoveredCells) {
    Paint(m_poMap.get(), {"", "", "", "", "", "", "", "", "", "..o..#"});
    CBehaviorMacro* poMacro = Macro();
    struct Case {
        int nX, nDirection, nDistance;
    };
    const Case astCases[] = {
        {350, eZZ_DIRECTION_PLUS_X, 200}, {250, eZZ_DIRECTION_PLUS_X, -1}, {50, eZZ_DIRECTION_MINUS_X, -1},
        {350, eZZ_DIRECTION_PLUS_Y, -1},  {550, eZZ_DIRECTION_MINUS_Y, 0}, {350, 0, -1},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nX << "/" << c.nDirection);
        EXPECT_EQ(poMacro->CalculateDistanceToObstacle(m_poMap.get(), {c.nX, 50, 0}, c.nDirection),
                  c.nDistance);
    }
    EXPECT_EQ(poMacro->CalculateDistanceToObstacle(nullptr, {0, 0, 0}, eZZ_DIRECTION_PLUS_X), -1);
}

}  // namespace
