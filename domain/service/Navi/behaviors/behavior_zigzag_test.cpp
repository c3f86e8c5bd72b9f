/*
 * Tests the zigzag lane queries on small drawn maps, and the behaviour by the commands it sends
 * and the status it returns. Lane tests paint a text picture into a grid map and run twice, the
 * second time mirrored for the other axis. Behaviour tests deliver one message at a time: a
 * request starts a run, the next sensor packet gives the start point, and a motion report takes
 * effect at the sensor packet after it. Commands and map-viewer records are drained when read, so
 * each check covers what was sent since the previous one.
 */
#include "Navi/behaviors/behavior_zigzag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviour_manager.h"
#include "Navi/navi_behavior_test_support.h"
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

constexpr int kLength = 20000;
constexpr int kLaneObject = 1552;

// Cells of a test picture: rows top first, the lower-left cell at `origin`; from (0, 0) a picture
// of up to 10 x 10 cells lies in the map node [0, 1000) x [0, 1000) and all around is unassigned. ' ' is left
// alone (unexplored in the node), '?' unexplored, '1' observed only, '.' covered, '#' obstacle, 's' door
// sill, 'b' bump. `transposed` draws the picture mirrored on the diagonal (x and y exchanged).
constexpr char kCellChars[] = "?1.#sb";
// Paired by position with kCellChars, so both must grow together: '#' is the fourth character and
// takes the fourth value, 0x09.
constexpr int kCellValues[] = {0x00, 0x01, 0x03, 0x09, 0x05, 0x81};

void Paint(CGridMap* map, const std::vector<std::string>& rows, bool transposed = false,
           XYInt32_t origin = {0, 0}) {
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const char* pcKind = strchr(kCellChars, rows[r][c]);
            // strchr also finds the terminating zero of kCellChars, which would index one past the
            // values, so that character is ruled out first.
            if (rows[r][c] == '\0' || pcKind == nullptr)
                continue;
            // '?' does write its value, unlike a blank, so painting it over an earlier picture
            // turns a covered cell back into an unexplored one. Later tests punch holes that way.
            const int nValue = kCellValues[pcKind - kCellChars];
            const int x = origin.nXmm + c * 100 + 50;
            // Rows are listed top first while y grows upwards: in a ten-row picture the second row
            // lies at y 850 and the last at y 50. The added 50 aims at the cell centre.
            const int y = origin.nYmm + (nRows - 1 - r) * 100 + 50;
            map->SetCellValue(transposed ? XYInt32_t{y, x} : XYInt32_t{x, y}, nValue);
        }
    }
}

// The heading stays 0 in both forms, as the lane queries look at the position alone.
XYThetaInt32_t Pose(int x, int y, bool transposed = false) {
    return transposed ? XYThetaInt32_t{y, x, 0} : XYThetaInt32_t{x, y, 0};
}

// The lane tests are drawn for lines along y and run again mirrored for their x-axis forms.
class LaneTestsTest : public ::testing::TestWithParam<bool> {
protected:
    bool Transposed() const { return GetParam(); }
    void Draw(const std::vector<std::string>& rows) { Paint(&m_oMap, rows, Transposed()); }
    XYThetaInt32_t At(int x, int y) const { return Pose(x, y, Transposed()); }
    // A column of the picture becomes a row of the map when mirrored, so the call moves to the
    // other axis while the expected numbers stay the same.
    void Boundary(XYThetaInt32_t pose, int* low, int* high) {
        if (Transposed())
            m_oTests.FindLineBoundaryParallelToXAxis(&m_oMap, pose, low, high);
        else
            m_oTests.FindLineBoundaryParallelToYAxis(&m_oMap, pose, low, high);
    }
    bool Filled(XYThetaInt32_t pose, int offset) {
        return Transposed() ? m_oTests.IsLineFilledParallelToXAxis(&m_oMap, pose, offset)
                            : m_oTests.IsLineFilledParallelToYAxis(&m_oMap, pose, offset);
    }
    // The run ends are needed by the call but not checked here;
    // FreeRunEndsAtBoundariesAndNeverTouchedCells covers them.
    int Count(XYThetaInt32_t pose) {
        int nLow = 0;
        int nHigh = 0;
        return Transposed()
                   ? m_oTests.CountObstacleOnLineBoundaryParallelToXAxis(&m_oMap, pose, &nLow, &nHigh)
                   : m_oTests.CountObstacleOnLineBoundaryParallelToYAxis(&m_oMap, pose, &nLow, &nHigh);
    }
    bool CanGenerate(XYThetaInt32_t pose, int offset) {
        return Transposed() ? m_oTests.CanNewLineBeGeneratedParallelToXAxis(&m_oMap, pose, offset)
                            : m_oTests.CanNewLineBeGeneratedParallelToYAxis(&m_oMap, pose, offset);
    }
    // Lane direction along the drawn line: +1 up the picture, -1 down.
    int LaneDirection(int sense) const {
        if (Transposed())
            return sense > 0 ? eZZ_DIRECTION_PLUS_X : eZZ_DIRECTION_MINUS_X;
        return sense > 0 ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_MINUS_Y;
    }
    // The zigzag direction that makes the drawn line a lane: lanes lie across the direction in
    // which the zigzag advances.
    int ZigzagAcross() const { return Transposed() ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_PLUS_X; }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CMapOperatorForZigzagBehavior m_oTests;
};

INSTANTIATE_TEST_SUITE_P(BothAxes, LaneTestsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AlongX") : std::string("AlongY");
                         });

