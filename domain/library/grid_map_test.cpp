/*
 * Exercises CGridMap from the bytes of its buffer up to whole rows of cells. The standard map
 * spans -50000 to 50000 mm with a look-up table of 100 by 100 squares; a square gets a node of 10
 * by 10 cells when a position in it is first written, and until then it reads 0. The tests follow
 * that path from position to square, node and cell, then cover the cursor, drawing, copied buffers
 * and row access. Nodes are numbered in the order of the first writes, so expected node numbers
 * depend on the calls before them. Asserts that fail in the map code print a text and let the call
 * return, and PrintedBy catches that text.
 */
#include "library/grid_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Cell = CGridMap::GridMapCell_t;

// The standard map with one-byte cells: header 44, node table 16 * 1000, cells 1000 * 100, look-up
// table 2 * 10000.
constexpr int STANDARD_SIZE_1 = 136044;
// Where the cells start: behind the header and the 1000 node records, at byte 16044 whatever the
// cell width. The look-up table follows the cells, so its start does move with the width.
constexpr int CELLS_OFFSET = 44 + 16 * 1000;

// Runs the action and returns what it wrote to stdout. Captures cannot be nested, so an action
// must not call PrintedBy itself. An expectation that fails inside the action still fails the
// test, but its message ends up in the returned text.
std::string PrintedBy(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// Takes a byte offset, not a word number: word 8, the node count, is at offset 32.
int32_t HeaderWord(CGridMap& map, int offset) {
    int size;
    const signed char* buffer = map.GetGridMapDataBuffer(size);
    int32_t v;
    memcpy(&v, buffer + offset, sizeof(v));
    return v;
}

// Counts back from the end of the buffer, since the table is its last 20000 bytes for every cell
// width. This holds for the standard 100 by 100 table; entry 5050 of a one-byte map is at 136044 -
// 20000 + 10100 = 126144.
int16_t LutEntry(CGridMap& map, int index) {
    int size;
    const signed char* buffer = map.GetGridMapDataBuffer(size);
    int16_t v;
    memcpy(&v, buffer + size - 20000 + 2 * index, sizeof(v));
    return v;
}

XYInt32_t P(int x, int y) {
    return XYInt32_t{x, y};
}

TEST(GridMapLayout, StandardBuffer) {
    struct Case {
        CGridMap::GridMapAttribute_t width;
        int size;
    };
    // One more byte per cell adds 1000 * 100 bytes, so the sizes are 136044, then 100000 more,
    // then 300000 more than the first.
    const Case cases[] = {{CGridMap::eGRIDMAP_CELL_1BYTE, STANDARD_SIZE_1},
                          {CGridMap::eGRIDMAP_CELL_2BYTE, 236044},
                          {CGridMap::eGRIDMAP_CELL_4BYTE, 436044}};
    for (const Case& c : cases) {
        CGridMap map(c.width);
        EXPECT_EQ(c.size, map.GetSizeofMapData());
        EXPECT_EQ(c.size, CGridMap::StandardMapSize(c.width));
        // The header words at their offsets, as readers of a copied buffer see them.
        const int32_t header[11] = {c.width, 100, 10000, 50, 50000, 100, 1000, 1000, 0, 10, 100};
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(header[i], HeaderWord(map, 4 * i)) << "word " << i;
        // The getters must agree with the raw words just compared: 10 cells a side give 100 cells
        // in a node, and 10 cells of 100 mm give a node 1000 mm wide.
        EXPECT_EQ(0, map.GetNumberofNode());
        EXPECT_EQ(100, map.GetNumberofCellinNode());
        EXPECT_EQ(10, map.GetNumberofCellinNodeDim());
        EXPECT_EQ(100, map.GetSizeCellMM());
        EXPECT_EQ(1000, map.GetSizeNodeMM());
        // Free node records {0, 0, -1, 0}, empty look-up table.
        const GridMapNode_t* node = map.GetNode(999);
        // Stops here on null, because the next line reads through the pointer. Index 999 is the
        // last valid one; 1000 and -1 are tried further down.
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(-1, node->nIndexLut);
        // First and last entry of the table, so a fill that stops short shows up.
        EXPECT_EQ(-1, LutEntry(map, 0));
        EXPECT_EQ(-1, LutEntry(map, 9999));
        EXPECT_EQ(0, map.GetCellValue(P(0, 0)));
        EXPECT_EQ(0, map.GetCellValue(P(-30000, 42000)));
        // The two reads above must not have assigned a node.
        EXPECT_EQ(0, map.GetNumberofNode());
        // Filled with other values first: an empty map returns 0 and still has to clear the
        // rectangle.
        Rectangular_t rect = {1, 2, 3, 4};
        EXPECT_EQ(0, map.GetGridMapRect(&rect));
        // The four sides joined by OR give 0 when each of them is 0.
        EXPECT_EQ(0, rect.nLeftXmm | rect.nRightXmm | rect.nTopYmm | rect.nBottomYmm);
        EXPECT_EQ(nullptr, map.GetNode(1000));
        EXPECT_EQ(nullptr, map.GetNode(-1));
        EXPECT_EQ(nullptr, map.GetCellBuffer(1000));
    }
}

TEST(GridMapLayout, CellWidthOutOfRange) {
    struct Case {
        int width;
        // Whether the constructor has to print the overflow message.
        bool reported;
        int size;  // 0: no buffer
    };
    // Widths 0 and -3 are reported and get no buffer. 30000 is reported and ends with the size of
    // a four-byte map; 5 ends there too, but silently. Width 3 gets a buffer of 44 + 16000 +
    // 300000 + 20000 = 336044 bytes and still counts as unusable below.
    const Case cases[] = {
        {0, true, 0}, {-3, true, 0}, {30000, true, 436044}, {5, false, 436044}, {3, false, 336044}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Declared outside the lambda so that the map outlives the capture of its constructor's
        // output.
        std::unique_ptr<CGridMap> map;
        const std::string printed =
            PrintedBy([&] { map.reset(new CGridMap(static_cast<CGridMap::GridMapAttribute_t>(c.width))); });
        // Both lines are searched as one string, so the message has to come directly before the
        // assert text.
        EXPECT_EQ(c.reported,
                  printed.find("Grid map buffer size overflow!!\nDEBG_Assert(0):") != std::string::npos)
            << printed;
        EXPECT_EQ(c.size, map->GetSizeofMapData());
        // Without a usable width nothing is written and everything reads 0.
        if (c.size != 436044) {
            // The returned text is dropped; the capture just keeps reports from these calls out of
            // the test output.
            PrintedBy([&] {
                EXPECT_EQ(0, map->SetCellValue(P(0, 0), 9));
                EXPECT_EQ(0, map->SetCellValueOR(P(0, 0), 9));
                EXPECT_EQ(0, map->GetCellValue(P(0, 0)));
                EXPECT_FALSE(map->IsValidCell());
                map->FillRectangle(Rectangular_t{0, 500, 500, 0}, 3, CGridMap::eGRIDMAP_OPERATOR_SET);
                EXPECT_EQ(0, map->GetNumberofNode());
            });
        }
    }
}

TEST(GridMapLayout, MissingBufferIsReported) {
    CGridMap map;
    // Starts at -1 to show that the call sets the size to 0 when there is no buffer.
    int size = -1;
    EXPECT_EQ(nullptr, map.GetGridMapDataBuffer(size));
    EXPECT_EQ(0, size);
    // A map built without arguments has no buffer. The calls have to report that and come back,
    // not read through a null pointer; the three pointer names below are looked for in the joined
    // output of them all.
    const std::string printed = PrintedBy([&] {
        EXPECT_EQ(0, map.SetCellValue(P(0, 0), 1));
        EXPECT_EQ(0, map.GetNumberofNode());
        XYThetaFloat32_t pose = {0, 0, 0};
        map.Rotate(&pose);
    });
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(m_pGridMapInfo):"));
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(m_pLUTGridMapNode):"));
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(m_pMapBuffer):"));
}

// Look-up index is row * 100 + column, counted in nodes from the lower left corner of the map;
// cell index is row * 10 + column inside the node. For (150, 250): column and row (150 + 50000) /
// 1000 = 50 and 50, so square 5050; 150 and 250 inside the node give column 1 and row 2, so cell
// 21.
TEST(GridMapAddress, PositionsToLookUpSquareAndCell) {
    struct Case {
        XYInt32_t pos;
        int ok, lut, cell;
        XYInt32_t corner;  // lower-left corner of the cell
    };
    // Negative positions round down, not towards 0: -150 lies in column 49, 850 mm from that
    // node's left edge, so cell column 8 and corner -200. Both limits are outside, -50000 as well
    // as 50000. INT_MIN has no positive counterpart in an int, so a range check that negates the
    // position would fail on it.
    const Case cases[] = {
        {{0, 0}, 1, 5050, 0, {0, 0}},
        {{-1, -1}, 1, 4949, 99, {-100, -100}},
        {{49999, 49999}, 1, 9999, 99, {49900, 49900}},
        {{-49999, -49999}, 1, 0, 0, {-50000, -50000}},
        {{150, 250}, 1, 5050, 21, {100, 200}},
        {{199, 299}, 1, 5050, 21, {100, 200}},
        {{-150, 250}, 1, 5049, 28, {-200, 200}},
        {{1000, -1000}, 1, 4951, 0, {1000, -1000}},
        {{50000, 0}, 0, 0, 0, {0, 0}},
        {{0, 50000}, 0, 0, 0, {0, 0}},
        {{-50000, 0}, 0, 0, 0, {0, 0}},
        {{0, -50000}, 0, 0, 0, {0, 0}},
        {{INT_MIN, 0}, 0, 0, 0, {0, 0}},
        {{INT_MAX, INT_MAX}, 0, 0, 0, {0, 0}},
    };
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.nXmm << ", " << c.pos.nYmm);
        // No valid result is -7, so a value left at -7 proves the out-parameter was not written.
        int lut = -7, cell = -7;
        EXPECT_EQ(c.ok, map.CalculateNodeLutandCellIndexfromPose(c.pos, &lut, &cell));
        XYInt32_t corner = {-7, -7};
        XYInt32_t centre = {-7, -7};
        // Asked before the write below: finding a cell's corner or centre needs no node.
        EXPECT_EQ(c.ok, map.GetQuantizedLeftBottomPos(&corner, c.pos));
        EXPECT_EQ(c.ok, map.GetQuantizedCenterPos(&centre, c.pos));
        EXPECT_EQ(c.ok, map.SetCellValue(c.pos, 5));
        if (c.ok) {
            EXPECT_EQ(c.lut, lut);
            EXPECT_EQ(c.cell, cell);
            EXPECT_EQ(c.corner.nXmm, corner.nXmm);
            EXPECT_EQ(c.corner.nYmm, corner.nYmm);
            // The centre is half a cell, 50 mm, from the corner on both axes.
            EXPECT_EQ(c.corner.nXmm + 50, centre.nXmm);
            EXPECT_EQ(c.corner.nYmm + 50, centre.nYmm);
            EXPECT_EQ(5, map.GetCellValue(c.pos));
            EXPECT_EQ(5, map.GetCellValue(centre));
            XYInt32_t cursor;
            // The cursor gives the corner of its cell, not the position that was asked for.
            ASSERT_EQ(1, map.GetCellPos(&cursor));
            EXPECT_EQ(c.corner.nXmm, cursor.nXmm);
            EXPECT_EQ(c.corner.nYmm, cursor.nYmm);
        } else {
            // Outside: out-parameters untouched, nothing written, reads 0.
            EXPECT_EQ(-7, lut);
            EXPECT_EQ(-7, corner.nXmm);
            EXPECT_EQ(-7, centre.nXmm);
            EXPECT_EQ(0, map.GetCellValue(c.pos));
        }
    }
}

