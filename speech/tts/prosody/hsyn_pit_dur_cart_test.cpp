/*
 * Checks the three prosody trees in two ways: hand-traced vectors must end in an exact leaf, and
 * random vectors must stay within the value and deviation ranges of the tree. The exact cases go
 * through LeafOf, which starts from a neutral vector so that a case names just the features its
 * path depends on. The random tests force the features that the top splits read, because plain
 * random bytes would seldom enter the rarer branches. A change to a leaf or a node set has to be
 * carried over to the case tables, and to the range limits if it moves an extreme.
 */
#include "hsyn_pit_dur_cart.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Tree = void (*)(const unsigned char*, unsigned char*, unsigned char*);
using Features = std::vector<std::pair<int, int>>;  // feature index, value

// The leaf of a vector whose features are 127 (a value no node names) but those set.
std::pair<int, int> LeafOf(Tree tree, const Features& set) {
    // The trees index a bare pointer without a length, so the array has the full 20 bytes of the
    // feature vector.
    unsigned char D[20];
    for (unsigned char& d : D)
        d = 127;
    // Applied after the fill, in list order, so the last pair wins if an index is given twice.
    for (const auto& [index, value] : set)
        D[index] = static_cast<unsigned char>(value);
    // Starting from 0, 0, which no case expects, makes an output that the tree leaves unwritten
    // show up as a mismatch.
    unsigned char value = 0, dev = 0;
    tree(D, &value, &dev);
    return {value, dev};
}

// Each case sets some features (the rest are 127, a value no node names) and gives the leaf.
TEST(RightDurationTreeTest, LeavesOfItsPaths) {
    struct Case {
        Features set;
        int dur, dev;
    };
    // The features of a case are the ones its path needs to leave the otherwise branches. For
    // example, D[1] of 3 alone ends in 72, 14, and adding D[3] of 21 turns that into 82, 16.
    const Case cases[] = {
        {{}, 42, 18},                                   // every otherwise branch
        {{{1, 3}, {3, 41}, {15, 3}}, 127, 24},          // a pause after a phrase end
        {{{1, 3}, {3, 43}}, 127, 19},                   //
        {{{1, 3}, {2, 16}, {3, 8}}, 56, 7},             //
        {{{1, 3}, {3, 21}}, 82, 16},                    //
        {{{1, 3}}, 72, 14},                             //
        {{{1, 0}, {3, 4}, {4, 10}, {0, 1}}, 9, 5},      // inside a word
        {{{1, 1}, {3, 4}, {4, 10}}, 13, 7},             //
        {{{1, 0}, {3, 3}}, 9, 4},                       //
        {{{1, 0}, {3, 14}, {2, 9}}, 11, 5},             //
        {{{1, 0}, {3, 14}}, 15, 6},                     //
        {{{1, 0}, {3, 8}, {2, 5}, {4, 16}}, 15, 6},     //
        {{{1, 0}, {3, 9}, {2, 46}}, 12, 6},             //
        {{{1, 0}, {3, 26}, {4, 2}, {0, 0}}, 24, 8},     //
        {{{1, 0}, {3, 29}, {7, 87}}, 15, 6},            //
        {{{1, 0}, {2, 3}, {4, 30}}, 25, 9},             //
        {{{1, 0}, {2, 3}, {4, 36}}, 37, 11},            //
        {{{1, 0}, {2, 3}, {3, 34}, {17, 0}}, 38, 12},   //
        {{{1, 0}, {2, 3}}, 25, 8},                      //
        {{{1, 0}, {2, 12}}, 20, 8},                     //
        {{{1, 0}, {2, 46}}, 16, 8},                     //
        {{{1, 0}, {4, 16}, {3, 23}, {0, 0}}, 30, 9},    //
        {{{1, 0}, {4, 16}, {16, 1}}, 64, 11},           //
        {{{1, 0}, {3, 41}, {2, 39}}, 28, 9},            //
        {{{1, 0}, {3, 41}, {4, 12}}, 37, 12},           //
        {{{1, 0}, {16, 23}, {2, 42}}, 39, 9},           //
        {{{1, 0}, {0, 1}, {2, 40}}, 32, 10},            //
        {{{1, 0}}, 41, 13},                             //
        {{{1, 2}, {3, 42}, {16, 3}, {4, 35}}, 39, 24},  // at a word boundary
        {{{1, 2}, {3, 42}, {16, 3}, {2, 30}}, 52, 24},  //
        {{{1, 2}, {3, 42}, {16, 21}, {2, 30}, {7, 72}}, 60, 22},
        {{{1, 2}, {3, 42}, {16, 21}, {2, 30}, {4, 33}}, 82, 41},
        {{{1, 2}, {3, 42}, {16, 21}, {2, 30}}, 63, 36},  //
        {{{1, 2}, {3, 22}, {6, 43}, {4, 15}, {16, 20}, {5, 14}}, 127, 51},
        {{{1, 2}, {3, 22}, {6, 43}, {13, 4}, {5, 8}}, 110, 42},
        {{{1, 2}, {3, 22}, {6, 43}, {13, 4}, {16, 23}}, 110, 45},
        {{{1, 2}, {3, 22}, {6, 43}}, 87, 47},   //
        {{{1, 2}, {3, 22}, {2, 29}}, 71, 38},   //
        {{{1, 2}, {3, 22}}, 57, 24},            //
        {{{1, 2}, {16, 26}, {3, 24}}, 34, 16},  //
        {{{1, 2}, {16, 26}, {0, 0}}, 25, 15},   //
        {{{1, 2}, {3, 28}}, 27, 12},            //
        {{{1, 2}, {3, 26}, {4, 37}}, 50, 20},   //
        {{{1, 2}, {6, 59}}, 49, 21},            //
    };
    // The failure message gives the zero-based position in the table, as the cases have no names.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(LeafOf(RDurCART, cases[i].set), std::make_pair(cases[i].dur, cases[i].dev)) << "case " << i;
}

