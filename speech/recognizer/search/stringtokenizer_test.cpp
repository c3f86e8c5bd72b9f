/*
 * Checks the tokenizer on runs of delimiters, on a rewind in the middle of a text, and on empty,
 * null and replaced texts.
 */
#include "search/stringtokenizer.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringTokenizerTest, CountsAndSplitsRunsOfDelimiters) {
    StringTokenizer tokens;
    // Leading, trailing and mixed runs of delimiters give no empty tokens, so only the three words
    // count.
    tokens.init("  k \t\ta  \t ng ");
    EXPECT_EQ(tokens.count(" \t"), 3);
    EXPECT_STREQ(tokens.next(" \t"), "k");
    EXPECT_EQ(tokens.count(" \t"), 2);
    EXPECT_STREQ(tokens.next(" \t"), "a");
    EXPECT_STREQ(tokens.next(" \t"), "ng");
    EXPECT_EQ(tokens.next(" \t"), nullptr);
    EXPECT_EQ(tokens.count(" \t"), 0);
}

TEST(StringTokenizerTest, RewindTurnsTerminatorsIntoBlanks) {
    StringTokenizer tokens("a|b|c");
    EXPECT_STREQ(tokens.next("|"), "a");
    char* second = tokens.next("|");
    EXPECT_STREQ(second, "b");
    // The copy now holds a, b and c with a terminator after a and b, and the cursor is on c.
    tokens.rewind();
    // The cursor stays; the text before it now reads with blanks.
    EXPECT_STREQ(second - 2, "a b c");
    EXPECT_STREQ(tokens.next("|"), "c");
    EXPECT_EQ(tokens.next("|"), nullptr);
}

TEST(StringTokenizerTest, EmptyAndNoText) {
    StringTokenizer tokens;
    EXPECT_EQ(tokens.count(" "), 0);
    EXPECT_EQ(tokens.next(" "), nullptr);
    // The copy of an empty text is one terminator: the cursor is not null, and next() stops at the
    // end-of-text test.
    tokens.init("");
    EXPECT_EQ(tokens.next(" "), nullptr);
    tokens.init("one two");
    tokens.init(nullptr);
    EXPECT_EQ(tokens.count(" "), 0);
    EXPECT_EQ(tokens.next(" "), nullptr);
    // A longer and then a shorter text: each is copied whole.
    tokens.init("abcdefgh ijkl");
    tokens.init("xy");
    EXPECT_STREQ(tokens.next(" "), "xy");
    EXPECT_EQ(tokens.next(" "), nullptr);
}
