/*
 * Checks the Korean converter through its public calls, with UTF-8 literals turned into EUC-KR
 * first. The rule tests share one opened module: the fixture opens it before the first of them and
 * closes it after the last, and most go through Convert, which offers marked records and returns
 * what the run left in the first. The jamo buffer test calls the converter directly to look past
 * the end of its buffers. The state tests open and close the module themselves, and failures that
 * outlast a call run in child processes.
 */
#include "g2p/g2p_kr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hangul_charset.h"

namespace OSAC {
namespace {

std::string EucKr(const std::string& utf8) {
    std::string euc;
    EXPECT_TRUE(ConvertText("EUC-KR", "UTF-8", utf8, &euc)) << utf8;
    return euc;
}

// Holds the first record as strings, because the buffers the record points to are local to
// Convert.
struct Result {
    unsigned code;
    int count;
    std::string word;
    std::string phones;
    int pronunciations;
    int kind;
};

// Runs on one text with three records offered; untouched fields keep their markers.
Result Convert(const std::string& euc) {
    char word[3][256] = {"-", "-", "-"};
    char phones[3][ZPH_G2P_PHONE_BUFFER] = {"-", "-", "-"};
    _Word words[3];
    for (int i = 0; i < 3; ++i)
        words[i] = {word[i], phones[i], -1, -1};
    // The count goes in as the number of records offered and comes back as the number filled, so a
    // value still at 3 shows that the run stopped before setting it.
    int count = 3;
    const unsigned code = ZPH_G2P_KR_Run(euc.c_str(), words, &count);
    EXPECT_EQ("-", std::string(word[1]));
    EXPECT_EQ(-1, words[1].count);
    return {code, count, word[0], phones[0], words[0].count, words[0].kind};
}

class G2pKorean : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _ZPH_G2P_Param param = {};
        ASSERT_EQ(0u, ZPH_G2P_KR_Open(&param));
    }
    static void TearDownTestSuite() { EXPECT_EQ(0u, ZPH_G2P_KR_Close()); }
};

// The pairs show the rules at work: in 닭이 the final splits, R staying and g moving to the next
// syllable, while 닭 alone keeps only K. In 좋고 the final h merges with g into k, and in 신라 the n
// becomes R before r. The blank in 한 국 does not change the phones.
TEST_F(G2pKorean, WordsOfTheRules) {
    struct Case {
        const char* text;
        const char* phones;
    } const cases[] = {
        {"한국", "h a N g u K"},
        {"같이", "g a c i"},
        {"신라", "s i R r a"},
        {"희망", "h i m a Q"},
        {"계", "g e"},
        {"예", "E"},
        {"3", "s a M"},
        {"KT", "k e i t i"},
        {"kt", "k e i t i"},
        {"닭", "d a K"},
        {"닭이", "d a R g i"},
        {"좋고", "j o k o"},
        {"ㄱ", "g A"},
        {"ㄳ", "A K"},
        {"ㅏ", "a"},
        {"한 국", "h a N g u K"},
        {"더스트렐", "d v s x t x r e R"},
        {"이리와", "i r i w"},
        {"굳이", "g u j i"},
        {"닫다", "d a T D a"},
        {"H2", "e i c i i"},
        {"W", "D v b x R r U"},
        {"의사", "I s a"},
        {"놓는", "n o N n x N"},
    };
    // The word must come back as given, with its blanks and letter case, although the phones are
    // the same for KT and kt.
    for (const Case& c : cases) {
        const Result r = Convert(EucKr(c.text));
        EXPECT_EQ(0u, r.code) << c.text;
        EXPECT_EQ(c.phones, r.phones) << c.text;
        EXPECT_EQ(1, r.count) << c.text;
        EXPECT_EQ(1, r.pronunciations) << c.text;
        EXPECT_EQ(2, r.kind) << c.text;
        EXPECT_EQ(EucKr(c.text), r.word) << c.text;
    }
}

