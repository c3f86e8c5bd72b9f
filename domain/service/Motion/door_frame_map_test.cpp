#include "Motion/door_frame_map.h"

#include <gtest/gtest.h>

namespace {

struct Map_t {
    RobotStateData_t stState = {};
    CDoorFrameMap oMap{stState};
    Map_t() { oMap.Restart(1000, 2000, 9000); }
};

// Floor words with the edge bits of the centre sensor.
void Centre(Map_t& map, int bits, int x, int y, int theta) {
    const short anWords[3] = {0, static_cast<short>(bits), 0};
    map.oMap.AddFloorMarks(anWords, x, y, theta);
}

}  // namespace

TEST(DoorFrameMapTest, CellsOfTheWindow) {
    struct Case {
        int nX;
        int nY;
        int nCell;
    };
    const Case cases[] = {
        {170, 0, 34},      {161, 179, 0}, {160, 179, 1}, {100, 170, 7}, {100, -170, 75},
        {-169, -180, 101}, {171, 0, -1},  {-170, 0, -1}, {0, 180, -1},  {0, -181, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDoorFrameMap::CellOf(c.nX, c.nY), c.nCell) << c.nX << ", " << c.nY;
}

TEST(DoorFrameMapTest, FallingEdgeThenRisingEdgeCloseBehindIsADoorFrame) {
    struct Case {
        int nGap;
        bool bFrame;
    };
    for (const Case& c : {Case{30, true}, Case{60, false}, Case{5, false}}) {
        SCOPED_TRACE(c.nGap);
        Map_t stMap;
        // Heading 90 degrees, driving along +y: the displacement is taken into the reference
        // frame, so the first mark moves back, not sideways.
        Centre(stMap, 0x10, 1000, 2000, 9000);
        EXPECT_EQ(stMap.stState.m_nFallingMarkPresent, 1);
        EXPECT_EQ(stMap.stState.m_nDoorFrameFound, 0);
        for (int nY = 2005; nY < 2000 + c.nGap; nY += 5)
            Centre(stMap, 0, 1000, nY, 9000);
        Centre(stMap, 0x08, 1000, 2000 + c.nGap, 9000);
        EXPECT_EQ(stMap.stState.m_nDoorFrameFound, c.bFrame ? 1 : 0);
        EXPECT_EQ(stMap.stState.m_nMapEmpty, 0);
    }
}

TEST(DoorFrameMapTest, MarksLeaveTheWindowBehindTheRobot) {
    Map_t stMap;
    Centre(stMap, 0x08, 1000, 2000, 9000);
    Centre(stMap, 0, 1000, 2300, 9000);
    EXPECT_EQ(stMap.stState.m_nMapEmpty, 0);
    Centre(stMap, 0, 1000, 2345, 9000);
    EXPECT_EQ(stMap.stState.m_nMapEmpty, 1);
}

TEST(DoorFrameMapTest, MarksFollowTheRobotsTurn) {
    Map_t stMap;
    // The left sensor's mark after a quarter turn to the right on the spot: from (100, 170) to
    // the back of the left band, (-169, 100) after truncation.
    const short anLeft[3] = {0x10, 0, 0};
    stMap.oMap.AddFloorMarks(anLeft, 1000, 2000, 9000);
    EXPECT_LT(stMap.stState.m_astDoorFrameMap[7].fMark, 0.0f);
    const short anNone[3] = {0, 0, 0};
    stMap.oMap.AddFloorMarks(anNone, 1000, 2000, 0);
    EXPECT_EQ(stMap.stState.m_astDoorFrameMap[7].fMark, 0.0f);
    EXPECT_LT(stMap.stState.m_astDoorFrameMap[33].fMark, 0.0f);
}

TEST(DoorFrameMapTest, RestartSetsTheConstants) {
    Map_t stMap;
    EXPECT_EQ(stMap.stState.m_nCellPitchmm, 10);
    EXPECT_EQ(stMap.stState.m_nBandWidthmm, 120);
    EXPECT_EQ(stMap.stState.m_nFrontEdgemm, 170);
    EXPECT_EQ(stMap.stState.m_nLeftEdgemm, 180);
    EXPECT_EQ(stMap.stState.m_anFloorSensorPos[2][1], -170);
    EXPECT_EQ(stMap.stState.m_nReferenceYmm, 2000);
    EXPECT_FLOAT_EQ(stMap.stState.m_fReferenceTheta, 9000.0f);
}