TEST(GridMapNodes, AssignedOnFirstWrite) {
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    EXPECT_EQ(0, map.GetCellValue(P(0, 0)));  // reading assigns nothing
    // Inside the map but without a node: the move is refused and assigns nothing.
    EXPECT_EQ(0, map.SetCellPos(P(0, 0)));
    EXPECT_EQ(0, map.GetNumberofNode());

    ASSERT_EQ(1, map.SetCellValue(P(0, 0), 5));
    ASSERT_EQ(1, map.GetNumberofNode());
    const GridMapNode_t* node = map.GetNode(0);
    EXPECT_EQ(0, node->nPosYmm);
    EXPECT_EQ(0, node->nPosXmm);
    EXPECT_EQ(5050, node->nIndexLut);
    EXPECT_EQ(0, node->nIndexCell);
    // The square's entry holds the node number, and the node holds the square's index. Both
    // directions have to agree.
    EXPECT_EQ(0, LutEntry(map, 5050));
    EXPECT_EQ(5, map.GetCellBuffer(0)[0]);

    // Same node: no new record. AND on a new node assigns it and leaves the cell 0.
    EXPECT_EQ(1, map.SetCellValue(P(999, 999), 1));
    EXPECT_EQ(1, map.GetNumberofNode());
    // (-2500, 1500) is column 47, row 51, so square 5147 with its corner at (-3000, 1000). The new
    // cells are 0, and 0 AND 0x7F stays 0, yet the node is taken.
    EXPECT_EQ(1, map.SetCellValueAND(P(-2500, 1500), 0x7F));
    ASSERT_EQ(2, map.GetNumberofNode());
    EXPECT_EQ(0, map.GetCellValue(P(-2500, 1500)));
    node = map.GetNode(1);
    EXPECT_EQ(1000, node->nPosYmm);  // y first
    EXPECT_EQ(-3000, node->nPosXmm);
    EXPECT_EQ(5147, node->nIndexLut);
    // Counted in cells, not in bytes: node 1 starts after the 100 cells of node 0.
    EXPECT_EQ(100, node->nIndexCell);
    EXPECT_EQ(1, LutEntry(map, 5147));

    XYInt32_t corner;
    // The reverse way: 5147 is row 51, column 47, so x = 47 * 1000 - 50000 and y = 51 * 1000 -
    // 50000.
    EXPECT_EQ(1, map.GetNodePosefromLUTIndex(5147, &corner));
    EXPECT_EQ(-3000, corner.nXmm);
    EXPECT_EQ(1000, corner.nYmm);
    EXPECT_EQ(1, map.GetNodePosefromLUTIndex(0, &corner));  // computed for a free square
    EXPECT_EQ(-50000, corner.nXmm);
    EXPECT_EQ(-50000, corner.nYmm);
    // Valid indices are 0 to 9999; one past either end returns 0.
    EXPECT_EQ(0, map.GetNodePosefromLUTIndex(10000, &corner));
    EXPECT_EQ(0, map.GetNodePosefromLUTIndex(-1, &corner));

    int index = -9;
    // Assigning a square twice would give it two nodes. The call refuses and leaves `index` alone.
    EXPECT_EQ(0, map.AssignMapNode(5050, &index));  // already assigned
    EXPECT_EQ(-9, index);
    const std::string printed = PrintedBy([&] {
        EXPECT_EQ(0, map.AssignMapNode(10000, &index));
        EXPECT_EQ(0, map.AssignMapNode(-1, &index));
        map.CalculateNodePosefromLUTIndex(10000);
    });
    // The text of the condition is compared letter by letter, so rewording such an assert in the
    // map code needs the same change here.
    EXPECT_NE(std::string::npos,
              printed.find("DEBG_Assert(nIndexLut < m_pGridMapInfo->nSzLUT):AssignMapNode, "));
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(nIndexLut >= 0):AssignMapNode, "));
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(nLUTIndex < m_pGridMapInfo->nSzLUT):"));
    EXPECT_EQ(-9, index);
    EXPECT_EQ(2, map.GetNumberofNode());

    int length;
    int size;
    // The view is the map's own buffer, not a copy. Its length covers the header, the whole node
    // table and the cells of the assigned nodes: 44 + 16000 + 2 * 100 = 16244. A third node adds
    // 100 bytes; the look-up table is not included.
    const signed char* view = map.GetViewingMapData(length);
    EXPECT_EQ(map.GetGridMapDataBuffer(size), view);
    EXPECT_EQ(44 + 16000 + 200, length);
    map.SetCellValue(P(20000, 20000), 1);
    map.GetViewingMapData(length);
    EXPECT_EQ(16344, length);
}