// In the pictures the cell at y 450 is free and the walk goes both ways from it. The expected ends
// are cell corners: walls at y 150 and 850 leave 200 to 700, and a sill at y 650 pulls the upper
// end down to 500.
TEST_P(LaneTestsTest, FreeRunEndsAtBoundariesAndNeverTouchedCells) {
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;  // one column: the line at x = 50
        int nLow;
        int nHigh;
    };
    const std::vector<Case> vecCases = {
        {"walls", {"?", "#", ".", ".", ".", ".", ".", ".", "#", "?"}, 200, 700},
        {"never touched", {"?", "?", ".", ".", ".", ".", ".", ".", "?", "?"}, 200, 700},
        {"observed only and bump are free", {"?", "#", "1", "b", ".", ".", ".", "1", "#", "?"}, 200, 700},
        {"door sill ends it", {"?", "#", ".", "s", ".", ".", ".", ".", "#", "?"}, 200, 500},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        Draw(c.vecRows);
        int nLow = 0;
        int nHigh = 0;
        Boundary(At(50, 450), &nLow, &nHigh);
        EXPECT_EQ(nLow, c.nLow);
        EXPECT_EQ(nHigh, c.nHigh);
    }
    // A line that runs out of the assigned map has no free run.
    m_oMap.ClearMap();
    // The column stays covered down to y 50, so the downward walk leaves the node at y -50 and the
    // run comes back crossed, 500 and 300. The two queries built on the run must then say no.
    Draw({"?", "#", ".", ".", ".", ".", ".", ".", ".", "."});
    int nLow = 0;
    int nHigh = 0;
    Boundary(At(50, 450), &nLow, &nHigh);
    EXPECT_GT(nLow, nHigh);
    EXPECT_FALSE(Filled(At(50, 450), 100));
    EXPECT_FALSE(CanGenerate(At(50, 450), 100));
}

// The run on the line at x 50 is 200 to 700, so the neighbour is read from 0 to 900. Its wall at
// 100 makes the walk jump to 600, and the wall at 800 is the second boundary that proves it
// filled. A single gap at 600 is forgiven because the covered cell at 700 resets the count; an
// observed-only cell at 700 makes it two in a row.
TEST_P(LaneTestsTest, NeighbourLineIsFilledWhenExploredFromWallToWall) {
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;  // the line at x = 50, its neighbour at x = 150
        bool bFilled;
    };
    const std::vector<Case> vecCases = {
        {"explored", {"?.", "##", "..", "..", "..", "..", "..", "..", "##", "?."}, true},
        {"one unexplored cell", {"?.", "##", "..", ".?", "..", "..", "..", "..", "##", "?."}, true},
        {"two unexplored cells", {"?.", "##", ".1", ".?", "..", "..", "..", "..", "##", "?."}, false},
        {"open end", {"??", "#?", "..", "..", "..", "..", "..", "..", "#?", "??"}, false},
        // Cells right behind a wall are hidden by it.
        {"gap behind a wall", {"?.", "##", "..", "..", "..", "..", "..", ".?", "##", "?."}, true},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(Filled(At(50, 450), 100), c.bFilled);
    }
    // More than two cells of an unassigned node beside the run.
    EXPECT_FALSE(Filled(At(50, 450), -100));
    // The line under the pose has a one-cell run only: nothing to compare.
    m_oMap.ClearMap();
    // The boundaries at y 450 and 650 enclose just the cell at y 550, so low and high are both
    // 500.
    Draw({"??", "##", "..", "#.", ".?", "#.", "..", "..", "##", "??"});
    EXPECT_FALSE(Filled(At(50, 550), 100));
}

// A never-touched cell also ends the run but is no boundary, so it adds nothing to the count.
TEST_P(LaneTestsTest, CountsBoundariesRightBeyondTheRun) {
    struct Case {
        std::vector<std::string> vecRows;
        int nCount;
    };
    const std::vector<Case> vecCases = {
        {{"?", "#", ".", ".", ".", ".", ".", ".", "#", "?"}, 2},
        {{"?", "#", ".", ".", ".", ".", ".", ".", "?", "?"}, 1},
        {{"?", "?", ".", ".", ".", ".", ".", ".", "?", "?"}, 0},
    };
    for (const Case& c : vecCases) {
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(Count(At(50, 450)), c.nCount);
    }
}

// In the first picture three open cells, y 450 to 650, lie between obstacles; the second opens y
// 350 as well and reaches the fourth. The third shows that unexplored cells count as open.
TEST_P(LaneTestsTest, NewLineNeedsMoreThanThreeOpenCellsInARow) {
    struct Case {
        std::vector<std::string> vecRows;  // the line at x = 50, the candidate at x = 150
        bool bYes;
    };
    const std::vector<Case> vecCases = {
        {{"??", "##", ".#", "..", "..", "..", ".#", ".#", "##", "??"}, false},
        {{"??", "##", ".#", "..", "..", "..", "..", ".#", "##", "??"}, true},
        {{"??", "##", ".?", ".?", ".?", ".?", "..", ".#", "##", "??"}, true},
    };
    for (const Case& c : vecCases) {
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(CanGenerate(At(50, 450), 100), c.bYes);
    }
}

TEST_P(LaneTestsTest, DistanceToObstacleWalksExploredCellsOnly) {
    // The line at x = 50: planning obstacles end the walk, sills and bumps do not.
    Draw({"?", "#", ".", "s", "b", ".", ".", "#", ".", "."});
    struct Case {
        int nY;
        int nSense;
        int nDistance;
    };
    const Case astCases[] = {
        {450, 1, 400},                 // past the bump and the sill to the wall at y 850
        {450, -1, 200},                // down to the wall at y 250
        {250, 1, 0},                   // standing on the wall
        {750, 1, 100},  {950, 1, -1},  // unexplored before any obstacle
        {150, -1, -1},                 // into an unassigned node
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nY);
        EXPECT_EQ(m_oTests.CalculateDistanceToObstacle(&m_oMap, At(50, c.nY), LaneDirection(c.nSense)),
                  c.nDistance);
    }
    // None of these values is a lane direction, so the answer is -1 although a wall could be
    // reached from this pose.
    for (int nDirection : {0, 5, -1})
        EXPECT_EQ(m_oTests.CalculateDistanceToObstacle(&m_oMap, At(50, 450), nDirection), -1);
}

