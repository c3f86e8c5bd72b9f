/*
 * Drives the sector zigzag through the same frames it gets in service and checks the status it
 * returns, the motion commands it sends, the cells it marks and its map-viewer records. A typical
 * case runs in a fixed order: a planner command arms the behaviour, a sensor record lays the first
 * lane, a motion report notes how the lane went, and the next sensor record decides whether
 * another lane follows. Sent motions and drawings are taken out when read, so a check sees what
 * came since the last read. Most cases use a navigation map with 100 mm cells; the last test runs
 * without one.
 */
#include "Navi/behaviors/behavior_sector_zigzag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "library/navi_map_cells.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "config/parameter_list.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace navi_test;

namespace {

constexpr int kNoStatus = NO_STATUS;
// Both object numbers repeat constants that the behaviour keeps private to its source file, so a
// change there has to be made here too.
constexpr int kLaneObject = 2130;
constexpr int kPointsObject = 2131;
// The rectangle of most tests: one map node, cells 0 to 900 in x and y.
constexpr Rectangular_t kRect = {0, 1000, 1000, 0};

// Line following as the behaviour commands it.
struct Lane_t {
    // Ends of the line in mm, start first. A lane along y has equal x values, a lane along x equal
    // y values.
    int nX1, nY1, nX2, nY2;
    // The wider margin of 170 lies on the side the lanes advance to. With main direction +x, a run
    // towards +y has that side on its right, giving 170, 100 and mode 3; the run back towards -y
    // has it on its left, giving 100, 170 and mode 2.
    int nRightMargin, nLeftMargin, nMode;
};

// Reading takes the commands out: a second call gives only what was sent in between. Several tests
// call it just to drop the lane that was sent so far.
std::vector<Frame_t> Motions() {
    return MotionCommands();
}

// Word() takes byte offsets into the payload, so the 32-bit fields lie four apart. The defaults
// fit an ordinary lane; approach is 0 after a heading exception, and velocity differs when the
// parameter sets it.
void ExpectLane(const Frame_t& frame, const Lane_t& lane, int approach = 1, int velocity = 300) {
    EXPECT_EQ(frame.nParam, eMOTION_LINE_FOLLOWING);
    EXPECT_EQ(frame.Word(0), velocity);
    EXPECT_EQ(frame.Word(4), lane.nX1);
    EXPECT_EQ(frame.Word(8), lane.nY1);
    EXPECT_EQ(frame.Word(12), lane.nX2);
    EXPECT_EQ(frame.Word(16), lane.nY2);
    EXPECT_EQ(frame.Word(20), lane.nRightMargin);
    EXPECT_EQ(frame.Word(24), lane.nLeftMargin);
    EXPECT_EQ(frame.Word(28), 140);  // heading threshold
    EXPECT_EQ(frame.Word(32), lane.nMode);
    EXPECT_EQ(frame.Word(36), 1);
    EXPECT_EQ(frame.Word(40), 0);  // no time-out
    EXPECT_EQ(frame.Word(44), approach);
    // Byte 56 is the last one read, hence at least 57 bytes. The assertion leaves this helper
    // before the indexing below could run past the payload.
    ASSERT_GE(frame.vecPayload.size(), 57u);
    EXPECT_EQ(frame.vecPayload[48], 0);  // side choice
    EXPECT_EQ(frame.vecPayload[56], 1);
}

// The one lane a step is expected to send.
void ExpectOneLane(const Lane_t& lane, int approach = 1, int velocity = 300) {
    // Takes the pending motions out, so a following check for no motion covers just the later
    // steps. The size assertion also keeps the access to element 0 valid.
    const std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectLane(vecMotions[0], lane, approach, velocity);
}

// Senders of the frames a behaviour receives; each hands the frame to `behavior` and gives its
// status.
int Deliver(IBehavior* behavior) {
    return DeliverOne(behavior);
}
// The parameters are ordered for the tests, which nearly always leave out the last two; the
// planner's call wants longDir ahead of mainDir. Each is a plain int, so the compiler would not
// notice a swap.
int Command(IBehavior* behavior, Rectangular_t rect, int mainDir, int startDir = 0, int longDir = 1) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    EXPECT_EQ(oPlanner.SectorZigzag(rect, longDir, mainDir, startDir), 0);
    return Deliver(behavior);
}
// One record is one step of the behaviour: NONE while a lane runs, RUNNING when one was started,
// COMPLETE at the end.
int Sensor(IBehavior* behavior, int x, int y) {
    PublishSensor(MakeSensor(x, y, 0));
    return Deliver(behavior);
}
// A report is just recorded and answered with RUNNING. What follows from it shows in the status of
// the next sensor record.
int Report(IBehavior* behavior, int motion, int state) {
    PublishMotionState(motion, state);
    return Deliver(behavior);
}

