/*
 * Checks the text operations of NString, largely through tables of inputs and expected results.
 * Split is run into an array, into a list and as a returned list, and the Fields helpers turn the
 * containers into vectors so that one expectation serves all three. Number cases put the check and
 * the conversion side by side, because a text can fail the check and still convert. The tests
 * share no strings or containers, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/narray.h"
#include "base/nerror_test_util.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"

namespace {

constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

// Comparing whole vectors also catches a wrong number of fields, not just wrong contents.
std::vector<std::string> Fields(NArray<NString> const& a) {
    std::vector<std::string> fields;
    for (unsigned int i = 0; i < a.size(); ++i)
        fields.push_back(Text(a[i]));
    return fields;
}

std::vector<std::string> Fields(NLinkedList<NString> const& list) {
    std::vector<std::string> fields;
    // Follows the links from the first element until null, so an empty list gives an empty vector.
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        fields.push_back(Text(p->m_tValue));
    return fields;
}

}  // namespace

TEST(NStringTextTest, SplitGivesNoEmptyFieldsAndTheRestAtTheLimit) {
    struct Case {
        char const* pcText;
        char const* pcSeparators;
        unsigned int nLimit;
        std::vector<std::string> fields;
    };
    // A limit is the number of fields split off before the rest. "a b c d" with limit 3 looks
    // fully split, yet its "d" is the rest; "a b " with limit 2 has no rest, as only a separator
    // is left.
    const Case cases[] = {
        {"  a  bb c ", " ", kNoLimit, {"a", "bb", "c"}},
        {"", " ", kNoLimit, {}},
        {"   ", " ", kNoLimit, {}},
        {"a b c d", " ", 1, {"a", "b c d"}},
        {"a b c d", " ", 0, {"a b c d"}},
        {"a b c d", " ", 3, {"a", "b", "c", "d"}},
        {"a b ", " ", 2, {"a", "b"}},
        {"k=v,w", "=,", kNoLimit, {"k", "v", "w"}},
        {"[ 1, 2 ]", " ,[]", kNoLimit, {"1", "2"}},
    };
    for (const Case& c : cases) {
        const NString text(c.pcText);
        // Starts with seven elements, so split must also shrink the array to the number of fields.
        NArray<NString> array(7);
        text.split(array, NString(c.pcSeparators), c.nLimit);
        EXPECT_EQ(Fields(array), c.fields) << c.pcText << " limit " << c.nLimit;
        NLinkedList<NString> list;
        // An entry from before must be gone after the split.
        list.append(NString("stale"));
        text.split(list, NString(c.pcSeparators), c.nLimit);
        EXPECT_EQ(Fields(list), c.fields) << c.pcText;
        EXPECT_EQ(Fields(text.split(NString(c.pcSeparators), c.nLimit)), c.fields) << c.pcText;
    }

    NArray<NString> array;
    // A separator above 0x7f is negative where char is signed, and must still match the same byte
    // in the text.
    NString("\xe9x\xe9\xe9y").split(array, '\xe9', kNoLimit);
    EXPECT_EQ(Fields(array), (std::vector<std::string>{"x", "y"}));
    // A NUL byte separates only when the set holds one.
    NString(std::string("a\0b c", 5).c_str(), 5)
        .split(array, NString(std::string(" \0", 2).c_str(), 2), kNoLimit);
    // The set holds a space and a NUL byte, passed with its count of 2, so both of them split.
    EXPECT_EQ(Fields(array), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(NStringTextTest, ChompAndStripCommentsCutInPlace) {
    struct Case {
        std::string sText;
        bool bChomp;
        std::string sExpected;
    };
    // One chomp removes one line end, so "x\n\n" keeps a newline. In "a\t#b #c" the first comment
    // character after a blank decides, and the tab before it stays.
    const Case cases[] = {
        {"x\r\n", true, "x"},  {"x\n\n", true, "x\n"}, {"x\r", true, "x\r"},
        {"\n", true, ""},      {"", true, ""},         {"a #b", false, "a "},
        {"a#b", false, "a#b"}, {"#abc", false, ""},    {"a\t#b #c", false, "a\t"},
    };
    for (const Case& c : cases) {
        NString s(c.sText.c_str(), static_cast<unsigned int>(c.sText.size()));
        // Taken before the cut and compared afterwards: the buffer must not be replaced.
        char const* pcBuffer = s.pointer();
        if (c.bChomp)
            s.chomp();
        else
            s.stripComments('#');
        EXPECT_EQ(Text(s), c.sExpected);
        EXPECT_EQ(s.pointer(), pcBuffer);
    }
}

TEST(NStringTextTest, StripAndReplace) {
    // Only the ends are stripped; the space between x and y stays.
    EXPECT_EQ(Text(NString(" \tx y \r\n").strip(NString("\r\n\t "))), "x y");
    EXPECT_EQ(Text(NString(" \t ").strip(NString("\r\n\t "))), "");

    struct Case {
        char const* pcText;
        char const* pcFrom;
        char const* pcTo;
        char const* pcExpected;
    };
    // The cases cover matches that could overlap, a pattern and a replacement of different
    // lengths, an empty pattern, a pattern longer than the text, and removal by an empty
    // replacement.
    const Case cases[] = {
        {"aaaa", "aa", "b", "bb"}, {"a,,b", ",", ";", "a;;b"}, {"x\\n\\ny", "\\n", "\n", "x\n\ny"},
        {"abc", "", "z", "abc"},   {"ab", "abc", "z", "ab"},   {"abcabc", "bc", "", "aa"},
    };
    for (const Case& c : cases) {
        NString s(c.pcText);
        EXPECT_EQ(Text(s.replace(NString(c.pcFrom), NString(c.pcTo))), c.pcExpected) << c.pcText;
    }
}

TEST(NStringTextTest, SubstringsAndTheirRangeChecks) {
    const NString s("abcdef");
    // The length itself is a valid bound for head and tail; one more is refused, as the checks on
    // 7 and 9 show.
    EXPECT_EQ(Text(s.head(6)), "abcdef");
    EXPECT_EQ(Text(s.tail(6)), "");
    EXPECT_EQ(Text(s.slice(2, 2)), "");
    EXPECT_EQ(Text(s.slice(1, 4)), "bcd");
    EXPECT_EQ(ThrownText([&] { s.head(7); }), "Index 7 outside of range [0,6]");
    EXPECT_EQ(ThrownText([&] { s.tail(9); }), "Index 9 outside of range [0,6]");
    // Both indices are in range here, so the complaint is about their order.
    EXPECT_EQ(ThrownText([&] { s.slice(3, 2); }), "Start and end indices conflict, start [3], end [2]");
    EXPECT_EQ(ThrownText([&] { s.slice(1, 8); }), "Index 8 outside of range [0,6]");
    // The byte 0xc9 is not an ASCII letter and must come through unchanged.
    EXPECT_EQ(Text(NString("AbZ\xc9").lowercase()), "abz\xc9");
    EXPECT_EQ(Text(NString("AbZ").uppercase()), "ABZ");
    // The NUL byte is coded like the others, and 0xff must give two digits, not a sign-extended
    // value.
    EXPECT_EQ(Text(NString(std::string("\0\x7f\xff", 3).c_str(), 3).hexcoded()), "007fff");
    EXPECT_EQ(Text(NString("ab") + NString(std::string("\0c", 2).c_str(), 2)), std::string("ab\0c", 4));
}

TEST(NStringTextTest, SearchingAndTesting) {
    const NString s("abcabc");
    EXPECT_EQ(s.contains(NString("ca")), 2u);
    // An empty text is reported as not found, not as found at position 0.
    EXPECT_EQ(s.contains(NString("")), 0xFFFFFFFFu);
    EXPECT_EQ(s.contains(NString("x")), 0xFFFFFFFFu);
    // The "bc" at index 1 lies before the starting position; the answer 4 counts from the start of
    // the string.
    EXPECT_EQ(s.containsafter(NString("bc"), 2), 4u);
    EXPECT_EQ(ThrownText([&] { s.containsafter(NString("a"), 6); }), "Index 6 outside of range [0,5]");
    EXPECT_TRUE(s.startswith(NString("abc")));
    EXPECT_FALSE(s.startswith(NString("abd")));
    EXPECT_TRUE(s.endswith(NString("cabc")));
    // The suffix is longer than the text, so it must be refused by length.
    EXPECT_FALSE(NString("bc").endswith(NString("abc")));
}

TEST(NStringTextTest, NumberChecksAndConversions) {
    struct Case {
        char const* pcText;
        bool bInt;
        int nInt;
        bool bUint;
        unsigned int nUint;
    };
    // The check looks at form only, so "4294967296" passes and then saturates to 2147483647 and
    // 4294967295. As unsigned, "-3000000000" wraps to 4294967296 - 3000000000 = 1294967296,
    // whereas the magnitude of "-4294967296" is too large and saturates.
    const Case cases[] = {
        {"12a", false, 12, false, 12},
        {"", false, 0, false, 0},
        {"12 ", false, 12, false, 12},
        {" 12", true, 12, true, 12},
        {"-5", true, -5, true, 4294967291u},
        {"-1", true, -1, true, 4294967295u},
        {"4294967296", true, 2147483647, true, 4294967295u},
        {"-3000000000", true, -2147483647 - 1, true, 1294967296u},
        {"-4294967296", true, -2147483647 - 1, true, 4294967295u},
    };
    for (const Case& c : cases) {
        const NString s(c.pcText);
        EXPECT_EQ(s.checkInt(10), c.bInt) << c.pcText;
        EXPECT_EQ(s.toint(10), c.nInt) << c.pcText;
        EXPECT_EQ(s.checkUint(10), c.bUint) << c.pcText;
        EXPECT_EQ(s.touint(10), c.nUint) << c.pcText;
    }
    // Base 16 takes digits with or without the 0x prefix.
    EXPECT_TRUE(NString("0x1F").checkInt(16));
    EXPECT_EQ(NString("1F").toint(16), 31);
    EXPECT_TRUE(NString("-2.5e1").checkFloat());
    // Parsing stops at the "f", so the text is not consumed to its end.
    EXPECT_FALSE(NString("2.5f").checkFloat());
    EXPECT_FLOAT_EQ(NString("-2.5e1").tofloat(), -25.0f);
    for (char const* pcTrue : {"true", "True", "TRUE"})
        EXPECT_TRUE(NString(pcTrue).tobool()) << pcTrue;
    for (char const* pcFalse : {"1", "yes", " true", "false"})
        EXPECT_FALSE(NString(pcFalse).tobool()) << pcFalse;
}

TEST(NStringTextTest, PrintfGrowsItsScratchForLongTexts) {
    NString s("old");
    // With ":7" the text has 302 bytes, more than the first scratch of 256, so a second pass is
    // needed.
    const std::string sLong(300, 'w');
    s.printf("%s:%d", sLong.c_str(), 7);
    EXPECT_EQ(Text(s), sLong + ":7");
    // An empty result must clear the long text left by the call before.
    s.printf("%s", "");
    EXPECT_EQ(s.length(), 0u);
}

TEST(NStringTextTest, PathsAreTakenApartAtTheLastSlash) {
    struct Case {
        char const* pcPath;
        char const* pcDirname;
        char const* pcPrefix;
        char const* pcBasename;
    };
    // "/a" and "a" are the edge cases: a slash at index 0 gives "/" for both directory forms, and
    // no slash gives "." from dirname but an empty prefix.
    const Case cases[] = {
        {"a/b/c", "a/b", "a/b/", "c"},
        {"/a", "/", "/", "a"},
        {"a", ".", "", "a"},
        {"a/b.txt", "a", "a/", "b.txt"},
    };
    for (const Case& c : cases) {
        const NString path(c.pcPath);
        EXPECT_EQ(Text(path.dirname()), c.pcDirname) << c.pcPath;
        EXPECT_EQ(Text(path.prefixDirname()), c.pcPrefix) << c.pcPath;
        EXPECT_EQ(Text(path.basename()), c.pcBasename) << c.pcPath;
    }
    EXPECT_EQ(Text(NString("a/b.txt").basename(NString(".txt"))), "b");
    // A suffix that does not match, or is empty, leaves the name whole.
    EXPECT_EQ(Text(NString("a/b.txt").basename(NString(".dat"))), "b.txt");
    EXPECT_EQ(Text(NString("a/b.txt").basename(NString(""))), "b.txt");
}
