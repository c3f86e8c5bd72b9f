/*
 * Checks the meaning of navigation cells at two levels. The first test feeds plain values to the
 * reader predicates, without a map. The others use a fixture with a fresh one-byte map, set up
 * cells by hand, call one writing function and compare the bytes left behind. Cells with the bump
 * bit read as negative numbers, so those comparisons go through NAVI_CellByte.
 */
#include "library/navi_map_cells.h"

#include <gtest/gtest.h>

#include "library/grid_map.h"

namespace {

// Every reader's verdict on one cell byte.
struct ReaderCase {
    int nCell;
    bool bPlanner8;
    // With the lower threshold a bare sill blocks too: 0x05 is below 8 but not below 4.
    bool bPlanner4;
    bool bUnexplored;
    bool bSill;
    bool bEmergency;
    bool bZigzag;
    bool bAids;
};

// The 0x85 row shows the masks parting ways: bump makes it an emergency and sill ends a zigzag
// line, yet it is no plain sill, being above 7, and 0x85 & 0x78 is 0 for the planning aids.
TEST(NaviMapCells, EachReaderSeesTheBitsOfItsMask) {
    const ReaderCase cases[] = {
        // cell   planner8 planner4 unexpl  sill   emerg  zigzag aids
        {0x00, false, false, true, false, false, false, false},
        {0x01, false, false, true, false, false, false, false},  // a PSD beam alone
        {0x02, false, false, false, false, false, false, false},
        {0x03, false, false, false, false, false, false, false},
        {0x05, false, true, false, true, false, true, false},
        {0x07, false, true, false, true, false, true, false},
        {0x09, true, true, false, false, false, true, true},
        {0x11, true, true, false, false, false, true, true},
        {0x21, true, true, false, false, true, true, true},
        {0x41, true, true, false, false, false, true, true},
        {0x81, true, true, false, false, true, false, false},  // bump: blocks the planner only
        {-127, true, true, false, false, true, false, false},  // the same cell read sign-extended
        {0x85, true, true, false, false, true, true, false},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.nCell);
        EXPECT_EQ(NAVI_IsPlannerObstacle(c.nCell, NAVI_CELL_THRESHOLD_OBSTACLE), c.bPlanner8);
        EXPECT_EQ(NAVI_IsPlannerObstacle(c.nCell, NAVI_CELL_THRESHOLD_SILL), c.bPlanner4);
        EXPECT_EQ(NAVI_IsPlannerUnexplored(c.nCell), c.bUnexplored);
        EXPECT_EQ(NAVI_IsSillValue(c.nCell), c.bSill);
        EXPECT_EQ(NAVI_IsEmergencyObstacle(c.nCell), c.bEmergency);
        EXPECT_EQ(NAVI_IsZigzagObstacle(c.nCell), c.bZigzag);
        EXPECT_EQ(NAVI_IsPlanningAidObstacle(c.nCell), c.bAids);
    }
}

class NaviMapCellsOnMap : public ::testing::Test {
protected:
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    int Cell(int x, int y) { return m_oMap.GetCellValue(XYInt32_t{x, y}); }
    void Set(int x, int y, int v) { m_oMap.SetCellValue(XYInt32_t{x, y}, v); }
};

TEST_F(NaviMapCellsOnMap, MarksAreOredWithTheObservedBitUnlessASillHoldsTheCell) {
    struct Case {
        int nBefore;
        int nKind;
        int nAfter;
    };
    // Columns are the byte before, the kind marked and the byte after. Kind 0x08 on 0x00 gives
    // 0x09, as the observed bit comes along.
    const Case cases[] = {
        {0x00, 0x08, 0x09}, {0x03, 0x10, 0x13}, {0x09, 0x20, 0x29}, {0x00, 0x00, 0x00},
        {0x00, 0x02, 0x03}, {0x05, 0x10, 0x05}, {0x05, 0x20, 0x05}, {0x07, 0x80, 0x07},  // sill keeps it out
        {0x05, 0x08, 0x0D}, {0x05, 0x40, 0x45}, {0x05, 0x02, 0x07}, {0x81, 0x04, 0x85},  // these land
    };
    for (const Case& c : cases) {
        // Packs both inputs into one decimal number: 0x05 with kind 0x10 is traced as 5016.
        SCOPED_TRACE(c.nBefore * 1000 + c.nKind);
        Set(550, 550, c.nBefore);
        NAVI_MarkCell(&m_oMap, XYInt32_t{550, 550}, c.nKind);
        EXPECT_EQ(NAVI_CellByte(Cell(550, 550)), c.nAfter);
    }
}

