#include "hsyn_mk_ipd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case sets some of the ten features (the rest are 127, a value no rule names) and names
// the class the tree gives.
TEST(PhraseBreakTreeTest, ClassesOfItsBranches) {
    struct Case {
        std::vector<std::pair<int, int>> set;  // feature index, value
        int expected;
    };
    const Case cases[] = {
        {{}, 2},                                             // every otherwise branch
        {{{7, 0}}, 3},                                       // nothing after the word
        {{{7, 9}, {6, 2}, {5, 10}}, 3},                      // the first rule wins
        {{{7, 63}, {6, 11}}, 1},                             // before a final ending
        {{{7, 63}, {5, 61}}, 2},                             //
        {{{7, 63}, {6, 15}, {5, 12}, {3, 20}, {1, 20}}, 3},  // bound noun before a noun
        {{{7, 63}, {6, 15}, {5, 12}, {3, 20}, {1, 10}}, 2},  //
        {{{7, 63}, {6, 15}, {5, 12}, {3, 0}}, 2},            //
        {{{7, 63}, {6, 15}, {5, 55}, {3, 20}, {1, 20}}, 3},  //
        {{{7, 63}, {6, 15}, {5, 20}}, 2},                    //
        {{{6, 11}, {5, 10}}, 1},                             // before an auxiliary
        {{{6, 12}, {7, 15}}, 1},                             //
        {{{6, 2}, {7, 20}}, 2},                              //
        {{{5, 9}, {7, 12}}, 2},                              // after an ending
        {{{5, 9}, {7, 20}, {3, 0}}, 2},                      //
        {{{5, 9}, {7, 20}, {3, 20}, {9, 0}}, 3},             //
        {{{5, 9}, {7, 20}, {3, 20}, {9, 9}, {1, 20}}, 3},    //
        {{{5, 9}, {7, 20}, {3, 20}, {9, 9}, {1, 0}, {4, 20}}, 2},
        {{{5, 9}, {7, 20}, {3, 9}, {9, 9}, {1, 0}, {4, 2}}, 3},
        {{{5, 9}, {7, 20}, {3, 20}, {9, 9}, {1, 0}, {4, 2}}, 2},
        {{{5, 58}, {7, 20}, {3, 0}, {4, 2}}, 3},             // after a connective
        {{{5, 58}, {7, 20}, {3, 0}, {4, 20}}, 2},            //
        {{{5, 20}, {7, 12}}, 2},                             // the other words
        {{{5, 12}, {7, 51}, {6, 15}, {3, 20}, {1, 20}}, 3},  //
        {{{5, 12}, {7, 20}, {3, 20}, {9, 3}, {1, 20}}, 3},   //
        {{{5, 12}, {7, 20}, {3, 20}, {9, 3}, {1, 0}}, 2},    //
        {{{5, 12}, {7, 20}, {3, 20}, {9, 20}}, 3},           //
        {{{5, 11}, {7, 20}, {3, 20}, {9, 10}, {0, 20}}, 3},  //
        {{{5, 11}, {7, 20}, {3, 20}, {9, 10}, {0, 0}}, 2},   //
        {{{5, 11}, {7, 20}, {3, 20}, {9, 20}}, 2},           //
        {{{5, 20}, {7, 20}, {3, 20}, {9, 10}, {0, 20}}, 2},  //
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        int features[10];
        for (int& f : features)
            f = 127;
        for (const auto& [index, value] : cases[i].set)
            features[index] = value;
        int ipd = 0;
        mk_ipd(features, &ipd);
        EXPECT_EQ(ipd, cases[i].expected) << "case " << i;
    }
}

// The two features the tree never tests change nothing.
TEST(PhraseBreakTreeTest, IgnoresTheFirstTagsOfTheLeftAndSecondRightWord) {
    for (int value : {0, 3, 59, 127}) {
        int features[10] = {0, 20, value, 20, 2, 9, 127, 20, value, 9};
        int ipd = 0;
        mk_ipd(features, &ipd);
        EXPECT_EQ(ipd, 3) << value;
    }
}

}  // namespace