TEST(GridMapNodes, ThousandNodeLimit) {
    // Two-byte cells, because the values written run up to 999, which one byte cannot hold.
    CGridMap map(CGridMap::eGRIDMAP_CELL_2BYTE);
    // 1000 distinct nodes on a 40 x 25 block of squares around the origin.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(1, map.SetCellValue(P((i % 40 - 20) * 1000, (i / 40 - 12) * 1000), i)) << i;
    // x runs from -20000 to 19000 and y from -12000 to 12000, so i = 999 lands at (19000, 12000).
    // That fills the node table to its last record.
    ASSERT_EQ(1000, map.GetNumberofNode());
    // Outside the block above, so a write here needs a node of its own.
    const XYInt32_t fresh = P(30000, 30000);
    EXPECT_EQ(0, map.SetCellValue(fresh, 1));
    // The refused write leaves no valid cursor, so a later write through the cursor cannot hit an
    // old cell.
    EXPECT_FALSE(map.IsValidCell());
    EXPECT_EQ(0, map.SetCellValueOR(fresh, 1));
    EXPECT_EQ(0, map.SetCellValueAND(fresh, 1));
    map.FillRectangle(Rectangular_t{30000, 32000, 32000, 30000}, 1, CGridMap::eGRIDMAP_OPERATOR_SET);
    EXPECT_EQ(1000, map.GetNumberofNode());
    EXPECT_EQ(0, map.GetCellValue(fresh));
    // Existing nodes keep working.
    EXPECT_EQ(1, map.SetCellValueOR(P(19500, 12500), 0x100));
    // (19500, 12500) is cell 55 of the last node, while the 999 written by the loop is in cell 0
    // of it. The OR must change the one and leave the other.
    EXPECT_EQ(0x100, map.GetCellValue(P(19500, 12500)));
    EXPECT_EQ(999, map.GetCellValue(P(19000, 12000)));
    EXPECT_EQ(1, map.SetCellValue(P(-20000, -12000), -1));
    EXPECT_EQ(-1, map.GetCellValue(P(-20000, -12000)));
    int index = -1;
    // Square 0 is free, so it is the full table that refuses here.
    EXPECT_EQ(0, map.AssignMapNode(0, &index));
}