// What counts is the farthest of the six walls. From y 250 the lower wall is one cell away but the
// upper one six, which is enough; in the third picture all of them are two cells away, which is
// not.
TEST_P(LaneTestsTest, LineIsCleanedWhenThreeLinesRunExploredToWallsBeyondTwoCells) {
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;  // the lane at x = 150
        int nY;
        bool bCleaned;
    };
    const std::vector<Case> vecCases = {
        {"enclosed", {"???", "###", "...", "...", "...", "...", "...", "...", "###", "???"}, 450, true},
        {"one wall near", {"???", "###", "...", "...", "...", "...", "...", "...", "###", "???"}, 250, true},
        {"walls within two cells",
         {"???", "???", "???", "###", "...", "...", "...", "###", "???", "???"},
         450,
         false},
        {"hole beside the lane",
         {"???", "###", "...", "...", "?..", "...", "...", "...", "###", "???"},
         450,
         false},
        {"open end", {"???", "?##", "...", "...", "...", "...", "...", "...", "###", "???"}, 450, false},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(m_oTests.IsLineCleaned(&m_oMap, At(150, c.nY), ZigzagAcross()), c.bCleaned);
    }
}

// Both ways need at least three cells. In the first case the wall is five cells ahead and the
// unexplored row three behind. In the last the wall two cells behind is passed over and the
// unexplored row is found at four.
TEST_P(LaneTestsTest, LineIsCleanedInFrontWhenCoveredAheadAndOpenBehind) {
    struct Case {
        const char* pcName;
        std::vector<std::string> vecRows;  // the lane at x = 150
        int nY;
        int nSense;
        bool bCleaned;
    };
    const std::vector<Case> vecCases = {
        {"covered ahead, open behind",
         {"???", "###", "...", "...", "...", "...", "...", "...", "...", "???"},
         350,
         1,
         true},
        {"unexplored ahead",
         {"???", "###", "...", "...", "...", "...", "...", "...", "...", "???"},
         350,
         -1,
         false},
        {"wall ahead too near",
         {"???", "???", "???", "???", "###", "...", "...", "...", "...", "???"},
         450,
         1,
         false},
        {"open behind too near",
         {"???", "###", "...", "...", "...", "...", "...", "???", "???", "???"},
         350,
         1,
         false},
        // Behind the robot the walk looks through walls for floor still to clean.
        {"wall behind", {"???", "###", "...", "...", "...", "...", "...", "###", "...", "???"}, 450, 1, true},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        Draw(c.vecRows);
        EXPECT_EQ(m_oTests.IsLineCleanedInFrontOfRobot(&m_oMap, At(150, c.nY), ZigzagAcross(),
                                                       LaneDirection(c.nSense)),
                  c.bCleaned);
    }
    // A lane direction across the line is never cleaned in front.
    const int nAcrossLane = Transposed() ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_PLUS_X;
    EXPECT_FALSE(m_oTests.IsLineCleanedInFrontOfRobot(&m_oMap, At(150, 350), ZigzagAcross(), nAcrossLane));
}

// Nothing is painted, so every cell is unassigned: a real direction fails at its first read, and
// only the values without a lane axis can count as cleaned.
TEST(LaneTestsDispatch, OtherZigzagDirectionsCountAsCleaned) {
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    CMapOperatorForZigzagBehavior oTests;
    for (int nDirection : {0, 5}) {
        EXPECT_TRUE(oTests.IsLineCleaned(&oMap, Pose(0, 0), nDirection));
        EXPECT_TRUE(oTests.IsLineCleanedInFrontOfRobot(&oMap, Pose(0, 0), nDirection, eZZ_DIRECTION_PLUS_Y));
    }
    // Relies on the four directions being consecutive values, with PLUS_X first and MINUS_Y last.
    for (int nDirection = eZZ_DIRECTION_PLUS_X; nDirection <= eZZ_DIRECTION_MINUS_Y; ++nDirection)
        EXPECT_FALSE(oTests.IsLineCleaned(&oMap, Pose(0, 0), nDirection)) << nDirection;
}

// A map-viewer record the behaviour is expected to write.
struct Record_t {
    std::string strTag;
    std::vector<uint8_t> vecPayload;
};

// Line following as the behaviour commands it.
struct Lane_t {
    int nX1, nY1, nX2, nY2;
    // In the expected lanes the margin of 170 is on the side towards the next lanes and 100 on the
    // other, so the two swap when either the lane or the zigzag reverses. Mode 3 goes with the
    // wide margin on the right and mode 2 with it on the left.
    int nRightMargin, nLeftMargin, nMode;
};

