// Byte classes, code types and word lengths of the normaliser.
#include <gtest/gtest.h>

#include <string>

#include "hsyn_preprocess.h"
#include "hsyn_text_testdata.h"

namespace {

TEST(NormaliserClasses, EveryByteHasItsClass) {
    const struct {
        const char* bytes;
        char type, prep;
    } cases[] = {
        {"0123456789", 'N', 'N'}, {"AZaz", 'E', 'E'},
        {" \t\v\f\r", 'S', 'S'},  {"\n", 'S', '#'},
        {",", ',', ','},          {"!.?", ',', '.'},
        {":/", '!', ','},         {"\"#{^-)\\(*_~<>}|`'[]&$=;%+@", '!', '*'},
        {"\x01\x7F", '*', '*'},   {"\x80\xA1\xB0\xFF", 'H', 'H'},
    };
    for (const auto& c : cases)
        for (const char* b = c.bytes; *b != 0; ++b) {
            EXPECT_EQ(check_type(*b), c.type) << int(static_cast<unsigned char>(*b));
            EXPECT_EQ(GetPrepCode(*b), c.prep) << int(static_cast<unsigned char>(*b));
            EXPECT_EQ(PREIS2BYTECODE(*b), (static_cast<unsigned char>(*b) & 0x80) ? 1 : 0);
        }
    // The loop above stops at the zero byte, so its class is checked separately.
    EXPECT_EQ(check_type(0), '*');
    EXPECT_EQ(GetPrepCode(0), '*');
}

TEST(NormaliserClasses, CodeTypesAtAPosition) {
    EXPECT_EQ(get_codetype(0xB0A1), 0);
    EXPECT_EQ(get_codetype(0x8141), 3);
    EXPECT_EQ(get_codetype(0xCAA1), 1);
    EXPECT_EQ(get_codetype(0xA1A1), 2);
    // The bytes are B0 A1 61 B0. Offset 1 pairs A1 with 61, which has the form of an extension
    // syllable; offset 2 is ASCII, 3 is a lead byte before the terminator and 4 is the terminator,
    // so these three give -1.
    const std::string text = Cp949("가a") + "\xB0";
    const struct {
        int at, type;
    } cases[] = {{0, 0}, {1, 3}, {2, -1}, {3, -1}, {4, -1}};  // at 1: the trail byte and "a"
    for (const auto& c : cases)
        EXPECT_EQ(designs(text.c_str(), c.at), c.type) << c.at;
}

TEST(NormaliserClasses, CaseFoldingAndNulTest) {
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"ABLE", "able", 0}, {"abc", "abd", -1}, {"b", "A", 1},
                 {"ab", "a", 1},      {"", "", 0},        {"\xB0", "a", 1}};
    for (const auto& c : cases) {
        // Only the sign is compared, since the function returns the difference of the first
        // unequal bytes: 0xB0 against a gives 176 - 97 = 79. With signed chars the order would be
        // reversed.
        const int r = vw_strcasecmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    const char* same = "x";
    EXPECT_EQ(vw_strcasecmp(same, same), 0);
    EXPECT_EQ(SIZECHECK("", 0), 1);
    // With a size of 0 or below no byte is looked at, so even the empty string passes.
    EXPECT_EQ(SIZECHECK("", -3), 1);
    EXPECT_EQ(SIZECHECK("abc", 3), 1);
    EXPECT_EQ(SIZECHECK("abc", 4), 0);
}

TEST(NormaliserClasses, EnglishAndHangulRuns) {
    // The literal with two high bytes is split because \xA1ab would be read as one long hex
    // escape. The 17-letter word shows the cap of 13, and "x." that a closing period is left out.
    const struct {
        const char* text;
        int at, length;
    } english[] = {{"robot", 0, 5},
                   {"Mr.Kim", 0, 6},
                   {"Mr. Kim", 0, 2},
                   {"abc1", 0, 3},
                   {"abcdefghijklmnopq", 0, 13},
                   {"a,b", 0, 1},
                   {"x.", 0, 1},
                   {" ab", 0, 0},
                   {"\xB0\xA1"
                    "ab",
                    2, 2},
                   {"", 0, 0}};
    for (const auto& c : english)
        EXPECT_EQ(getLenEng(c.text, c.at), c.length) << c.text;

    // Nine syllables take 18 bytes but the run stops at 14, seven syllables. The column after
    // holds the text once the call is done, which differs from the input only for the lone lead
    // byte.
    const struct {
        std::string text;
        int at, length;
        std::string after;
    } hangul[] = {
        {Cp949("가나다 라"), 0, 6, Cp949("가나다 라")},
        {Cp949("가나다라마바사아자"), 0, 14, Cp949("가나다라마바사아자")},
        {Cp949("가漢"), 0, 2, Cp949("가漢")},
        {Cp949("가") + "\xB0", 0, 2, Cp949("가") + " "},
        {Cp949("가a"), 0, 2, Cp949("가a")},
        {"", 0, 0, ""},
    };
    // c is a copy, and the text goes into a writable buffer because getLenHan may change it.
    for (auto c : hangul) {
        char buffer[300] = {};
        // std::string::copy adds no terminator; the zeroed buffer provides it.
        c.text.copy(buffer, c.text.size());
        EXPECT_EQ(getLenHan(buffer, c.at), c.length) << Utf8(c.text);
        EXPECT_EQ(std::string(buffer), c.after) << Utf8(c.text);
    }
}

}  // namespace
