// The N-best list: lines split into text, key, words and score; lines without a score keep none;
// confidences from the posterior and from the verification transform, and the refused factor.
#include "results/nresultslist.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"

namespace {

TEST(NResultsList, SplitsTheScoreOffOnlyWhenTheLineEndsInAWellFormedBracket) {
    struct Case {
        char const* pcLine;
        bool bScored;
        char const* pcText;
        float fScore;
    };
    // The bracket must be the last character: a "\r" or blank after it makes the line scoreless,
    // though the text is still stripped. "[7]" is a score with an empty text, and in "a [b [3]"
    // only the last bracket is taken off.
    const Case cases[] = {
        {"call home [12.5]", true, "call home", 12.5f},
        {"call [1 .5]", false, "call [1 .5]", 0.0f},
        {"[7]", true, "", 7.0f},
        {"call [5]\r", false, "call [5]", 0.0f},
        {"\t call [3] ", false, "call [3]", 0.0f},
        {"call\t[-2]", true, "call", -2.0f},
        {"a [b [3]", true, "a [b", 3.0f},
        {"call ]", false, "call ]", 0.0f},
        {"call home", false, "call home", 0.0f},
        {"", false, "", 0.0f},
    };
    for (Case const& c : cases) {
        // Filled with values no case expects, so that a scoreless line must be seen to write both
        // outputs, the stripped text and a score of 0.
        NString text("stale");
        float fScore = 99.0f;
        EXPECT_EQ(NResultsList::splitHypothesisIgnoringKey(c.pcLine, text, fScore), c.bScored) << c.pcLine;
        EXPECT_EQ(Text(text), c.pcText) << c.pcLine;
        EXPECT_FLOAT_EQ(fScore, c.fScore) << c.pcLine;
    }
}

// Covers the division done by a list, which strips the parts, and the one done by an item, which
// does not.
TEST(NResultsList, DividesKeyAndWordsAtTheSeparatorBetweenBlanks) {
    struct Case {
        char const* pcSeparator;
        char const* pcLine;
        char const* pcKey;
        char const* pcWords;
    };
    // An empty separator turns the division off, "a::b" lacks the blanks, and of two separators
    // only the first divides. The single "-" inside the phrase path is ordinary text.
    const Case cases[] = {
        {"::", "!ENTER call - home !EXIT :: call home [-23.418900]", "!ENTER call - home !EXIT", "call home"},
        {"", "!ENTER call - home !EXIT :: call home [-23.418900]", "!ENTER call - home !EXIT :: call home",
         ""},
        {"::", "a::b [1]", "a::b", ""},
        {"::", "a :: b :: c", "a", "b :: c"},
        {"--", "x -- y [2]", "x", "y"},
    };
    for (Case const& c : cases) {
        NResultsList list;
        list.setKeySeparator(c.pcSeparator);
        NString key;
        NString words;
        float fScore = 0.0f;
        list.splitHypothesis(c.pcLine, key, words, fScore);
        EXPECT_EQ(Text(key), c.pcKey) << c.pcLine;
        EXPECT_EQ(Text(words), c.pcWords) << c.pcLine;
    }
    NString key;
    NString words;
    float fScore = 0.0f;
    EXPECT_TRUE(NResultsList().splitHypothesis("k :: w [-23.4189]", key, words, fScore));
    EXPECT_FLOAT_EQ(fScore, -23.4189f);

    // The item keeps its text as given: the divided parts are not stripped.
    NResultsListItem item;
    // One of the two blanks after "::" belongs to the separator; the other stays in the words.
    item.setFullText("k ::  w ", "::");
    EXPECT_EQ(Text(item.fullText()), "k ::  w ");
    EXPECT_EQ(Text(item.key()), "k");
    EXPECT_EQ(Text(item.words()), " w ");
    EXPECT_FALSE(item.hasScore());
}

TEST(NResultsList, ParsesOneItemPerNonEmptyLine) {
    NResultsList list;
    // The two empty lines give no item. "[7]" is not empty and gives one, with an empty text. The
    // "\r" left after cutting at "\n" is stripped from "plain line".
    list.init("!ENTER call - home !EXIT :: call home [-10]\n\n\nplain line\r\n[7]\n");
    // Asserted before the items are indexed, as indexing at the end is how parse adds an item.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Text(list[0].key()), "!ENTER call - home !EXIT");
    EXPECT_EQ(Text(list[0].words()), "call home");
    EXPECT_FLOAT_EQ(list[0].score(), -10.0f);
    EXPECT_EQ(Text(list[1].fullText()), "plain line");
    EXPECT_EQ(Text(list[1].key()), "plain line");
    EXPECT_EQ(Text(list[2].fullText()), "");
    EXPECT_FLOAT_EQ(list[2].score(), 7.0f);

    // A new parse replaces the items.
    list.parse("one [1]");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Text(list[0].fullText()), "one");
}