// Any feature vector ends in a leaf within the tree's ranges.
TEST(RightDurationTreeTest, LeavesStayWithinTheirRanges) {
    // The fixed seed gives the same vectors on every run with the same library, so a failure can
    // be repeated.
    std::mt19937 random(7);
    // The range runs past 127 so that values that no node names are drawn as well.
    std::uniform_int_distribution<int> byte(0, 130);
    for (int n = 0; n < 20000; ++n) {
        unsigned char D[20];
        for (unsigned char& d : D)
            d = static_cast<unsigned char>(byte(random) % 131);
        // Cycles through 0 to 3 so that the three subtrees all get thousands of vectors; a random
        // byte would be 3 only about once in 131 draws.
        D[1] = static_cast<unsigned char>(n % 4);
        unsigned char dur = 0, dev = 0;
        RDurCART(D, &dur, &dev);
        // The limits are the smallest and largest constants among the leaves. The lower ones would
        // also catch the empty leaf 0, 0 that InsideWord passes as a fallback.
        ASSERT_GE(dur, 9);
        ASSERT_LE(dur, 127);
        ASSERT_GE(dev, 4);
        ASSERT_LE(dev, 51);
    }
}

// The paths of the pitch and left-duration trees that their upper levels give in full.
TEST(PitchAndLeftDurationTreeTest, PathsKnownInFull) {
    struct Case {
        Tree tree;
        Features set;
        int value, dev;
    };
    // None of these paths calls a subtree, so the expected leaves hold whatever the subtrees
    // return. The first two differ in D[3] alone: 42 is in the set and gives 62, while the neutral
    // 127 gives 58.
    const Case cases[] = {
        {PitCART, {{6, 4}, {4, 19}, {2, 16}, {3, 42}}, 62, 8},
        {PitCART, {{6, 4}, {4, 19}, {2, 16}}, 58, 8},
        {PitCART, {{6, 4}, {4, 2}, {17, 28}, {3, 46}, {1, 3}}, 61, 12},
        {PitCART, {{6, 5}}, 62, 8},
        {LDurCART, {{4, 38}, {7, 65}, {3, 20}, {2, 21}, {5, 6}}, 93, 15},
        {LDurCART, {{4, 38}, {7, 87}, {3, 26}, {2, 29}}, 86, 10},
        {LDurCART, {{4, 40}, {7, 65}, {3, 8}, {9, 0}}, 127, 21},
        {LDurCART, {{4, 37}, {3, 42}}, 2, 2},
        {LDurCART, {{3, 41}}, 4, 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(LeafOf(cases[i].tree, cases[i].set), std::make_pair(cases[i].value, cases[i].dev))
            << "case " << i;
}

// Any feature vector reaches a leaf within the tree's ranges, through every subtree.
TEST(PitchAndLeftDurationTreeTest, LeavesStayWithinTheirRanges) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 130);
    for (int n = 0; n < 20000; ++n) {
        unsigned char D[20];
        for (unsigned char& d : D)
            d = static_cast<unsigned char>(byte(random));
        // PitCART splits on 4, 5 and the rest, so 0 to 6 reaches all three. As 7 and 4 have no
        // common factor, every pairing with the D[1] values below comes up within 28 rounds.
        D[6] = static_cast<unsigned char>(n % 7);
        D[1] = static_cast<unsigned char>(n % 4);
        unsigned char value = 0, dev = 0;
        PitCART(D, &value, &dev);
        ASSERT_GE(value, 36);
        ASSERT_LE(value, 78);
        ASSERT_GE(dev, 4);
        ASSERT_LE(dev, 24);
        LDurCART(D, &value, &dev);
        ASSERT_GE(value, 2);
        ASSERT_LE(value, 127);
        ASSERT_GE(dev, 1);
        ASSERT_LE(dev, 40);
    }
    // Calls the subtrees directly by number, so that one the random vectors happen to miss is
    // still checked. A failed expectation prints the number and the loop goes on.
    for (int branch = 0; branch < PITCH_SUBTREES; ++branch) {
        const unsigned char D[20] = {};
        const CartLeaf leaf = PitchSubtree(branch, D);
        EXPECT_TRUE(leaf.value >= 36 && leaf.value <= 78 && leaf.dev >= 4 && leaf.dev <= 24) << branch;
    }
    for (int branch = 0; branch < LDUR_SUBTREES; ++branch) {
        const unsigned char D[20] = {};
        const CartLeaf leaf = LeftDurationSubtree(branch, D);
        EXPECT_TRUE(leaf.value >= 2 && leaf.value <= 127 && leaf.dev >= 1 && leaf.dev <= 40) << branch;
    }
}

}  // namespace
