// The Hangul code tables against references of their own: the C library's CP949 decoder, the
// jamo of the index table in the order of the compatibility jamo, and Python's decomposition of
// every syllable.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hsyn_nlp_hangul.h"
#include "hsyn_preprocess.h"

namespace {

// One column of the index table: jamo, Johab index, letters.
struct Entry {
    const char* jamo;
    int index;
    const char* letters;
};
// The initial ㅇ is silent, so its letters are empty: a syllable such as 아 is spelled with the
// medial's letter alone. Index 1 has no entry because it fills the slot when a code holds no
// initial.
const std::vector<Entry> kInitials = {{"ㄱ", 2, "g"},  {"ㄲ", 3, "q"},  {"ㄴ", 4, "n"},  {"ㄷ", 5, "d"},
                                      {"ㄸ", 6, "f"},  {"ㄹ", 7, "l"},  {"ㅁ", 8, "m"},  {"ㅂ", 9, "b"},
                                      {"ㅃ", 10, "r"}, {"ㅅ", 11, "s"}, {"ㅆ", 12, "v"}, {"ㅇ", 13, ""},
                                      {"ㅈ", 14, "j"}, {"ㅉ", 15, "z"}, {"ㅊ", 16, "c"}, {"ㅋ", 17, "k"},
                                      {"ㅌ", 18, "t"}, {"ㅍ", 19, "p"}, {"ㅎ", 20, "h"}};
// The indices jump over 8, 9, 16, 17, 24 and 25, so a medial's position in this column is not its
// Johab index. SplitSyllable finds an entry by position, and ExpectedJohab then uses the index
// stored in it.
const std::vector<Entry> kMedials = {{"ㅏ", 3, "a"},   {"ㅐ", 4, "8"},   {"ㅑ", 5, "ya"},  {"ㅒ", 6, "y8"},
                                     {"ㅓ", 7, "e"},   {"ㅔ", 10, "9"},  {"ㅕ", 11, "ye"}, {"ㅖ", 12, "y9"},
                                     {"ㅗ", 13, "o"},  {"ㅘ", 14, "wa"}, {"ㅙ", 15, "w8"}, {"ㅚ", 18, "wi"},
                                     {"ㅛ", 19, "yo"}, {"ㅜ", 20, "u"},  {"ㅝ", 21, "we"}, {"ㅞ", 22, "w9"},
                                     {"ㅟ", 23, "wu"}, {"ㅠ", 26, "yu"}, {"ㅡ", 27, "_"},  {"ㅢ", 28, "yi"},
                                     {"ㅣ", 29, "i"}};
// Finals are spelled with capitals, or * for ㅇ, so the same consonant reads differently at the two
// ends of a syllable. Index 1 stands for no final and is left out here; SplitSyllable supplies it.
// Index 18 is skipped.
const std::vector<Entry> kFinals = {{"ㄱ", 2, "G"},   {"ㄲ", 3, "Q"},   {"ㄳ", 4, "GS"},  {"ㄴ", 5, "N"},
                                    {"ㄵ", 6, "NJ"},  {"ㄶ", 7, "NH"},  {"ㄷ", 8, "D"},   {"ㄹ", 9, "L"},
                                    {"ㄺ", 10, "LG"}, {"ㄻ", 11, "LM"}, {"ㄼ", 12, "LB"}, {"ㄽ", 13, "LS"},
                                    {"ㄾ", 14, "LT"}, {"ㄿ", 15, "LP"}, {"ㅀ", 16, "LH"}, {"ㅁ", 17, "M"},
                                    {"ㅂ", 19, "B"},  {"ㅄ", 20, "BS"}, {"ㅅ", 21, "S"},  {"ㅆ", 22, "V"},
                                    {"ㅇ", 23, "*"},  {"ㅈ", 24, "J"},  {"ㅊ", 25, "C"},  {"ㅋ", 26, "K"},
                                    {"ㅌ", 27, "T"},  {"ㅍ", 28, "P"},  {"ㅎ", 29, "H"}};

// Handles three-byte UTF-8 sequences only, which is what every jamo in the columns is. For ㄱ the
// bytes E3 84 B1 give 0x3000 | 0x100 | 0x31 = 0x3131.
long Utf8CodePoint(const char* s) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    return (u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F);
}

// A column in the order of the compatibility jamo, which is the order of the syllable arithmetic.
std::vector<Entry> InJamoOrder(std::vector<Entry> column) {
    std::stable_sort(column.begin(), column.end(), [](const Entry& a, const Entry& b) {
        return Utf8CodePoint(a.jamo) < Utf8CodePoint(b.jamo);
    });
    return column;
}

struct Split {
    Entry initial, medial, final;
    bool hasFinal;
};

// Needs a syllable from U+AC00 to U+D7A3; anything else would index outside the columns. Each
// initial spans 21 medials times 28 finals, 588 codes. For U+AC1D, s is 29 and t is 1, so the
// parts are initials[0] ㄱ, medials[1] ㅐ and finals[0] ㄱ. A t of 0 means no final, hence the t - 1.
Split SplitSyllable(long u) {
    static const std::vector<Entry> initials = InJamoOrder(kInitials), medials = InJamoOrder(kMedials),
                                    finals = InJamoOrder(kFinals);
    const long s = u - 0xAC00;
    const long t = s % 28;
    return {initials[s / 588], medials[s % 588 / 28], t == 0 ? Entry{"", 1, ""} : finals[t - 1], t != 0};
}