TEST(NResultsList, ALineWithoutAScoreNeverTakesAnotherLinesScore) {
    NResultsList list;
    // The second line has a blank inside its bracket and the third a "\r" after it, so neither has
    // a score, while the first line's -10 is there to be wrongly carried over.
    list.init("call home [-10]\ncall [1 .5]\ncall mom [-12]\r\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].hasScore());
    for (unsigned int i : {1u, 2u}) {
        EXPECT_FALSE(list[i].hasScore()) << i;
        EXPECT_EQ(ThrownText([&] { list[i].score(); }), "NResultsListItem::score() - no score stored");
    }
    // Item 0 has a score and item 1 throws while the scores are still being collected, before any
    // is replaced.
    EXPECT_EQ(ThrownText([&] { list.computeConfidences(1.0f, 1.0f); }),
              "NResultsListItem::score() - no score stored");
    // The failed computation changed nothing.
    EXPECT_FLOAT_EQ(list[0].score(), -10.0f);
}

TEST(NResultsList, ComputesPosteriorAndVerificationConfidences) {
    NResultsList list;
    list.init("call home [-10]\ncall mom [-12]\n");
    list.computeConfidences(1.0f, 1.0f);
    EXPECT_NEAR(list[0].score(), 0.8808f, 5e-5f);
    EXPECT_NEAR(list[1].score(), 0.1192f, 5e-5f);

    // The text is read again because the call above replaced the scores by confidences. The factor
    // is set after init, which would reset it.
    list.init("call home [-10]\ncall mom [-12]\n");
    list.setVerificationFactor(-20.0f, 5.0f);
    // (-10 + 20) / 5 = 2 and (-12 + 20) / 5 = 1.6. The log scale of 123 has no effect in this
    // mode.
    list.computeConfidences(123.0f, 1.0f);
    EXPECT_FLOAT_EQ(list[0].score(), 2.0f);
    EXPECT_FLOAT_EQ(list[1].score(), 1.6f);

    // init turns verification off again.
    list.init("a [0]\nb [0]\n");
    // Equal scores share the posterior, 0.5 each, and the second argument multiplies it to 50.
    // With verification still on, the result would be 400 each.
    list.computeConfidences(1.0f, 100.0f);
    EXPECT_FLOAT_EQ(list[0].score(), 50.0f);
    EXPECT_FLOAT_EQ(list[1].score(), 50.0f);

    // An empty list returns early, before its first score would be asked for.
    EXPECT_EQ(list.scores2probs(NLinkedList<float>(), 1.0f).size(), 0u);
}

TEST(NResultsList, RefusesAFactorOfZeroOrBelowAndKeepsTheEarlierOne) {
    NResultsList list;
    list.init("a [-10]\n");
    list.setVerificationFactor(-20.0f, 5.0f);
    // Zero is the boundary case: it is refused as well, since the transform divides by the factor.
    for (float fFactor : {0.0f, -1.0f}) {
        EXPECT_EQ(
            ThrownText([&] { list.setVerificationFactor(1.0f, fFactor); }),
            "NResultsList::setVerificationFactor() - The normalization factor should be greater than zero.");
    }
    // Offset 1 is stored, factor 5 and verification kept: (-10 - 1) / 5.
    list.computeConfidences(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(list[0].score(), -2.2f);

    // Without verification before, a refused factor leaves it off: the posterior of one item is 1.
    list.init("a [-10]\n");
    // The message was checked above; here only the state left behind matters. Had verification
    // been switched on, the result would be negative instead of 1.
    ThrownText([&] { list.setVerificationFactor(1.0f, 0.0f); });
    list.computeConfidences(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(list[0].score(), 1.0f);
}

}  // namespace
