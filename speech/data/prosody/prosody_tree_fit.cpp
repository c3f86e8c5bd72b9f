/*
 * Fits regression trees by greedy splitting and turns them into C++ source. FitTree clamps the
 * targets and hands pointers to them to Grow, which adds a node, asks BestSplit for a cut and
 * recurses into both halves. Nodes refer to each other by index in one vector, with the root at 0.
 * TreeLeaf and the code from NodeCode walk that vector with the same "<=" test that divided the
 * samples, so the three must stay in step.
 */
#include "prosody_tree_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Running sums let a sample move across a cut in constant time. For 40 and 70 the spread is 6500 -
// 110 * 110 / 2 = 450.
struct Moments {
    double n = 0, sum = 0, squares = 0;
    void Add(double v) { n += 1, sum += v, squares += v * v; }
    void Remove(double v) { n -= 1, sum -= v, squares -= v * v; }
    // Sum of squared deviations from the mean.
    double Spread() const { return n > 0 ? squares - sum * sum / n : 0; }
};

unsigned char Clamped(double v, int lo, int hi) {
    const long r = std::lround(v);
    return static_cast<unsigned char>(std::min<long>(hi, std::max<long>(lo, r)));
}

// Needs at least one sample, since it divides by the count; FitTree's early return and BestSplit's
// non-empty sides see to that.
TreeNode Leaf(const std::vector<const TreeSample*>& samples, const LeafRange& range) {
    Moments m;
    for (const TreeSample* s : samples)
        m.Add(s->value);
    TreeNode leaf;
    leaf.value = Clamped(m.sum / m.n, range.valueMin, range.valueMax);
    // Rounding can leave the spread of equal values slightly below zero, which would make the root
    // NaN.
    leaf.dev = Clamped(std::sqrt(std::max(0.0, m.Spread() / m.n)), range.devMin, range.devMax);
    return leaf;
}

struct Split {
    int feature = -1, threshold = 0;
    double spread = 0;
};

// The split of least summed spread that leaves at least `minLeaf` samples on each side.
Split BestSplit(std::vector<const TreeSample*>& samples, int minLeaf) {
    Split best;
    Moments all;
    for (const TreeSample* s : samples)
        all.Add(s->value);
    best.spread = all.Spread();
    const int n = static_cast<int>(samples.size());
    for (int f = 0; f < 20; ++f) {
        // Sorting by this byte makes every possible threshold a cut between neighbours, so one
        // pass tries them all. The caller's vector is left reordered.
        std::sort(samples.begin(), samples.end(),
                  [f](const TreeSample* a, const TreeSample* b) { return a->inputs[f] < b->inputs[f]; });
        Moments below, above = all;
        for (int i = 0; i + 1 < n; ++i) {
            // The sums move on even where the cut is then refused: equal bytes cannot be parted by
            // a threshold, and with 8 samples and a minimum of 4 only the middle cut is allowed.
            below.Add(samples[i]->value);
            above.Remove(samples[i]->value);
            if (samples[i]->inputs[f] == samples[i + 1]->inputs[f] || i + 1 < minLeaf || n - i - 1 < minLeaf)
                continue;
            const double spread = below.Spread() + above.Spread();
            // The margin ignores gains that are mere rounding. Equal targets thus give no split,
            // and on a tie the earlier feature and lower threshold stay.
            if (spread < best.spread - 1e-9)
                best = {f, samples[i]->inputs[f], spread};
        }
    }
    return best;
}

int Grow(std::vector<TreeNode>& tree, std::vector<const TreeSample*> samples, const LeafRange& range,
         const FitLimits& limits, int depth) {
    // An index, not a reference, because the recursive calls grow the vector and may move its
    // nodes.
    const int index = static_cast<int>(tree.size());
    tree.push_back(Leaf(samples, range));
    if (depth >= limits.maxDepth || static_cast<int>(samples.size()) < 2 * limits.minLeaf)
        return index;
    const Split split = BestSplit(samples, limits.minLeaf);
    if (split.feature < 0)
        return index;
    std::vector<const TreeSample*> below, above;
    for (const TreeSample* s : samples)
        (s->inputs[split.feature] <= split.threshold ? below : above).push_back(s);
    const int b = Grow(tree, below, range, limits, depth + 1);
    const int a = Grow(tree, above, range, limits, depth + 1);
    tree[index].feature = split.feature;
    tree[index].threshold = split.threshold;
    tree[index].below = b;
    tree[index].above = a;
    return index;
}

void NodeCode(const std::vector<TreeNode>& tree, int node, int indent, std::string& out) {
    const std::string pad(indent, ' ');
    const TreeNode& t = tree[node];
    if (t.feature < 0) {
        out += pad + "return {" + std::to_string(t.value) + ", " + std::to_string(t.dev) + "};\n";
        return;
    }
    out += pad + "if (D[" + std::to_string(t.feature) + "] <= " + std::to_string(t.threshold) + ") {\n";
    NodeCode(tree, t.below, indent + 4, out);
    out += pad + "}\n";
    // No else is needed: every path through the block above ends in a return.
    NodeCode(tree, t.above, indent, out);
}

}  // namespace

std::vector<TreeNode> FitTree(const std::vector<TreeSample>& samples, const LeafRange& range,
                              const FitLimits& limits, const TreeNode& fallback) {
    if (samples.empty())
        return {fallback};
    // The tree fits what its leaves can hold: targets outside the range count as its edges.
    std::vector<TreeSample> reachable = samples;
    for (TreeSample& s : reachable)
        s.value = std::min<double>(range.valueMax, std::max<double>(range.valueMin, s.value));
    std::vector<const TreeSample*> all;
    for (const TreeSample& s : reachable)
        all.push_back(&s);
    // The samples are held by pointer into `reachable`, which must not grow or shrink until Grow
    // is done.
    std::vector<TreeNode> tree;
    Grow(tree, all, range, limits, 0);
    return tree;
}

const TreeNode& TreeLeaf(const std::vector<TreeNode>& tree, const unsigned char* inputs) {
    int node = 0;
    while (tree[node].feature >= 0)
        node = inputs[tree[node].feature] <= tree[node].threshold ? tree[node].below : tree[node].above;
    return tree[node];
}

std::string TreeFunctionCode(const std::string& name, const std::vector<std::vector<TreeNode>>& branches) {
    std::string out =
        "CartLeaf " + name + "(int branch, const unsigned char* D) {\n    (void)D;\n    switch (branch) {\n";
    // The last branch becomes the default, so the written function returns for any branch number.
    // There must be at least one branch, and each needs a non-empty tree.
    for (size_t b = 0; b + 1 < branches.size(); ++b) {
        out += "        case " + std::to_string(b) + ": {\n";
        NodeCode(branches[b], 0, 12, out);
        out += "        }\n";
    }
    out += "        default: {\n";
    NodeCode(branches.back(), 0, 12, out);
    out += "        }\n    }\n}\n";
    return out;
}