// Drives one CBehaviorZigzag through the real message path. The same object serves every case of a
// looped test, so each new request must restart it cleanly from whatever state the case before
// left behind.
class ZigzagTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpNaviPortMap(); }
    // Leftover frames are drained first, as the tests compare exact counts. The parameter list has
    // to be in place before Initialize, where the lane velocity is picked up.
    void SetUp() override {
        DrainAll();
        // "/Navi" on the test thread, with a debug buffer that keeps the map-viewer records.
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 16));
        ASSERT_EQ(m_oBehavior.Initialize(), 0);
    }
    void TearDown() override {
        m_oBehavior.Finalize();
        // Cleared while m_oService still exists; the fixture's members are destroyed only after
        // TearDown.
        tl_poService = nullptr;
        DrainAll();
    }

    // Each helper sends the real frame into "/Navi" and hands it to the behaviour.
    int Deliver() {
        // If the handler is not called this value is returned instead of an uninitialised one, and
        // the count check below reports the cause.
        int nStatus = -100;
        const int nCount =
            DeliverToNavi([&](AServiceMessage* m) { nStatus = m_oBehavior.OnMessageHandler(m); });
        EXPECT_EQ(nCount, 1);
        return nStatus;
    }
    int Request(int direction, int startDirection, int length = kLength) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Zigzag(direction, startDirection, length), 0);
        return Deliver();
    }
    // Heading 0 is the default, so a test that depends on a heading has to pass it in the packet
    // that matters.
    int Sensor(int x, int y, int theta = 0) {
        PublishSensor(MakeSensor(x, y, theta));
        return Deliver();
    }
    // A report by itself does not bring the next lane; tests follow it with a sensor packet and
    // look at the motions after that.
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    std::vector<Frame_t> Motions() { return MotionCommands(); }

    static void ExpectStop(const Frame_t& frame) {
        EXPECT_EQ(frame.nParam, eMOTION_STOP);
        EXPECT_EQ(frame.Word(0), 40);
        EXPECT_EQ(frame.Word(4), 1);
    }
    // Word takes a byte offset, hence the steps of four. The velocity can be given because one
    // test changes it by parameter; the other tests expect 300.
    static void ExpectLane(const Frame_t& frame, const Lane_t& lane, int velocity = 300) {
        EXPECT_EQ(frame.nParam, eMOTION_LINE_FOLLOWING);
        EXPECT_EQ(frame.Word(0), velocity);
        EXPECT_EQ(frame.Word(4), lane.nX1);
        EXPECT_EQ(frame.Word(8), lane.nY1);
        EXPECT_EQ(frame.Word(12), lane.nX2);
        EXPECT_EQ(frame.Word(16), lane.nY2);
        EXPECT_EQ(frame.Word(20), lane.nRightMargin);
        EXPECT_EQ(frame.Word(24), lane.nLeftMargin);
        EXPECT_EQ(frame.Word(28), 140);
        EXPECT_EQ(frame.Word(32), lane.nMode);
        EXPECT_EQ(frame.Word(36), 1);
        EXPECT_EQ(frame.Word(40), 0);
        EXPECT_EQ(frame.Word(44), 1);
        // An assertion rather than an expectation, because the byte at index 56 is read below and
        // a shorter payload would be overrun.
        ASSERT_GE(frame.vecPayload.size(), 57u);
        EXPECT_EQ(frame.vecPayload[48], 1);
        EXPECT_EQ(frame.vecPayload[56], 0);
    }
    // The stop and the new lane that a lane step sends together.
    void ExpectStopAndLane(const Lane_t& lane) {
        const std::vector<Frame_t> vecMotions = Motions();
        // The assertion protects the two indexed reads, but it leaves this helper only; the
        // calling test carries on.
        ASSERT_EQ(vecMotions.size(), 2u);
        ExpectStop(vecMotions[0]);
        ExpectLane(vecMotions[1], lane);
    }
    // Lanes along x start ten packets after their stop; the stop packet counts as the first.
    void ExpectDelayedLane(int x, int y, const Lane_t& lane) {
        // The caller has already sent the packet that triggers the stop, and its command must
        // still be unread, since this helper expects exactly that one frame first.
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        ExpectStop(vecMotions[0]);
        // Packets 2 to 10 must stay silent; the one after the loop, the eleventh counting the stop
        // packet, brings the lane. Tests that need no detail send eleven equal packets instead.
        for (int i = 2; i <= 10; ++i) {
            EXPECT_EQ(Sensor(x, y), eBEHAVIOR_STATUS_RUNNING);
            ASSERT_TRUE(Motions().empty()) << i;
        }
        EXPECT_EQ(Sensor(x, y), eBEHAVIOR_STATUS_RUNNING);
        vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        ExpectLane(vecMotions[0], lane);
    }

    // Map-viewer records written since the last call.
    std::vector<Record_t> Drawings() {
        std::vector<Record_t> vecRecords;
        // The loop keeps the returned vector alive until it ends, so the strings and payloads can
        // be moved out of it instead of copied.
        for (test_support::DebugRecord_t& stRecord : test_support::ReadDebugRecords("/Navi", "MB"))
            vecRecords.push_back({std::move(stRecord.strTag), std::move(stRecord.vecPayload)});
        return vecRecords;
    }
    // The expected bytes are built with the map viewer's own line shape, so the whole payload is
    // compared, not just the end points.
    static Record_t LaneDrawing(int x1, int y1, int x2, int y2) {
        return {"MBDRAWOBJ", BytesOf(CMbDrawLine({x1, y1}, {x2, y2}, kLaneObject, 10, 3, 0, 255, 0))};
    }
    static Record_t LaneCleared() { return {"MBCLEAROBJ", CRecordBytes().I32(kLaneObject).Get()}; }
    // Order counts as well as content: a lane change has to clear the old line before it draws the
    // new one.
    void ExpectDrawings(const std::vector<Record_t>& expected) {
        const std::vector<Record_t> vecRecords = Drawings();
        ASSERT_EQ(vecRecords.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(vecRecords[i].strTag, expected[i].strTag) << i;
            EXPECT_EQ(vecRecords[i].vecPayload, expected[i].vecPayload) << i;
        }
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    // Declared before the behaviour, which is given its address: the map is then built first and
    // destroyed last.
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CBehaviorZigzag m_oBehavior{eNAVIGATION_BEHAVIOR_ZIGZAG, &m_oMap};
};