TEST_F(NaviMapCellsOnMap, SillMarkRemovesUltrasonicEchoesOnTheFourAxisNeighbours) {
    // Fills a 3 x 3 block with echoes, so the cleared sides can be told from the untouched
    // corners.
    for (int dx = -100; dx <= 100; dx += 100)
        for (int dy = -100; dy <= 100; dy += 100)
            Set(1050 + dx, 1050 + dy, 0x13);
    NAVI_MarkCell(&m_oMap, XYInt32_t{1050, 1050}, eNAVI_CELL_DOORSILL);
    // The sill cell keeps its own ultrasonic bit; only its neighbours lose theirs.
    EXPECT_EQ(NAVI_CellByte(Cell(1050, 1050)), 0x17);
    for (XYInt32_t p :
         {XYInt32_t{950, 1050}, XYInt32_t{1150, 1050}, XYInt32_t{1050, 950}, XYInt32_t{1050, 1150}})
        EXPECT_EQ(Cell(p.nXmm, p.nYmm), 0x03);
    for (XYInt32_t p : {XYInt32_t{950, 950}, XYInt32_t{1150, 1150}})
        EXPECT_EQ(Cell(p.nXmm, p.nYmm), 0x13);
    // A bump beside a new sill keeps its bump bit.
    Set(2150, 2050, 0x91);
    NAVI_MarkCell(&m_oMap, XYInt32_t{2050, 2050}, eNAVI_CELL_DOORSILL);
    EXPECT_EQ(NAVI_CellByte(Cell(2150, 2050)), 0x81);
}

TEST_F(NaviMapCellsOnMap, FootprintClearsUnderAndBesideTheRobot) {
    Set(550, 550, 0x21);  // cliff under the robot
    Set(450, 550, 0xA1);  // bump and cliff beside
    Set(650, 550, 0x05);  // sill beside
    Set(550, 650, 0x09);
    Set(650, 650, 0x09);  // diagonal: untouched
    // Without carpet mode just five cells change. The bump and cliff cell shows the neighbour
    // rule: 0xA1 & 0x84 is 0x80, and covered plus observed make 0x83.
    NAVI_ClearFootprint(&m_oMap, XYInt32_t{550, 550}, false);
    EXPECT_EQ(Cell(550, 550), 0x03);
    EXPECT_EQ(NAVI_CellByte(Cell(450, 550)), 0x83);
    EXPECT_EQ(Cell(650, 550), 0x07);
    EXPECT_EQ(Cell(550, 650), 0x03);
    EXPECT_EQ(Cell(550, 450), 0x03);  // never seen before: now covered
    EXPECT_EQ(Cell(650, 650), 0x09);
}

TEST_F(NaviMapCellsOnMap, CarpetModeAlsoClearsSillsWithinTwoCells) {
    // Seven sills in a row, from 4750 to 5350, reach one cell past the carpet radius on both
    // sides.
    for (int dx = -300; dx <= 300; dx += 100)
        Set(5050 + dx, 5050, 0x05);
    Set(5050, 5250, 0x15);
    NAVI_ClearFootprint(&m_oMap, XYInt32_t{5050, 5050}, true);
    EXPECT_EQ(Cell(5050, 5050), 0x03);
    EXPECT_EQ(Cell(4950, 5050), 0x03);
    // Two cells away only the sill bit is removed, and the cell is not marked covered as the
    // direct neighbours are.
    EXPECT_EQ(Cell(4850, 5050), 0x01);
    EXPECT_EQ(Cell(5250, 5050), 0x01);
    EXPECT_EQ(Cell(5350, 5050), 0x05);  // three cells away
    EXPECT_EQ(Cell(4750, 5050), 0x05);
    // The ultrasonic bit stays: 0x15 loses only 0x04.
    EXPECT_EQ(Cell(5050, 5250), 0x11);
}

}  // namespace
