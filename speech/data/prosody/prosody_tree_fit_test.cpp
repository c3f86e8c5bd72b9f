/*
 * Checks the tree fitting on made-up samples whose right answer is known beforehand. StepSamples
 * builds data with one clean step, so the expected feature, threshold and leaves follow from its
 * arguments; a ramp that no small tree can match pushes growth against its limits. The last test
 * looks for fragments in the generated C++ as text and does not compile it.
 */
#include "prosody_tree_fit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr LeafRange kRange = {36, 78, 4, 24};
constexpr FitLimits kLimits = {3, 4};

TreeNode Fallback() {
    TreeNode leaf;
    leaf.value = 55;
    leaf.dev = 12;
    return leaf;
}

// Samples whose value follows one input byte: `low` at or below `cut`, `high` above.
std::vector<TreeSample> StepSamples(int feature, int cut, double low, double high, int count) {
    std::vector<TreeSample> samples;
    for (int i = 0; i < count; ++i) {
        TreeSample s{};
        // With 100 samples each value from 0 to 9 occurs ten times, so the best threshold is
        // exactly `cut`. That split leaves no spread on either side, and no split on another byte
        // can beat it.
        s.inputs[feature] = static_cast<unsigned char>(i % 10);
        s.inputs[(feature + 7) % 20] = static_cast<unsigned char>((i * 3) % 5);  // noise to ignore
        s.value = s.inputs[feature] <= cut ? low : high;
        samples.push_back(s);
    }
    return samples;
}

TEST(TreeFit, FindsTheSplitAndKeepsLeavesInRange) {
    struct Case {
        int feature, cut;
        double low, high;
        int expectLow, expectHigh;
    } cases[] = {
        {3, 4, 40, 70, 40, 70},
        {19, 6, 50, 60, 50, 60},
        {0, 2, 10, 200, 36, 78},  // targets outside the range end on its edges
    };
    for (const Case& c : cases) {
        const auto tree =
            FitTree(StepSamples(c.feature, c.cut, c.low, c.high, 100), kRange, kLimits, Fallback());
        ASSERT_GE(tree[0].feature, 0);
        EXPECT_EQ(tree[0].feature, c.feature);
        EXPECT_EQ(tree[0].threshold, c.cut);
        unsigned char inputs[20] = {};
        // The inputs at `cut` and one above it pin down which side the threshold itself belongs
        // to.
        inputs[c.feature] = static_cast<unsigned char>(c.cut);
        EXPECT_EQ(TreeLeaf(tree, inputs).value, c.expectLow);
        inputs[c.feature] = static_cast<unsigned char>(c.cut + 1);
        EXPECT_EQ(TreeLeaf(tree, inputs).value, c.expectHigh);
        for (const TreeNode& node : tree) {
            if (node.feature < 0) {
                // Both leaves are pure, so their deviation of 0 has to be raised to the minimum of
                // 4.
                EXPECT_TRUE(node.dev >= kRange.devMin && node.dev <= kRange.devMax);
            }
        }
    }
}

TEST(TreeFit, RespectsLeafSizeDepthAndEmptyBranches) {
    // Too few samples to split into two leaves of the minimum size: one leaf.
    EXPECT_EQ(FitTree(StepSamples(2, 4, 40, 70, 7), kRange, kLimits, Fallback()).size(), 1u);
    // No samples: the fallback leaf.
    const auto empty = FitTree({}, kRange, kLimits, Fallback());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].value, 55);
    // Every value different: the depth limit still holds.
    std::vector<TreeSample> ramp;
    // The value climbs from 36 to 75 and starts over every 40 samples, so there is still spread to
    // remove when the depth runs out.
    for (int i = 0; i < 200; ++i) {
        TreeSample s{};
        s.inputs[5] = static_cast<unsigned char>(i);
        s.value = 36 + i % 40;
        ramp.push_back(s);
    }
    const auto tree = FitTree(ramp, kRange, kLimits, Fallback());
    // Three levels of splits give at most 8 leaves and 7 inner nodes.
    EXPECT_LE(tree.size(), 15u);
    // Counts splits from the root to the deepest leaf, as Grow does; a lone leaf has depth 0. A
    // std::function is used because the lambda calls itself.
    std::function<int(int)> depth = [&](int node) {
        return tree[node].feature < 0 ? 0 : 1 + std::max(depth(tree[node].below), depth(tree[node].above));
    };
    EXPECT_LE(depth(0), kLimits.maxDepth);
}

TEST(TreeFit, WritesCodeOfEveryBranch) {
    const auto split = FitTree(StepSamples(3, 4, 40, 70, 100), kRange, kLimits, Fallback());
    // Of the two branches the first becomes case 0 and the second, a lone fallback leaf, the
    // default.
    const std::string code = TreeFunctionCode("PitchSubtree", {split, {Fallback()}});
    EXPECT_NE(code.find("CartLeaf PitchSubtree(int branch, const unsigned char* D)"), std::string::npos);
    EXPECT_NE(code.find("case 0:"), std::string::npos);
    EXPECT_NE(code.find("if (D[3] <= 4)"), std::string::npos);
    EXPECT_NE(code.find("return {40, "), std::string::npos);
    EXPECT_NE(code.find("default:"), std::string::npos);
    EXPECT_NE(code.find("return {55, 12};"), std::string::npos);
}

}  // namespace
