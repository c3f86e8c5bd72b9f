#include "hsyn_nlp_morph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"

namespace {

class MorphTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
    bool Among(const std::vector<std::string>& analyses, const std::string& expected) {
        return std::find(analyses.begin(), analyses.end(), expected) != analyses.end();
    }
    std::unique_ptr<MAContext> m_context{NewContext()};
};

// Restored stems of irregular conjugations and the dropped copula come out best.
TEST_F(MorphTest, IrregularAndContractedWordsAnalyseBest) {
    struct Case {
        const char* word;
        const char* best;
    };
    const Case cases[] = {
        {"도와", "돕/vb+아/ec"},
        {"커", "크/vb+어/ec"},
        {"학교다", "학교/nc+이/pp+다/ef"},
        {"하얀", "하얗/vj+ㄴ/ed"},
        {"불러", "부르/vb+어/ec"},
        {"했습니다", "하/vb+었/ep+습니다/ef"},
        {"시작합니다", "시작/nc+하/xv+ㅂ니다/ef"},
        {"주세요", "주/vx+시/ep+어요/ef"},
        {"청소를", "청소/nc+를/po"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> analyses = Analyses(c.word, m_context.get());
        ASSERT_FALSE(analyses.empty()) << c.word;
        EXPECT_EQ(analyses[0], c.best) << c.word;
    }
}

// Words the dictionary cannot cover still get complete analyses: an unknown name as a noun of
// an open class before its particle, and a word of unknown syllables as one whole guess.
TEST_F(MorphTest, UnknownWordsStillGetCompleteAnalyses) {
    std::vector<std::string> name = Analyses("뽀로로가", m_context.get());
    bool noun = false;
    for (const char* tag : {"nr", "nc", "na", "ns"})
        noun = noun || Among(name, std::string("뽀로로/") + tag + "+가/ps");
    EXPECT_TRUE(noun);
    for (const char* word : {"뚧뛟", "퓽퓽퓽", "ZZ"}) {
        std::vector<std::string> analyses = Analyses(word, m_context.get());
        ASSERT_FALSE(analyses.empty()) << word;
        EXPECT_EQ(analyses[0].find('+'), std::string::npos) << word << " " << analyses[0];
    }
}

// A one-syllable noun: the end candidate, one candidate over the whole word and the start
// candidate with it as its only neighbour.
TEST_F(MorphTest, OneSyllableNounGraph) {
    MAContext* m = m_context.get();
    ASSERT_EQ(PreMorphAn("ba*", m), 1);
    const Morph& start = m->morphP[m->morPtr];
    EXPECT_EQ(start.pos, _INITI_);
    ASSERT_NE(start.nidx[0], -1);
    EXPECT_EQ(start.nidx[1], -1);
    const Morph& noun = m->morphP[start.nidx[0]];
    EXPECT_STREQ(reinterpret_cast<const char*>(noun.word), "ba*");
    EXPECT_EQ(noun.left, 0);
    EXPECT_EQ(noun.right, m->endNodeValue);
    EXPECT_EQ(noun.nidx[0], 0);
    EXPECT_EQ(m->morphP[0].pos, _FINAL_);
}

// The table of the robot's words: the expected morphemes (forms and classes of tags) among
// the analyses of at least 95 % of the words and the best of at least 85 %.
TEST_F(MorphTest, RobotWordTableShares) {
    int words = 0, among = 0, best = 0;
    std::string misses =
        RobotWordShares(MORPH_SOURCE_DIR "/hsyn_nlp_morph_words.txt", m_context.get(), &words, &among, &best);
    ASSERT_GE(words, 100);
    EXPECT_GE(among * 100, 95 * words) << "missing:" << misses;
    EXPECT_GE(best * 100, 85 * words);
    std::printf("robot words: %d, expected among the analyses %d, best %d\n", words, among, best);
}

// A key's reading ("R" item) goes into the sentence's reading cache: 의 reads 에.
TEST_F(MorphTest, ReadingsFillTheCache) {
    MAContext* m = m_context.get();
    ASSERT_FALSE(Analyses("로봇의", m).empty());
    char reading[60] = {};
    ASSERT_EQ(FindRead("yi", _PD_, reading, m), 255);
    EXPECT_STREQ(reading, "\x0d\x0a\x01");  // ㅇ, ㅔ, no final: the three-byte form
}

// The fixed arrays are limits: a push past one is dropped, never stored.
TEST_F(MorphTest, CapacityLimitsDropFurtherPushes) {
    MAContext* m = m_context.get();
    m->morPtr = -1;
    m->sizeOfMorphPool = MORPH_POOL_STEP;
    for (int i = 0; i < MORPH_POOL_SIZE + 20; ++i)
        MorPush(MakeMor(0, 'x', 0, 6, 6, nullptr, "ga", _NC_, '0', i, nkeys), m);
    EXPECT_EQ(m->morPtr, MORPH_POOL_SIZE - 1);
    EXPECT_EQ(m->morphP[MORPH_POOL_SIZE - 1].prob, MORPH_POOL_SIZE - 1);
    EXPECT_EQ(MorPush(MakeMor(0, 'x', 0, 6, 6, nullptr, "ga", _NC_, '0', 0, nkeys), m), -1);

    m->reaPtr = -1;
    for (int i = 0; i < READ_CASH_SIZE + 5; ++i)
        ReadPush(("w" + std::to_string(i)).c_str(), "r", _NC_, m);
    EXPECT_EQ(m->reaPtr, READ_CASH_SIZE - 1);
    char reading[60];
    EXPECT_EQ(FindRead("w29", _NC_, reading, m), 255);
    EXPECT_EQ(FindRead("w30", _NC_, reading, m), 0);

    m->smPtr = -1;
    for (int i = 0; i < WSM_DEPTH + 2; ++i)
        WSMPush(MakeOneWSM(static_cast<short>(i), 6, 0, 0, 0, 6, 'L'), m);
    EXPECT_EQ(m->smPtr, WSM_DEPTH - 1);
    EXPECT_EQ(m->wordSM[WSM_DEPTH - 1].begin, WSM_DEPTH - 1);

    char items[INFO_ITEMS][INFO_ITEM_SIZE];
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "Tb0" + std::to_string(i) + " ";
    EXPECT_EQ(SplitStr(items, many.c_str()), INFO_ITEMS);
    EXPECT_STREQ(items[19], "Tb019");

    // A word longer than the letter graph is analysed on its first 200 letters.
    std::string longWord(400, 'a');
    PreMorphAn(longWord.c_str(), m);
    EXPECT_EQ(m->kimmolen, WORD_MAX_LETTERS);
}

// A split marked for the word's edges ("$$") is placed only over the whole word.
TEST_F(MorphTest, EdgeSplitOnlyOverTheWholeWord) {
    MAContext* m = m_context.get();
    struct Case {
        short begin, end;
        bool placed;
    };
    for (const Case& c : {Case{0, 24, true}, Case{0, 18, false}, Case{6, 24, false}}) {
        PreMorphAn("gaga", m);  // a word of 24 nodes; its own candidates are dropped below
        m->morPtr = 0;
        m->smPtr = -1;
        WSMPush(MakeOneWSM(c.begin, c.end, 3, 0, 0, 24, 'R'), m);
        char info[INFO_ITEMS][INFO_ITEM_SIZE];
        std::snprintf(info[0], INFO_ITEM_SIZE, "P$$ga%c+ga%c$", _NC_, _PS_);
        const int probs[1] = {0};
        PutEntry("gaga", info, probs, 1, nkeys, m);
        EXPECT_EQ(m->morPtr, c.placed ? 2 : 0) << c.begin << "-" << c.end;
    }
}

}  // namespace
