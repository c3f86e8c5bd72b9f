/*
 * Runs contour approximation, line selection and description building on contours drawn point by
 * point, and checks geometry and pool use together. The fixture collects contours in m_contours;
 * Approximate cuts one of them, copies the results into plain vectors and returns the pool blocks,
 * so a test can inspect a Cut without owning memory. Directions are tenths of a degree, so 900 is
 * a right angle. The description tests call the builder on the whole contour list, once with room
 * and once with the description pool filled up.
 */
#include "features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fem_test_support.h"

namespace {

class FeaturesTest : public PooledTest {
protected:
    struct Cut {
        std::vector<ContourVertex_t> vertices;
        std::vector<ContourLine_t> lines;
        int span = 0;
    };
    // Cuts contour i of the drawn list and gives back its blocks at once.
    Cut Approximate(int i) {
        const ContourList_t* list = m_contours.List();
        ContourVertex_t* vertices = nullptr;
        ContourLine_t* lines = nullptr;
        int vertex_count = -1, line_count = -1;
        Cut cut;
        approximate_contour(list->xs[i], list->ys[i], list->length[i], list->dirs[i], &vertices,
                            &vertex_count, &cut.span, &lines, &line_count);
        cut.vertices.assign(vertices, vertices + vertex_count);
        cut.lines.assign(lines, lines + line_count);
        // The lines go back to the image pool and the vertices to the description pool, each to
        // the pool it came from; the copies in cut outlive both.
        StaticFree(&g_ImgBufs, lines);
        StaticFree(&g_DscBuf, vertices);
        EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
        return cut;
    }
    // A closed square traced clockwise from its top left corner, as the tracer would give it.
    int AddSquare(int x0, int y0, int side) {
        std::vector<int16_t> xs, ys, dirs;
        auto add = [&](int x, int y, int dir) {
            xs.push_back(static_cast<int16_t>(x));
            ys.push_back(static_cast<int16_t>(y));
            dirs.push_back(static_cast<int16_t>(dir));
        };
        // Each side leaves out its end corner, which the next side adds as its first point, so no
        // point occurs twice. AddSquare(20, 20, 30) gives 120 points, the last at (20, 21), one
        // pixel below the start.
        for (int i = 0; i < side; ++i)
            add(x0 + i, y0, 0);
        for (int i = 0; i < side; ++i)
            add(x0 + side, y0 + i, 900);
        for (int i = 0; i < side; ++i)
            add(x0 + side - i, y0 + side, 0);
        for (int i = 0; i < side; ++i)
            add(x0, y0 + side - i, 900);
        return m_contours.Add(xs, ys, dirs);
    }
    DrawnContours m_contours;
};

TEST_F(FeaturesTest, StraightContourIsOneLineAndNoPolygon) {
    Cut cut = Approximate(m_contours.AddRun(10, 40, 1, 0, 30, 0));
    EXPECT_TRUE(cut.vertices.empty());
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].first[0], 0);
    EXPECT_EQ(cut.lines[0].last[0], 29);
    EXPECT_LT(cut.lines[0].angle_error, 0.02);
}

TEST_F(FeaturesTest, OrientationsAcrossTheSeamAverageToTheSeam) {
    std::vector<int16_t> xs, ys, dirs;
    for (int i = 0; i < 30; ++i) {
        xs.push_back(static_cast<int16_t>(10 + i));
        ys.push_back(40);
        // 179.5 and -179.5 degrees are only one degree apart across the seam, yet their plain mean
        // is 0, a quarter turn or more from neither reading's true direction.
        dirs.push_back(static_cast<int16_t>(i % 2 ? 1795 : -1795));
    }
    // A mean taken towards 0 would stop the segment from growing over the contour's ends.
    Cut cut = Approximate(m_contours.Add(xs, ys, dirs));
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].first[0], 0);
    EXPECT_EQ(cut.lines[0].last[0], 29);
}

TEST_F(FeaturesTest, LShapeMakesOneTurningVertex) {
    std::vector<int16_t> xs, ys, dirs;
    for (int i = 0; i < 20; ++i) {
        xs.push_back(static_cast<int16_t>(10 + i));
        ys.push_back(10);
        dirs.push_back(0);
    }
    for (int i = 0; i < 20; ++i) {
        xs.push_back(29);
        ys.push_back(static_cast<int16_t>(11 + i));
        dirs.push_back(900);
    }
    Cut cut = Approximate(m_contours.Add(xs, ys, dirs));
    ASSERT_EQ(cut.vertices.size(), 3u);
    EXPECT_EQ(cut.span, 40);
    const ContourVertex_t& middle = cut.vertices[1];
    // Only the size of the turn is fixed here; its sign chooses the expected bisector below, -450
    // for a positive turn and -1350 for a negative one.
    EXPECT_EQ(std::abs(middle.turn), 4);
    EXPECT_EQ(cut.vertices[0].turn, 0);
    EXPECT_EQ(cut.vertices[2].turn, 0);
    // Outgoing edge straight down: -900; the bisector lies 45 degrees off it, on the inside.
    int outgoing = -900;
    int expected = outgoing + (middle.turn > 0 ? 450 : -450);
    EXPECT_NEAR(middle.bisector, expected, 20);
    // Both arms measure 19 between their own end points: x from 10 to 29, y from 11 to 30.
    EXPECT_EQ(middle.edge_length, 19.0);
    EXPECT_EQ(cut.lines.size(), 2u);
}