TEST_F(G2pKorean, TextsWithoutPhonesAndTheCuts) {
    // The last two texts are a two-byte symbol that is not Hangul and a lead byte without its
    // second byte.
    for (const char* text : {"  .,!? ", "", "\xA1\xA2", "\xB0"}) {
        const Result r = Convert(text);
        EXPECT_EQ(ZPH_G2P_E_NO_PHONE, r.code) << text;
        EXPECT_EQ(3, r.count);
        EXPECT_EQ("-", r.phones);
    }
    // 60 digits 2: the 48th takes the jamo past 143 codes and ends the reading.
    const Result digits = Convert(std::string(60, '2'));
    EXPECT_EQ(0u, digits.code);
    // 48 phones of one character with 47 blanks between them make 95.
    EXPECT_EQ(95u, digits.phones.size());
    EXPECT_EQ(std::string(48, 'i'), [&] {
        std::string letters;
        for (char c : digits.phones)
            if (c != ' ')
                letters += c;
        return letters;
    }());
    std::string ga;
    std::string a;
    // Both texts are 50 syllables of two bytes, exactly the 100 bytes the normaliser takes, so
    // only the length of the phone text decides between them.
    for (int i = 0; i < 50; ++i) {
        ga += EucKr("가");
        a += EucKr("아");
    }
    const Result refused = Convert(ga);  // 100 phones: a phone text of 199 characters
    EXPECT_EQ(ZPH_G2P_E_NO_ROOM, refused.code);
    EXPECT_EQ(1, refused.count);
    EXPECT_EQ("-", refused.phones);
    // One phone for each syllable: 50 phones and 49 blanks make 99 characters, just inside the
    // limit of 100.
    const Result fits = Convert(a);
    EXPECT_EQ(0u, fits.code);
    EXPECT_EQ(99u, fits.phones.size());
    // The word copy is cut to the lexicon search's 50-byte buffer, before a whole character.
    EXPECT_EQ(a.substr(0, 48), fits.word);
    const Result longer = Convert(a + "a");  // past the 100-byte normalised text
    EXPECT_EQ(ZPH_G2P_E_NO_ROOM, longer.code);
    // The count is still 3 here but 1 for the refused phone text above: a text the normaliser
    // refuses fails before the count is set.
    EXPECT_EQ(3, longer.count);
}

TEST_F(G2pKorean, TheJamoBufferIsNeverPassed) {
    // 47 single-byte digits bring the codes to 141, below the test; 100 more syllables would
    // need 300 codes: the reading stops at the last syllable that fits 200.
    unsigned char jamo[KR_JAMO_BUFFER + 16];
    unsigned char rules[KR_JAMO_BUFFER + 16];
    char phones[KR_JAMO_BUFFER + 16];
    for (unsigned char* buffer : {jamo, rules})
        std::memset(buffer, 0xEE, sizeof jamo);
    // A char may be signed, and 0xEE stored in it would then read back as a negative number and
    // fail the comparison below; 0x7E reads the same either way.
    std::memset(phones, 0x7E, sizeof phones);
    std::string text(47, '2');
    for (int i = 0; i < 100; ++i)
        text += EucKr("각");
    int used = 0;
    const int n = Lang_KR_G2P_Convert(text.c_str(), jamo, rules, phones, &used);
    // 141 codes for the digits and 19 syllables of 3 make 198; a twentieth would need 201. A digit
    // 2 gives one phone and 각 gives three, hence 47 + 57 phones.
    EXPECT_EQ(198, used);
    EXPECT_EQ(47 + 19 * 3, n);
    for (int i = KR_JAMO_BUFFER; i < KR_JAMO_BUFFER + 16; ++i) {
        EXPECT_EQ(0xEE, jamo[i]) << i;
        EXPECT_EQ(0xEE, rules[i]) << i;
        EXPECT_EQ(0x7E, phones[i]) << i;
    }
}

TEST_F(G2pKorean, EverySyllableOfKsX1001AloneAgainstItsDecomposition) {
    // In Unicode order: the initials, vowels and finals with their phones ('-' none), the final
    // that the end of the text leaves of each final, and the first-vowel rule.
    const std::string initials = "gGndDrmbBsS-jJcktph";
    const char* const vowels[21] = {"a", "e", "A", "E", "v", "e", "V", "E", "o", "w", "y",
                                    "y", "O", "u", "W", "y", "Y", "U", "x", "I", "i"};
    // Indexed by the final's code minus 0x11A8: the final of 닭 is 0x11B0, index 8, which gives K.
    const char* const atEnd = "KKKNNNTRKMRRTPRMPPTTQTTKTPT";
    std::ifstream in(G2P_KR_SYLLABLES);
    ASSERT_TRUE(in.good()) << G2P_KR_SYLLABLES;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned code = 0;
        unsigned initial = 0;
        unsigned vowel = 0;
        unsigned final = 0;
        // The hex setting stays on the stream, so the optional fourth field is read as hexadecimal
        // too. A line with three fields is a syllable without a final.
        fields >> std::hex >> code >> initial >> vowel;
        if (!(fields >> final))
            final = 0;
        // Keeps the indexes below inside the 19 initials and the 21 vowels.
        ASSERT_TRUE(initial >= 0x1100 && initial <= 0x1112 && vowel >= 0x1161 && vowel <= 0x1175) << line;
        const int l = static_cast<int>(initial - 0x1100);
        int v = static_cast<int>(vowel - 0x1161);
        // The vowels ㅢ and ㅖ keep their own phones only after a silent initial or r; after the
        // others they become i and e, so 희 gives h i and 계 gives g e, while 예 gives E.
        const bool ieungOrRieul = initials[l] == '-' || initials[l] == 'r';
        if (!ieungOrRieul && v == 19)  // ㅢ
            v = 20;
        if (!ieungOrRieul && v == 7)  // ㅖ
            v = 5;
        std::string expected;
        if (initials[l] != '-')
            expected += std::string(1, initials[l]) + " ";
        expected += vowels[v];
        if (final != 0)
            expected += std::string(" ") + atEnd[final - 0x11A8];
        const std::string text = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const Result r = Convert(text);
        ASSERT_EQ(0u, r.code) << line;
        EXPECT_EQ(expected, r.phones) << line;
        ++checked;
    }
    // Without this count an empty or shortened table would pass; KS X 1001 has 2350 Hangul
    // syllables.
    EXPECT_EQ(2350, checked);
}