// The behaviour as the manager's table made it, on the manager's navigation map, with "/Navi"
// on the test thread for its parameters and a debug buffer that keeps the drawings.
class SectorZigzagTest : public CBehaviorManagerFixture {
protected:
    // The service is open with its parameter list before the base set-up runs, and the behaviour
    // can be looked up only after it, since the manager comes from there. A failed assertion here
    // makes the framework skip the test body.
    void SetUp() override {
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 18));
        CBehaviorManagerFixture::SetUp();
        m_poBehavior = m_poManager->GetBehavior(eNAVIGATION_BEHAVIOR_SZZ);
        ASSERT_NE(m_poBehavior, nullptr);
    }
    // Goes in the reverse order of the set-up: the base part is taken down while the service is
    // still in place, then the pointer to it is cleared.
    void TearDown() override {
        CBehaviorManagerFixture::TearDown();
        tl_poService = nullptr;
    }

    // The leading :: is needed in these three wrappers: inside the class the plain name finds the
    // member, which hides the free function and takes no behaviour.
    int Command(Rectangular_t rect, int mainDir, int startDir = 0, int longDir = 1) {
        return ::Command(m_poBehavior, rect, mainDir, startDir, longDir);
    }
    int Sensor(int x, int y) { return ::Sensor(m_poBehavior, x, y); }
    int Report(int motion, int state) { return ::Report(m_poBehavior, motion, state); }
    // A lane motion that ended normally with the robot at (x, y); the status of the next record.
    int LaneEnded(int x, int y, int state = eMOTION_STATE_COMPLETE) {
        // The end of the motion alone starts nothing; the lane is judged with the pose of the
        // record that follows.
        EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, state), eBEHAVIOR_STATUS_RUNNING);
        return Sensor(x, y);
    }
    void Fill(Rectangular_t rect, int value) {
        m_poMap->FillRectangle(rect, value, CGridMap::eGRIDMAP_OPERATOR_SET);
    }
    // The cells of a line of cells from (x, y) in steps of 100 mm.
    void SetCells(int x, int y, int dx, int dy, const std::string& cells) {
        // The first character goes to (x, y) itself. '.' is covered, '#' an obstacle, 'b' a bump
        // mark and '1' merely observed; any other character, by custom '?', leaves the cell
        // unexplored.
        for (size_t i = 0; i < cells.size(); ++i) {
            const int nValue = cells[i] == '.'   ? eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED
                               : cells[i] == '#' ? eNAVI_CELL_PSD | eNAVI_CELL_OBSERVED
                               : cells[i] == 'b' ? eNAVI_CELL_BUMP | eNAVI_CELL_OBSERVED
                               : cells[i] == '1' ? eNAVI_CELL_OBSERVED
                                                 : eNAVI_CELL_UNEXPLORED;
            // Signed before the multiplication: with a size_t index, a step of -100 would be
            // converted to a huge unsigned number.
            const int i32 = static_cast<int>(i);
            m_poMap->SetCellValue(XYInt32_t{x + i32 * dx, y + i32 * dy}, nValue);
        }
    }
    // Map-viewer records written since the last call: tag and payload.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Drawings() {
        // Records come in the order they were written, which the tests rely on when they index
        // them. Reading takes them out, so a call with the result dropped clears what came before.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> vecRecords;
        for (test_support::DebugRecord_t& stRecord : test_support::ReadDebugRecords("/Navi", "MB"))
            vecRecords.emplace_back(std::move(stRecord.strTag), std::move(stRecord.vecPayload));
        return vecRecords;
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    // Borrowed from the manager; the tests do not delete it.
    IBehavior* m_poBehavior = nullptr;
};