// The request alone must send nothing; the first sensor packet supplies the point the lane goes
// through. Directions 1 and 2 advance along x, so their lanes run along y and start with the stop,
// while 3 and 4 use the delayed form.
TEST_F(ZigzagTest, FirstLaneLiesThroughTheStartInTheChosenSense) {
    struct Case {
        int nDirection;
        int nStartDirection;
        Lane_t stLane;
    };
    const int x = 1000;
    const int y = 2000;
    const Case astCases[] = {
        {1, 1, {x, y, x, y + kLength, 170, 100, 3}}, {1, 2, {x, y, x, y - kLength, 100, 170, 2}},
        {2, 3, {x, y, x, y + kLength, 100, 170, 2}}, {2, 4, {x, y, x, y - kLength, 170, 100, 3}},
        {3, 1, {x, y, x + kLength, y, 100, 170, 2}}, {3, 2, {x, y, x - kLength, y, 170, 100, 3}},
        {4, 3, {x, y, x + kLength, y, 170, 100, 3}}, {4, 4, {x, y, x - kLength, y, 100, 170, 2}},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nDirection << "/" << c.nStartDirection);
        EXPECT_EQ(Request(c.nDirection, c.nStartDirection), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(x, y), eBEHAVIOR_STATUS_RUNNING);
        if (c.nDirection <= 2)
            ExpectStopAndLane(c.stLane);
        else
            ExpectDelayedLane(x, y, c.stLane);
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, x);
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, y);
    }
}

// Before the first lane, positions come back unchanged. Afterwards the expected values fit v / 200
// * 200 + 50 in integer arithmetic: 1234 gives 1200 + 50 = 1250, 399 gives 250, and -450 gives
// -400 + 50 = -350.
TEST_F(ZigzagTest, PositionsSnapToTheLaneGridOnceALaneWasLaid) {
    EXPECT_EQ(m_oBehavior.GetXYOnZZLineUnit(1234, -130).nXmm, 1234);
    EXPECT_EQ(m_oBehavior.GetXYOnZZLineUnit(1234, -130).nYmm, -130);
    Request(1, 1);
    Sensor(1000, 2000);
    // Truncation towards zero: -130 lies on the lane of 0.
    const XYInt32_t p = m_oBehavior.GetXYOnZZLineUnit(1234, -130);
    EXPECT_EQ(p.nXmm, 1250);
    EXPECT_EQ(p.nYmm, 50);
    const XYThetaInt32_t q = m_oBehavior.GetXYThetaOnZZLineUnit(-450, 399, 9000);
    const XYThetaInt32_t r = m_oBehavior.GetXYThetaOnZZLineUnit(XYThetaInt32_t{-450, 399, 9000});
    EXPECT_EQ(q.nXmm, -350);
    EXPECT_EQ(q.nYmm, 250);
    EXPECT_EQ(q.nTheta, 9000);
    EXPECT_EQ(r.nXmm, q.nXmm);
    EXPECT_EQ(r.nYmm, q.nYmm);
    const XYInt32_t stPoint = m_oBehavior.GetXYOnZZLineUnit(XYInt32_t{1234, -130});
    EXPECT_EQ(stPoint.nXmm, p.nXmm);
}

// Each lane lies 200 mm further in y and reverses its sense, but starts from x 1000, where the
// zigzag began, and not from where the robot stopped: the second runs from 1000 to -19000 although
// the robot is at 5000.
TEST_F(ZigzagTest, LanesAlongXAdvanceAcrossYAndAlternate) {
    Request(3, 1);
    Sensor(1000, 2000);
    ExpectDelayedLane(1000, 2000, {1000, 2000, 21000, 2000, 100, 170, 2});
    // Ending at an obstacle: the next lane after the stop and ten packets.
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE);
    Sensor(5000, 2000);
    ExpectDelayedLane(5000, 2000, {1000, 2200, -19000, 2200, 170, 100, 3});
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
    Sensor(-3000, 2200);
    ExpectDelayedLane(-3000, 2200, {1000, 2400, 21000, 2400, 100, 170, 2});
    // A robot a little short of the next lane takes that lane at its own y.
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
    // The next lane would be at y 2600, 150 mm past the robot, yet the lane is laid at 2450.
    Sensor(7000, 2450);
    ExpectDelayedLane(7000, 2450, {1000, 2450, -19000, 2450, 170, 100, 3});
}

// Steps through the motion states in numeric order. Those below eMOTION_STATE_COMPLETE must leave
// the lane alone; every one from there on ends it, so each adds 200 mm and flips the sense.
TEST_F(ZigzagTest, LaneEndsOnAMotionStateOfSevenOrMore) {
    Request(1, 1);
    Sensor(1000, 2000);
    ExpectStopAndLane({1000, 2000, 1000, 2000 + kLength, 170, 100, 3});
    int nLane = 1000;
    bool bPositive = true;
    for (int nState = eMOTION_STATE_RUNNING; nState <= eMOTION_STATE_LINE_END_PASSED; ++nState) {
        SCOPED_TRACE(nState);
        EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, nState), eBEHAVIOR_STATUS_RUNNING);
        // Sent with the old lane's x, as the robot still stands on the lane that has just ended.
        // Its y of 3000 does not show in the next lane, which starts at 2000 again.
        EXPECT_EQ(Sensor(nLane, 3000), eBEHAVIOR_STATUS_RUNNING);
        if (nState < eMOTION_STATE_COMPLETE) {
            EXPECT_TRUE(Motions().empty());
            continue;
        }
        nLane += 200;
        bPositive = !bPositive;
        if (bPositive)
            ExpectStopAndLane({nLane, 2000, nLane, 2000 + kLength, 170, 100, 3});
        else
            ExpectStopAndLane({nLane, 2000, nLane, 2000 - kLength, 100, 170, 2});
    }
}