TEST_F(FeaturesTest, LeastSegmentForALine) {
    m_contours.AddRun(0, 5, 1, 0, 40);
    const ContourList_t* list = m_contours.List();
    struct Case {
        int s, e, lines;
    } cases[] = {{0, 10, 0}, {0, 11, 1}, {5, 39, 1}};
    for (const Case& c : cases) {
        int32_t S[] = {c.s};
        int32_t E[] = {c.e};
        // An untouched count would stay at -1 and match neither expected value.
        int count = -1;
        ContourLine_t* lines = check_lines(list->xs[0], list->ys[0], S, E, 1, &count);
        EXPECT_EQ(count, c.lines) << c.e;
        EXPECT_EQ(lines != nullptr, c.lines > 0);
        StaticFree(&g_ImgBufs, lines);
    }
    EXPECT_EQ(g_ImgBufs.blocks, 0);
}

TEST_F(FeaturesTest, ClosedSquareRepeatsItsFirstSegment) {
    Cut cut = Approximate(AddSquare(20, 20, 30));
    ASSERT_GE(cut.vertices.size(), 5u);
    const ContourVertex_t& first = cut.vertices.front();
    // The list runs once round and then repeats the first segment, so its start is the last vertex
    // but one.
    const ContourVertex_t& again = cut.vertices[cut.vertices.size() - 2];
    EXPECT_EQ(first.x, again.x);
    EXPECT_EQ(first.y, again.y);
    // Counted over the whole list, repeated end included: the repeat must add neither a fifth
    // corner nor a fifth line.
    int corners = 0;
    for (const ContourVertex_t& v : cut.vertices) {
        corners += std::abs(v.turn) == 4 ? 1 : 0;
    }
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(cut.lines.size(), 4u);
}

TEST_F(FeaturesTest, DescriptionOfSeveralContours) {
    AddSquare(20, 20, 30);
    m_contours.AddRun(100, 100, 1, 0, 40, 0);
    m_contours.AddRun(150, 100, 1, 0, 40, 0);  // collinear with the one before: merged
    m_contours.AddRun(100, 200, 1, 0, 5, 0);   // too short for anything
    ContourDescription_t desc{};
    build_cont_description(m_contours.List(), kDescribePolygons | kDescribeLines, nullptr, &desc);
    EXPECT_EQ(desc.count, 1);
    EXPECT_EQ(desc.source[0], 0);
    // Four sides of the square plus one line merged from the two runs; the run of five points adds
    // none.
    EXPECT_EQ(desc.line_count, 5);
    int merged = 0;
    for (int i = 0; i < desc.line_count; ++i) {
        // The runs cover x 100 to 139 and 150 to 189, so the merged line is 189 - 100 = 89 long,
        // gap included, and its last piece has index 1.
        merged += desc.lines[i].last_piece == 1 && std::fabs(desc.lines[i].length - 89.0) < 1e-9 ? 1 : 0;
    }
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(desc.lines[desc.line_count].length, 0.0);  // the level's end
    EXPECT_EQ(g_ImgBufs.blocks, 0);
    EXPECT_EQ(g_FEMBufs.blocks, 0);
    // Rebuilding frees the old description first; clearing leaves nothing behind.
    build_cont_description(m_contours.List(), kDescribePolygons | kDescribeLines, nullptr, &desc);
    // Had the second build kept the first one's blocks, more than two would be in use.
    EXPECT_EQ(g_DscBuf.blocks, 2);
    clear_desc_info(&desc);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(desc.count, 0);
}

TEST_F(FeaturesTest, ExhaustedDescriptionPoolLeavesContoursUndescribed) {
    AddSquare(20, 20, 30);
    // Taking 16 bytes at a time until nothing is left makes the builder's own requests to this
    // pool fail.
    while (StaticAlloc(&g_DscBuf, 16) != nullptr) {
    }
    // The filling blocks are still held, so the failed build must leave exactly this number and
    // nothing in the other two pools.
    int before = g_DscBuf.blocks;
    ContourDescription_t desc{};
    build_cont_description(m_contours.List(), kDescribePolygons | kDescribeLines, nullptr, &desc);
    EXPECT_EQ(desc.count, 0);
    EXPECT_EQ(desc.lines, nullptr);
    EXPECT_EQ(desc.line_count, 0);
    EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, before}));
}

}  // namespace