TEST_F(SectorZigzagTest, FirstLanePassesThroughTheRobotTowardsTheMoreUnexploredSide) {
    struct Case {
        const char* pcName;
        int nMainDir;
        int nX, nY;           // the robot
        std::string strUp;    // cells of the lane beyond the robot, towards +x or +y ('?' unexplored)
        std::string strDown;  // cells from the robot towards -x or -y
        Lane_t stLane;
    };
    // Lanes along y (main direction 1 or 2) at the robot's x, along x (3 or 4) at its y.
    const std::vector<Case> vecCases = {
        {"no unexplored cell: towards the farther edge +y",
         1,
         350,
         400,
         "",
         "",
         {350, 400, 350, 1000, 170, 100, 3}},
        {"no unexplored cell: towards the farther edge -y",
         1,
         350,
         600,
         "",
         "",
         {350, 600, 350, 0, 100, 170, 2}},
        {"equal distances: +y", 2, 350, 500, "", "", {350, 500, 350, 1000, 100, 170, 2}},
        {"no unexplored cell: -x", 3, 600, 350, "", "", {600, 350, 0, 350, 170, 100, 3}},
        {"no unexplored cell: +x", 4, 400, 350, "", "", {400, 350, 1000, 350, 170, 100, 3}},
        {"more unexplored below", 1, 350, 350, ".??", ".???", {350, 350, 350, 0, 100, 170, 2}},
        {"more unexplored above", 2, 350, 350, ".???", ".??", {350, 350, 350, 1000, 100, 170, 2}},
        {"equal counts: the positive sense", 1, 350, 350, ".??", ".??", {350, 350, 350, 1000, 170, 100, 3}},
        // Alone, the robot's cell would send the lane towards the farther edge, -y.
        {"the robot's own cell counts on both sides",
         1,
         350,
         650,
         "?",
         "?",
         {350, 650, 350, 1000, 170, 100, 3}},
        {"the robot's own cell and one below", 1, 350, 650, "?", "??", {350, 650, 350, 0, 100, 170, 2}},
        {"three obstacles hide what lies behind them",
         1,
         350,
         750,
         ".?",
         ".###??",
         {350, 750, 350, 1000, 170, 100, 3}},
        {"two obstacles do not", 1, 350, 750, ".?", ".##??", {350, 750, 350, 0, 100, 170, 2}},
        {"an unexplored cell restarts the obstacle run",
         1,
         350,
         850,
         ".?",
         ".##?#??",
         {350, 850, 350, 0, 100, 170, 2}},
        {"bump marks are no obstacle", 1, 350, 750, ".?", ".bbb??", {350, 750, 350, 0, 100, 170, 2}},
        {"observed only is unexplored", 3, 350, 350, ".11", ".1", {350, 350, 1000, 350, 100, 170, 2}},
        {"more unexplored left", 3, 350, 350, ".?", ".??", {350, 350, 0, 350, 170, 100, 3}},
        {"more unexplored right", 4, 350, 350, ".???", ".??", {350, 350, 1000, 350, 170, 100, 3}},
        {"more unexplored left, main -y", 4, 350, 350, ".?", ".??", {350, 350, 0, 350, 100, 170, 2}},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        // Map and behaviour are shared by the cases of the loop. Clearing removes the marks of the
        // case before, and the new command makes the next record lay a first lane again.
        m_poMap->ClearMap();
        // With both strings empty the map stays cleared, so neither side has a cell to count and
        // the distance to the edges decides.
        if (!c.strUp.empty() || !c.strDown.empty()) {
            // Ends at 999 to stay within the cells 0 to 900; the coordinate 1000 belongs to the
            // next cell.
            Fill({0, 999, 999, 0}, eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
            const bool bAlongY = c.nMainDir <= 2;
            // Both strings begin with the robot's own cell, which is therefore written twice.
            // Their first characters have to agree, or the second call changes what the first one
            // set.
            SetCells(c.nX, c.nY, bAlongY ? 0 : 100, bAlongY ? 100 : 0, c.strUp);
            SetCells(c.nX, c.nY, bAlongY ? 0 : -100, bAlongY ? -100 : 0, c.strDown);
        }
        // The start direction of the command is not used: the map decides.
        EXPECT_EQ(Command(kRect, c.nMainDir, 1), eBEHAVIOR_STATUS_RUNNING);
        // The command only arms the start: a lane needs the robot's position, which comes with the
        // next record.
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(c.nX, c.nY), eBEHAVIOR_STATUS_RUNNING);
        ExpectOneLane(c.stLane);
        EXPECT_EQ(m_poBehavior->GetRobotPose()->nXmm, c.nX);
        EXPECT_EQ(m_poBehavior->GetRobotPose()->nYmm, c.nY);
        // While the lane runs, nothing more is sent.
        EXPECT_EQ(Sensor(c.nX, c.nY), eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
    }
}

// Lanes lie 200 mm apart, starting at the robot. From 150 in a positive direction the fifth is at
// 950 and the next would be at 1150, beyond 1000; from 850 in a negative one the fifth is at 50
// and the next at -150.
TEST_F(SectorZigzagTest, LanesAdvanceInTheMainDirectionUntilTheFarEdge) {
    struct Case {
        int nMainDir;
        std::vector<int> vecLines;  // lines of the lanes driven
    };
    const Case astCases[] = {
        {1, {150, 350, 550, 750, 950}},
        {2, {850, 650, 450, 250, 50}},
        {3, {150, 350, 550, 750, 950}},
        {4, {850, 650, 450, 250, 50}},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nMainDir);
        const bool bAlongY = c.nMainDir <= 2;
        Command(kRect, c.nMainDir);
        // The robot on the line `line` at `along` on it.
        auto At = [&](int line, int along) {
            return bAlongY ? XYInt32_t{line, along} : XYInt32_t{along, line};
        };
        // The odd direction codes 1 and 3 advance in the positive sense, the even ones 2 and 4 in
        // the negative.
        const int nSpacing = c.nMainDir % 2 == 1 ? 200 : -200;
        // Each lane ends at the edge it ran to; the next one runs back to the other edge.
        int nAlong = 200;
        for (const int nLine : c.vecLines) {
            SCOPED_TRACE(nLine);
            if (nLine == c.vecLines.front()) {
                EXPECT_EQ(Sensor(At(nLine, nAlong).nXmm, At(nLine, nAlong).nYmm), eBEHAVIOR_STATUS_RUNNING);
            } else {
                // The robot still stands on the lane it has just finished, one spacing from the
                // new one. That is within the 255 mm allowed between the robot and its next lane.
                const XYInt32_t stEnd = At(nLine - nSpacing, nAlong);
                EXPECT_EQ(LaneEnded(stEnd.nXmm, stEnd.nYmm), eBEHAVIOR_STATUS_RUNNING);
            }
            const std::vector<Frame_t> vecMotions = Motions();
            ASSERT_EQ(vecMotions.size(), 1u);
            // Nothing is marked in the map here, so each lane runs to the farther edge: from 200
            // to 1000, from 990 to 0, from 10 to 1000 again.
            const int nEnd = nAlong < 500 ? 1000 : 0;
            // The same line at both ends shows that the lane runs parallel to the axis, even where
            // the robot is 200 mm beside it.
            EXPECT_EQ(vecMotions[0].Word(bAlongY ? 4 : 8), nLine);
            EXPECT_EQ(vecMotions[0].Word(bAlongY ? 12 : 16), nLine);
            EXPECT_EQ(vecMotions[0].Word(bAlongY ? 8 : 4), nAlong);
            EXPECT_EQ(vecMotions[0].Word(bAlongY ? 16 : 12), nEnd);
            // Stops 10 mm short of the edge, which keeps the robot inside the rectangle and makes
            // the opposite edge the farther one for the next lane.
            nAlong = nEnd == 1000 ? 990 : 10;
        }
        // The next lane lies beyond the rectangle: the end, without a motion.
        const XYInt32_t stLast = At(c.vecLines.back(), nAlong);
        EXPECT_EQ(LaneEnded(stLast.nXmm, stLast.nYmm), eBEHAVIOR_STATUS_COMPLETE);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(SectorZigzagTest, NextLaneOnTheFarEdgeIsStillDriven) {
    struct Case {
        int nMainDir;
        // The order is left, right, top, bottom; the symmetric kRect does not show it. {0, 700,
        // 1000, 0} ends at x = 700, so a lane on 700 is still driven, while with 699 it lies
        // outside.
        Rectangular_t stRect;
        bool bDriven;
    };
    // The first lane at 500, the next at 700 (300 for the negative directions).
    const Case astCases[] = {
        {1, {0, 700, 1000, 0}, true},     {1, {0, 699, 1000, 0}, false},    {2, {300, 1000, 1000, 0}, true},
        {2, {301, 1000, 1000, 0}, false}, {3, {0, 1000, 700, 0}, true},     {3, {0, 1000, 699, 0}, false},
        {4, {0, 1000, 1000, 300}, true},  {4, {0, 1000, 1000, 301}, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message()
                     << c.nMainDir << ", " << c.stRect.nLeftXmm << ".." << c.stRect.nRightXmm);
        Command(c.stRect, c.nMainDir);
        Sensor(500, 500);
        ASSERT_EQ(Motions().size(), 1u);
        const int nNext = c.nMainDir % 2 == 1 ? 500 + 100 : 500 - 100;  // within 255 mm of the next lane
        const bool bAlongY = c.nMainDir <= 2;
        // The robot is moved 100 mm towards the next lane, so neither its distance nor its own
        // position ends the behaviour. What remains to decide is whether the lane lies in the
        // rectangle.
        EXPECT_EQ(LaneEnded(bAlongY ? nNext : 500, bAlongY ? 500 : nNext),
                  c.bDriven ? eBEHAVIOR_STATUS_RUNNING : eBEHAVIOR_STATUS_COMPLETE);
        EXPECT_EQ(Motions().size(), c.bDriven ? 1u : 0u);
    }
}

// The limit is 255 mm inclusive: from x = 95 the lane at 350 is exactly 255 away and is driven,
// from 94 it is 256 away. In the second case the robot's cell is marked as a filled obstacle.
TEST_F(SectorZigzagTest, LaneEndingTooFarFromTheNextLaneEndsAndMarksTheCell) {
    for (const int nX : {95, 94}) {
        SCOPED_TRACE(nX);
        // Both positions fall into the same cell, so a mark left by one pass would show in the
        // check of the other.
        m_poMap->ClearMap();
        Command(kRect, 1);
        Sensor(150, 500);
        ASSERT_EQ(Motions().size(), 1u);
        // The next lane lies at x = 350.
        if (nX == 95) {
            EXPECT_EQ(LaneEnded(nX, 800), eBEHAVIOR_STATUS_RUNNING);
            ExpectOneLane({350, 800, 350, 0, 100, 170, 2});
            EXPECT_EQ(m_poMap->GetCellValue(XYInt32_t{nX, 800}), 0);
        } else {
            EXPECT_EQ(LaneEnded(nX, 800), eBEHAVIOR_STATUS_COMPLETE);
            EXPECT_TRUE(Motions().empty());
            EXPECT_EQ(m_poMap->GetCellValue(XYInt32_t{nX, 800}), eNAVI_CELL_FILLED_OBSTACLE);
        }
    }
}

TEST_F(SectorZigzagTest, CoveredLaneAndTheTwoLinesBeyondItEndTheBehaviour) {
    struct Case {
        const char* pcName;
        int nMainDir;
        std::string strLine;  // cells of each judged line, from the robot's end (900) to 0
        bool bEnded;
    };
    const std::vector<Case> vecCases = {
        {"covered", 1, "..........", true},
        {"covered, negative main direction", 2, "..........", true},
        {"covered along x", 3, "..........", true},
        {"covered along x, negative", 4, "..........", true},
        {"one unexplored cell", 1, "....?.....", false},
        {"one unexplored cell along x", 3, "....?.....", false},
        {"obstacles as many as the other cells", 1, "#####?????", true},
        {"obstacles as many along x", 4, "#####?????", true},
        {"fewer obstacles", 2, "####??????", false},
        {"nothing but obstacles", 1, "##########", false},
        {"bump marks are no obstacle along y", 1, "bbbbb?????", false},
        {"bump marks are obstacles along x", 3, "bbbbb?????", true},
        {"covered and obstacles", 3, "..#..#..#.", true},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        m_poMap->ClearMap();
        Fill({0, 999, 999, 0}, eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
        const bool bAlongY = c.nMainDir <= 2;
        const bool bPositive = c.nMainDir % 2 == 1;
        // First lane at 150 (850 negative), next at 350 (650); judged lines 350, 555, 655 (650,
        // 440, 340): the cells 300, 500 and 600 (600, 400, 300).
        const int nFirst = bPositive ? 150 : 850;
        // The lines beyond follow from the 200 mm spacing plus 5 mm in a positive direction, 10 mm
        // in a negative one, and one more cell for the last: 350 + 205 = 555 and 350 + 305 = 655,
        // or 650 - 210 = 440 and 650 - 310 = 340.
        const int nNext = bPositive ? 350 : 650;
        // The lane runs from the robot near the top (right) edge to 0.
        for (const int nLine : bPositive ? std::vector<int>{350, 555, 655} : std::vector<int>{650, 440, 340})
            SetCells(bAlongY ? nLine : 900, bAlongY ? 900 : nLine, bAlongY ? 0 : -100, bAlongY ? -100 : 0,
                     c.strLine);
        Command(kRect, c.nMainDir);
        Sensor(bAlongY ? nFirst : 200, bAlongY ? 200 : nFirst);
        // The first lane is sent even where its own line and those beyond it are covered; that
        // test applies from the second lane on.
        ASSERT_EQ(Motions().size(), 1u);
        // Ending at 990 makes the next lane span 990 to 0, so the judged walk meets exactly the
        // ten cells of the string.
        EXPECT_EQ(LaneEnded(bAlongY ? nFirst : 990, bAlongY ? 990 : nFirst),
                  c.bEnded ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING);
        const std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), c.bEnded ? 0u : 1u);
        if (!c.bEnded) {
            EXPECT_EQ(vecMotions[0].Word(bAlongY ? 4 : 8), nNext);
        }
    }
}

TEST_F(SectorZigzagTest, RobotsEndOfTheLaneIsJudgedAlongYOnly) {
    // The lane runs from the robot at 1000 (on the top or right edge) down to 0. The cell at 1000
    // on each judged line holds a bump mark, neither covered nor an obstacle along y; all
    // others are covered.
    for (const int nMainDir : {1, 3}) {
        SCOPED_TRACE(nMainDir);
        const bool bAlongY = nMainDir == 1;
        m_poMap->ClearMap();
        // Reaches to 1099 here, because the cell that starts at 1000 has to exist and be covered
        // too.
        Fill({0, 1099, 1099, 0}, eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED);
        for (const int nLine : {350, 555, 655})
            SetCells(bAlongY ? nLine : 1000, bAlongY ? 1000 : nLine, 0, 0, "b");
        Command(kRect, nMainDir);
        Sensor(bAlongY ? 150 : 500, bAlongY ? 500 : 150);
        ASSERT_EQ(Motions().size(), 1u);
        // Along y the walk goes from 0 up to and including 1000: eleven cells, ten covered and no
        // obstacle, so the line is not done and the lane is driven. Along x it stops before 1000,
        // finds ten cells, all covered, and the behaviour ends.
        EXPECT_EQ(LaneEnded(bAlongY ? 150 : 1000, bAlongY ? 1000 : 150),
                  bAlongY ? eBEHAVIOR_STATUS_RUNNING : eBEHAVIOR_STATUS_COMPLETE);
        EXPECT_EQ(Motions().size(), bAlongY ? 1u : 0u);
    }
}

TEST_F(SectorZigzagTest, AnyMotionStateOfSevenOrMoreLaysTheNextLane) {
    // Steps through the enumeration by number, so the states between the two bounds have to be
    // consecutive.
    for (int nState = eMOTION_STATE_RUNNING; nState <= eMOTION_STATE_LINE_END_PASSED; ++nState) {
        SCOPED_TRACE(nState);
        Command(kRect, 1);
        Sensor(150, 500);
        ASSERT_EQ(Motions().size(), 1u);
        EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, nState), eBEHAVIOR_STATUS_RUNNING);
        // Below COMPLETE the lane motion is still under way: the record starts nothing and gives
        // NONE. From COMPLETE on, exceptions included, the lane is over and the next one at 350 is
        // laid.
        if (nState < eMOTION_STATE_COMPLETE) {
            EXPECT_EQ(Sensor(150, 500), eBEHAVIOR_STATUS_NONE);
            EXPECT_TRUE(Motions().empty());
            continue;
        }
        EXPECT_EQ(Sensor(150, 500), eBEHAVIOR_STATUS_RUNNING);
        const std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        EXPECT_EQ(vecMotions[0].Word(4), 350);
        // After a heading exception the motion is not to approach the line on its own.
        EXPECT_EQ(vecMotions[0].Word(44), nState == eMOTION_STATE_EXCEPTION_HEADING ? 0 : 1);
    }
}