// The limit depends on the motion and the heading. Usually 150 mm off the lane is tolerated and
// 180 is not; for a cliff faced across the lane 510 is still tolerated and 520 is not. Heading
// 4600 on an x lane already falls under the wider limit. Wall following at 180 mm gives no new
// lane.
TEST_F(ZigzagTest, EmergencyMotionsLayTheNextLaneOnlyFarFromTheLane) {
    struct Case {
        int nDirection;
        int nMotion;
        int nTheta;  // heading when the motion is first reported
        int nOff;    // the robot's distance from its lane afterwards
        bool bNewLane;
    };
    const Case astCases[] = {
        {1, eMOTION_BUMPING, 0, 150, false},
        {1, eMOTION_BUMPING, 0, 180, true},
        {1, eMOTION_DOORSILL, 0, 180, true},
        {1, eMOTION_CLIFF, 9000, 180, true},
        {1, eMOTION_WALL_FOLLOWING, 0, 180, false},
        {2, eMOTION_BUMPING, 0, 180, true},
        {3, eMOTION_BUMPING, 9000, 150, false},
        {3, eMOTION_BUMPING, 9000, 180, true},
        {3, eMOTION_DOORSILL, 0, 180, true},
        // A cliff faced along the lane pushes the robot back along it, across means off it.
        {3, eMOTION_CLIFF, 0, 180, true},
        {3, eMOTION_CLIFF, 4500, 150, false},
        {3, eMOTION_CLIFF, 18000, 180, true},
        {3, eMOTION_CLIFF, 9000, 450, false},
        {3, eMOTION_CLIFF, 9000, 520, true},
        {3, eMOTION_CLIFF, -9000, 520, true},
        {3, eMOTION_CLIFF, 4600, 510, false},
        {4, eMOTION_CLIFF, -4600, 520, true},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nDirection << ", motion " << c.nMotion << ", heading "
                                        << c.nTheta << ", " << c.nOff << " mm");
        const bool bAlongY = c.nDirection <= 2;
        Request(c.nDirection, 1);
        Sensor(0, 0);
        if (bAlongY) {
            ASSERT_EQ(Motions().size(), 2u);
        } else {
            // With the packet above this makes eleven, enough for the delayed lane along x to be
            // sent after its stop.
            for (int i = 0; i < 10; ++i)
                Sensor(0, 0);
            ASSERT_EQ(Motions().size(), 2u);
        }
        // The heading must arrive before the report, because the one in force at that moment
        // decides the limit. The packet after the report carries heading 0 again, so the behaviour
        // has to remember the earlier one.
        Sensor(0, 100, c.nTheta);
        Report(c.nMotion, eMOTION_STATE_RUNNING);
        // Odd directions advance towards positive coordinates. The minus sign below pushes the
        // robot back, away from the lanes still to come.
        const int nSign = c.nDirection % 2 == 1 ? 1 : -1;
        if (bAlongY)
            EXPECT_EQ(Sensor(-nSign * c.nOff, 100), eBEHAVIOR_STATUS_RUNNING);
        else
            EXPECT_EQ(Sensor(100, -nSign * c.nOff), eBEHAVIOR_STATUS_RUNNING);
        const std::vector<Frame_t> vecMotions = Motions();
        if (!c.bNewLane) {
            EXPECT_TRUE(vecMotions.empty());
            continue;
        }
        ASSERT_FALSE(vecMotions.empty());
        ExpectStop(vecMotions[0]);
        // For a lane along x only the stop is out by now; its lane would follow ten packets later.
        EXPECT_EQ(vecMotions.size(), bAlongY ? 2u : 1u);
    }
}

// Along the lane the robot may go 100 mm beyond the length, and this holds both ways from the
// start, since lanes alternate: 1100 passes while 1101 and -1101 end the run. Across it, 400 mm
// forward passes and 450 does not, and 401 mm backwards is already too far.
TEST_F(ZigzagTest, LeavingTheCorridorCompletes) {
    struct Case {
        int nDirection;
        int nX;
        int nY;
        int nStatus;
    };
    // Lanes of 1000 mm from (0, 0); the first lane lies through the start.
    const Case astCases[] = {
        {1, 400, 0, eBEHAVIOR_STATUS_RUNNING},   {1, 450, 0, eBEHAVIOR_STATUS_COMPLETE},
        {1, -401, 0, eBEHAVIOR_STATUS_COMPLETE}, {1, 0, 1100, eBEHAVIOR_STATUS_RUNNING},
        {1, 0, 1101, eBEHAVIOR_STATUS_COMPLETE}, {1, 0, -1101, eBEHAVIOR_STATUS_COMPLETE},
        {2, -450, 0, eBEHAVIOR_STATUS_COMPLETE}, {3, 0, 450, eBEHAVIOR_STATUS_COMPLETE},
        {3, 1100, 0, eBEHAVIOR_STATUS_RUNNING},  {3, -1101, 0, eBEHAVIOR_STATUS_COMPLETE},
        {4, 0, -400, eBEHAVIOR_STATUS_RUNNING},  {4, 0, 401, eBEHAVIOR_STATUS_COMPLETE},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(testing::Message() << c.nDirection << " at (" << c.nX << ", " << c.nY << ")");
        Request(c.nDirection, 1, 1000);
        // Eleven packets suit both kinds of lane: one along y is sent with the first packet, one
        // along x with the last, and either way two commands are waiting.
        for (int i = 0; i < 11; ++i)
            Sensor(0, 0);
        ASSERT_EQ(Motions().size(), 2u);
        EXPECT_EQ(Sensor(c.nX, c.nY), c.nStatus);
        // The behaviour reports completion by its status alone here and sends no stop.
        EXPECT_TRUE(Motions().empty());
    }
}

