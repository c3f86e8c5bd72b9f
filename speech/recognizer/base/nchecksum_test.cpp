/*
 * Checks the byte ring with strings short enough to work out by hand: carry-over between inserts,
 * wrapping, reset, the mark and an empty ring.
 */
#include "base/nchecksum.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/nerror_test_util.h"

TEST(NCheckSumTest, FoldsBytesRoundTheArray) {
    NCheckSum twoStrings(4);
    EXPECT_TRUE(twoStrings.checkValid());
    twoStrings.insert(NString("ab"));
    twoStrings.insert(NString("cd"));
    EXPECT_EQ(Text(twoStrings.asString()), "abcd");
    EXPECT_EQ(twoStrings.position(), 0u);
    EXPECT_FALSE(twoStrings.checkValid());

    NCheckSum wrapped(4);
    // The fifth byte wraps onto slot 0, giving 'a' ^ 'e' there and leaving the position at 1.
    wrapped.insert(NString("abcde"));
    EXPECT_EQ(Text(wrapped.asString()), std::string(1, 'a' ^ 'e') + "bcd");
    EXPECT_EQ(wrapped.position(), 1u);

    wrapped.reset();
    EXPECT_TRUE(wrapped.checkValid());
    EXPECT_EQ(wrapped.position(), 0u);
}

TEST(NCheckSumTest, OutputStartsAtTheMark) {
    NCheckSum sum(4);
    sum.insert(NString("wx"));
    sum.markCheckSumPosition();
    sum.insert(NString("yz"));
    // The mark is at 2, so y and z come first and the output wraps to w and x.
    EXPECT_EQ(Text(sum.asString()), "yzwx");
    const NArray<unsigned char> bytes = sum.checkSum();
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 'y');
    std::ostringstream os;
    os << sum;
    // These are the codes of w, x, y and z: printing starts at slot 0 despite the mark.
    EXPECT_EQ(os.str(), "NCheckSum: [119,120,121,122]\n");

    NCheckSum none(0);
    none.insert(NString("ignored"));
    EXPECT_TRUE(none.checkValid());
    EXPECT_EQ(none.asString().length(), 0u);
}