// After bumping, cliff or door-sill motion the behaviour ends once the robot is more than 170 mm
// off its lane: 170 goes on, 171 ends. Wheel drop and wall following do not end it at 171.
TEST_F(SectorZigzagTest, EmergencyMotionAfterTheLaneEndsOnlyFarFromTheLane) {
    struct Case {
        int nMotion;
        int nOff;  // the robot's distance from its lane afterwards
        bool bEnded;
    };
    const Case astCases[] = {
        {eMOTION_BUMPING, 170, false}, {eMOTION_BUMPING, 171, true},     {eMOTION_CLIFF, 171, true},
        {eMOTION_DOORSILL, 171, true}, {eMOTION_WHEEL_DROP, 171, false}, {eMOTION_WALL_FOLLOWING, 171, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.nMotion << ", " << c.nOff << " mm");
        Command(kRect, 1);
        Sensor(500, 500);
        ASSERT_EQ(Motions().size(), 1u);
        // The lane motion has to be reported first. The emergency motion then follows directly
        // upon it, which is the condition for the 170 mm limit.
        Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_RUNNING);
        Report(c.nMotion, eMOTION_STATE_RUNNING);
        EXPECT_EQ(Sensor(500 - c.nOff, 500), c.bEnded ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
        // Only right after the lane motion: the next report moves the lane motion out of "previous".
        if (!c.bEnded)
            continue;
        Command(kRect, 1);
        Sensor(500, 500);
        Motions();
        Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_RUNNING);
        Report(c.nMotion, eMOTION_STATE_RUNNING);
        Report(c.nMotion, eMOTION_STATE_RUNNING);
        // The same distance no longer ends the behaviour, as the previous motion is now the
        // emergency motion itself.
        EXPECT_EQ(Sensor(500 - c.nOff, 500), eBEHAVIOR_STATUS_NONE);
    }
}