// Packs three five-bit indices under a set top bit. For 가 that is 0x8000 | 2 << 10 | 3 << 5 | 1 =
// 0x8861, the last 1 being the empty final.
int ExpectedJohab(long u) {
    const Split p = SplitSyllable(u);
    return 0x8000 | p.initial.index << 10 | p.medial.index << 5 | p.final.index;
}

class Cp949 {
public:
    // The explicit LE keeps a byte order mark out of the output, so the first four bytes are the
    // character itself. Decode reads them as a native integer, which relies on a little-endian
    // host.
    Cp949() : m_cd(iconv_open("UTF-32LE", "CP949")) {}
    ~Cp949() { iconv_close(m_cd); }
    // iconv_open signals failure with -1 cast to the handle type, not with null. The tests assert
    // this before their first Decode.
    bool Open() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // The one character at a two-byte code, or -1.
    long Decode(int code) const {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        uint32_t out[2] = {0, 0};
        char* inp = in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 2, outLeft = sizeof(out);
        // Puts the descriptor back in its initial state, so that a code rejected by an earlier
        // call cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Success means both input bytes were used and exactly one UTF-32 unit was written,
        // leaving 4 of the 8 output bytes. A pair that decodes as two separate characters fills
        // all 8 and is refused.
        if (iconv(m_cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
            outLeft != 4)
            return -1;
        return out[0];
    }

private:
    iconv_t m_cd;
};

bool IsSyllable(long u) {
    return u >= 0xAC00 && u <= 0xD7A3;
}

TEST(HangulCodeTables, EveryEntryIsTheJohabOfTheDecodedSyllable) {
    Cp949 cp949;
    ASSERT_TRUE(cp949.Open());
    std::vector<int> ks, ext;
    // Codes are visited in ascending order, so a syllable's position in ks or ext is the table
    // index it is compared with below.
    for (int code = 0x8100; code <= 0xFEFF; code++) {
        const long u = cp949.Decode(code);
        if (!IsSyllable(u))
            continue;
        // Lead bytes 0xB0 to 0xC8 with a trail from 0xA1 form the KS block. A syllable under the
        // same lead with a lower trail belongs to the extension.
        const bool inKs = code >> 8 >= 0xB0 && code >> 8 <= 0xC8 && (code & 0xFF) >= 0xA1;
        (inKs ? ks : ext).push_back(ExpectedJohab(u));
    }
    // The sizes are asserted first because they bound the loops that index the tables. Together
    // they make up all 11172 syllables.
    ASSERT_EQ(ks.size(), 2350u);
    ASSERT_EQ(ext.size(), 8822u);
    for (size_t i = 0; i < ks.size(); i++)
        ASSERT_EQ(g_asKsTbl[i], ks[i]) << "KS syllable " << i;
    for (size_t i = 0; i < ext.size(); i++)
        ASSERT_EQ(g_asExtKsTbl[i], ext[i]) << "extension syllable " << i;
    // Sorted and without equal neighbours together mean strictly ascending, so no Johab code
    // occurs twice in the table.
    EXPECT_TRUE(std::is_sorted(g_asKsTbl, g_asKsTbl + 2350));
    EXPECT_EQ(std::adjacent_find(g_asKsTbl, g_asKsTbl + 2350), g_asKsTbl + 2350);
}

TEST(HangulCodeTables, CompatibilityJamoAndSyllablesRoundTrip) {
    Cp949 cp949;
    ASSERT_TRUE(cp949.Open());
    std::map<long, int> initialOf, medialOf, finalOf;
    for (const Entry& e : kInitials)
        initialOf[Utf8CodePoint(e.jamo)] = e.index;
    for (const Entry& e : kMedials)
        medialOf[Utf8CodePoint(e.jamo)] = e.index;
    for (const Entry& e : kFinals)
        finalOf[Utf8CodePoint(e.jamo)] = e.index;
    for (int trail = 0xA1; trail <= 0xD3; trail++) {
        const int ksc = 0xA400 | trail;
        const long u = cp949.Decode(ksc);
        int expected;
        // A lone jamo leaves the other two slots at their fill values: 1 for the initial, 2 for
        // the medial, 1 for the final. Consonants that can be both initial and final are expected
        // as initials, so ㄱ gives 0x8841. Only those that cannot begin a syllable, such as ㄳ with
        // 0x8444, reach the finals, where at() throws on an unknown character.
        if (medialOf.count(u))
            expected = 0x8000 | 1 << 10 | medialOf[u] << 5 | 1;
        else if (initialOf.count(u))
            expected = 0x8000 | initialOf[u] << 10 | 2 << 5 | 1;
        else
            expected = 0x8000 | 1 << 10 | 2 << 5 | finalOf.at(u);
        EXPECT_EQ(SingleTable[trail - 0xA1], expected) << std::hex << ksc;
        EXPECT_EQ(Ksc2Combi_tts(static_cast<unsigned short>(ksc)), expected) << std::hex << ksc;
        EXPECT_EQ(Combi2Ksc(static_cast<unsigned short>(expected)), ksc) << std::hex << ksc;
    }
    for (int i = 0; i < 2350; i++) {
        // Each lead byte covers 94 trails, 0xA1 to 0xFE: i = 93 gives 0xB0FE, i = 94 gives 0xB1A1,
        // and the last, 2349, gives 0xC8FE.
        const int ksc = (0xB0 + i / 94) << 8 | (0xA1 + i % 94);
        ASSERT_EQ(Combi2Ksc(Ksc2Combi_tts(static_cast<unsigned short>(ksc))), ksc) << std::hex << ksc;
    }
    // Literal pairs that do not pass through the columns above, so a mistake shared by a column
    // and the tables would still show for these four.
    const struct {
        unsigned short ksc, johab;
    } fixed[] = {{0xB0A1, 0x8861}, {0xA4A1, 0x8841}, {0xA4A3, 0x8444}, {0xA4BF, 0x8461}};
    for (const auto& f : fixed) {
        EXPECT_EQ(Ksc2Combi_tts(f.ksc), f.johab) << std::hex << f.ksc;
        EXPECT_EQ(Combi2Ksc(f.johab), f.ksc) << std::hex << f.johab;
    }
}

// The letters of a conjoining jamo (U+1100 initials, U+1161 medials, U+11A8 finals).
std::string LettersOf(long jamo) {
    static const std::vector<Entry> initials = InJamoOrder(kInitials), medials = InJamoOrder(kMedials),
                                    finals = InJamoOrder(kFinals);
    // The conjoining blocks list their jamo in the same order as the sorted columns, so the offset
    // from the block's start is the position: U+1102 is initials[2], ㄴ.
    if (jamo >= 0x1100 && jamo <= 0x1112)
        return initials[jamo - 0x1100].letters;
    if (jamo >= 0x1161 && jamo <= 0x1175)
        return medials[jamo - 0x1161].letters;
    if (jamo >= 0x11A8 && jamo <= 0x11C2)
        return finals[jamo - 0x11A8].letters;
    // No entry is spelled with a question mark, so an unexpected jamo in the file stays visible in
    // the expected string.
    return "?";
}

TEST(HangulCodeTables, LetterStringsFollowTheUnicodeDecomposition) {
    std::ifstream in(HANGUL_NFD);
    ASSERT_TRUE(in.good()) << HANGUL_NFD;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long syllable = 0, jamo = 0;
        // Each line holds a syllable followed by its jamo, all in hexadecimal; std::hex stays set
        // on the stream for the reads that follow.
        fields >> std::hex >> syllable;
        std::string expected;
        while (fields >> jamo)
            expected += LettersOf(jamo);
        const int johab = ExpectedJohab(syllable);
        // High byte first and zero-terminated. The final index is at least 1, so the low byte is
        // not zero and the string comparison below covers both bytes.
        const char code[3] = {static_cast<char>(johab >> 8), static_cast<char>(johab & 0xFF), 0};
        char letters[16] = {}, back[8] = {};
        ASSERT_EQ(jh2kimmo(code, letters), 1) << std::hex << syllable;
        ASSERT_EQ(std::string(letters), expected) << std::hex << syllable;
        ASSERT_EQ(kimmo2jh(letters, back), 1) << letters;
        ASSERT_EQ(std::string(back), std::string(code)) << letters;
        count++;
    }
    // 19 initials times 21 medials times 28 finals, counting no final. A truncated file would pass
    // the loop and fail here.
    EXPECT_EQ(count, 11172);
}

