/*
 * Checks the English converter in three stages: normalisation, which needs no models; conversion
 * with a small model set written to disk; and opening with missing or damaged files. The
 * converter's state belongs to the whole process, so the fixture opens it once for its suite and
 * closes it afterwards. Opens that must fail run in a child process, because their error would
 * refuse the opens that follow.
 */
#include "g2p/g2p_en.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "g2p/g2p_en_test_set.h"

namespace OSAC {
namespace {

// Normalises the text and unpacks the list of words that lie one after the other, each behind the
// terminator of the last. The 16 bytes past EN_WORD_LIST must still hold 0x7E afterwards, which
// shows that the list kept to its size.
std::vector<std::string> Words(const std::string& text) {
    char out[EN_WORD_LIST + 16];
    std::memset(out, 0x7E, sizeof out);
    const int n = ZPH_G2P_EN_Preprocess(text.c_str(), out);
    for (size_t i = EN_WORD_LIST; i < sizeof out; ++i)
        EXPECT_EQ(0x7E, out[i]) << text;
    std::vector<std::string> words;
    for (const char* w = out; static_cast<int>(words.size()) < n; w += std::strlen(w) + 1)
        words.push_back(w);
    return words;
}

std::vector<std::string> Repeat(const std::string& word, int n) {
    return std::vector<std::string>(n, word);
}

// The first case has DOT because the point of `Dr.` is neither the last character nor between
// digits; `end.` ends with its point and gets no such word. `Mr` and `mrs` are replaced before the
// vowel test that spells NBC.
TEST(G2pEnglishText, Normalisation) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } const cases[] = {
        {"Dr. Smith & 2 BBC", {"DOCTOR", "DOT", "SMITH", "AND", "TWO", "B", "B", "C"}},
        {"3.5", {"THREE", "POINT", "FIVE"}},
        {"end.", {"END"}},
        {"a.b", {"A", "DOT", "B"}},
        {"Mr", {"MISTER"}},
        {"mrs", {"MISSES"}},
        {"NBC", {"N", "B", "C"}},
        {"gym", {"GYM"}},
        {"", {}},
        {"sil", {}},
        {"   ", {}},
        {"#PMT", {"P", "M", "T"}},
        {"12% off", {"ONE", "TWO", "PERCENTAGE", "OFF"}},
        {"12%", {"ONE", "TWO"}},  // a symbol that ends the line is dropped
        {"rock&roll", {"ROCK", "AND", "ROLL"}},
        {"don't @home,", {"DON'T", "AT", "HOME"}},
        {"it's &'s", {"IT'S", "AND", "'", "S"}},  // 'S has no vowel
        {"caf\xC3\xA9 ok", {"CAF", "OK"}},
        {"one\ntwo", {"ONE"}},
        {"st jr sr mc", {"STREET", "JUNIOR", "SENIOR", "MAC"}},
        {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
         "seventeen",
         {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN", "ELEVEN", "TWELVE",
          "THIRTEEN", "FOURTEEN", "FIFTEEN"}},
        {"a a a a a a a a a a a a a xkz",
         {"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "X", "K"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, Words(c.text)) << c.text;
}

// Several limits act in turn. Of 200 percent signs the line keeps 123, the scan takes 15 of them
// as words, and the word list has room for ten.
TEST(G2pEnglishText, LimitsOfTheLineTheWordsAndTheWordList) {
    // 100 digits set apart need 199 characters: the line keeps 62 of them; 15 words stay.
    EXPECT_EQ(Repeat("ONE", 15), Words(std::string(100, '1')));
    // Each symbol becomes a word: 10 of "PERCENTAGE" fill the 120-byte word list.
    EXPECT_EQ(Repeat("PERCENTAGE", 10), Words(std::string(200, '%')));
    // A word is cut to the 50-byte word buffer.
    EXPECT_EQ(std::vector<std::string>{std::string(ZPH_G2P_WORD_BUFFER - 1, 'A')},
              Words(std::string(80, 'a')));
}

// `records` is the number of records offered, so a test can offer fewer than the text needs.
std::vector<G2pRecord> RunText(const std::string& text, unsigned* code, int records = ZPH_G2P_MAX_WORDS) {
    return G2pRun(ZPH_G2P_EN_Run, text, code, records);
}

class G2pEnglish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, so that the string param.root points into outlives this function.
        static const std::string root = SmallEnglishRoot("english");
        _ZPH_G2P_Param param = {};
        param.root = root.c_str();
        ASSERT_EQ(0u, ZPH_G2P_EN_Open(&param));
    }
    static void TearDownTestSuite() { EXPECT_EQ(0u, ZPH_G2P_EN_Close()); }
};

// No lexicon knows `box`, so the default model speaks it letter by letter: it has no tree for B,
// which adds nothing, and its one leaf for X gives two phones. `qqq` is spelled first and becomes
// three records without phones.
TEST_F(G2pEnglish, LexiconsFamiliesAndTheDefaultModel) {
    struct Case {
        const char* text;
        std::vector<std::string> phones;
        std::vector<int> counts;
    } const cases[] = {
        {"hello", {"hh> ah0 l> ow1 | hh> eh0 l> ow1"}, {2}},
        {"world", {"w> ahr1 l> d>"}, {1}},         // family 3's second main part
        {"Smith", {"s< m< ih1 th>"}, {1}},         // family 1
        {"read", {"r> iy1 d> | r> eh1 d>"}, {2}},  // predictions equal to the main one drop
        {"two", {"t< uw1"}, {1}},                  // an alternate equal to the main one drops
        {"zork", {"z< ow1 r> k<"}, {1}},           // no lexicon: the default model
        {"box", {"ow1 k< s<"}, {1}},
        {"qqq", {"", "", ""}, {0, 0, 0}},  // spelled; no model knows Q
        {"3.5", {"th< r> iy1", "p< oy1 n> t>", "f< ay1 v>"}, {1, 1, 1}},
        {"Mr mrs", {"m< ih1 s< t< ahr0", "m< ih1 s< ih0 z>"}, {1, 1}},
        {"NBC", {"eh1 n>", "b< iy1", "s< iy1"}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Starts at 1, so that the 0 expected below has to come from the call.
        unsigned code = 1;
        const std::vector<G2pRecord> records = RunText(c.text, &code);
        EXPECT_EQ(0u, code) << c.text;
        std::vector<std::string> phones;
        std::vector<int> counts;
        for (const G2pRecord& r : records) {
            phones.push_back(r.phones);
            counts.push_back(r.count);
        }
        EXPECT_EQ(c.phones, phones) << c.text;
        EXPECT_EQ(c.counts, counts) << c.text;
    }
}

// A phone such as `aar0` has four characters, so 20 of them with blanks make 20 * 5 - 1 = 99 and
// 30 make 149. Three candidates of 99 with their separators take 303 characters, which still fits.
TEST_F(G2pEnglish, CandidatesAndAlternatesStayInTheirBuffers) {
    unsigned code = 1;
    // A 149-character pronunciation is cut to 99 at a phone boundary.
    std::vector<G2pRecord> records = RunText("long", &code);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(Phones("aar0", 20), records[0].phones);
    // Four of 99 characters would need 405: the last alternate is left out, and not counted.
    records = RunText("wide", &code);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(Phones("aar0", 20) + " | " + Phones("ahr0", 20) + " | " + Phones("aar1", 20),
              records[0].phones);
    EXPECT_EQ(3, records[0].count);
}

TEST_F(G2pEnglish, RecordsOfferedAndUsed) {
    unsigned code = 1;
    const std::string seventeen = "a b c d e f g h i j k l m n o p q";
    EXPECT_EQ(
        15u,
        RunText("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                "sixteen seventeen",
                &code)
            .size());
    EXPECT_EQ(0u, code);
    const std::vector<G2pRecord> refused = RunText("hello world", &code, 1);
    EXPECT_EQ(ZPH_G2P_E_NO_ROOM, code);
    ASSERT_EQ(1u, refused.size());
    // The record still holds its marks `-` and -1, so the refused run wrote nothing into it.
    EXPECT_EQ("-", refused[0].word);
    EXPECT_EQ(-1, refused[0].count);
    EXPECT_TRUE(RunText("sil", &code).empty());
    EXPECT_EQ(0u, code);
    EXPECT_EQ(0u, ZPH_G2P_EN_Reset());
    // Reset leaves the converter open, so a second open is refused. That does no harm to the
    // loaded models, as the run after it shows.
    EXPECT_EQ(ZPH_G2P_E_STATE, ZPH_G2P_EN_Open(nullptr));
    EXPECT_EQ(15u, RunText(seventeen, &code).size());
}

// Every file opened is closed again: the models at load, the lexicons at close.
bool ClosesWhatItOpens(const std::string& root) {
    _ZPH_G2P_Param param = {};
    param.root = root.c_str();
    param.open = G2pCountedOpen;
    param.close = G2pCountedClose;
    g_g2pOpened = g_g2pClosed = 0;
    const bool opened = ZPH_G2P_EN_Open(&param) == 0;
    // Once open, only the 13 lexicons may still hold their files.
    const bool lexiconsOpen = g_g2pOpened - g_g2pClosed == EN_LEXICON_FILES;
    const bool closed = ZPH_G2P_EN_Close() == 0;
    // Each of the ten model files is opened twice during a load and each lexicon once, 33 opens in
    // all.
    return opened && lexiconsOpen && closed && g_g2pOpened == g_g2pClosed &&
           g_g2pOpened == 2 * EN_MODEL_FILES + EN_LEXICON_FILES;
}

// A failed open is kept: the next open returns 32 at once.
bool RefusedAndKept(const char* root) {
    _ZPH_G2P_Param param = {};
    param.root = root;
    param.open = G2pCountedOpen;
    g_g2pOpened = 0;
    const bool first = ZPH_G2P_EN_Open(&param) == ZPH_G2P_E_MODEL;
    const int opened = g_g2pOpened;
    // An unchanged count of opened files shows that the second open returned its kept error
    // without trying the folder again.
    const bool second = ZPH_G2P_EN_Open(&param) == ZPH_G2P_E_MODEL && g_g2pOpened == opened;
    // The failed open left the state closed, so Reset has nothing to reset and says so.
    return first && second && ZPH_G2P_EN_Reset() == ZPH_G2P_E_NOT_OPEN;
}

// The good set is opened and closed in this process first, and the set without one lexicon last;
// both opens succeed only because the failing ones between them run elsewhere.
TEST(G2pEnglishOpen, MissingAndDamagedFolders) {
    const std::string good = SmallEnglishRoot("good");
    EXPECT_TRUE(ClosesWhatItOpens(good));
    const std::string damaged = SmallEnglishRoot("damaged");
    // One bad model among ten is enough to fail the open; the others in this folder are left as
    // written.
    G2pWrite(damaged + "/g2p/EN/5_pos.3.lts", std::string("\x02\0\0\0\x05\0\0\0", 8) + "1\n");
    const std::string noLexicon = SmallEnglishRoot("no_lexicon");
    std::remove((noLexicon + "/g2p/EN/5_pos.4.hash").c_str());
    struct Case {
        const char* what;
        const char* root;
    } const cases[] = {
        {"no model folder", "/nonexistent"},
        {"a damaged model", damaged.c_str()},
    };
    // RefusedAndKept runs in a child, whose exit code carries the result, and the kept error ends
    // with that child.
    for (const Case& c : cases)
        EXPECT_EXIT(std::exit(RefusedAndKept(c.root) ? 0 : 1), ::testing::ExitedWithCode(0), "") << c.what;
    _ZPH_G2P_Param param = {};
    param.root = noLexicon.c_str();
    // The missing lexicon is reported on stderr alone; the open itself returns 0.
    testing::internal::CaptureStderr();
    EXPECT_EQ(0u, ZPH_G2P_EN_Open(&param));
    EXPECT_EQ("Cannot open file [" + noLexicon + "/g2p/EN/5_pos.4.hash]\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(0u, ZPH_G2P_EN_Close());
    char buffer[128];
    EXPECT_STREQ("/r/g2p/EN/5_main.1.1.hash", ZPH_G2P_EN_Path(buffer, "/r", "5_main.1.1.hash"));
}

}  // namespace
}  // namespace OSAC
