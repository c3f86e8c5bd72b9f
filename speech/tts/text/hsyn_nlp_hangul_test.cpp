// Conversions between KS text, Johab, jamo letter strings and the three-byte form.
#include "hsyn_nlp_hangul.h"

#include <gtest/gtest.h>

#include <string>

#include "hsyn_text_testdata.h"

namespace {

// The string returned stops at the first zero byte, which the zeroed buffer guarantees for any
// result shorter than 256 bytes.
std::string Johab(const std::string& utf8) {
    char out[256] = {};
    EXPECT_EQ(ks(Cp949(utf8).c_str(), out, 1), 1) << utf8;
    return out;
}

TEST(HangulLetters, TextToLettersAndBack) {
    const struct {
        const char* text;
        const char* letters;
    } cases[] = {
        {"값", "gaBS"},        {"각", "gaG"},    {"와", "wa"},       {"ㄱ", "G"},
        {"ㄳ", "GS"},          {"ㅏ", "a"},      {"가a 1", "gaa 1"}, {"", ""},
        {"읽었다", "iLGeVda"}, {"뛰어", "fwue"}, {"의사", "yisa"},   {"괜", "gw8N"},
    };
    for (const auto& c : cases) {
        char letters[256] = {};
        ASSERT_EQ(ks2kimmo(Cp949(c.text).c_str(), letters), 1) << c.text;
        EXPECT_STREQ(letters, c.letters) << c.text;
        // The same text goes to letters by a second route, KS to Johab to letters, and both routes
        // must agree.
        EXPECT_EQ(std::string(letters), [&] {
            char viaJohab[256] = {};
            jh2kimmo(Johab(c.text).c_str(), viaJohab);
            return std::string(viaJohab);
        }()) << c.text;
    }
    // Letter strings that stand for one text; kimmo2ks writes it back in KS.
    const struct {
        const char* letters;
        const char* text;
    } back[] = {{"gaBS", "값"},        {"wa", "와"},  {"G", "ㄱ"}, {"gaG ga", "각 가"},
                {"iLGeVda", "읽었다"}, {"a1", "아1"}, {"", ""}};
    // Not every pair of the first table can be reversed: make2c gives a bare vowel the initial 13,
    // so the letter a comes back as 아 and not as the lone ㅏ.
    for (const auto& c : back) {
        char out[256] = {};
        ASSERT_EQ(kimmo2ks(c.letters, out), 1) << c.letters;
        EXPECT_EQ(Utf8(out), c.text) << c.letters;
    }
    char johab[8] = {};
    ASSERT_EQ(kimmo2jh("G", johab), 1);
    // The lone consonant keeps the fillers for vowel and final: 0x8000 | 2 << 10 | 2 << 5 | 1 =
    // 0x8841. The casts stop a negative char from spreading its sign over the upper bits.
    EXPECT_EQ(static_cast<unsigned char>(johab[0]) << 8 | static_cast<unsigned char>(johab[1]), 0x8841);
}

TEST(HangulLetters, MalformedInputFails) {
    // An initial consonant needs a vowel; a lone ㅇ has no letter.
    for (const char* letters : {"g a", "g", "gg", "ga g"}) {
        // In "ga g" the failure comes only at the last g, which has the terminator after it, when
        // 가 and the blank are already in the output; the return value is what tells the caller.
        char out[64] = {};
        EXPECT_EQ(kimmo2jh(letters, out), 0) << letters;
    }
    // A lead byte at the end, and codes outside the KS syllables and jamo (Hanja, an extension
    // syllable, a trail byte outside the row).
    for (const char* bytes : {"\xB0", "a\xB0", "\xCA\xA1", "\x81\x41", "\xB1\x50"}) {
        char out[64] = {};
        EXPECT_EQ(ks(bytes, out, 1), 0) << bytes;
        EXPECT_EQ(ks2kimmo(bytes, out), 0) << bytes;
    }
    // 0 is the single-code converters' answer for a code without a counterpart, in both
    // directions.
    EXPECT_EQ(Ksc2Combi_tts(0xB150), 0);
    EXPECT_EQ(Combi2Ksc(0x8000), 0);
}

TEST(HangulLetters, LoneIeungIsLeftOutAndTheRestKept) {
    char letters[64] = {};
    // Leaving out the lone ㅇ does not count as a failure, so the call still returns 1.
    ASSERT_EQ(ks2kimmo(Cp949("가ㅇ나").c_str(), letters), 1);
    EXPECT_STREQ(letters, "gana");
}

TEST(HangulLetters, ClassesOfLetters) {
    const struct {
        const char* letters;
        int type;
    } cases[] = {
        {"ghqndlmbrsvfjzcktp", 0}, {"wy", 1}, {"aeoui_89", 2}, {"NDLMBSJG*CPHQVTK", 3}, {" .,1AxZ", 4}};
    for (const auto& c : cases)
        for (const char* l = c.letters; *l != 0; ++l)
            EXPECT_EQ(whattype(*l), c.type) << *l;
    // Composing from letters and converting from KS have to meet in the same Johab code.
    EXPECT_EQ(make2c('g', 'a', 0, 'B', 'S'), Ksc2Combi_tts(0xB0AA));        // 값
    // The 13 is the initial that make2c supplies when there is a vowel but no consonant; the sum
    // is 0xB5C1.
    EXPECT_EQ(make2c(0, 'w', 'a', 0, 0), 0x8000 | 13 << 10 | 14 << 5 | 1);  // 와
    EXPECT_EQ(make2c('g', 0, 0, 0, 0), 0);
}

TEST(HangulThreeByteForm, SplitAndJoin) {
    const std::string johab = Johab("가a값");
    // A syllable counts three bytes and a one-byte character one, so 3 + 1 = 4.
    EXPECT_EQ(SizeofStr(Johab("가a").c_str()), 4);
    EXPECT_EQ(SizeofStr(""), 0);

    char bytes[64] = {};
    ASSERT_EQ(jh2bytes(johab.c_str(), bytes), 7);
    // Each syllable is its initial, medial and final field: 가 is 2, 3, 1, and 값 differs only in
    // its final, 20. The ASCII letter stays a single byte between them.
    const char expected[] = {2, 3, 1, 'a', 2, 3, 20};
    EXPECT_EQ(std::string(bytes, 7), std::string(expected, 7));

    // The choice of code is global and outlives a test, so it is set to KS here before
    // GetJohabNCat is given CP949 text.
    InputHanCode(0);
    char readform[64], alphcat[64];
    GetJohabNCat(readform, alphcat, Cp949("가a값").c_str());
    // Two zero bytes follow the seven of the text, and the comparison takes an explicit length so
    // that they are checked too.
    EXPECT_EQ(std::string(readform, 9), std::string(expected, 7) + std::string(2, '\0'));
    // H marks the bytes of a syllable and X the rest, including the two closing zeros: 3 + 1 + 3 +
    // 2 = 9 marks.
    EXPECT_STREQ(alphcat, "HHHXHHHXX");
    char joined[64] = {};
    encodejohab(readform, joined, alphcat);
    EXPECT_EQ(std::string(joined), johab);

    GetJohabNCat(readform, alphcat, "");
    EXPECT_EQ(std::string(readform, 2), std::string(2, '\0'));
    EXPECT_STREQ(alphcat, "XX");

    // The all-zero record ends the list and adds nothing, so two syllables give 4 bytes.
    const Syllable syllables[] = {{2, 3, 1}, {2, 3, 20}, {0, 0, 0}};
    char fromRecords[16] = {};
    EXPECT_EQ(syllable2jh(syllables, fromRecords), 4);
    EXPECT_EQ(std::string(fromRecords), Johab("가값"));
}

TEST(HangulCodeChoice, ConvertersFollowTheCodes) {
    InputHanCode(1);
    EXPECT_EQ(han2kimmo, jh2kimmo);
    EXPECT_EQ(codecnvr, Combi2Ksc);
    // A value other than 0 or 1 is stored as given, yet selects the same converter as 1.
    InputHanCode(7);
    EXPECT_EQ(inputCode, 7);
    EXPECT_EQ(han2kimmo, jh2kimmo);
    InputHanCode(0);
    EXPECT_EQ(han2kimmo, ks2kimmo);
    OutputHanCode(1);
    EXPECT_EQ(kimmo2han, kimmo2jh);
    // Both choices end at 0, so tests that run later in this process find KS selected.
    OutputHanCode(0);
    EXPECT_EQ(kimmo2han, kimmo2ks);
    EXPECT_EQ(syllable(0xB0A1, 1), 0x8861);
    EXPECT_EQ(syllable(0x8861, 0), 0xB0A1);
    EXPECT_EQ(IsCharacter("abc", 'b'), 1);
    EXPECT_EQ(IsCharacter("", 'b'), 0);
    EXPECT_EQ(IS2BYTECODE('\xB0'), 1);
    EXPECT_EQ(IS2BYTECODE('a'), 0);
}

}  // namespace