// The normaliser's code types against the character each two-byte code decodes to.
TEST(HangulCodeTables, CodeTypesFollowTheDecodedCharacter) {
    Cp949 cp949;
    ASSERT_TRUE(cp949.Open());
    int counts[4] = {};
    // The counter is an int so that it can pass 0xFFFF and end the loop. Codes below 0x8100 are
    // not decoded and are expected to be type 2, like everything that is neither a syllable nor an
    // ideograph.
    for (int code = 0; code <= 0xFFFF; code++) {
        const long u = code >= 0x8100 ? cp949.Decode(code) : -1;
        const bool inKs = code >> 8 >= 0xB0 && code >> 8 <= 0xC8 && (code & 0xFF) >= 0xA1;
        int expected = 2;
        if (IsSyllable(u))
            expected = inKs ? 0 : 3;
        else if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF))
            expected = 1;
        ASSERT_EQ(get_codetype(static_cast<unsigned short>(code)), expected) << std::hex << code;
        counts[expected]++;
    }
    // The totals guard the reference itself: a decoder that knew fewer characters would lower
    // them, even where get_codetype agreed.
    EXPECT_EQ(counts[0], 2350);
    EXPECT_EQ(counts[1], 4888);
    EXPECT_EQ(counts[3], 8822);
}

}  // namespace
