#pragma once
// Small regression trees for the deeper levels of the pitch and duration trees: greedy splits
// "D[f] <= t" on the 20-byte tree inputs, leaves kept within the tree's output ranges, and the
// C++ of one subtree function over all branches.
#include <array>
#include <string>
#include <vector>

struct TreeSample {
    std::array<unsigned char, 20> inputs;
    double value;
};

struct LeafRange {
    int valueMin, valueMax, devMin, devMax;
};

struct TreeNode {
    int feature = -1;  // -1: a leaf
    int threshold = 0;
    int below = -1, above = -1;
    unsigned char value = 0, dev = 0;
};

struct FitLimits {
    int maxDepth;
    int minLeaf;
};

// Fits one tree; with no samples it is the single leaf `fallback`. Node 0 is the root.
std::vector<TreeNode> FitTree(const std::vector<TreeSample>& samples, const LeafRange& range,
                              const FitLimits& limits, const TreeNode& fallback);
const TreeNode& TreeLeaf(const std::vector<TreeNode>& tree, const unsigned char* inputs);

// The function `CartLeaf NAME(int branch, const unsigned char* D)` over one tree per branch.
std::string TreeFunctionCode(const std::string& name, const std::vector<std::vector<TreeNode>>& branches);
