// The list's final steps: confidences formatted without decimals, the three prunings on the
// lists they keep or empty, and the text they format with and without keys, words and duplicates.
#include "results/tsresultsprocessor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"

namespace {

// The first half spreads 100 over the list by exponentials: scores 10 and 8 differ by 2, so the
// first gets 100 / (1 + e^-2) = 88.08 and the second the remaining 11.92.
TEST(TSResultsProcessor, FormatsConfidencesAsWholeNumbers) {
    TSResultsProcessor list;
    list.init("a [10]\nb [8]\n", "");
    list.computeConfidences(1.0f, 100.0f);
    EXPECT_NEAR(list[0].score(), 88.0797f, 1e-3f);
    EXPECT_NEAR(list[1].score(), 11.9203f, 1e-3f);
    EXPECT_EQ(Text(list.results(true, false, false, 0)), "a [88]\nb [12]\n");

    list.init("a [-10]\nb [-15]\n", "");
    // With a verification factor the items no longer share 100. The expected values fit 100 *
    // (score + 20) / 10, so -10 gives 100 and -15 gives 50.
    list.setVerificationFactor(-20.0f, 10.0f);
    list.computeConfidences(1.0f, 100.0f);
    EXPECT_EQ(Text(list.results(true, false, false, 1)), "a [100.0]\nb [50.0]\n");
}

TEST(TSResultsProcessor, PrunesByConfidence) {
    enum Prune { kTopOnly, kMin, kRelative };
    struct Case {
        char const* pcList;
        Prune eprune;
        float fLevel;
        char const* pcKept;
    };
    // A score equal to the level survives in both top-only (88 at 88) and minimum pruning (12 at
    // 12). Minimum pruning cuts the list at the first item below the level, so c goes with b
    // although its 60 would pass. Relative pruning empties the 88/12 list at -0.5 but keeps 55/45
    // whole, and a single item stays even at level 10.
    const Case cases[] = {
        {"a [88]\nb [12]\n", kTopOnly, 80.0f, "a [88]\n"},
        {"a [88]\nb [12]\n", kTopOnly, 88.0f, "a [88]\nb [12]\n"},
        {"", kTopOnly, 0.0f, "\n"},
        {"a [88]\nb [12]\nc [60]\n", kMin, 50.0f, "a [88]\n"},
        {"a [88]\nb [12]\n", kMin, 12.0f, "a [88]\nb [12]\n"},
        {"a [40]\nb [12]\n", kMin, 50.0f, "\n"},
        {"a [88]\nb [12]\n", kRelative, -0.5f, "\n"},
        {"a [55]\nb [45]\n", kRelative, -0.5f, "a [55]\nb [45]\n"},
        {"a [88]\n", kRelative, 10.0f, "a [88]\n"},
    };
    for (Case const& c : cases) {
        TSResultsProcessor list;
        list.init(c.pcList, "");
        if (c.eprune == kTopOnly)
            list.pruneByTopOnlyConfidence(c.fLevel);
        else if (c.eprune == kMin)
            list.pruneByMinConfidence(c.fLevel);
        else
            list.pruneByRelativeConfidence(c.fLevel);
        EXPECT_EQ(Text(list.results(true, false, false, 0)), c.pcKept) << c.pcList << " " << c.eprune;
    }
}

TEST(TSResultsProcessor, PruningAnItemWithoutAScoreFails) {
    TSResultsProcessor list;
    // The item without a score comes first, so each pruning meets it at once; a level of 0 does
    // not spare it from being read.
    list.init("a\nb [1]\n", "");
    EXPECT_EQ(ThrownText([&] { list.pruneByTopOnlyConfidence(0.0f); }),
              "NResultsListItem::score() - no score stored");
    EXPECT_EQ(ThrownText([&] { list.pruneByMinConfidence(0.0f); }),
              "NResultsListItem::score() - no score stored");
    EXPECT_EQ(ThrownText([&] { list.pruneByRelativeConfidence(0.0f); }),
              "NResultsListItem::score() - no score stored");
}

TEST(TSResultsProcessor, WritesKeysWordsAndScoresAndDropsDuplicates) {
    TSResultsProcessor list;
    // The first and third lines share a key and the first two share their words, so which line
    // counts as a duplicate depends on the parts written.
    list.init("k1 :: call home [-1.5]\nk2 :: call home [-2]\nk1 :: call mom\n", "::");
    struct Case {
        bool bKeys;
        bool bWords;
        bool bRemoveDuplicates;
        char const* pcText;
    };
    const Case cases[] = {
        {true, true, false, "k1 :: call home [-1.50]\nk2 :: call home [-2.00]\nk1 :: call mom\n"},
        {true, false, false, "k1 [-1.50]\nk2 [-2.00]\nk1\n"},
        {true, false, true, "k1 [-1.50]\nk2 [-2.00]\n"},
        {false, true, true, "call home [-1.50]\ncall mom\n"},
        {false, false, false, " [-1.50]\n [-2.00]\n\n"},
    };
    // One list serves all the cases: the last one still shows three lines after two calls that
    // dropped duplicates, so results() must leave the list itself unchanged.
    for (Case const& c : cases)
        EXPECT_EQ(Text(list.results(c.bKeys, c.bWords, c.bRemoveDuplicates, 2)), c.pcText)
            << c.bKeys << c.bWords << c.bRemoveDuplicates;
    EXPECT_EQ(Text(list.keySeparator()), "::");

    list.init("", "::");
    EXPECT_EQ(Text(list.results(true, true, true, 2)), "\n");
    // The list is empty here, so the number of decimals has to be checked even when there is no
    // score to format.
    EXPECT_EQ(ThrownText([&] { list.results(true, false, false, -1); }),
              "TSResultsProcessor::results() - negative number of decimals -1");
}

}  // namespace
