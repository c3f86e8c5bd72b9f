/*
 * Checks the labelling on small drawn grids with known answers, then on random maps against two
 * independent results. One is a flood fill written here, which finds the connected areas without
 * using labels; the other is the cell-by-cell labelling, which the row-wise one must match record
 * for record. Grids are drawn into a map with row 0 at the top, so walking them row by row visits
 * cells in the order of the labelling scan. Several tests depend on that order for label numbers
 * and samples.
 */
#include "Planner/trap/labeling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/grid_map.h"

namespace {

// Cell edge in millimetres; the 50 added in the centre formulas is half of it.
constexpr int kCell = 100;
// The labelling calls take the upper limit first, so these two are passed in this order.
constexpr int kHigh = 7;
constexpr int kLow = 2;

// A grid of cells with values, row 0 at the top, whose lower-left cell lies at `origin`.
struct Grid_t {
    std::vector<std::vector<int>> rows;
    XYInt32_t origin;

    int Width() const { return static_cast<int>(rows[0].size()); }
    int Height() const { return static_cast<int>(rows.size()); }
    // Rows count downwards while y grows upwards, hence the reversed row. In a grid of 3 rows at
    // origin (0, 0), row 0 has its centres at y = 250 and row 2 at y = 50.
    XYInt32_t Centre(int col, int row) const {
        return XYInt32_t{origin.nXmm + col * kCell + 50, origin.nYmm + (Height() - 1 - row) * kCell + 50};
    }
    // The bounds are tested before the cell is read, so the flood fill can ask about neighbours
    // beyond the edge.
    bool InRange(int col, int row) const {
        return col >= 0 && row >= 0 && col < Width() && row < Height() && rows[row][col] >= kLow &&
               rows[row][col] <= kHigh;
    }
};

// '#' covered floor (in range), '.' unexplored (out of range).
Grid_t FromText(const std::vector<std::string>& text, XYInt32_t origin = {0, 0}) {
    Grid_t g = {{}, origin};
    for (const std::string& line : text) {
        std::vector<int> row;
        for (char ch : line)
            row.push_back(ch == '#' ? 3 : 0);
        g.rows.push_back(row);
    }
    return g;
}

// Writes the out-of-range cells too, so a redrawn grid replaces all values under it.
void DrawGrid(CGridMap* map, const Grid_t& g) {
    for (int row = 0; row < g.Height(); ++row) {
        for (int col = 0; col < g.Width(); ++col)
            map->SetCellValue(g.Centre(col, row), g.rows[row][col]);
    }
}

class LabelingTest : public ::testing::Test {
protected:
    int Label(const Grid_t& g, int col, int row) {
        return m_oLabeling.GetLabeledMap()->GetCellValue(g.Centre(col, row));
    }
    // An unlabelled cell has label 0 and gives -1, so two unlabelled cells would compare as equal;
    // the tests ask for the roots of drawn cells.
    int Root(const Grid_t& g, int col, int row) { return m_oLabeling.GetIDConverged(Label(g, col, row)); }
    // A root is a record whose link is its own number, which is its index plus one.
    int CountRoots() {
        int n = 0;
        for (int i = 0; i < m_oLabeling.GetLabelCount(); ++i)
            n += m_oLabeling.GetLabelList()[i].nLinkID == i + 1 ? 1 : 0;
        return n;
    }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    // Declared after the map it points to, so it is built after the map and destroyed before it.
    CLabeling m_oLabeling{&m_oMap};
};

TEST_F(LabelingTest, AnAreaJoinedThroughAChainOfLabelsKeepsOneRoot) {
    // Scanned from the top, this area makes labels whose links form a chain before the last
    // join; lowering only the neighbours' own links would split it in two.
    const Grid_t g = FromText({
        "##...#",
        "#.####",
        "###..#",
    });
    DrawGrid(&m_oMap, g);
    // The scan opens label 1 at the top left, 2 at the top right and 3 in the middle row. Label 3
    // is first linked to 2; in the bottom row, the cell in column 1 then meets labels 1 and 3, and
    // root 2 has to be linked to 1 as well.
    EXPECT_GE(m_oLabeling.DoLabeling(kHigh, kLow), 2);
    EXPECT_EQ(CountRoots(), 1);
    const int nRoot = Root(g, 0, 0);
    for (int row = 0; row < g.Height(); ++row) {
        for (int col = 0; col < g.Width(); ++col) {
            if (g.InRange(col, row)) {
                EXPECT_EQ(Root(g, col, row), nRoot) << col << ", " << row;
            }
        }
    }
    // The rows hold 3, 5 and 4 cells in range; by label they are 7, 3 and 2.
    EXPECT_EQ(m_oLabeling.GetLabelList()[nRoot - 1].nAreaCellCount, 12);
}

TEST_F(LabelingTest, ADiagonalNeighbourJoinsOnlyThroughAnOrthogonalOne) {
    const Grid_t g = FromText({
        "#.#.",
        ".#..",
        "....",
        "##..",
        ".#..",
    });
    DrawGrid(&m_oMap, g);
    m_oLabeling.DoLabeling(kHigh, kLow);
    // The upper three cells touch only at corners and stay apart, while the lower three form one
    // area.
    EXPECT_EQ(CountRoots(), 4);
    EXPECT_NE(Root(g, 0, 0), Root(g, 1, 1));
    EXPECT_NE(Root(g, 2, 0), Root(g, 1, 1));
    // The cell at (0, 3) lies diagonally above (1, 4), and the cell at (1, 3) connects them.
    EXPECT_EQ(Root(g, 0, 3), Root(g, 1, 4));
}

TEST_F(LabelingTest, OnlyValuesInsideTheRangeAreLabelled) {
    Grid_t g = {{{2, 7, 1, 8, -1, 0x41, 5}}, {0, 0}};
    DrawGrid(&m_oMap, g);
    EXPECT_EQ(m_oLabeling.DoLabeling(kHigh, kLow), 2);
    // Columns 0 and 1 hold the two limits of the range, which are inclusive. Column 6 is cut off
    // from them and opens label 2.
    const int anExpected[] = {1, 1, 0, 0, 0, 0, 2};
    for (int col = 0; col < g.Width(); ++col)
        EXPECT_EQ(Label(g, col, 0), anExpected[col]) << col;
    // -1 never counts, whatever the range.
    m_oLabeling.DoLabeling(7, -5);
    // The value 1 was below the first range and is inside this one.
    EXPECT_EQ(Label(g, 2, 0), 1);
    // Here -1 lies between the limits, so only the separate test for it keeps the cell unlabelled.
    EXPECT_EQ(Label(g, 4, 0), 0);
    EXPECT_EQ(m_oLabeling.CheckGridMapCell(g.Centre(4, 0), 7, -5), -1);
    EXPECT_EQ(m_oLabeling.CheckGridMapCell(g.Centre(1, 0), 7, 2), 7);
}

TEST_F(LabelingTest, ManyLabelsGrowTheListAndFitTheLabelledMap) {
    // 200 single cells: the list grows in steps of 20, label numbers pass 127.
    Grid_t g = {std::vector<std::vector<int>>(20, std::vector<int>(40, 0)), {-2000, -1000}};
    // Using every other row and column gives 10 * 20 cells, none touching another even at a
    // corner.
    for (int row = 0; row < 20; row += 2) {
        for (int col = 0; col < 40; col += 2)
            g.rows[row][col] = 3;
    }
    DrawGrid(&m_oMap, g);
    ASSERT_EQ(m_oLabeling.DoLabeling(kHigh, kLow), 200);
    EXPECT_EQ(CountRoots(), 200);
    std::set<int> setLabels;
    for (int row = 0; row < 20; row += 2) {
        for (int col = 0; col < 40; col += 2) {
            const int nLabel = Label(g, col, row);
            setLabels.insert(nLabel);
            // A label's record is found at its number minus one.
            const Label_t& stRecord = m_oLabeling.GetLabelList()[nLabel - 1];
            EXPECT_EQ(stRecord.nAreaCellCount, 1);
            EXPECT_EQ(stRecord.stSamplePos[0].nXmm, g.Centre(col, row).nXmm);
            EXPECT_EQ(stRecord.stSamplePos[0].nYmm, g.Centre(col, row).nYmm);
        }
    }
    EXPECT_EQ(setLabels.size(), 200u);
    // Together with the count of 200 distinct labels, this shows that the numbers run from 1 to
    // 200 without gaps, beyond what a signed byte holds.
    EXPECT_EQ(*setLabels.rbegin(), 200);
    EXPECT_EQ(m_oLabeling.GetIDConverged(0), -1);
    // The list has spare capacity only up to its last step, and the number is checked against the
    // label count, not the capacity.
    EXPECT_EQ(m_oLabeling.GetIDConverged(201), -1);
    EXPECT_EQ(m_oLabeling.GetIDConverged(200), 200);
}

TEST_F(LabelingTest, ALabelKeepsItsFirstThirtyCellsAsSamples) {
    Grid_t g = {{std::vector<int>(35, 3)}, {0, 0}};
    DrawGrid(&m_oMap, g);
    ASSERT_EQ(m_oLabeling.DoLabeling(kHigh, kLow), 1);
    const Label_t& stRecord = m_oLabeling.GetLabelList()[0];
    // Cells beyond the thirtieth still count, although no sample is kept for them.
    EXPECT_EQ(stRecord.nCellCount, 35);
    EXPECT_EQ(stRecord.nAreaCellCount, 35);
    for (int i = 0; i < LABEL_SAMPLE_COUNT; ++i)
        EXPECT_EQ(stRecord.stSamplePos[i].nXmm, g.Centre(i, 0).nXmm) << i;
    // The rectangle runs through cell centres, not cell edges: from 50 to 34 * 100 + 50 = 3450. A
    // left side of 50 also shows that the zero rectangle of a fresh record does not pull in the
    // origin.
    EXPECT_EQ(stRecord.stRect.nLeftXmm, 50);
    EXPECT_EQ(stRecord.stRect.nRightXmm, 3450);
    EXPECT_EQ(stRecord.stRect.nTopYmm, 50);
    EXPECT_EQ(stRecord.stRect.nBottomYmm, 50);
}

TEST_F(LabelingTest, LabellingAgainStartsFromAnEmptyList) {
    const Grid_t g = FromText({"#.#", "..."});
    DrawGrid(&m_oMap, g);
    ASSERT_EQ(m_oLabeling.DoLabeling(kHigh, kLow), 2);
    // Taking the second cell away must remove both its label in the labelled map and its record.
    m_oMap.SetCellValue(g.Centre(2, 0), 0);
    ASSERT_EQ(m_oLabeling.DoLabeling(kHigh, kLow), 1);
    EXPECT_EQ(Label(g, 2, 0), 0);
    EXPECT_EQ(m_oLabeling.GetLabelList()[0].nCellCount, 1);
    // Record 1 is past the label count now, but it still lies within the first 20 records, which
    // each run resets.
    EXPECT_EQ(m_oLabeling.GetLabelList()[1].nCellCount, 0);
}

// On random maps every root label is one 4-connected area, with its cells counted, its
// rectangle bounding them, and each label's samples its first cells in scan order.
TEST_F(LabelingTest, RootsAreExactlyTheConnectedAreasOfRandomMaps) {
    // A fixed seed makes the same maps on each run, so the run number in a failure message is
    // enough to find the map again.
    std::mt19937 oRandom(7);
    for (int nRun = 0; nRun < 1500; ++nRun) {
        const int W = 6 + static_cast<int>(oRandom() % 20);
        const int H = 4 + static_cast<int>(oRandom() % 14);
        // Between 45 and just under 65 percent of the cells are filled, which gives many areas
        // with winding shapes and late joins.
        const double dDensity = 0.45 + 0.2 * (oRandom() % 100) / 100.0;
        Grid_t g = {std::vector<std::vector<int>>(static_cast<size_t>(H), std::vector<int>(W, 0)),
                    {-700, -1300}};
        for (auto& row : g.rows) {
            for (int& v : row)
                v = (oRandom() % 1000) < dDensity * 1000 ? 2 + static_cast<int>(oRandom() % 6) : 0;
        }
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        DrawGrid(&oMap, g);
        // The map lives for one pass of the loop only, so the labeller is given the new one before
        // it labels again.
        m_oLabeling.SetGridMap(&oMap);
        const int nLabels = m_oLabeling.DoLabeling(kHigh, kLow);
        // Taken after the labelling, because the list may move in memory while it grows.
        const Label_t* pstList = m_oLabeling.GetLabelList();
        auto LabelAt = [&](int col, int row) {
            return m_oLabeling.GetLabeledMap()->GetCellValue(g.Centre(col, row));
        };

        // 0 marks a cell that the flood fill has not reached; areas are numbered from 1.
        std::vector<std::vector<int>> vecArea(static_cast<size_t>(H), std::vector<int>(W, 0));
        std::map<int, int> mapRootOfArea;
        std::map<int, std::vector<XYInt32_t>> mapCellsOfLabel;
        int nAreas = 0;
        for (int row = 0; row < H; ++row) {
            for (int col = 0; col < W; ++col) {
                if (!g.InRange(col, row)) {
                    EXPECT_EQ(LabelAt(col, row), 0);
                    continue;
                }
                // Cells are collected in scan order, which the sample comparison below depends on.
                mapCellsOfLabel[LabelAt(col, row)].push_back(g.Centre(col, row));
                if (vecArea[row][col] != 0)
                    continue;
                // Flood one area and check that all of it, and nothing else, has one root.
                ++nAreas;
                std::vector<std::pair<int, int>> vecStack = {{col, row}};
                vecArea[row][col] = nAreas;
                int nCount = 0;
                // Starts inside out, so the first cell sets all four sides.
                Rectangular_t stBox = {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
                const int nRoot = m_oLabeling.GetIDConverged(LabelAt(col, row));
                // Stops the test before a root of -1 could be used as an index into the list.
                ASSERT_GE(nRoot, 1);
                // A root seen before would mean that two separate areas were joined.
                EXPECT_EQ(mapRootOfArea.count(nRoot), 0u) << "two areas share a root, run " << nRun;
                mapRootOfArea[nRoot] = nAreas;
                while (!vecStack.empty()) {
                    const auto [c, r] = vecStack.back();
                    vecStack.pop_back();
                    ++nCount;
                    EXPECT_EQ(m_oLabeling.GetIDConverged(LabelAt(c, r)), nRoot) << "area split, run " << nRun;
                    const XYInt32_t p = g.Centre(c, r);
                    // Top is the largest y and bottom the smallest, as y grows upwards.
                    stBox = {std::min(stBox.nLeftXmm, p.nXmm), std::max(stBox.nRightXmm, p.nXmm),
                             std::max(stBox.nTopYmm, p.nYmm), std::min(stBox.nBottomYmm, p.nYmm)};
                    // Four directions are enough: the labelling takes a diagonal only with an
                    // orthogonal cell beside it, so diagonals never connect anything more.
                    const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
                    for (int k = 0; k < 4; ++k) {
                        if (g.InRange(c + dc[k], r + dr[k]) && vecArea[r + dr[k]][c + dc[k]] == 0) {
                            // Marked when pushed, not when popped, so a cell reached from two
                            // sides is counted once.
                            vecArea[r + dr[k]][c + dc[k]] = nAreas;
                            vecStack.push_back({c + dc[k], r + dr[k]});
                        }
                    }
                }
                const Label_t& stRoot = pstList[nRoot - 1];
                EXPECT_EQ(stRoot.nAreaCellCount, nCount) << "run " << nRun;
                EXPECT_EQ(stRoot.stRect.nLeftXmm, stBox.nLeftXmm);
                EXPECT_EQ(stRoot.stRect.nRightXmm, stBox.nRightXmm);
                EXPECT_EQ(stRoot.stRect.nTopYmm, stBox.nTopYmm);
                EXPECT_EQ(stRoot.stRect.nBottomYmm, stBox.nBottomYmm);
            }
        }
        int nRoots = 0;
        for (int i = 0; i < nLabels; ++i) {
            const Label_t& stRecord = pstList[i];
            // A joined label keeps an area count of 0, because its cells were added to its root.
            if (stRecord.nLinkID == i + 1)
                ++nRoots;
            else
                EXPECT_EQ(stRecord.nAreaCellCount, 0);
            const std::vector<XYInt32_t>& vecCells = mapCellsOfLabel[i + 1];
            // The sizes must agree before the samples are compared one by one.
            ASSERT_EQ(stRecord.nCellCount, static_cast<int>(vecCells.size()));
            for (size_t k = 0; k < std::min<size_t>(vecCells.size(), LABEL_SAMPLE_COUNT); ++k) {
                EXPECT_EQ(stRecord.stSamplePos[k].nXmm, vecCells[k].nXmm);
                EXPECT_EQ(stRecord.stSamplePos[k].nYmm, vecCells[k].nYmm);
            }
        }
        // Catches roots left over from areas that should have been joined.
        EXPECT_EQ(nRoots, nAreas) << "run " << nRun;
        // Ends at the first map that fails, so that one fault does not flood the output with
        // messages from later runs.
        if (HasFailure())
            return;
    }
}

// The row-wise labelling against the one that looks every cell up on its own: same list, same
// labelled map, on maps that reach over node edges, leave holes of unassigned nodes, sit on the
// map's lower-left limit and hold values around the range.
TEST_F(LabelingTest, RowWiseLabellingGivesWhatCellByCellLabellingGives) {
    struct Case_t {
        const char* name;
        XYInt32_t origin;
        int width;
        int height;
        int skipNode;  // every this many nodes stay unassigned (0: none)
    };
    const Case_t astCases[] = {
        {"across node edges", {-750, -1350}, 37, 23, 0},
        {"holes of unassigned nodes", {-2000, 3000}, 48, 31, 3},
        {"at the lower-left limit", {-50000, -50000}, 25, 19, 2},
    };
    std::mt19937 oRandom(11);
    for (const Case_t& c : astCases) {
        CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        // Row 0 is the bottom row here, unlike in Grid_t, and cells are written straight from the
        // origin upwards.
        for (int row = 0; row < c.height; ++row) {
            for (int col = 0; col < c.width; ++col) {
                const XYInt32_t p = {c.origin.nXmm + col * kCell + 50, c.origin.nYmm + row * kCell + 50};
                // Numbers blocks of cells to choose the ones left empty. In the second case,
                // column 20 of row 0 gives 0 * 7 + 3 = 3, which is divisible by 3, so that cell is
                // skipped.
                const int nNode = (col + c.origin.nXmm / 100) / 10 * 7 + (row + c.origin.nYmm / 100) / 10;
                if (c.skipNode > 0 && nNode % c.skipNode == 0)
                    continue;
                // The values 0, 1 and 8 fall just outside the range, and 9 is turned into -1,
                // which is never labelled.
                const int v = static_cast<int>(oRandom() % 10);  // 0 to 9: around 2..7
                oMap.SetCellValue(p, v == 9 ? -1 : v);
            }
        }
        // Each labeller has its own list and labelled map over the same source, so the results can
        // be compared side by side.
        CLabeling oRows(&oMap);
        CLabeling oCells(&oMap);
        const int nRows = oRows.DoLabeling(kHigh, kLow);
        ASSERT_EQ(nRows, oCells.DoLabelingCellByCell(kHigh, kLow)) << c.name;
        // More than 20 labels means that both lists had to grow at least once.
        ASSERT_GT(nRows, 20) << c.name;
        for (int i = 0; i < nRows; ++i) {
            const Label_t& a = oRows.GetLabelList()[i];
            const Label_t& b = oCells.GetLabelList()[i];
            EXPECT_EQ(a.nLinkID, b.nLinkID) << c.name << " record " << i;
            EXPECT_EQ(a.nCellCount, b.nCellCount) << c.name << " record " << i;
            EXPECT_EQ(a.nAreaCellCount, b.nAreaCellCount) << c.name << " record " << i;
            // Comparing bytes works because the record has no padding: 3 * 4 + 30 * 8 + 16 = 268,
            // the size asserted for Label_t. Unused samples are zero in both lists.
            EXPECT_EQ(0, memcmp(&a.stRect, &b.stRect, sizeof(a.stRect))) << c.name << " record " << i;
            EXPECT_EQ(0, memcmp(a.stSamplePos, b.stSamplePos, sizeof(a.stSamplePos)))
                << c.name << " record " << i;
        }
        int nSizeRows = 0;
        int nSizeCells = 0;
        const signed char* pcRows = oRows.GetLabeledMap()->GetGridMapDataBuffer(nSizeRows);
        const signed char* pcCells = oCells.GetLabeledMap()->GetGridMapDataBuffer(nSizeCells);
        ASSERT_EQ(nSizeRows, nSizeCells);
        // Comparing whole buffers also covers the cells around the drawn area, which a check of
        // the drawn cells would miss.
        EXPECT_EQ(0, memcmp(pcRows, pcCells, static_cast<size_t>(nSizeRows)))
            << c.name << ": labelled maps differ";
    }
}

}  // namespace