// The rectangle is widened by 50 mm, with the low edge inclusive and the high one exclusive: -50
// and 1049 are inside, -51 and 1050 outside. Apart from that, the robot may be up to 400 mm off
// its lane at 500, so 900 and 100 go on while 901 and 99 end.
TEST_F(SectorZigzagTest, RobotLeavingTheRectangleOrItsLaneEnds) {
    struct Case {
        int nMainDir;
        int nX, nY;
        bool bEnded;
    };
    // Lanes along x (main direction 3) for positions across x, along y (1) for positions across y.
    const Case astCases[] = {
        {3, -50, 500, false}, {3, -51, 500, true}, {3, 1049, 500, false}, {3, 1050, 500, true},
        {1, 500, -50, false}, {1, 500, -51, true}, {1, 500, 1049, false}, {1, 500, 1050, true},
        {1, 900, 500, false}, {1, 901, 500, true}, {4, 500, 100, false},  {4, 500, 99, true},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nMainDir << " at (" << c.nX << ", " << c.nY << ")");
        Command(kRect, c.nMainDir);
        Sensor(500, 500);
        ASSERT_EQ(Motions().size(), 1u);
        // Drops the records of the lane just drawn, so that those checked below come from the end
        // alone.
        Drawings();
        EXPECT_EQ(Sensor(c.nX, c.nY), c.bEnded ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
        if (c.bEnded) {
            // The lane and the judged points leave the map viewer.
            const auto vecDrawings = Drawings();
            ASSERT_EQ(vecDrawings.size(), 2u);
            EXPECT_EQ(vecDrawings[0].first, "MBCLEAROBJ");
            EXPECT_EQ(vecDrawings[0].second, CRecordBytes().I32(kLaneObject).Get());
            EXPECT_EQ(vecDrawings[1].first, "MBCLEAROBJ");
            EXPECT_EQ(vecDrawings[1].second, CRecordBytes().I32(kPointsObject).Get());
        }
    }
}

