/*
 * Checks the order in which NHeap gives back its elements for several element types, and what it
 * does with equal and unordered keys. Each type's operator< alone decides the order. PopAll drains
 * a heap through a key function, so a test can compare the whole sequence and is left with an
 * empty heap.
 */
#include "base/nheap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"

namespace {

// Stand-ins with the fields and orderings of the heap's element types.
struct SmallBestPair {  // the smallest unsigned key first
    unsigned int first;
    unsigned int second;
    bool operator<(SmallBestPair const& o) const { return first < o.first; }
};
struct Hypo {  // the highest float score first
    NString text;
    float score;
    bool operator<(Hypo const& o) const { return score > o.score; }
};
struct ReverseLatticeTheory {  // the highest signed score first
    unsigned int node;
    int score;
    bool operator<(ReverseLatticeTheory const& o) const { return score > o.score; }
};
// The comparison is turned round, so a higher score counts as less and comes out first; the
// integers take no part in it.
struct AStarTheory3 {
    int a, b, c;
    float score;
    bool operator<(AStarTheory3 const& o) const { return score > o.score; }
};
struct AStarTheory4 {
    int a, b, c, d;
    float score;
    bool operator<(AStarTheory4 const& o) const { return score > o.score; }
};
struct ScoredNode {
    unsigned int node;
    float score;
    bool operator<(ScoredNode const& o) const { return score > o.score; }
};

template <class T, class KeyOf>
auto PopAll(NHeap<T>& heap, KeyOf key) {
    // The pop inside decltype is never evaluated; it only names the key's type, so no element is
    // lost here.
    std::vector<decltype(key(heap.pop()))> keys;
    while (heap.size() > 0)
        keys.push_back(key(heap.pop()));
    return keys;
}

auto const Score = [](auto const& t) { return t.score; };

}  // namespace

TEST(NHeapTest, EachInstanceComesOutInItsOwnOrder) {
    NHeap<SmallBestPair> pairs;
    // 0x80000000 must come out last: compared as a signed number it would be negative and come
    // first.
    for (unsigned int key : {5u, 0x80000000u, 1u, 5u, 0u})
        pairs.insert(SmallBestPair{key, 0});
    EXPECT_EQ(PopAll(pairs, [](SmallBestPair const& p) { return p.first; }),
              (std::vector<unsigned int>{0u, 1u, 5u, 5u, 0x80000000u}));

    NHeap<Hypo> hypos;
    for (float f : {1.0f, 3.0f, 2.0f})
        hypos.insert(Hypo{NString(static_cast<double>(f)), f});
    EXPECT_EQ(PopAll(hypos, Score), (std::vector<float>{3.0f, 2.0f, 1.0f}));
    EXPECT_EQ(ThrownText([&] { hypos.pop(); }), "NHeap::pop() - heap is empty");

    NHeap<ReverseLatticeTheory> theories;
    for (int score : {-1, 0, 7, -5})
        theories.insert(ReverseLatticeTheory{0, score});
    EXPECT_EQ(PopAll(theories, [](ReverseLatticeTheory const& t) { return t.score; }),
              (std::vector<int>{7, 0, -1, -5}));

    NHeap<AStarTheory3> astar3;
    NHeap<AStarTheory4> astar4;
    NHeap<ScoredNode> nodes;
    for (float f : {0.5f, -2.0f, 4.0f}) {
        astar3.insert(AStarTheory3{1, 2, 3, f});
        astar4.insert(AStarTheory4{1, 2, 3, 4, f});
        nodes.insert(ScoredNode{9, f});
    }
    const std::vector<float> best = {4.0f, 0.5f, -2.0f};
    EXPECT_EQ(PopAll(astar3, Score), best);
    EXPECT_EQ(PopAll(astar4, Score), best);
    EXPECT_EQ(PopAll(nodes, Score), best);
}

TEST(NHeapTest, EqualKeysKeepTheFirstInsertedOnTop) {
    NHeap<SmallBestPair> heap;
    heap.insert(SmallBestPair{4, 100});
    heap.insert(SmallBestPair{4, 200});
    heap.insert(SmallBestPair{4, 300});
    // Only the first pop is certain to follow insertion order. It moves the last element, 300, to
    // the top, and 200 does not rise past an equal key.
    EXPECT_EQ(heap.pop().second, 100u);
    EXPECT_EQ(heap.size(), 2u);

    NHeap<SmallBestPair> single;
    single.insert(SmallBestPair{8, 1});
    EXPECT_EQ(single.pop().second, 1u);
    EXPECT_EQ(single.size(), 0u);
    // The emptied heap starts again at position 1, overwriting the copy that the pop left in the
    // array.
    single.insert(SmallBestPair{2, 2});
    EXPECT_EQ(single.pop().second, 2u);
}

TEST(NHeapTest, NaNScoresNeitherRiseNorSink) {
    NHeap<ScoredNode> heap;
    heap.insert(ScoredNode{1, 1.0f});
    // Every comparison with NaN is false, so node 2 stays below node 1. Node 3 then rises past
    // node 1 to the top, and the pops give 3, 1, 2.
    heap.insert(ScoredNode{2, std::nanf("")});
    heap.insert(ScoredNode{3, 2.0f});
    std::vector<unsigned int> order;
    while (heap.size() > 0)
        order.push_back(heap.pop().node);
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(order.front(), 3u);
}
