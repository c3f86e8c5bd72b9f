/*
 * Checks when the string reallocates, by comparing the buffer pointer and the capacity around
 * writes. An unchanged pointer shows an in-place write; the expected capacities follow from the
 * needed length plus the growth step.
 */
#include "base/nautostr.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"
#include "base/nstring_pool.h"

TEST(NAutoStringTest, GrowsByItsStepWhenTheLengthReachesTheCapacity) {
    NAutoString s(10, 5);
    char const* pcBuffer = s.pointer();
    s += NString("123456789");
    EXPECT_EQ(s.pointer(), pcBuffer);
    EXPECT_EQ(s.capacity(), 10u);
    // The length becomes 10, which equals the capacity, so the buffer grows to 10 + 5.
    s += NString("0");
    EXPECT_EQ(s.capacity(), 15u);
    EXPECT_EQ(Text(s), "1234567890");

    // Capacity and step both start at 0, so the two appends allocate just the length they need: 3,
    // then 4.
    NAutoString exact;
    exact += NString("abc");
    EXPECT_EQ(exact.capacity(), 3u);
    exact += NString("d");
    EXPECT_EQ(exact.capacity(), 4u);
    EXPECT_EQ(Text(exact), "abcd");
}

TEST(NAutoStringTest, CopiesTakeTheLengthAsCapacity) {
    const NAutoString fromString(NString("wxyz"));
    EXPECT_EQ(fromString.capacity(), 4u);
    EXPECT_EQ(fromString.growthStep(), 4u);
    NAutoString stepped(2, 9);
    // Length 3 passes capacity 2 and the buffer grows to 3 + 9 = 12, yet the copy below reports 3.
    stepped += NString("abc");
    const NAutoString copy(stepped);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy.growthStep(), 9u);
    EXPECT_EQ(Text(copy), "abc");
}

TEST(NAutoStringTest, TheNStringOperationsGoThroughItsBuffer) {
    NAutoString s(64, 16);
    char const* pcBuffer = s.pointer();
    s = "hello";
    s << NString(" ") << 42;
    s.printf("%s-%d", "fmt", 3);
    EXPECT_EQ(Text(s), "fmt-3");
    s = NString("a.b.c");
    s.replace(NString("."), NString("::"));
    EXPECT_EQ(Text(s), "a::b::c");
    EXPECT_EQ(s.pointer(), pcBuffer);
    s = "";
    EXPECT_EQ(s.length(), 0u);
    // Taking bytes of itself moves them within the buffer.
    s = "abcdef";
    // Source bytes 2 to 4 and target bytes 0 to 2 share byte 2.
    s.assignTo(s.pointer() + 2, 3);
    EXPECT_EQ(Text(s), "cde");
    EXPECT_EQ(ThrownText([&] { s.appendTo(nullptr, 1); }),
              "NAutoString::appendTo() - Null pointer passed to assign");
    EXPECT_EQ(ThrownText([&] { s.assignTo(nullptr, 1); }),
              "NAutoString::assignTo() - Null pointer passed to assign");
}

TEST(NAutoStringTest, NewAllocationKeepsTheCapacityToTheNewBuffer) {
    NAutoString s(100, 10);
    s.newAllocation(3);
    EXPECT_EQ(s.capacity(), 3u);
    s += NString("0123456789");  // must grow instead of writing past the 4-byte buffer
    EXPECT_EQ(s.length(), 13u);
    EXPECT_GE(s.capacity(), 13u);
}