TEST_F(SectorZigzagTest, DrawsTheLaneAndTheEndsOfEachJudgedLine) {
    Command(kRect, 1);
    Sensor(150, 500);
    Motions();
    auto vecDrawings = Drawings();
    // There are no point records yet: the first lane is drawn without being judged as covered.
    ASSERT_EQ(vecDrawings.size(), 2u);
    EXPECT_EQ(vecDrawings[0].first, "MBCLEAROBJ");
    EXPECT_EQ(vecDrawings[0].second, CRecordBytes().I32(kLaneObject).Get());
    EXPECT_EQ(vecDrawings[1].first, "MBDRAWOBJ");
    EXPECT_EQ(vecDrawings[1].second,
              BytesOf(CMbDrawLine({150, 500}, {150, 1000}, kLaneObject, 10, 3, 0, 255, 0)));

    // The next lane: its own line is judged (not covered, so the lines beyond are not), then drawn.
    LaneEnded(150, 990);
    ExpectOneLane({350, 990, 350, 0, 100, 170, 2});
    vecDrawings = Drawings();
    // One judged line gives three records, a clear and its two end points; the lane adds a clear
    // and a line. Had the first line been done, the lines beyond it would have added three records
    // each.
    ASSERT_EQ(vecDrawings.size(), 5u);
    EXPECT_EQ(vecDrawings[0].first, "MBCLEAROBJ");
    EXPECT_EQ(vecDrawings[0].second, CRecordBytes().I32(kPointsObject).Get());
    const XYInt32_t stStart = {350, 990};
    const XYInt32_t stEnd = {350, 0};
    EXPECT_EQ(vecDrawings[1].first, "MBDRAWOBJ");
    EXPECT_EQ(vecDrawings[1].second, BytesOf(CMbDrawPoint(&stStart, 1, kPointsObject, 70, 222, 184, 135)));
    EXPECT_EQ(vecDrawings[2].second, BytesOf(CMbDrawPoint(&stEnd, 1, kPointsObject, 70, 222, 184, 135)));
    EXPECT_EQ(vecDrawings[3].second, CRecordBytes().I32(kLaneObject).Get());
    EXPECT_EQ(vecDrawings[4].second, BytesOf(CMbDrawLine(stStart, stEnd, kLaneObject, 10, 3, 0, 255, 0)));
}

