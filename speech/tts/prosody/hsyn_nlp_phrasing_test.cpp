/*
 * Checks each stage of the phrasing on small sentence records: tag corrections, break indices, the
 * merging of phrase ends and the pronunciation exceptions. Most tests are tables: a row builds a
 * fresh record with HandRecord, one stage changes that record in place, and the row's word is read
 * back from PT or from its jamo codes. These tests call the stages directly on hand-written tags,
 * so the rows do not depend on the tagger. The last test loads the built dictionary and runs whole
 * sentences through tagger and phrasing, accepting a small share of misses.
 */
#include "hsyn_nlp_phrasing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_phrasing_testdata.h"

namespace {

// The state of one word after the corrections. The word index counts from 0, text is compared as
// UTF-8 and includes an added comma, and tags are joined by '+' as TagsOf writes them.
struct Expected {
    int word;
    std::string text, tags;
    int bi;
};

// The corrections of hand-tagged sentences: a comma pause after a word that opens a clause,
// fixed analyses and corrected last tags.
TEST(TagCorrectionTest, CommasAnalysesAndLastTags) {
    // A row that expects no change matters as much as one that does: it pins the condition that
    // holds a rule back, such as a phrase end on the next word.
    struct Case {
        const char* name;
        std::vector<HandWord> words;
        Expected expected;
    };
    // A closing word shared by the rows. Its break of 3 is a phrase end, so a row that expects a
    // comma puts another word between this one and the word under test.
    const HandWord end{"멈췄다.", "PV+EP+EF+SYM_PERIOD", 3};
    const HandWord subject{"로봇이", "NC+JCS", 2};
    // An added comma shows in three places: the text, a SYM_COMMA tag and a break of 3. The row
    // with eleven NC tags expects the text and the break to change but no twelfth tag.
    const Case cases[] = {
        {"moment after an adnominal",
         {{"문을", "NC+JCO", 2}, {"연", "PV+ETM", 2}, {"순간", "NC", 2}, subject, end},
         {2, "순간,", "NC+SYM_COMMA", 3}},
        {"no comma next to a phrase end",
         {{"문을", "NC+JCO", 2},
          {"연", "PV+ETM", 2},
          {"순간", "NC", 2},
          {"로봇이,", "NC+JCS+SYM_COMMA", 3},
          end},
         {2, "순간", "NC", 2}},
        {"never on the first word",
         {{"순간", "NC", 2}, {"문을", "NC+JCO", 2}, subject, end},
         {0, "순간", "NC", 2}},
        {"while after a topic",
         {{"그", "M", 2}, {"시간은", "NC+JX", 2}, {"동안", "NC", 2}, subject, end},
         {2, "동안,", "NC+SYM_COMMA", 3}},
        {"and after anything",
         {{"거실", "NC", 2}, {"및", "A", 2}, {"방을", "NC+JCO", 2}, end},
         {1, "및,", "A+SYM_COMMA", 3}},
        {"case after a genitive",
         {{"비가", "NC+JCS", 2},
          {"오는", "PV+ETM", 2},
          {"날의", "NC+JCM", 2},
          {"경우", "NC", 2},
          subject,
          end},
         {3, "경우,", "NC+SYM_COMMA", 3}},
        {"case after a noun", {{"비", "NC", 2}, {"경우", "NC", 2}, subject, end}, {1, "경우", "NC", 2}},
        {"together before a noun",
         {{"사람과", "NC+JCJ", 2}, {"함께", "A", 2}, subject, end},
         {1, "함께,", "A+SYM_COMMA", 3}},
        {"together before an ending",
         {{"사람과", "NC+JCJ", 2}, {"함께", "A", 2}, {"청소한다", "PV+EF", 2}, end},
         {1, "함께", "A", 2}},
        {"also after a noun",
         {{"로봇", "NC", 2}, {"역시", "A", 2}, {"방을", "NC+JCO", 2}, end},
         {1, "역시,", "A+SYM_COMMA", 3}},
        {"next after an adnominal",
         {{"끝난", "PV+ETM", 2}, {"다음", "NC", 2}, subject, end},
         {1, "다음,", "NC+SYM_COMMA", 3}},
        {"next after a topic",
         {{"오늘은", "NC+JX", 2}, {"다음", "NC", 2}, subject, end},
         {1, "다음", "NC", 2}},
        {"a full word keeps its fields",
         {{"문을", "NC+JCO", 2},
          {"연", "PV+ETM", 2},
          {"순간", "NC+NC+NC+NC+NC+NC+NC+NC+NC+NC+NC", 2},
          subject,
          end},
         {2, "순간,", "NC+NC+NC+NC+NC+NC+NC+NC+NC+NC+NC", 3}},
        {"fixed noun", {{"필요", "PV", 2}, end}, {0, "필요", "NC", 2}},
        {"fixed verb form", {{"사는", "NC+JX", 2}, end}, {0, "사는", "PV+ETM", 2}},
        {"bound noun", {{"게", "PV+ECS", 2}, end}, {0, "게", "NB+JCS", 2}},
        {"plural", {{"이들은", "NC+JX", 2}, end}, {0, "이들은", "NPP+SUFFIX+JX", 2}},
        {"place", {{"학교에서는", "NC+JCA+JX", 2}, end}, {0, "학교에서는", "NC+JCA+JCA", 2}},
        {"report keeps its tag", {{"보고서는", "NC+JX", 2}, end}, {0, "보고서는", "NC+JX", 2}},
        {"after seeing", {{"먹고서는", "PV+ECS+JX", 2}, end}, {0, "먹고서는", "PV+ECS+ECS", 2}},
        {"the UN keeps its tag", {{"유엔", "NPROPER+JX", 2}, end}, {0, "유엔", "NPROPER+JX", 2}},
        {"in Seoul", {{"서울엔", "NLOC+JX", 2}, end}, {0, "서울엔", "NLOC+JCA", 2}},
        {"counter", {{"다섯개", "NNN+NBU", 2}, end}, {0, "다섯개", "NNN+NC", 2}},
        {"year keeps its counter", {{"삼년", "NNN+NBU", 2}, end}, {0, "삼년", "NNN+NBU", 2}},
        {"noun start", {{"오늘", "NC", 2}, {"갈등이", "PV+JCS", 2}, end}, {1, "갈등이", "NC+JCS", 2}},
        {"noun start not on the first word", {{"갈등이", "PV+JCS", 2}, end}, {0, "갈등이", "PV+JCS", 2}},
    };
    for (const Case& c : cases) {
        // The corrections write into the record, so every row needs its own.
        auto s = HandRecord(c.words);
        Adjust_POS_Results(s.get());
        const POSTAG& pt = s->PT[c.expected.word];
        EXPECT_EQ(JohabToUtf8(pt.WORD), c.expected.text) << c.name;
        EXPECT_EQ(TagsOf(pt), c.expected.tags) << c.name;
        EXPECT_EQ(pt.BI, c.expected.bi) << c.name;
    }
}

// A run of words that nothing breaks gets an intonation-phrase end within its first twelve:
// at a topic particle, else at another particle, else at a connective ending, else at the
// twelfth word. Words that begin with a particle keep their break, so nothing is predicted.
TEST(BreakIndexTest, LongRunsGetAForcedPhraseEnd) {
    // The word at index topic gets JCO+JX in place of tags; expected is the index of the first
    // word whose break is 3 or more.
    struct Case {
        const char* name;
        int topic;  // the word whose last tag is JX, -1 for none
        const char* tags;
        int expected;
    };
    // With a topic at word 5 the phrase ends there. With the topic at word 2 it is passed over,
    // and the result is word 3, the same as in the row without a topic. The last row offers
    // neither a particle nor a connective ending at the end of a word, so the end falls on index
    // 11, the twelfth word.
    const Case cases[] = {
        {"first topic from a third of the run on", 5, "JCO+JCO", 5},
        {"a topic before that place does not count", 2, "JCO+JCO", 3},
        {"another particle", -1, "JCO+JCO", 3},
        {"a connective ending", -1, "JCO+ECS", 2},
        {"the twelfth word", -1, "JCO+NC", 11},
    };
    for (const Case& c : cases) {
        std::vector<HandWord> words;
        // Fifteen words exceed the limit of twelve, and all start with break 2, so a 3 among the
        // first twelve can only come from the phrasing.
        for (int w = 0; w < 15; ++w)
            words.push_back({"가나다", w == c.topic ? "JCO+JX" : c.tags, 2});
        auto s = HandRecord(words);
        GetIPInfo(s.get());
        // Stays -1 when the first twelve words hold no phrase end, which matches no expected value
        // and fails the row.
        int first = -1;
        for (int w = 0; w < 12 && first < 0; ++w)
            if (s->PT[w].BI >= 3)
                first = w;
        EXPECT_EQ(first, c.expected) << c.name;
        // The sentence's last word has to end a phrase too, although it started with 2.
        EXPECT_EQ(s->PT[14].BI, 3) << c.name;
    }
}

TEST(BreakIndexTest, LexicalRules) {
    struct Case {
        const char* name;
        std::vector<HandWord> words;
        int word, expected;
    };
    const HandWord end{"있다.", "PA+EF+SYM_PERIOD", 3};
    // The numeral and the adnominal start at 2 and must drop to 1, which keeps them in one
    // accentual phrase with the next word. In the last row a final ending stays at 2 instead of
    // ending a phrase, with only the closing word after it.
    const Case cases[] = {
        {"the last word ends a phrase", {{"로봇이", "NC+JCS", 2}, {"간다", "PV+EF", 2}}, 1, 3},
        {"numeral before its counter",
         {{"고양이", "NC", 2}, {"세", "MN", 2}, {"마리가", "NBU+JCS", 2}, end},
         1,
         1},
        {"adnominal before a bound noun",
         {{"청소를", "NC+JCO", 2}, {"할", "PV+ETM", 2}, {"수", "NB", 2}, end},
         1,
         1},
        {"a final ending on the third of four words",
         {{"로봇이", "NC+JCS", 2}, {"그래", "A", 2}, {"갑니다", "PV+EF", 2}, end},
         2,
         2},
    };
    for (const Case& c : cases) {
        auto s = HandRecord(c.words);
        // Runs the whole chain, tag corrections included, so a change in an earlier stage can also
        // move these breaks.
        GetIPInfo(s.get());
        EXPECT_EQ(s->PT[c.word].BI, c.expected) << c.name;
    }
}

// Phrase ends next to each other merge: the earlier one goes unless the later word is a
// particle or a sentence-final word.
TEST(BreakIndexTest, AdjacentPhraseEndsMerge) {
    struct Case {
        const char* lastTag;
        int bi1, bi2;
    };
    // Words 1 and 2 both start at 3. With NC on word 2 the first end stays and the second drops to
    // 2; with JCA or EF the first drops and the second stays; with SYM_COMMA both stay.
    const Case cases[] = {{"NC", 3, 2}, {"JCA", 2, 3}, {"EF", 2, 3}, {"SYM_COMMA", 3, 3}};
    for (const Case& c : cases) {
        auto s = HandRecord({{"하나", "NC", 2},
                             {"둘", "NC", 3},
                             {"셋", std::string("NC+") + c.lastTag, 3},
                             {"넷", "NC", 2},
                             {"다섯", "NC", 3}});
        Adjust_BI_Results(s.get());
        EXPECT_EQ(s->PT[1].BI, c.bi1) << c.lastTag;
        EXPECT_EQ(s->PT[2].BI, c.bi2) << c.lastTag;
    }
}

// The pronunciation exceptions change the jamo codes, not the text.
TEST(BreakIndexTest, PronunciationExceptions) {
    // Codes come three to a syllable, onset, vowel and coda, so index 1 is the first vowel, 2 the
    // first coda and 3 the onset of the second syllable.
    struct Case {
        const char* word;
        short bi;
        int code;  // index into the word's jamo codes
        int expected;
    };
    // A row checks one code, so 맏형 takes two: its first coda becomes 1 and its second onset 18.
    // The two rows for 뭐 differ only in the break, which decides whether the vowel changes.
    const Case cases[] = {
        {"관점", 2, 3, 15},  // ㅉ
        {"갈등", 2, 3, 6},   // ㄸ
        {"해법", 2, 3, 10},  // ㅃ
        {"감기", 2, 3, 2},   // ㄱ
        {"끝엔", 2, 3, 18},  // ㅌ
        {"것엔", 2, 3, 11},  // ㅅ
        {"옆엔", 2, 3, 19},  // ㅍ
        {"뭐", 2, 1, 7},     // ㅓ
        {"뭐", 3, 1, 21},    // ㅝ kept at a phrase end
        {"맏형", 2, 2, 1},   // ㄷ before ㅎ goes ...
        {"맏형", 2, 3, 18},  // ... into ㅌ
    };
    for (const Case& c : cases) {
        auto s = HandRecord({{c.word, "NC", c.bi}});
        Adjust_Except_Pron(s.get());
        EXPECT_EQ(s->Word[0].pcHan3ByteCode[c.code], c.expected) << c.word;
        EXPECT_EQ(JohabToUtf8(s->PT[0].WORD), c.word);
    }
}

// Opens the dictionary for the tagger before each test and closes it afterwards. A failed load
// ends the test in SetUp with the dictionary's own error text, before any sentence is tagged.
class PhrasingTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
};

// Sentences of the robot's day through the tagger and the phrasing: the break index at the
// word each case names.
TEST_F(PhrasingTableTest, AtLeastNineteenOfTwentyCasesExact) {
    int cases = 0, exact = 0;
    const std::string missed =
        PhrasingShare(PROSODY_SOURCE_DIR "/hsyn_nlp_phrasing_cases.txt", &cases, &exact);
    // Without this floor a missing or empty table would pass, because 0 of 0 satisfies the share
    // below.
    EXPECT_GE(cases, 100);
    // Whole-number form of 95 percent: of 120 cases 114 must be exact, since 114 * 100 equals 120
    // * 95.
    EXPECT_GE(exact * 100, cases * 95) << exact << " of " << cases << "\n" << missed;
    // Printed on success as well, so the tolerated misses stay visible in the log.
    std::printf("phrasing table: %d of %d exact\n%s", exact, cases, missed.c_str());
}

}  // namespace