TEST(GridMapCells, WidthsAndOperators) {
    struct Case {
        CGridMap::GridMapAttribute_t width;
        int set, orBits, andMask;
        int afterSet, afterOr, afterAnd;
    };
    // Values are cut to the cell width and read back with their sign: 200 in one byte is 200 - 256
    // = -56, and 40000 in two bytes is 40000 - 65536 = -25536. Second row: 0x81 OR 0x02 is 0x83,
    // read as -125, and AND 0x0F leaves 3.
    const Case cases[] = {
        {CGridMap::eGRIDMAP_CELL_1BYTE, 200, 0, -1, -56, -56, -56},
        {CGridMap::eGRIDMAP_CELL_1BYTE, 0x81, 0x02, 0x0F, -127, -125, 0x03},
        {CGridMap::eGRIDMAP_CELL_1BYTE, 0x7F, 0x80, 0x70, 127, -1, 0x70},
        {CGridMap::eGRIDMAP_CELL_2BYTE, 40000, 0, 0xFFFF, -25536, -25536, -25536},
        {CGridMap::eGRIDMAP_CELL_2BYTE, 0x0F0F, 0x8000, 0xFF, 0x0F0F, -28913, 0x0F},
        {CGridMap::eGRIDMAP_CELL_4BYTE, INT_MAX, 0, -1, INT_MAX, INT_MAX, INT_MAX},
        {CGridMap::eGRIDMAP_CELL_4BYTE, 0xF0, 0x0F00, 0xF0F, 0xF0, 0xFF0, 0xF00},
        {CGridMap::eGRIDMAP_CELL_4BYTE, -5, 0, 0x7FFFFFFF, -5, -5, 0x7FFFFFFB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes, value " << c.set);
        CGridMap map(c.width);
        // The node starts at x = -2000, so -1150 is 850 mm in, column 8; y = 3250 is row 2 of the
        // node at 3000.
        const XYInt32_t at = P(-1150, 3250);  // cell 28 of its node
        ASSERT_EQ(1, map.SetCellValue(at, c.set));
        EXPECT_EQ(c.afterSet, map.GetCellValue(at));
        ASSERT_EQ(1, map.SetCellValueOR(at, c.orBits));
        EXPECT_EQ(c.afterOr, map.GetCellValue(at));
        ASSERT_EQ(1, map.SetCellValueAND(at, c.andMask));
        EXPECT_EQ(c.afterAnd, map.GetCellValue(at));
        // The bytes at cell 28 of node 0, little-endian; the neighbours untouched.
        int size;
        const signed char* buffer = map.GetGridMapDataBuffer(size);
        // Zero first, because the copy fills just the low bytes of a narrow cell.
        int32_t raw = 0;
        memcpy(&raw, buffer + CELLS_OFFSET + 28 * c.width, c.width);
        // Moves the cell's sign bit to bit 31 and back, which extends the sign: for one byte the
        // shift is 24, and 0xC8 becomes -56. The shift to the left is done unsigned so that it
        // cannot overflow.
        if (c.width < 4)
            raw =
                static_cast<int32_t>(static_cast<uint32_t>(raw) << (32 - 8 * c.width)) >> (32 - 8 * c.width);
        EXPECT_EQ(c.afterAnd, raw);
        // The neighbours to the left, right, below and above, in the same node. A write wider than
        // the cell would spill into the one on the right.
        EXPECT_EQ(0, map.GetCellValue(P(-1250, 3250)));
        EXPECT_EQ(0, map.GetCellValue(P(-1050, 3250)));
        EXPECT_EQ(0, map.GetCellValue(P(-1150, 3150)));
        EXPECT_EQ(0, map.GetCellValue(P(-1150, 3350)));
    }
}

TEST(GridMapCells, WholeMapOperations) {
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    map.SetCellValue(P(0, 0), 0x0F);
    map.SetCellValue(P(-5000, 7000), 0x31);
    // The return value 0 is the normal result here, unlike in the single cell calls, where 0 means
    // refused. 0x0F AND 0x11 is 0x01; 0x31 AND 0x11 is 0x11.
    EXPECT_EQ(0, map.OperateAndMapValue(0x11));
    EXPECT_EQ(0x01, map.GetCellValue(P(0, 0)));
    EXPECT_EQ(0x11, map.GetCellValue(P(-5000, 7000)));
    EXPECT_EQ(0, map.OperateOrMapValue(0x40));
    EXPECT_EQ(0x41, map.GetCellValue(P(0, 0)));
    EXPECT_EQ(0x40, map.GetCellValue(P(100, 0)));  // every cell of an assigned node
    EXPECT_EQ(0, map.GetCellValue(P(5000, 0)));    // none of a missing one
    // The operations run over assigned nodes and must not add one.
    EXPECT_EQ(2, map.GetNumberofNode());

    map.SetCellValue(P(2500, 1500), 1);
    Rectangular_t rect;
    // The rectangle encloses whole nodes, not just the written cells, and its limits are
    // inclusive. The nodes start at (0, 0), (-5000, 7000) and (2000, 1000), so the right side is
    // 2000 + 999 and the top 7000 + 999.
    EXPECT_EQ(1, map.GetGridMapRect(&rect));
    EXPECT_EQ(-5000, rect.nLeftXmm);
    EXPECT_EQ(0, rect.nBottomYmm);
    EXPECT_EQ(2999, rect.nRightXmm);
    EXPECT_EQ(7999, rect.nTopYmm);

    EXPECT_EQ(0, map.ClearMap());
    EXPECT_EQ(0, map.GetNumberofNode());
    EXPECT_EQ(0, map.GetCellValue(P(0, 0)));
    // The entry is free again, so the next write in that square takes a new node.
    EXPECT_EQ(-1, LutEntry(map, 5050));
}

// Cursor tests run on two side-by-side nodes, A = square 5050 (x 0..999) and B = 5051 (x 1000..1999),
// and C above A (y 1000..1999).
class GridMapCursor : public testing::Test {
protected:
    // The order of the first three writes fixes the node numbers 0, 1 and 2 that the tests use in
    // their cell addresses. When one of these asserts fails, the test body is not run.
    void SetUp() override {
        ASSERT_EQ(1, map.SetCellValue(P(0, 0), 1));     // node 0 = A
        ASSERT_EQ(1, map.SetCellValue(P(1000, 0), 2));  // node 1 = B
        ASSERT_EQ(1, map.SetCellValue(P(0, 1000), 3));  // node 2 = C
        map.SetCellValue(P(950, 250), 40);              // A column 9 row 2
        map.SetCellValue(P(1050, 250), 41);             // B column 0 row 2
        map.SetCellValue(P(50, 950), 42);               // A column 0 row 9
        map.SetCellValue(P(50, 1050), 43);              // C column 0 row 0
    }
    CGridMap map{CGridMap::eGRIDMAP_CELL_1BYTE};
};

TEST_F(GridMapCursor, PositionCursor) {
    EXPECT_EQ(1, map.SetCellPos(P(150, 250)));
    EXPECT_TRUE(map.IsValidCell());
    // 7 OR 8 is 15, and 15 AND 0x0C is 12. The three calls work on the cursor's cell and leave the
    // cursor there.
    EXPECT_EQ(1, map.SetCellValue(7));
    EXPECT_EQ(1, map.SetCellValueOR(8));
    EXPECT_EQ(1, map.SetCellValueAND(0x0C));
    EXPECT_EQ(0x0C, map.GetCellValue());
    EXPECT_EQ(0x0C, map.GetCellValue(P(199, 299)));
    XYInt32_t corner;
    EXPECT_EQ(1, map.GetCellPos(&corner));
    EXPECT_EQ(100, corner.nXmm);
    EXPECT_EQ(200, corner.nYmm);

    // Outside the map the cursor stays; on a missing node it becomes invalid.
    EXPECT_EQ(0, map.SetCellPos(P(60000, 0)));
    EXPECT_TRUE(map.IsValidCell());
    // Inside the map, but the square has no node.
    EXPECT_EQ(0, map.SetCellPos(P(-5000, 0)));
    EXPECT_FALSE(map.IsValidCell());
    // Set to -3 to show that a failed GetCellPos does not write its result.
    XYInt32_t untouched = {-3, -3};
    EXPECT_EQ(0, map.GetCellPos(&untouched));
    EXPECT_EQ(-3, untouched.nXmm);
    EXPECT_EQ(0, map.GetCellValue());
    EXPECT_EQ(0, map.SetCellValue(9));
    EXPECT_EQ(0, map.RightCell());
    int value = -1;
    EXPECT_EQ(0, map.GetNeighborCellValue(eDIRECTION_UP, &value));
    EXPECT_EQ(-1, value);

    // A write refused (outside) leaves no cursor either.
    map.SetCellPos(P(0, 0));
    // SetCellPos outside the map keeps the old cursor; a write outside the map drops it.
    EXPECT_EQ(0, map.SetCellValue(P(0, 50000), 1));
    EXPECT_FALSE(map.IsValidCell());

    // Clearing the map drops the cursor: it must not write into a freed node's cells.
    map.SetCellPos(P(950, 250));
    map.ClearMap();
    EXPECT_FALSE(map.IsValidCell());
    EXPECT_EQ(0, map.SetCellValue(99));
    // This write takes node 0 again, and with it the cells that belonged to A. Cell 29 is where
    // the old cursor stood, at (950, 250), so a 99 there would mean that the write after ClearMap
    // had gone through.
    map.SetCellValue(P(5000, 5000), 1);
    int value29 = -1;
    EXPECT_EQ(1, map.GetCellValue(Cell{0, 29}, &value29));
    EXPECT_EQ(0, value29);
}

TEST_F(GridMapCursor, MovesCrossNodeEdges) {
    struct Case {
        XYInt32_t start;
        int (CGridMap::*move)();
        // What the move returns: the value of the cell the cursor ends on, or 0 when it cannot
        // move. A cell may hold 0 as well, so the cursor position is compared too.
        int value;
        XYInt32_t corner;  // where the cursor is afterwards
    };
    // The last start is (1950, 950), the top right cell of B. No node lies above B, so the cursor
    // stays at (1900, 900).
    const Case cases[] = {
        {{950, 250}, &CGridMap::RightCell, 41, {1000, 200}},  // A column 9 -> B column 0, same row
        {{1050, 250}, &CGridMap::LeftCell, 40, {900, 200}},   // B column 0 -> A column 9
        {{50, 950}, &CGridMap::UpperCell, 43, {0, 1000}},     // A row 9 -> C row 0
        {{50, 1050}, &CGridMap::BelowCell, 42, {0, 900}},     // C row 0 -> A row 9
        {{150, 250}, &CGridMap::LeftCell, 0, {0, 200}},       // inside the node
        {{50, 250}, &CGridMap::LeftCell, 0, {0, 200}},        // no node on the left: stays
        {{50, 50}, &CGridMap::BelowCell, 0, {0, 0}},          // no node below: stays
        {{1950, 1950 - 1000}, &CGridMap::UpperCell, 0, {1900, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.nXmm << ", " << c.start.nYmm);
        ASSERT_EQ(1, map.SetCellPos(c.start));
        // The move is called through a member pointer, so the four directions share one loop body.
        EXPECT_EQ(c.value, (map.*c.move)());
        XYInt32_t corner;
        ASSERT_EQ(1, map.GetCellPos(&corner));
        EXPECT_EQ(c.corner.nXmm, corner.nXmm);
        EXPECT_EQ(c.corner.nYmm, corner.nYmm);
    }
}

TEST_F(GridMapCursor, Neighbours) {
    struct Case {
        Cell from;
        // An int, so that the cases can hold 8 and -1, which name no direction.
        int direction;
        Cell expected;
    };
    const Cell none = {-1, -1};
    // Cells are numbered by rows of 10, so one up is +10 and one to the right is +1: from 55, up
    // and right is 66. Over an edge the row or column wraps within the next node: up and right
    // from cell 9 of A gives column 0, row 1 of B, which is cell 10. Nodes 0 to 2 exist, so node 3
    // is invalid, as are cells 100 and -1.
    const Case cases[] = {
        // All eight directions from the middle of a node, clockwise from +y.
        {{0, 55}, 0, {0, 65}},
        {{0, 55}, 1, {0, 66}},
        {{0, 55}, 2, {0, 56}},
        {{0, 55}, 3, {0, 46}},
        {{0, 55}, 4, {0, 45}},
        {{0, 55}, 5, {0, 44}},
        {{0, 55}, 6, {0, 54}},
        {{0, 55}, 7, {0, 64}},
        // Across node edges.
        {{0, 9}, 2, {1, 0}},
        {{0, 9}, 1, {1, 10}},
        {{0, 90}, 0, {2, 0}},
        {{0, 99}, 1, none},  // B has no node above it
        {{1, 0}, 6, {0, 9}},
        {{1, 0}, 7, {0, 19}},
        {{2, 0}, 4, {0, 90}},
        {{2, 0}, 3, {0, 91}},
        {{0, 0}, 5, none},
        {{0, 0}, 6, none},
        // Invalid cells and directions.
        {{-1, -1}, 0, none},
        {{3, 0}, 0, none},
        {{0, 100}, 0, none},
        {{0, -1}, 0, none},
        {{0, 55}, 8, none},
        {{0, 55}, -1, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.nIndexNode << "/" << c.from.nIndexCell << " dir " << c.direction);
        const Cell n = map.GetNeighborCell(c.from, static_cast<Direction_t>(c.direction));
        EXPECT_EQ(c.expected.nIndexNode, n.nIndexNode);
        EXPECT_EQ(c.expected.nIndexCell, n.nIndexCell);
    }

    // The edge of the look-up grid has no neighbour.
    ASSERT_EQ(1, map.SetCellValue(P(49950, 49950), 1));
    // The fourth node assigned, and the top right cell of the map's last square. Up, right and the
    // diagonals that touch either side leave the map; left stays in the node at cell 98.
    const Cell corner = {3, 99};
    for (int d : {0, 1, 2, 3, 7})
        EXPECT_EQ(-1, map.GetNeighborCell(corner, static_cast<Direction_t>(d)).nIndexNode) << d;
    EXPECT_EQ(98, map.GetNeighborCell(corner, eDIRECTION_LEFT).nIndexCell);
}

TEST_F(GridMapCursor, NeighbourValuesAndMoves) {
    ASSERT_EQ(1, map.SetCellPos(P(950, 250)));
    int value = -1;
    EXPECT_EQ(1, map.GetNeighborCellValue(eDIRECTION_RIGHT, &value));
    EXPECT_EQ(41, value);
    // From column 9, row 2 of A this is column 0, row 3 of B, at (1000, 300).
    EXPECT_EQ(1, map.SetNeighborCellValue(eDIRECTION_UP_RIGHT, 77));
    EXPECT_EQ(77, map.GetCellValue(P(1050, 350)));  // moves the cursor there
    // Put back, so that the next step starts from a known cell.
    ASSERT_EQ(1, map.SetCellPos(P(950, 250)));
    EXPECT_EQ(1, map.MoveCell(eDIRECTION_RIGHT));
    EXPECT_EQ(41, map.GetCellValue());
    // From (1000, 200) in B one cell down and to the left is (900, 100), back in A.
    EXPECT_EQ(1, map.MoveCell(eDIRECTION_DOWN_LEFT));
    XYInt32_t moved;
    map.GetCellPos(&moved);
    EXPECT_EQ(900, moved.nXmm);
    EXPECT_EQ(100, moved.nYmm);
    // Into a missing node: refused, cursor unchanged.
    ASSERT_EQ(1, map.SetCellPos(P(50, 50)));
    value = -1;
    EXPECT_EQ(0, map.GetNeighborCellValue(eDIRECTION_DOWN, &value));
    EXPECT_EQ(-1, value);
    // A write to a neighbour assigns no node, unlike a write to a position. The node count below
    // would be 4 otherwise.
    EXPECT_EQ(0, map.SetNeighborCellValue(eDIRECTION_LEFT, 5));
    EXPECT_EQ(0, map.MoveCell(eDIRECTION_DOWN_LEFT));
    XYInt32_t corner;
    map.GetCellPos(&corner);
    EXPECT_EQ(0, corner.nXmm);
    EXPECT_EQ(0, corner.nYmm);
    EXPECT_EQ(3, map.GetNumberofNode());

    // Addressed cells.
    EXPECT_EQ(1, map.SetCellValue(Cell{1, 21}, -3));
    EXPECT_EQ(1, map.GetCellValue(Cell{1, 21}, &value));
    EXPECT_EQ(-3, value);
    EXPECT_EQ(-3, map.GetCellValue(P(1150, 250)));
    // Three nodes exist and a node has cells 0 to 99, so node 3 and cell 100 are both one too far.
    EXPECT_EQ(0, map.SetCellValue(Cell{3, 0}, 1));
    EXPECT_EQ(0, map.SetCellValue(Cell{0, 100}, 1));
    EXPECT_EQ(0, map.GetCellValue(Cell{-1, 0}, &value));
}

TEST(GridMapDrawing, FillRectangle) {
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    // The values are left, top, right and bottom. The cells that hold the limits are filled too: 0
    // to 250 covers the cells at 0, 100 and 200, nine in all. The loops below also read one ring
    // of cells around them.
    map.FillRectangle(Rectangular_t{0, 250, 250, 0}, 7, CGridMap::eGRIDMAP_OPERATOR_SET);
    for (int x = -50; x <= 350; x += 100) {
        for (int y = -50; y <= 350; y += 100) {
            const bool inside = x >= 50 && x <= 250 && y >= 50 && y <= 250;
            EXPECT_EQ(inside ? 7 : 0, map.GetCellValue(P(x, y))) << x << ", " << y;
        }
    }
    EXPECT_EQ(1, map.GetNumberofNode());
    // A rectangle without extent still covers the one cell it lies in: 7 OR 8 is 15.
    map.FillRectangle(Rectangular_t{100, 100, 100, 100}, 8, CGridMap::eGRIDMAP_OPERATOR_OR);
    EXPECT_EQ(15, map.GetCellValue(P(150, 150)));
    // Covers the cells at -100, 0 and 100 on both axes. 15 AND 12 is 12, 7 AND 12 is 4, and the
    // cell at (200, 200) is out of reach and keeps 7.
    map.FillRectangle(Rectangular_t{-100, 150, 150, -100}, 0x0C, CGridMap::eGRIDMAP_OPERATOR_AND);
    EXPECT_EQ(12, map.GetCellValue(P(150, 150)));
    EXPECT_EQ(4, map.GetCellValue(P(50, 50)));
    EXPECT_EQ(7, map.GetCellValue(P(250, 250)));
    EXPECT_EQ(4, map.GetNumberofNode());  // AND assigned the three nodes left of and below the origin
    // Unknown operators and empty ranges change nothing.
    map.FillRectangle(Rectangular_t{0, 250, 250, 0}, 1, static_cast<CGridMap::Operator_t>(3));
    // Left beyond right here, and bottom above top in the next call.
    map.FillRectangle(Rectangular_t{300, 0, 250, 0}, 1, CGridMap::eGRIDMAP_OPERATOR_SET);
    map.FillRectangle(Rectangular_t{0, 250, 0, 300}, 1, CGridMap::eGRIDMAP_OPERATOR_SET);
    EXPECT_EQ(7, map.GetCellValue(P(50, 250)));
    EXPECT_EQ(0, map.GetCellValue(P(350, 50)));
    EXPECT_EQ(4, map.GetNumberofNode());
}

TEST(GridMapDrawing, Trajectory) {
    struct Case {
        std::vector<XYInt32_t> points;
        int width;
        std::vector<XYInt32_t> marked;  // cell corners that get the value
        int nodes;
    };
    // Both ends of a segment are marked, while a single point makes no segment and draws nothing.
    // Two equal points with width 200 reach 100 mm to each side, which gives 3 by 3 cells around
    // the origin in 4 nodes. In the last case the corner cell (-200, 0) belongs to both segments
    // and is listed once.
    const Case cases[] = {
        {{{0, 0}, {200, 0}}, 0, {{0, 0}, {100, 0}, {200, 0}}, 1},
        {{{0, 0}, {50, 0}}, 0, {{0, 0}}, 1},
        {{{0, 0}}, 0, {}, 0},
        {{{0, 0}, {0, 0}},
         200,
         {{-100, -100},
          {-100, 0},
          {-100, 100},
          {0, -100},
          {0, 0},
          {0, 100},
          {100, -100},
          {100, 0},
          {100, 100}},
         4},
        {{{-150, -150}, {-150, 50}, {150, 50}},
         0,
         {{-200, -200}, {-200, -100}, {-200, 0}, {-100, 0}, {0, 0}, {100, 0}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.size() << " points, width " << c.width);
        CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
        std::vector<XYInt32_t> points = c.points;
        map.DrawTrajectory(points.data(), static_cast<int>(points.size()), 0x10, c.width);
        int count = 0;
        for (int x = -500; x < 500; x += 100) {
            for (int y = -500; y < 500; y += 100) {
                bool expected = false;
                for (const XYInt32_t& m : c.marked)
                    expected = expected || (m.nXmm == x && m.nYmm == y);
                EXPECT_EQ(expected ? 0x10 : 0, map.GetCellValue(P(x, y))) << x << ", " << y;
                count += expected;
            }
        }
        // Checks the table itself: a corner listed twice, off the 100 mm grid or outside the
        // scanned window would make the count differ.
        EXPECT_EQ(static_cast<int>(c.marked.size()), count);
        EXPECT_EQ(c.nodes, map.GetNumberofNode());
    }
}

TEST(GridMapDrawing, Rotate) {
    struct Case {
        XYThetaFloat32_t pose;
        XYInt32_t from, to;  // cell corners
    };
    // Turns run counterclockwise about the origin, then the shift is added. A whole cell is
    // turned, not its corner: at 90 degrees the cell from (0, 0) to (100, 100) covers x from -100
    // to 0, so its new corner is (-100, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0}, {0, 0}},
        {{0, 0, 0}, {-100, -4900}, {-100, -4900}},
        {{1000, -500, 0}, {300, 0}, {1300, -500}},
        {{0, 0, 90}, {0, 0}, {-100, 0}},
        {{0, 0, 90}, {300, 0}, {-100, 300}},
        {{0, 0, 180}, {0, 0}, {-100, -100}},
        {{0, 0, -90}, {200, 100}, {100, -300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pose.fTheta << " deg, cell " << c.from.nXmm << ", " << c.from.nYmm);
        CGridMap map(CGridMap::eGRIDMAP_CELL_2BYTE);
        map.SetCellValue(P(5000, 5000), 0);  // a zero cell is not carried
        ASSERT_EQ(1, map.SetCellValue(c.from, 300));
        map.Rotate(const_cast<XYThetaFloat32_t*>(&c.pose));
        EXPECT_EQ(300, map.GetCellValue(c.to));
        // Two nodes were assigned before the call. One is left, because a node is taken just for
        // cells that carry a value.
        EXPECT_EQ(1, map.GetNumberofNode());
        // The four samples of the cell all land in one cell.
        int marked = 0;
        for (int k = 0; k < 100; ++k) {
            int value;
            ASSERT_EQ(1, map.GetCellValue(Cell{0, k}, &value));
            marked += value != 0;
        }
        EXPECT_EQ(1, marked);
    }
    // Cells rotated off the map are dropped.
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    map.SetCellValue(P(49900, 0), 5);
    XYThetaFloat32_t shift = {500, 0, 0};
    // 49900 + 500 is beyond the limit of 50000, so no node is assigned for the target and the old
    // one is gone.
    map.Rotate(&shift);
    EXPECT_EQ(0, map.GetNumberofNode());
}

TEST(GridMapBuffer, CopiesInAndOut) {
    CGridMap source(CGridMap::eGRIDMAP_CELL_1BYTE);
    source.SetCellValue(P(-700, 300), 9);
    source.SetCellValue(P(12000, -4000), 3);
    // Ten bytes too long, filled with 0x55: the copy has to stop at the map's own size and return
    // that size.
    std::vector<signed char> copy(STANDARD_SIZE_1 + 10, 0x55);
    EXPECT_EQ(STANDARD_SIZE_1, source.GetCopyGridMapData(copy.data(), static_cast<int>(copy.size())));
    EXPECT_EQ(0x55, copy[STANDARD_SIZE_1]);
    EXPECT_EQ(0, source.GetCopyGridMapData(copy.data(), -1));

    CGridMap target(CGridMap::eGRIDMAP_CELL_1BYTE);
    // The length given is again larger than the map; the size of the target's buffer limits the
    // copy.
    EXPECT_EQ(STANDARD_SIZE_1, target.SetCopyGridMapData(copy.data(), static_cast<int>(copy.size())));
    EXPECT_EQ(9, target.GetCellValue(P(-700, 300)));
    EXPECT_EQ(3, target.GetCellValue(P(12000, -4000)));
    EXPECT_EQ(2, target.GetNumberofNode());

    // A shorter block: only that block is copied.
    CGridMap other(CGridMap::eGRIDMAP_CELL_1BYTE);
    int size;
    signed char* buffer = other.GetGridMapDataBuffer(size);
    const std::vector<signed char> before(buffer, buffer + size);
    // 100 bytes hold the header and three node records, 44 + 3 * 16 = 92, and half of the fourth.
    EXPECT_EQ(100, other.SetCopyGridMapData(copy.data(), 100));
    EXPECT_EQ(0, memcmp(buffer, copy.data(), 100));
    EXPECT_EQ(0, memcmp(buffer + 100, before.data() + 100, size - 100));
}

TEST(GridMapBuffer, ForeignHeaderIsNotTrusted) {
    CGridMap source(CGridMap::eGRIDMAP_CELL_1BYTE);
    source.SetCellValue(P(0, 0), 1);
    std::vector<signed char> copy(STANDARD_SIZE_1);
    source.GetCopyGridMapData(copy.data(), STANDARD_SIZE_1);

    struct Case {
        int offset;
        int32_t value;
    };
    // Cell width, look-up size, node count beyond the table, nodes beyond the buffer.
    const Case cases[] = {{0, 4}, {8, 7}, {32, 1001}, {28, 30000}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<signed char> bad = copy;
        memcpy(bad.data() + c.offset, &c.value, sizeof(c.value));
        CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
        const std::string printed = PrintedBy([&] {
            // The bytes are copied and counted even so; what is refused is using the map
            // afterwards.
            EXPECT_EQ(STANDARD_SIZE_1, map.SetCopyGridMapData(bad.data(), STANDARD_SIZE_1));
            EXPECT_EQ(0, map.GetCellValue(P(0, 0)));
            EXPECT_EQ(0, map.SetCellValue(P(0, 0), 1));
        });
        EXPECT_NE(std::string::npos, printed.find("DEBG_Assert("));
        // A good copy makes it usable again.
        map.SetCopyGridMapData(copy.data(), STANDARD_SIZE_1);
        EXPECT_EQ(1, map.GetCellValue(P(0, 0)));
    }

    // A look-up entry naming a node that was never assigned reads as no node.
    std::vector<signed char> stray = copy;
    // The source has one node, so 500 is within the table but beyond the assigned records. Square
    // 5051 is the one at (1000, 0).
    const int16_t entry = 500;
    memcpy(stray.data() + STANDARD_SIZE_1 - 20000 + 2 * 5051, &entry, sizeof(entry));
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    map.SetCopyGridMapData(stray.data(), STANDARD_SIZE_1);
    EXPECT_EQ(0, map.SetCellPos(P(1000, 0)));
    // The write treats the square as free and gives it node 1, replacing the stray entry.
    EXPECT_EQ(1, map.SetCellValue(P(1000, 0), 4));
    EXPECT_EQ(2, map.GetNumberofNode());
}

TEST(GridMapBuffer, OutsideBuffers) {
    CGridMap source(CGridMap::eGRIDMAP_CELL_2BYTE);
    source.SetCellValue(P(100, 100), 1234);
    int size;
    signed char* data = source.GetGridMapDataBuffer(size);

    // Adopting keeps the contents; the adopting object does not own the buffer.
    {
        CGridMap view;
        view.SetGridMapDataBuffer(data, size);
        EXPECT_EQ(1234, view.GetCellValue(P(100, 100)));
        view.SetCellValue(P(100, 200), 55);
    }
    // Read after the view is gone: its write went into the source's own memory, and its destructor
    // did not free it.
    EXPECT_EQ(55, source.GetCellValue(P(100, 200)));

    // Building on an outside buffer clears it with the geometry of its header.
    std::vector<int32_t> storage(size / 4 + 1);
    memcpy(storage.data(), data, size);
    {
        CGridMap map(storage.data(), size);
        EXPECT_EQ(size, map.GetSizeofMapData());
        EXPECT_EQ(0, map.GetNumberofNode());
        EXPECT_EQ(0, map.GetCellValue(P(100, 100)));
        // The width comes from the header in the buffer, since the constructor is given nothing
        // but the memory and its size.
        EXPECT_EQ(2, map.GetGridMapInfo()->nSzCellByte);
        EXPECT_EQ(1, map.SetCellValue(P(-100, -100), 300));
    }
    CGridMap again;
    // The storage outlives the map that was built on it, and what that map wrote is still there.
    again.SetGridMapDataBuffer(reinterpret_cast<signed char*>(storage.data()), size);
    EXPECT_EQ(300, again.GetCellValue(P(-100, -100)));

    // Too small for the geometry in its header: refused, unusable.
    PrintedBy([&] {
        // One byte less than a two-byte map needs.
        CGridMap small(storage.data(), size - 1);
        EXPECT_EQ(0, small.SetCellValue(P(0, 0), 1));
    });

    // Same geometry, another width.
    CGridMap wide(&source, CGridMap::eGRIDMAP_CELL_4BYTE);
    EXPECT_EQ(436044, wide.GetSizeofMapData());
    CGridMap same(&source);
    EXPECT_EQ(236044, same.GetSizeofMapData());
    // Building from another map takes its geometry, not its nodes; the source has one.
    EXPECT_EQ(0, same.GetNumberofNode());
}

TEST(GridMapBuffer, CloneNodeStructure) {
    CGridMap source(CGridMap::eGRIDMAP_CELL_1BYTE);
    const XYInt32_t spots[] = {{3000, 3000}, {-1, -1}, {0, 0}, {-42000, 17000}};
    for (const XYInt32_t& p : spots)
        source.SetCellValue(p, 6);
    CGridMap target(CGridMap::eGRIDMAP_CELL_4BYTE);
    // A node of the target's own, which cloning has to remove.
    target.SetCellValue(P(9000, 9000), 1);
    EXPECT_EQ(0, source.CloneNodeStructure(&target));
    ASSERT_EQ(4, target.GetNumberofNode());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(source.GetNode(i)->nIndexLut, target.GetNode(i)->nIndexLut);
        EXPECT_EQ(source.GetNode(i)->nPosXmm, target.GetNode(i)->nPosXmm);
        // The source has 6 here. Node records and look-up entries are cloned, cell values are not,
        // which is why the two maps may differ in cell width.
        EXPECT_EQ(0, target.GetCellValue(spots[i]));
        EXPECT_EQ(1, target.SetCellPos(spots[i]));
    }
    EXPECT_EQ(0, target.GetCellValue(P(9000, 9000)));

    // Another geometry is reported.
    std::vector<int32_t> storage(20000);
    CGridMap other;
    // The fourth argument makes the look-up table 10 by 10, so 100 squares against the source's
    // 10000.
    other.InitGridMap(10, 10, 100, 10, CGridMap::eGRIDMAP_CELL_1BYTE, storage.data());
    const std::string printed = PrintedBy([&] { source.CloneNodeStructure(&other); });
    EXPECT_NE(std::string::npos,
              printed.find("DEBG_Assert(m_pGridMapInfo->nSzLUT == poGridMap->GetGridMapInfo()->nSzLUT):"));
    // A second report, from the loop over the nodes: cloning goes on after the size mismatch and
    // finds that the node numbers differ.
    EXPECT_NE(std::string::npos, printed.find("DEBG_Assert(IdxNode == i):"));
}

// A row read at once gives what each of its cells reads on its own: across node edges, through
// unassigned nodes, from off the map into it and out of it again, for every cell width.
TEST(GridMapRowTest, ARowReadsWhatItsCellsReadOneByOne) {
    struct Case_t {
        const char* name;
        XYInt32_t start;
        int count;
    };
    // The row from the left starts with four positions below -50000; the fifth, -49970, is on the
    // map. The row over the right limit has four cells on the map and five beyond it.
    const Case_t astCases[] = {
        {"across nodes and holes", P(-2450, 350), 60},
        {"from off the map on the left", P(-50370, -49950), 12},
        {"out over the right limit", P(49650, 49950), 9},
        {"a row above the map", P(0, 50000), 5},
        {"between cell centres", P(-1234, -567), 31},
    };
    for (CGridMap::GridMapAttribute_t width :
         {CGridMap::eGRIDMAP_CELL_1BYTE, CGridMap::eGRIDMAP_CELL_2BYTE, CGridMap::eGRIDMAP_CELL_4BYTE}) {
        CGridMap map(width);
        int n = 0;
        for (const Case_t& c : astCases) {
            for (int j = 0; j < c.count; ++j) {
                const XYInt32_t p = P(c.start.nXmm + j * 100, c.start.nYmm);
                // The division rounds towards 0, so x from -999 to 999 counts as column 0 and two
                // nodes side by side stay unassigned there.
                if ((p.nXmm / 1000) % 3 != 0)  // every third node column stays unassigned
                    map.SetCellValue(p, (++n * 37) % 251 - 120);
            }
        }
        for (const Case_t& c : astCases) {
            // One element more than the row needs. It has to keep its 99.
            std::vector<int> values(static_cast<size_t>(c.count) + 1, 99);
            // The count returned includes cells off the map and in holes, which read 0.
            ASSERT_EQ(c.count, map.GetRowValues(c.start, c.count, values.data())) << c.name;
            for (int j = 0; j < c.count; ++j)
                EXPECT_EQ(map.GetCellValue(P(c.start.nXmm + j * 100, c.start.nYmm)),
                          values[static_cast<size_t>(j)])
                    << c.name << ", cell " << j << ", width " << width;
            EXPECT_EQ(99, values.back()) << c.name << ": written past the row";
        }
    }
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    // With a count of 0 the null pointer must not be touched.
    EXPECT_EQ(0, map.GetRowValues(P(0, 0), 0, nullptr));
}

// A row written at once leaves the map its single writes leave, byte for byte: the same nodes in
// the same order, the same cells, the cursor where the last write left it; zeros write nothing.
// Across node edges and holes, from off the map and out of it, and into a node table that fills
// up halfway through a row.
TEST(GridMapRowTest, ARowWritesWhatItsCellsWriteOneByOne) {
    struct Case_t {
        const char* name;
        XYInt32_t start;
        int count;
        int zeroEvery;  // every this many values is 0 (0: none)
    };
    // The cases build on each other, since they write to the same two maps: the second row meets
    // nodes that the first has assigned. In the row with whole nodes of zeros the values are 2600
    // mm apart, and the nodes between them must stay free.
    const Case_t astCases[] = {
        {"across nodes", P(-2450, 350), 60, 0},
        {"new nodes, then assigned ones", P(-8050, 250), 90, 0},
        {"whole nodes of zeros", P(-5050, 2250), 60, 25},
        {"assigned nodes, then new ones", P(-2450, 550), 120, 0},
        {"sparse across nodes", P(-2450, 450), 60, 3},
        {"mostly zeros", P(1250, 1950), 40, 1},
        {"from off the map on the left", P(-50370, -49950), 12, 4},
        {"out over the right limit", P(49650, 49950), 9, 0},
        {"zeros out over the right limit", P(49650, 49850), 9, 5},
        {"a row above the map", P(0, 50000), 5, 0},
        {"between cell centres", P(-1234, -567), 31, 2},
        {"all zeros", P(300, 300), 7, -1},
    };
    // With 9 nodes, the node before the rows and the first row take 7. The second row takes the
    // last two for x = -8050 to -7050, is refused from -6950 to -3050, and goes on in assigned
    // nodes from -2950.
    for (int maxNodes : {CGridMap::STANDARD_MAX_NODES, 9}) {
        for (CGridMap::GridMapAttribute_t width :
             {CGridMap::eGRIDMAP_CELL_1BYTE, CGridMap::eGRIDMAP_CELL_2BYTE, CGridMap::eGRIDMAP_CELL_4BYTE}) {
            // Sized for four-byte cells, so the same buffers serve each width. The vectors start
            // out as zeros, which lets the unused tails be compared as well.
            std::vector<signed char> single(CGridMap::StandardMapSize(4)), rows(single.size());
            CGridMap oSingle, oRows;
            for (auto [map, buffer] : {std::pair{&oSingle, &single}, std::pair{&oRows, &rows}}) {
                ASSERT_EQ(0, map->InitGridMap(maxNodes, 10, 100, 100, width, buffer->data()));
                // Adopting keeps the contents, so the layout has to be in the buffer before this
                // call.
                map->SetGridMapDataBuffer(buffer->data(), static_cast<int>(buffer->size()));
                map->SetCellValue(P(-1950, 350), 5);  // a node before the rows
            }
            int n = 0;
            for (const Case_t& c : astCases) {
                std::vector<int> values(static_cast<size_t>(c.count));
                int nWrites = 0;
                for (int j = 0; j < c.count; ++j) {
                    // A positive zeroEvery is the number of zeros after each value: with 3, the
                    // values are at j = 0, 4, 8 and so on. A negative one makes the whole row
                    // zeros.
                    const bool bZero = c.zeroEvery < 0 || (c.zeroEvery > 0 && j % (c.zeroEvery + 1) != 0);
                    n += bZero ? 0 : 1;
                    // Odd n adds 70000, which is more than two bytes hold, so narrow cells have to
                    // cut it. n = 7 gives 69888, whose low byte is 0: a one-byte map stores 0 but
                    // still counts the write, so a zero has to be recognised before the value is
                    // cut.
                    values[static_cast<size_t>(j)] = bZero ? 0 : (n * 37) % 251 - 120 + (n % 2) * 70000;
                    if (values[static_cast<size_t>(j)] != 0)
                        nWrites += oSingle.SetCellValue(P(c.start.nXmm + j * 100, c.start.nYmm),
                                                        values[static_cast<size_t>(j)]);
                }
                const std::string where = std::string(c.name) + ", width " + std::to_string(width) + ", " +
                                          std::to_string(maxNodes) + " nodes";
                // Counts the accepted writes; zeros, positions off the map and cells refused by a
                // full table add nothing.
                EXPECT_EQ(nWrites, oRows.SetRowValues(c.start, c.count, values.data())) << where;
                // Compares the whole buffers, so a different order of nodes fails even where the
                // cells read the same.
                EXPECT_EQ(single, rows) << where;
                // Equal start values, so that the positions also match when neither map has a
                // valid cursor.
                XYInt32_t a = {7, 7}, b = {7, 7};
                EXPECT_EQ(oSingle.GetCellPos(&a), oRows.GetCellPos(&b)) << where;
                EXPECT_EQ(a.nXmm, b.nXmm) << where;
                EXPECT_EQ(a.nYmm, b.nYmm) << where;
            }
        }
    }
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    EXPECT_EQ(0, map.SetRowValues(P(0, 0), 0, nullptr));
}

}  // namespace