TEST_F(SectorZigzagTest, ANewCommandStartsAfresh) {
    Command(kRect, 1);
    Sensor(150, 500);
    Motions();
    LaneEnded(150, 990);
    ExpectOneLane({350, 990, 350, 0, 100, 170, 2});
    // A command while a lane runs: the next record lays the first lane through the robot again.
    EXPECT_EQ(Command({0, 1000, 1000, 0}, 3), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(350, 600), eBEHAVIOR_STATUS_RUNNING);
    // The lane lies at the robot's y = 600 and not a spacing beyond the old one. From x = 350 the
    // farther edge is 1000, and with the advance towards +y on the left the wider margin is the
    // left one.
    ExpectOneLane({350, 600, 1000, 600, 100, 170, 2});
}

// Other direction codes have the sign 0 and no lane axis, so the first record already ends the
// behaviour, even with a valid start direction.
TEST_F(SectorZigzagTest, WithoutAMainDirectionNoLaneIsDriven) {
    for (const int nMainDir : {0, 5, -1}) {
        SCOPED_TRACE(nMainDir);
        Command(kRect, nMainDir, 3);
        EXPECT_EQ(Sensor(500, 500), eBEHAVIOR_STATUS_COMPLETE);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(SectorZigzagTest, SignsOfTheMainAndStartDirections) {
    // The signs are not part of the IBehavior interface. The cast is unchecked and holds because
    // the table makes this class for the behaviour number, which the last test confirms with a
    // dynamic_cast.
    auto* poSzz = static_cast<CBehaviorSectorZigzag*>(m_poBehavior);
    const struct {
        int nMainDir, nStartDir, nMainSign, nStartSign;
    } kCases[] = {{1, 4, 1, -1}, {2, 3, -1, 1}, {3, 2, 1, -1}, {4, 1, -1, 1}, {0, 5, 0, 0}};
    for (const auto& c : kCases) {
        Command(kRect, c.nMainDir, c.nStartDir);
        // Read right after the command, before a sensor record lets the map choose the start
        // direction.
        EXPECT_EQ(poSzz->GetSignForMainDirection(), c.nMainSign) << c.nMainDir;
        EXPECT_EQ(poSzz->GetSignForStartDirection(), c.nStartSign) << c.nStartDir;
    }
}

TEST_F(SectorZigzagTest, LaneVelocityIsAParameter) {
    struct Case {
        const char* pcValue;
        int nVelocity;
    };
    for (const Case& c : {Case{"220", 220}, Case{"0", 300}}) {
        SCOPED_TRACE(c.pcValue);
        // The velocity is taken over in Initialize, so a new parameter value needs this restart.
        // The second pass sets the same name again; its "0" has to replace "220" and then gives
        // the default of 300.
        m_poBehavior->Finalize();
        m_oParameters.AddParameter("NAVI_ZZ_VELOCITY", c.pcValue);
        ASSERT_EQ(m_poBehavior->Initialize(), 0);
        Command(kRect, 1);
        Sensor(150, 300);
        ExpectOneLane({150, 300, 150, 1000, 170, 100, 3}, 1, c.nVelocity);
    }
}

TEST_F(SectorZigzagTest, OtherMessagesLeaveItRunning) {
    Command(kRect, 1);
    Sensor(150, 500);
    Motions();
    // An event, a null message and a truncated record all give RUNNING and must leave the lane as
    // it was.
    PublishDasEvent(0x30, 1);
    EXPECT_EQ(Deliver(m_poBehavior), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_poBehavior->OnMessageHandler(nullptr), eBEHAVIOR_STATUS_RUNNING);
    // A sensor frame too short for a record changes nothing.
    const SensorData_t stSensor = MakeSensor(5000, 5000, 0);
    // Hands over just the first 40 bytes of the record. Its position (5000, 5000) lies far outside
    // the rectangle, so reading it in spite of the length would change the pose and end the
    // behaviour at the next step.
    CLocalMessage oShort(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor, 40);
    EXPECT_EQ(m_poBehavior->OnMessageHandler(oShort.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_poBehavior->GetRobotPose()->nXmm, 150);
    EXPECT_EQ(Sensor(150, 500), eBEHAVIOR_STATUS_NONE);
    EXPECT_TRUE(Motions().empty());
}

// The planner's request through the behaviour manager: the end reaches "ResponseBehavior".
TEST_F(SectorZigzagTest, ManagerRunsItUntilItCompletes) {
    // Passes the waiting frames to the manager instead of straight to the behaviour, so its
    // selection, response and stop are exercised as well.
    auto Handle = [&]() {
        DeliverToNavi(
            [&](AServiceMessage* m) { EXPECT_EQ(m_poManager->OnMessageHandler(m, m_astHoming), 0); });
    };
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.SectorZigzag(kRect, 1, 1, 3), 0);
    Handle();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_SZZ);
    PublishSensor(MakeSensor(150, 500));
    Handle();
    ExpectOneLane({150, 500, 150, 1000, 170, 100, 3});
    EXPECT_TRUE(Responses().empty());

    // Still on the lane at x = 150, but 51 mm past the top edge and thus outside the 50 mm margin.
    PublishSensor(MakeSensor(150, 1051));
    Handle();
    const std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_SZZ);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    // The lane command was taken out earlier by ExpectOneLane, so the single motion left is the
    // stop sent at the end.
    const std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
}