// Uses no fixture because it must start from a closed module. The refused second open must leave
// the module usable, which the reset and the conversion after it confirm, and the normaliser's
// status goes from 1 after open to 2 after a text and 0 after close.
TEST(G2pKoreanStates, OpenResetCloseAndTheNormaliser) {
    EXPECT_EQ(0u, ZPH_G2P_KR_Close());
    _ZPH_G2P_Param param = {};
    EXPECT_EQ(0u, ZPH_G2P_KR_Open(&param));
    EXPECT_EQ(1u, Lang_KR_TN_GetStatus());
    EXPECT_EQ(ZPH_G2P_E_STATE, ZPH_G2P_KR_Open(&param));
    EXPECT_EQ(0u, ZPH_G2P_KR_Reset());
    char out0[KR_NORM_TEXT + 1];
    char* out[1] = {out0};
    EXPECT_EQ(1, Lang_KR_G2P_GetPhoneme(EucKr("한국").c_str(), out));
    EXPECT_STREQ("haNguK", out0);
    EXPECT_EQ(2u, Lang_KR_TN_GetStatus());
    EXPECT_EQ(0u, ZPH_G2P_KR_Close());
    EXPECT_EQ(0u, Lang_KR_TN_GetStatus());
    EXPECT_STREQ("1.0.0", Lang_KR_TN_GetVersion());
}

// A run or reset before open leaves 16 in the module's error word, which later opens return.
bool RefusedBeforeOpen() {
    char word[64];
    char phones[64];
    _Word record = {word, phones, 0, 0};
    int count = 1;
    // A refused run must also leave the caller's count as it was.
    const bool run = ZPH_G2P_KR_Run("a", &record, &count) == ZPH_G2P_E_NOT_OPEN && count == 1;
    const bool reset = ZPH_G2P_KR_Reset() == ZPH_G2P_E_NOT_OPEN;
    _ZPH_G2P_Param param = {};
    return run && reset && ZPH_G2P_KR_Open(&param) == ZPH_G2P_E_NOT_OPEN;
}

// The second open gets a good parameter block and still returns the error of the first.
bool NullParametersKept() {
    _ZPH_G2P_Param param = {};
    return ZPH_G2P_KR_Open(nullptr) == ZPH_G2P_E_ARGUMENT && ZPH_G2P_KR_Open(&param) == ZPH_G2P_E_ARGUMENT;
}

// A failed normaliser open stays in its error word: the Korean open fails with it from then on.
bool NormaliserFailureKept() {
    const bool refused = Lang_KR_TN_Open(nullptr) == ZPH_G2P_E_NORMALISER_PARAM &&
                         Lang_KR_TN_GetErrorCode() == ZPH_G2P_E_NORMALISER_PARAM;
    _ZPH_G2P_Param param = {};
    const bool korean = ZPH_G2P_KR_Open(&param) == ZPH_G2P_E_NORMALISER_PARAM;
    return refused && korean && ZPH_G2P_KR_Reset() == ZPH_G2P_E_NOT_OPEN &&
           Lang_KR_TN_Reset() == ZPH_G2P_E_NOT_OPEN;
}

// Each leaves the module unusable, so each runs in a process of its own.
TEST(G2pKoreanStates, FailuresThatStay) {
    // The child process turns the helper's answer into its exit code, 0 for true, so the kept
    // error ends with the child and the other tests do not see it.
    EXPECT_EXIT(std::exit(NullParametersKept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RefusedBeforeOpen() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(NormaliserFailureKept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace OSAC
