/*
 * Tests grouping through its public functions, on hand-made lines and on contours drawn for the
 * merge case. The helper GroupSizes runs group_lines and ungroup_lines as a pair, so the cases
 * also check that the line total matches the group sizes. Block counts of the pools are compared
 * after the calls to show that no memory stays taken, including when a pool has nothing left to
 * give.
 */
#include "line_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fem_test_support.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

ContourLine_t Line(double x1, double y1, double x2, double y2, double error_degrees) {
    ContourLine_t l{};
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = std::atan2(y2 - y1, x2 - x1);
    // Brings the angle into 0 to pi while the end points keep their order: -45 degrees becomes
    // 135.
    if (l.angle < 0) {
        l.angle += M_PI;
    }
    l.length = std::hypot(x2 - x1, y2 - y1);
    l.angle_error = error_degrees * kDegree;
    return l;
}

// Groups one level and writes them back as the description does; returns the group sizes.
std::vector<int> GroupSizes(std::vector<ContourLine_t> lines, const ContourList_t* contours,
                            std::vector<ContourLine_t>* out = nullptr) {
    // Starts at -1 so that a count left unwritten would show.
    int count = -1;
    LineGroup_t* groups = group_lines(lines.data(), static_cast<int>(lines.size()), contours, &count);
    std::vector<int> sizes;
    for (int g = 0; g < count; ++g) {
        sizes.push_back(groups[g].count);
    }
    // The extra entry keeps data() usable for an empty level; a line joins at most one group, so
    // the size is enough.
    std::vector<ContourLine_t> written(lines.size() + 1);
    int total = -1;
    ungroup_lines(groups, count, written.data(), &total);
    int sum = 0;
    for (int n : sizes) {
        sum += n;
    }
    EXPECT_EQ(total, sum);
    written.resize(total);
    if (out != nullptr) {
        *out = written;
    }
    return sizes;
}

class LineGroupTest : public PooledTest {};

TEST_F(LineGroupTest, LevelSizes) {
    // The empty record has length 0 and so ends the first level.
    std::vector<ContourLine_t> lines = {Line(0, 0, 10, 0, 1), Line(0, 5, 10, 5, 1), {}, Line(0, 9, 10, 9, 1)};
    EXPECT_EQ(get_level_size(lines.data(), 4, 0), 2);
    EXPECT_EQ(get_level_size(lines.data(), 4, 2), 0);
    EXPECT_EQ(get_level_size(lines.data(), 4, 3), 1);
    LineGroup_t groups[3] = {{3, nullptr, {0, 0}}, {1, nullptr, {0, 0}}, {4, nullptr, {0, 0}}};
    EXPECT_EQ(calc_num_lines(groups, 3), 8);
    int written = -1;
    ungroup_lines(nullptr, 0, nullptr, &written);
    EXPECT_EQ(written, 0);
}

// No case passes the tests that lead to a refit, so contour points are never read and the contour
// list may be null.
TEST_F(LineGroupTest, Grouping) {
    struct Case {
        const char* name;
        std::vector<ContourLine_t> lines;
        std::vector<int> sizes;
    } cases[] = {
        {"single accurate line", {Line(0, 0, 50, 0, 1.0)}, {1}},
        {"single inaccurate line", {Line(0, 0, 50, 0, 2.5)}, {}},
        {"parallel, 10 apart", {Line(0, 0, 50, 0, 1.0), Line(0, 10, 50, 10, 1.0)}, {2}},
        {"parallel, 30 apart", {Line(0, 0, 50, 0, 1.0), Line(0, 30, 50, 30, 1.0)}, {1, 1}},
        {"parallel, 30 apart, one inaccurate", {Line(0, 0, 50, 0, 1.0), Line(0, 30, 50, 30, 2.5)}, {1}},
        {"perpendicular across the wrap of the order",
         {Line(50, 0, 50.17, 100, 1.0), Line(40, 50, 60, 50.035, 1.0)},
         {2}},
        {"different directions", {Line(0, 0, 50, 0, 1.0), Line(0, 10, 50, 30, 1.0)}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupSizes(c.lines, nullptr), c.sizes) << c.name;
        // Merging, grouping and ungrouping together must have returned each block they took.
        EXPECT_EQ(BlocksInUse(), (std::vector<int>{0, 0, 0})) << c.name;
    }
}

TEST_F(LineGroupTest, CollinearPiecesMergeIntoOneLine) {
    DrawnContours contours;
    contours.AddRun(0, 20, 1, 0, 40);
    contours.AddRun(50, 20, 1, 0, 40);
    // The gap of 11 is within half the length of 39, so the pieces qualify for joining.
    std::vector<ContourLine_t> lines = {Line(0, 20, 39, 20, 0.7), Line(50, 20, 89, 20, 0.7)};
    // The refit reads points through these fields, so they must match the drawn runs: contours 0
    // and 1, points 0 to 39.
    lines[1].contour[0] = 1;
    lines[0].last[0] = lines[1].last[0] = 39;
    std::vector<ContourLine_t> out;
    EXPECT_EQ(GroupSizes(lines, contours.List(), &out), std::vector<int>{1});
    ASSERT_EQ(out.size(), 1u);
    // From x = 0 to x = 89, the gap included.
    EXPECT_NEAR(out[0].length, 89.0, 1e-9);
    EXPECT_EQ(out[0].last_piece, 1);
}

TEST_F(LineGroupTest, ExhaustedPoolsGiveNoGroupAndKeepNoBlock) {
    std::vector<ContourLine_t> lines = {Line(0, 0, 50, 0, 1.0), Line(0, 10, 50, 10, 1.0)};
    // A full g_ImgBufs stops group_lines at its first allocation, a full g_FEMBufs only after
    // merging.
    for (StaticMemory_t* pool : {&g_FEMBufs, &g_ImgBufs}) {
        std::vector<void*> filler;
        // Halving the size down to 4 bytes uses up the small remainders too.
        for (int size = 1 << 20; size >= 4; size /= 2) {
            while (void* p = StaticAlloc(pool, size)) {
                filler.push_back(p);
            }
        }
        // Taken with the filler in place, so the comparison sees only what group_lines does.
        std::vector<int> before = BlocksInUse();
        std::vector<ContourLine_t> level = lines;
        int count = -1;
        EXPECT_EQ(group_lines(level.data(), 2, nullptr, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(BlocksInUse(), before);
        for (auto it = filler.rbegin(); it != filler.rend(); ++it) {
            StaticFree(pool, *it);
        }
    }
}

}  // namespace
