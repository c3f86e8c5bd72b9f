#include "hsyn_nlp_sentence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_hangul.h"

namespace {

class SentenceRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
    const SENTENCE& Tag(const std::string& utf8) {
        *m_record = SENTENCE();
        GetPosTagging(Utf8ToJohab(utf8).c_str(), m_record.get());
        return *m_record;
    }
    std::unique_ptr<SENTENCE> m_record{new SENTENCE()};
};

// The break index comes from the punctuation that ends each word.
TEST_F(SentenceRecordTest, WordsCarryTheirWrittenAndPronouncedFormsAndBreaks) {
    struct Case {
        const char* sentence;
        std::vector<std::string> written, pronounced;
        std::vector<int> breaks;
    };
    const Case cases[] = {
        {"안녕하세요.", {"안녕하세요."}, {"안녕하세요."}, {3}},
        {"청소를 시작할까요?", {"청소를", "시작할까요?"}, {"청소를", "시자칼까요?"}, {2, 4}},
        {"바닥을 닦고, 충전합니다!",
         {"바닥을", "닦고,", "충전합니다!"},
         {"바다글", "닥꼬,", "충전함니다!"},
         {2, 3, 3}},
    };
    for (const Case& c : cases) {
        const SENTENCE& s = Tag(c.sentence);
        ASSERT_EQ(s.nNumberOfWords, static_cast<short>(c.written.size())) << c.sentence;
        int syllables = 0;
        for (int w = 0; w < s.nNumberOfWords; ++w) {
            EXPECT_EQ(JohabToUtf8(s.PT[w].WORD), c.written[w]);
            EXPECT_EQ(JohabToUtf8(s.PT[w].WORD_SORI), c.pronounced[w]);
            EXPECT_EQ(s.PT[w].BI, c.breaks[w]) << c.sentence << " word " << w;
            EXPECT_EQ(s.Word[w].wLen % 2, 0);
            EXPECT_EQ(s.Word[w].wLen, static_cast<short>(std::strlen(s.Word[w].pcHan2ByteCode)));
            syllables += s.Word[w].wLen / 2;
        }
        EXPECT_EQ(s.nNumberOfSyllables, syllables);
    }
}

// The record's tag names; an adverb made with the suffix 이 is one "A" morpheme; a word keeps
// at most 11 morphemes.
TEST_F(SentenceRecordTest, MorphemesCarryTheRecordsTagNames) {
    const SENTENCE& s = Tag("로봇이 굳이 청소합니다.");
    ASSERT_EQ(s.nNumberOfWords, 3);
    ASSERT_EQ(s.PT[0].CodeNum, 2);
    EXPECT_EQ(JohabToUtf8(s.PT[0].Code_W[0]), "로봇");
    EXPECT_STREQ(s.PT[0].Code_A[0], "NC");
    EXPECT_STREQ(s.PT[0].Code_A[1], "JCS");
    ASSERT_EQ(s.PT[1].CodeNum, 1);
    EXPECT_EQ(JohabToUtf8(s.PT[1].Code_W[0]), "굳이");
    EXPECT_STREQ(s.PT[1].Code_A[0], "A");
    EXPECT_EQ(JohabToUtf8(s.PT[1].WORD_SORI), "구지");
    EXPECT_STREQ(s.PT[2].Code_A[s.PT[2].CodeNum - 1], "SYM_PERIOD");

    const SENTENCE& longWord = Tag("a-b-c-d-e-f.");
    ASSERT_EQ(longWord.nNumberOfWords, 1);
    EXPECT_EQ(longWord.PT[0].CodeNum, WORD_MORPHEMES);
    EXPECT_STREQ(longWord.PT[0].Code_A[0], "F");
    EXPECT_STREQ(longWord.PT[0].Code_A[1], "SYM_DASH");
    EXPECT_EQ(longWord.PT[0].BI, 3);
}

TEST_F(SentenceRecordTest, RecordTablesAndSplits) {
    char name[12];
    EXPECT_EQ(copyPosMap(name, "nd"), 1);
    EXPECT_STREQ(name, "NB");
    EXPECT_EQ(copyPosMap(name, "xa"), 1);
    EXPECT_STREQ(name, "xa");
    for (const char* none : {"INI", "FIN", "int", "zz"}) {
        EXPECT_EQ(copyPosMap(name, none), 0);
        EXPECT_STREQ(name, "");
    }
    const char punctuation[] = " ,.?!;";
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetPunctuationIndex(punctuation[i]), i);
    // 가 is Johab 0x8861: initial 2, medial 3, final 1.
    const char ga[] = {static_cast<char>(0x88), 0x61, 0};
    char split[8] = {};
    EXPECT_EQ(AnalSyl(ga, 2, split), 4);
    EXPECT_EQ(split[0], 2);
    EXPECT_EQ(split[1], 3);
    EXPECT_EQ(split[2], 1);
}

// The content tags of a word: symbols dropped, derivations joined.
TEST_F(SentenceRecordTest, ContentTagsJoinDerivations) {
    struct Case {
        std::vector<int> tags;
        int left, right;
    };
    const Case cases[] = {
        {{POS_SL, POS_NC, POS_PS, POS_SE}, POS_NC, POS_PS},
        {{POS_NS, POS_XJ, POS_EF}, POS_VJ, POS_EF},
        {{POS_NA, POS_XV, POS_EP, POS_EF}, POS_VB, POS_EF},
        {{POS_VJ, POS_XA}, POS_AD, POS_AD},
        {{POS_SE}, 0, 0},
    };
    for (const Case& c : cases) {
        int left = -1, right = -1;
        GetPosInfo(&left, &right, c.tags.data(), static_cast<int>(c.tags.size()));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// The phrase features of a tagged sentence: syllables, punctuation and neighbours.
TEST_F(SentenceRecordTest, PhraseFeaturesOfEachWord) {
    std::unique_ptr<MAContext> context(NewContext());
    std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
    MAT(Utf8ToJohab("로봇이 청소를 시작합니다.").c_str(), context.get());
    GetTextAnalysis(context.get(), ta.get());
    GetPhonemeString(ta.get(), context.get());
    std::unique_ptr<ProsodyGen> pg(new ProsodyGen());
    GetBIFeature(ta.get(), pg.get());
    ASSERT_EQ(pg->pword.num, 3);
    const WordF* f = pg->pword.wf;
    EXPECT_EQ(f[0].Csylls, 3);
    EXPECT_EQ(f[1].Csylls, 3);
    EXPECT_EQ(f[2].Csylls, 5);
    EXPECT_EQ(f[0].Dpunc, 0);
    EXPECT_EQ(f[2].Dpunc, 2);
    EXPECT_EQ(f[0].Dloc, 0);
    EXPECT_EQ(f[1].Dloc, 3);
    EXPECT_EQ(f[2].Dloc, 4);
    EXPECT_EQ(f[0].Cnsylls, 3);
    EXPECT_EQ(f[2].Dnlmorph, 80000);
    EXPECT_EQ(f[2].Dnpunc, 2);
    EXPECT_EQ(f[1].Cbssylls, 6);
    EXPECT_EQ(f[0].Dlpos, POS_NC);
    EXPECT_EQ(f[0].Drpos, POS_PS);
}

}  // namespace