// At y 450 the robot is outside the corridor, but with heading 9000 it is not far enough from the
// lane for a cliff to call for a new one, so the run simply continues.
TEST_F(ZigzagTest, CliffAndDoorSillMotionsSuspendTheCorridor) {
    Request(3, 1, 1000);
    for (int i = 0; i < 11; ++i)
        Sensor(0, 0, 9000);
    ASSERT_EQ(Motions().size(), 2u);
    Report(eMOTION_CLIFF, eMOTION_STATE_RUNNING);
    EXPECT_EQ(Sensor(0, 450), eBEHAVIOR_STATUS_RUNNING);
    // The end of the cliff motion does not bring the corridor back. It applies again once line
    // following is reported as running, and the same position then completes the run.
    EXPECT_EQ(Report(eMOTION_CLIFF, eMOTION_STATE_EMERGENCYMOTION_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(0, 450), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_RUNNING);
    EXPECT_EQ(Sensor(0, 450), eBEHAVIOR_STATUS_COMPLETE);

    // A door sill pushing the robot far off its lane gives a new lane, not the end.
    Request(1, 1, 1000);
    Sensor(0, 0);
    ASSERT_EQ(Motions().size(), 2u);
    Report(eMOTION_DOORSILL, eMOTION_STATE_RUNNING);
    EXPECT_EQ(Sensor(-450, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions().size(), 2u);
}

TEST_F(ZigzagTest, CompletesWhenTheNextLanesAreFilledAndClearsItsDrawing) {
    // Lane at x = 150; the three lines beyond it explored between the walls, except where the
    // case leaves two cells unexplored.
    struct Case {
        const char* pcName;
        std::string strHoleRow;  // the row at y 650
        bool bComplete;
    };
    const Case astCases[] = {
        {"all filled", "?....?", true},
        {"300 mm beyond open", "?...??", false},
        {"100 mm beyond open", "?.?..?", false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        m_oMap.ClearMap();
        Paint(&m_oMap, {"??????", "?#####", "?.....", c.strHoleRow, "?.....", "?.....", "?.....", "?.....",
                        "?#####", "??????"});
        // A line with one unexplored cell still passes as filled, so the hole row is painted again
        // at y 650 and 750 to give two gaps in a row.
        if (!c.bComplete)
            Paint(&m_oMap, {c.strHoleRow, c.strHoleRow}, false, {0, 600});
        Request(1, 1);
        Sensor(150, 450);
        ExpectStopAndLane({150, 450, 150, 450 + kLength, 170, 100, 3});
        // Discards the drawing of the first lane, so that the checks below see only what the end
        // of that lane writes.
        Drawings();
        Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
        if (c.bComplete) {
            EXPECT_EQ(Sensor(150, 450), eBEHAVIOR_STATUS_COMPLETE);
            const std::vector<Frame_t> vecMotions = Motions();
            ASSERT_EQ(vecMotions.size(), 1u);
            ExpectStop(vecMotions[0]);
            ExpectDrawings({LaneCleared()});
            continue;
        }
        EXPECT_EQ(Sensor(150, 450), eBEHAVIOR_STATUS_RUNNING);
        ExpectStopAndLane({350, 450, 350, 450 - kLength, 100, 170, 2});
        ExpectDrawings({LaneCleared(), LaneDrawing(350, 450, 350, 450 - kLength)});
    }
}

// Compares the drawn line with the commanded one, which can start at different points: the drawing
// begins near the robot, the command at the zigzag's start coordinate.
TEST_F(ZigzagTest, LaneDrawingFollowsTheLanes) {
    Request(1, 2);
    Sensor(1000, 2190);
    Motions();
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
    Sensor(1020, -3090);
    ExpectStopAndLane({1200, 2190, 1200, 2190 + kLength, 170, 100, 3});
    // The second drawing starts at the robot's y on the lane grid, -3090 giving -3000 + 50 =
    // -2950, while the command starts at 2190. The first is not snapped, as no lane had been laid
    // yet.
    ExpectDrawings({LaneDrawing(1000, 2190, 1000, 2190 - kLength), LaneCleared(),
                    LaneDrawing(1200, -2950, 1200, 2190 + kLength)});
    // Lanes along x are taken off the viewer at their stop and drawn again from the robot's x.
    Request(4, 3);
    Sensor(300, 500);
    ExpectDrawings({LaneCleared()});
    // The waiting packets report x 320, and the drawing starts there; the commanded lane keeps x
    // 300 from the packet that caused the stop.
    ExpectDelayedLane(320, 500, {300, 500, 300 + kLength, 500, 170, 100, 3});
    ExpectDrawings({LaneDrawing(320, 500, 300 + kLength, 500)});
}

// The picture puts walls at y 950 and 1650. From y 1060 the farthest wall is six cells away, so
// the whole lane counts as cleaned and the next one follows at once. The unexplored row behind is
// only two cells away, one short of what a turn-around needs.
TEST_F(ZigzagTest, CoveredLaneEndsEarly) {
    // Lane at x = 1150 covered up to a wall 600 mm ahead; a wall right behind the robot, so
    // nothing behind calls for a turn-around.
    const std::vector<std::string> vecRows = {"???", "###", "...", "...", "...",
                                              "...", "...", "...", "###", "???"};
    Paint(&m_oMap, vecRows, false, {1000, 800});
    Request(1, 1);
    Sensor(1150, 1050);
    ExpectStopAndLane({1150, 1050, 1150, 1050 + kLength, 170, 100, 3});
    EXPECT_EQ(Sensor(1150, 1060), eBEHAVIOR_STATUS_RUNNING);
    ExpectStopAndLane({1350, 1050, 1350, 1050 - kLength, 100, 170, 2});

    // With a hole beside the lane ahead it is driven to its end.
    Paint(&m_oMap, {"?"}, false, {1000, 1300});
    Request(1, 1);
    Sensor(1150, 1050);
    ExpectStopAndLane({1150, 1050, 1150, 1050 + kLength, 170, 100, 3});
    EXPECT_EQ(Sensor(1150, 1060), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
}

// The walls are at y 850 and 1650, four cells either way from the robot at 1250, and the
// unexplored cells behind them are at five. The cleaned-in-front test is therefore true in both
// senses, and without a limit the robot would turn on every packet.
TEST_F(ZigzagTest, TurnsAroundAtMostThreeTimesOnALane) {
    // Three lines covered between walls 400 mm either side of the robot, unexplored beyond: a
    // lane covered ahead with floor left behind, whichever way the robot drives.
    const std::vector<std::string> vecBlock = {"###", "...", "...", "...", "...", "...", "...", "...", "###"};
    Paint(&m_oMap, vecBlock, false, {1000, 800});
    Request(1, 1);
    Sensor(1150, 1250);
    ExpectStopAndLane({1150, 1250, 1150, 1250 + kLength, 170, 100, 3});
    const Lane_t stDown = {1150, 1250, 1150, 1250 - kLength, 100, 170, 2};
    const Lane_t stUp = {1150, 1250, 1150, 1250 + kLength, 170, 100, 3};
    // Each packet from the same spot reverses the lane in place: x and the starting y stay, while
    // the end point, the margins and the mode change.
    for (const Lane_t& stLane : {stDown, stUp, stDown}) {
        EXPECT_EQ(Sensor(1150, 1250), eBEHAVIOR_STATUS_RUNNING);
        ExpectStopAndLane(stLane);
    }
    // The fourth packet meets the same map but sends nothing: the third turn was the last, and the
    // lane is driven on.
    EXPECT_EQ(Sensor(1150, 1250), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());

    // A lane that ends normally starts the count afresh.
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(1150, 1250), eBEHAVIOR_STATUS_RUNNING);
    ExpectStopAndLane({1350, 1250, 1350, 1250 + kLength, 170, 100, 3});
    m_oMap.ClearMap();
    // Puts the same block around the new lane at x 1350, so a turn is called for again and shows
    // that the count was reset.
    Paint(&m_oMap, vecBlock, false, {1200, 800});
    EXPECT_EQ(Sensor(1350, 1250), eBEHAVIOR_STATUS_RUNNING);
    ExpectStopAndLane({1350, 1250, 1350, 1250 - kLength, 100, 170, 2});
}

// The order of the cases matters, because 0, 7 and -1 take over the sense left by the case before:
// 7 stays positive after 3, and -1 stays negative after 4.
TEST_F(ZigzagTest, StartDirectionChoosesTheSenseOrKeepsThePreviousOne) {
    struct Case {
        int nStartDirection;
        bool bPositive;
    };
    // Negative after initialisation; 1 and 3 positive, 2 and 4 negative, anything else kept.
    const Case astCases[] = {{0, false}, {3, true}, {7, true}, {4, false}, {-1, false}, {1, true}};
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nStartDirection);
        Request(1, c.nStartDirection);
        Sensor(0, 0);
        const std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 2u);
        // Offset 16 is the lane's end y. The start is at 0, so the sign of the length shows the
        // sense directly.
        EXPECT_EQ(vecMotions[1].Word(16), c.bPositive ? kLength : -kLength);
    }
    // Other messages leave it running.
    PublishDasEvent(0x30, 1);
    EXPECT_EQ(Deliver(), eBEHAVIOR_STATUS_RUNNING);
}

