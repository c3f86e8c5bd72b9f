/*
 * Checks the Spanish converter from single words up to whole texts. Phones converts one word
 * between guard bytes and RunText sends a text through the module's run, while other tests call
 * the rule engine and the preparation step directly. Expected strings hold the phones with a bar
 * between two pronunciations. Open, reset and close share one error word, so the failures that
 * stay in it are provoked in child processes.
 */
#include "g2p/g2p_sp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "g2p/g2p_test_files.h"

namespace OSAC {
namespace {

// The buffer has 8 bytes more than ZPH_G2P_PHONE_BUFFER and all are filled with 0x7E, so a write
// past the promised size shows as a changed guard byte. The status starts at -1, so the expected 0
// has to come from the converter.
std::string Phones(const std::string& word, int* count = nullptr) {
    char phones[ZPH_G2P_PHONE_BUFFER + 8];
    std::memset(phones, 0x7E, sizeof phones);
    int status = -1;
    const int n = ZPH_G2P_SP_WordtoPhoneme(word.c_str(), phones, &status);
    EXPECT_EQ(0, status);
    for (size_t i = ZPH_G2P_PHONE_BUFFER; i < sizeof phones; ++i)
        EXPECT_EQ(0x7E, phones[i]) << word;
    if (count != nullptr)
        *count = n;
    return phones;
}

std::vector<G2pRecord> RunText(const std::string& text, unsigned* code, int records = ZPH_G2P_MAX_WORDS) {
    return G2pRun(ZPH_G2P_SP_Run, text, code, records);
}

// The accented bytes are ISO 8859-1, one byte a letter. A hex escape takes in all hex digits that
// follow it, so a case with a letter from a to f after the escape needs its literal split in two.
TEST(G2pSpanishWords, TablesAndRules) {
    struct Case {
        const char* word;
        const char* phones;
        int count;
    } const cases[] = {
        {"perro", "p e R o", 1},
        {"queso", "k e s o", 1},
        {"hola", "o l a", 1},
        {"llave", "j a b e |  l a b e", 2},
        {"yo", "j o |  z o", 2},
        {"iv", "k u a r t o |  i b", 2},
        {"b", "b e", 1},
        {"7", "s j e t e", 1},
        {"x", "e k i s |  d e T i m o", 2},
        {"2", "d o s", 1},
        {"ch", "C e |  C", 2},
        {"pall", "p a l", 1},
        {"PERRO", "p e R o", 1},
        {"\xC1rbol", "a r b o l", 1},           // Árbol
        {"ni\xF1o", "n i N o", 1},              // niño
        {"ping\xFCino", "p i G g u i n o", 1},  // pingüino
        {"cena", "T e n a", 1},
        {"gente", "h e n t e", 1},
        {"guerra", "g e R a", 1},
        {"rosa", "R o s a", 1},
        {"mexico", "m e h i k o", 1},
        {"xilofono", "s i l o f o n o", 1},
        {"\xE9", "", 0},  // a lone accented vowel: in no table
        {"viii", "o k t a b o |  b j j i", 2},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(c.phones, Phones(c.word, &count)) << c.word;
        EXPECT_EQ(c.count, count) << c.word;
    }
}

TEST(G2pSpanishWords, LongPronunciationsStayInTheirBuffers) {
    // The longest word the grapheme string holds, with two pronunciations of 99 characters (j or
    // z for the y): 197 characters spelled out, then 3 + 198 for the second, within 399.
    int count = 0;
    // 97 + 2 = 99 letters fill the grapheme string (SP_GRAPHEMES), so the 30 letters behind them
    // must add nothing to the size: 197 + 3 + 198 = 398, and the NUL is the 399th byte.
    const std::string phones = Phones(std::string(97, 'a') + "ya" + std::string(30, 'a'), &count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(398u, phones.size());
    // The rule engine stops at 200 characters.
    char slots[2][SP_SLOT];
    const std::string graphemes(250, 'a');
    EXPECT_EQ(1, getSpanLexStr_SP(slots[0], 2, graphemes.c_str()));
    EXPECT_EQ(200u, std::strlen(slots[0]));
    const std::string ninety = std::string(90, 'a') + "ya";
    EXPECT_EQ(2, getSpanLexStr_SP(slots[0], 2, ninety.c_str()));
    EXPECT_EQ(std::string(90, 'a') + "ja", slots[0]);
    EXPECT_EQ(std::string(90, 'a') + "za", slots[1]);
    EXPECT_EQ(1, getSpanLexStr_SP(slots[0], 1, ninety.c_str()));
    EXPECT_EQ(0, getSpanLexStr_SP(slots[0], 0, ninety.c_str()));
    Phones(std::string(200, 'a') + "ya");
}

// Two cases meet the limit of 15 words: `bcd` becomes three, so 12 + 3 = 15 words still keep
// `doce`, while 20 consonants lose the last five.
TEST(G2pSpanishText, SplittingAndPreparation) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } const cases[] = {
        {"a.b", {"a", "b"}},
        {"abc ", {"abc"}},
        {"_abc", {"abc"}},
        {"x2", {"x", "2"}},
        {"12 casas", {"1", "2", "casas"}},
        {"ch", {"c", "h"}},  // no vowel: spelled
        {"bcdfghjklmnpqrstvwxz", {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "q", "r", "s"}},
        {"uno dos bcd tres cuatro cinco seis siete ocho nueve diez once doce",
         {"uno", "dos", "b", "c", "d", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez",
          "once", "doce"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        char out[SP_WORD_LIST];
        const int n = ZPH_G2P_SP_Preprocess(c.text, out);
        std::vector<std::string> words;
        // The count ends the walk, since the loop looks for no end mark in the list; each step
        // passes one word and its NUL.
        for (const char* w = out; static_cast<int>(words.size()) < n; w += std::strlen(w) + 1)
            words.push_back(w);
        EXPECT_EQ(c.words, words) << c.text;
    }
    char words[SP_WORD_LIST] = "abc";
    EXPECT_EQ(0, QVR_G2P_SP_Name_Prep(words, 0));
}

TEST(G2pSpanishText, RunsAndRefusals) {
    unsigned code = 1;
    std::vector<G2pRecord> records = RunText("x2", &code);
    ASSERT_EQ(0u, code);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("x", records[0].word);
    EXPECT_EQ(2, records[0].count);
    EXPECT_EQ("e k i s |  d e T i m o", records[0].phones);
    EXPECT_EQ("d o s", records[1].phones);
    EXPECT_EQ(1, records[1].count);
    EXPECT_EQ(15u, RunText(std::string(20, 'b'), &code).size());
    EXPECT_EQ(0u, code);
    // Three words for two records: nothing is written on a refusal, so the first record must still
    // show the `-` it held before the run.
    records = RunText("uno dos tres", &code, 2);
    EXPECT_EQ(ZPH_G2P_E_NO_ROOM, code);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("-", records[0].word);
    // A word past the 50-byte word buffer is cut in its record, not past it.
    records = RunText("a" + std::string(80, 'e'), &code);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(static_cast<size_t>(ZPH_G2P_WORD_BUFFER - 1), records[0].word.size());
    // A text past the 120-byte word list is cut there.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "casa ";
    records = RunText(many, &code);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(15u, records.size());
    records = RunText(std::string(300, 'a'), &code);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(1, records[0].count);
}

TEST(G2pSpanishStates, OpenResetClose) {
    // The module's runs do not check its state (the interface does): start from closed.
    EXPECT_EQ(0u, ZPH_G2P_SP_Close());
    _ZPH_G2P_Param param = {};
    EXPECT_EQ(0u, ZPH_G2P_SP_Open(&param));
    // A second open is refused, but this code does not stay: the reset and the close after it
    // return 0.
    EXPECT_EQ(ZPH_G2P_E_STATE, ZPH_G2P_SP_Open(&param));
    EXPECT_EQ(0u, ZPH_G2P_SP_Reset());
    EXPECT_EQ(0u, ZPH_G2P_SP_Close());
    EXPECT_EQ(0u, ZPH_G2P_SP_Close());
    EXPECT_EQ(0u, ZPH_G2P_SP_Open(&param));
    EXPECT_EQ(0u, ZPH_G2P_SP_Close());
}

// A code above 7 stays in the module's error word and is what every later open returns, so
// each case runs in a process of its own.
bool ResetBeforeOpenKept() {
    _ZPH_G2P_Param param = {};
    // The order matters: the reset sets the error, and the open, with parameters that are accepted
    // elsewhere, must then return the same code.
    return ZPH_G2P_SP_Reset() == ZPH_G2P_E_NOT_OPEN && ZPH_G2P_SP_Open(&param) == ZPH_G2P_E_NOT_OPEN;
}

bool NullParametersKept() {
    _ZPH_G2P_Param param = {};
    return ZPH_G2P_SP_Open(nullptr) == ZPH_G2P_E_ARGUMENT && ZPH_G2P_SP_Open(&param) == ZPH_G2P_E_ARGUMENT;
}

TEST(G2pSpanishStates, FailuresThatStay) {
    EXPECT_EQ(0u, ZPH_G2P_SP_Close());
    // The child process ends in exit, so the error word of this process stays as it was; exit code
    // 0 says that the code was kept.
    EXPECT_EXIT(std::exit(ResetBeforeOpenKept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(NullParametersKept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace OSAC