// The behaviour on its own, without a navigation map.
class SectorZigzagWithoutMapTest : public CBehaviorFixture<CBehaviorSectorZigzag, eNAVIGATION_BEHAVIOR_SZZ> {
};

TEST_F(SectorZigzagWithoutMapTest, IsTheRegisteredBehaviourFourteenNamedSZZ) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_SZZ));
    // The factory gets the behaviour number and no map; the unique_ptr deletes the object it
    // returns.
    std::unique_ptr<IBehavior> poMade(
        CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_SZZ)(eNAVIGATION_BEHAVIOR_SZZ, nullptr));
    EXPECT_NE(dynamic_cast<CBehaviorSectorZigzag*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_SZZ);
    EXPECT_STREQ(poMade->GetName(), "SZZ");
    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);

    // Without a map no cell is valid: lanes run to the farther edge and are never covered.
    EXPECT_EQ(Command(&m_oBehavior, kRect, 4, 1), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(&m_oBehavior, 300, 650), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({300, 650, 1000, 650, 170, 100, 3});
    EXPECT_EQ(Report(&m_oBehavior, eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    // The robot is 200 mm from the next lane at y = 450, which is near enough. With no readable
    // cell the judged line has nothing to count and is taken as not done.
    EXPECT_EQ(Sensor(&m_oBehavior, 990, 650), eBEHAVIOR_STATUS_RUNNING);
    ExpectOneLane({990, 450, 0, 450, 100, 170, 2});
    ASSERT_NE(m_oBehavior.GetData(), nullptr);
    for (const int nWord : m_oBehavior.GetData()->anData)
        EXPECT_EQ(nWord, 0);
}

}  // namespace