// The behaviour is finalised and initialised again so that it reads the new parameter; SetUp had
// already initialised it without one.
TEST_F(ZigzagTest, LaneVelocityIsAParameter) {
    m_oBehavior.Finalize();
    m_oParameters.AddParameter("NAVI_ZZ_VELOCITY", "220");
    ASSERT_EQ(m_oBehavior.Initialize(), 0);
    Request(1, 1);
    Sensor(0, 0);
    const std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 2u);
    ExpectLane(vecMotions[1], {0, 0, 0, kLength, 170, 100, 3}, 220);
}

// The planner's request through the behaviour manager: the zigzag runs and its end reaches
// "ResponseBehavior".
TEST_F(ZigzagTest, ManagerRunsTheZigzagUntilItCompletes) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_ZIGZAG));
    // A manager of its own on the fixture's map, separate from m_oBehavior, which gets no messages
    // in this test.
    CBehavior oManager(&m_oMap);
    ASSERT_EQ(oManager.Initialize(), 0);
    XYThetaInt32_t astHoming[NAVIGATION_NUM_HOMING_POSES] = {};
    // Takes the place of Deliver, as the manager's handler also wants the homing poses; they are
    // all zero here.
    auto Handle = [&]() {
        DeliverToNavi([&](AServiceMessage* m) { oManager.OnMessageHandler(m, astHoming); });
    };
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.Zigzag(1, 1, kLength), 0);
    Handle();
    EXPECT_EQ(oManager.GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_ZIGZAG);
    PublishSensor(MakeSensor(0, 0));
    Handle();
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 2u);
    EXPECT_EQ(vecMotions[1].nParam, eMOTION_LINE_FOLLOWING);
    // No response may reach the planner while the zigzag is still running.
    EXPECT_TRUE(TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR).empty());

    // 450 mm ahead of the first lane is outside the corridor, so this packet completes the run.
    PublishSensor(MakeSensor(450, 0));
    Handle();
    const std::vector<Frame_t> vecResponses =
        TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_ZIGZAG);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    // The behaviour sends no stop when it leaves the corridor, as LeavingTheCorridorCompletes
    // shows, so this one comes from the manager as it changes over to the stop behaviour.
    vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_STOP);
    EXPECT_EQ(oManager.GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
    oManager.Finalize();
}

}  // namespace
