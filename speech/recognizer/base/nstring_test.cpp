/*
 * Checks how NString builds, copies, compares, indexes, streams and unpacks its bytes. Results are
 * compared as text through Text, and refused calls through the message that ThrownText returns.
 * The tests build their own strings and share no state, so they can run in any order. Several
 * inputs carry a NUL byte or a byte above 0x7f, where counted, NUL-terminated and signed handling
 * give different answers.
 */
#include "base/nstring.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/nerror_test_util.h"

TEST(NStringTest, ConstructorsMakeTheirBytes) {
    const char acBytes[] = {'a', '\0', 'b'};
    struct Case {
        NString s;
        std::string sExpected;
    };
    // Unsigned numbers come out as signed 32-bit values: 4294967295 gives "-1" and 2147483648
    // gives "-2147483648".
    const Case cases[] = {
        {NString(), ""},
        {NString("abc"), "abc"},
        {NString(acBytes, 3), std::string(acBytes, 3)},
        {NString('q', 4), "qqqq"},
        {NString(-17), "-17"},
        {NString(4294967295u), "-1"},
        {NString(2147483648u), "-2147483648"},
        {NString(1.5), "1.500000"},
        {NString(NString("copy")), "copy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.s), c.sExpected);
        // The byte after the counted text must be a terminator, for the empty string too.
        EXPECT_EQ(c.s.pointer()[c.s.length()], '\0') << c.sExpected;
    }
}

TEST(NStringTest, NullPointersAreRefusedAndLeaveTheStringAsItWas) {
    EXPECT_EQ(ThrownText([] { NString s(static_cast<char const*>(nullptr)); }),
              "Null pointer passed to string constructor");
    EXPECT_EQ(ThrownText([] { NString s(nullptr, 3); }), "Null pointer passed to string constructor");

    NString s("keep");
    EXPECT_EQ(ThrownText([&] { s.assignTo(nullptr, 2); }),
              "NString::assignTo() - Null pointer passed to assign");
    EXPECT_EQ(ThrownText([&] { s.appendTo(nullptr, 2); }),
              "NString::appendTo() - Null pointer passed to assign");
    EXPECT_EQ(ThrownText([&] { s = static_cast<char const*>(nullptr); }),
              "NString::assignTo() - Null pointer passed to assign");
    // All three refused calls must fail before they touch the buffer or the length.
    EXPECT_EQ(Text(s), "keep");
}

TEST(NStringTest, AssignmentAndAppendMayTakeBytesFromTheStringItself) {
    NString s("abcdef");
    s = s;
    EXPECT_EQ(Text(s), "abcdef");
    // The source overlaps the destination, one byte further on, so the bytes must survive being
    // moved within one buffer.
    s.assignTo(s.pointer() + 1, s.length() - 1);
    EXPECT_EQ(Text(s), "bcdef");
    s.appendTo(s.pointer(), 2);
    EXPECT_EQ(Text(s), "bcdefbc");
    // Seven bytes become fourteen; the source is the very string that grows.
    s += s;
    EXPECT_EQ(Text(s), "bcdefbcbcdefbc");
    s += NString();
    EXPECT_EQ(s.length(), 14u);

    char* pcFresh = s.newAllocation(3);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(pcFresh[3], '\0');
}

TEST(NStringTest, EqualityCountsEmbeddedNulBytesOrderingStopsAtTheFirst) {
    // The explicit count of 3 carries the byte behind the NUL, the only one in which a and b
    // differ.
    const NString a(std::string("x\0a", 3).c_str(), 3);
    const NString b(std::string("x\0b", 3).c_str(), 3);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);

    // Ordering is by unsigned bytes, whatever the compiler's char.
    const NString high("\xe9");
    // 0xe9 is 233 and sorts after 'z' (122); read as a signed char it would be -23 and sort before
    // it.
    const NString low("z");
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(NString("ab") < NString("abc"));
}

TEST(NStringTest, IndexOutsideTheStringIsRefusedWithTheRange) {
    NString s("abc");
    EXPECT_EQ(s[2], 'c');
    s[0] = 'X';
    EXPECT_EQ(Text(s), "Xbc");
    EXPECT_EQ(ThrownText([&] { s[3]; }), "Index 3 outside of range [0,2]");
    // The upper bound is printed as length minus one, hence -1 for an empty string.
    const NString empty;
    EXPECT_EQ(ThrownText([&] { empty[0]; }), "Index 0 outside of range [0,-1]");
}

TEST(NStringTest, StreamOutputStopsAtTheFirstNulByte) {
    std::ostringstream os;
    os << NString(std::string("ab\0cd", 5).c_str(), 5) << '|' << NString();
    EXPECT_EQ(os.str(), "ab|");
}

TEST(NStringTest, AppendOperatorsFormatNumbersAndStrings) {
    NString s("v=");
    s << 5 << NString(",") << 4294967295u << NString(",") << 0.5 << NString(",") << 1.25f;
    // Only "t" arrives, because this operator stops at the NUL byte.
    s << NString(std::string("t\0u", 3).c_str(), 3);
    EXPECT_EQ(Text(s), "v=5,-1,0.500000,1.250000t");
}

TEST(NStringTest, BinaryUnpackReadsExactlyFourBytesLittleEndian) {
    unsigned int nValue = 77;
    EXPECT_TRUE(NString(std::string("\x01\0\0\0", 4).c_str(), 4).binaryUnpack(nValue));
    EXPECT_EQ(nValue, 1u);
    EXPECT_TRUE(NString("\x78\x56\x34\x12").binaryUnpack(nValue));
    EXPECT_EQ(nValue, 0x12345678u);
    for (char const* pcText : {"abc", "abcde"}) {
        // Set again on each pass, so that a refused unpack that still wrote to the value would
        // show.
        nValue = 77;
        EXPECT_FALSE(NString(pcText).binaryUnpack(nValue));
        EXPECT_EQ(nValue, 77u);
    }
}
