#include "hsyn_nlp_tagger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_hangul.h"

namespace {

class TaggerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
    // The best path left to right as "TEXT/TAG" (morphemes in UTF-8).
    std::vector<std::string> Path(const std::string& utf8) {
        MAT(Utf8ToJohab(utf8).c_str(), m);
        int path[BEST_PATH_SIZE];
        const int n = WalkBestPath(path, m);
        std::vector<std::string> out;
        for (int k = n - 1; k >= 0; --k) {
            const Sentence& node = m->senP[path[k]];
            const char* letters = reinterpret_cast<const char*>(node.word);
            char johab[128];
            std::string text =
                node.pos - '0' < POS_NC || !kimmo2jh(letters, johab) ? letters : JohabToUtf8(johab);
            out.push_back(text + "/" + posTags[node.pos - '0']);
        }
        return out;
    }
    // Every link of the lattice inside it, forward, and every list terminated within its array.
    void ExpectSoundLattice() {
        ASSERT_GE(m->senPtr, 1);
        ASSERT_LT(m->senPtr, SEN_POOL_SIZE);
        EXPECT_EQ(m->senP[m->senPtr].pos, _FINAL_);
        for (int i = 0; i <= m->senPtr; ++i) {
            const Sentence& node = m->senP[i];
            int k = 0;
            for (; k < SEN_LINKS && node.nidx[k] != -1; ++k) {
                EXPECT_GT(node.nidx[k], i);
                EXPECT_LE(node.nidx[k], m->senPtr);
            }
            EXPECT_LT(k, SEN_LINKS) << "node " << i;
            for (k = 0; k < SEN_LINKS && node.bidx[k] != -1; ++k)
                EXPECT_LT(node.bidx[k], i);
            EXPECT_LT(k, SEN_LINKS) << "node " << i;
        }
    }
    std::unique_ptr<MAContext> m_context{NewContext()};
    MAContext* m = m_context.get();
};

// Numbers keep their comma and point inside one node, an ellipsis is one symbol node, and the
// sentence mark stands as a node of its own.
TEST_F(TaggerTest, RunsOfOtherCharactersBecomeOneNodeEach) {
    struct Case {
        const char* text;
        std::vector<std::string> path;
    };
    const Case cases[] = {
        {"1,234", {"1,234/nb"}},
        {"3.14", {"3.14/nb"}},
        {"...", {".../so"}},
        {"1,234.", {"1,234/nb", "./se"}},
        {"(ab)?", {"(/sl", "ab/fw", ")/sr", "?/se"}},
        {"50% -", {"50/nb", "%/su", "-/sd"}},
        {"a, b", {"a/fw", ",/sc", "b/fw"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path(c.text), c.path) << c.text;
        ExpectSoundLattice();
    }
}

// The period after the last morpheme, not the morpheme, ends the word; words before a blank
// end on their last morpheme.
TEST_F(TaggerTest, TheLastNodeOfEachWordCarriesTheWordEnd) {
    MAT(Utf8ToJohab("로봇이 청소를 시작합니다.").c_str(), m);
    int path[BEST_PATH_SIZE];
    const int n = WalkBestPath(path, m);
    ASSERT_GE(n, 6);
    std::string marks;
    for (int k = n - 1; k >= 0; --k)
        marks += m->senP[path[k]].end_mark;
    EXPECT_EQ(marks.back(), 'o');
    EXPECT_EQ(m->senP[path[0]].pos, TagIdx("se"));
    EXPECT_EQ(marks[marks.size() - 2], 'x');
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 'o'), 3) << marks;
}

TEST_F(TaggerTest, AnEmptySentenceIsStartAndEndOnly) {
    for (const char* text : {"", "   ", "\n"}) {
        MAT(text, m);
        EXPECT_EQ(m->senPtr, 1) << '"' << text << '"';
        EXPECT_EQ(m->senP[0].pos, _INITI_);
        EXPECT_EQ(m->senP[1].pos, _FINAL_);
        int path[BEST_PATH_SIZE];
        EXPECT_EQ(WalkBestPath(path, m), 0);
    }
}

// A hand-made lattice: two nodes of one tag and score lead into a third; the predecessor
// listed first wins.
TEST_F(TaggerTest, EqualScoresTakeThePredecessorListedFirst) {
    for (bool reversed : {false, true}) {
        AllocateSenPool(m);
        const char nc = TagIdx("nc");
        for (int i = 1; i <= 4; ++i) {
            Sentence& node = m->senP[i];
            node = Sentence{};
            node.pos = i == 4 ? _FINAL_ : nc;
            node.nidx[0] = static_cast<short>(i < 3 ? 3 : i + 1);
            node.nidx[1] = -1;
        }
        m->senP[4].nidx[0] = -1;
        m->senP[0].nidx[0] = 1;
        m->senP[0].nidx[1] = 2;
        m->senP[0].nidx[2] = -1;
        m->senPtr = 4;
        PutBackLink(m);
        ASSERT_EQ(m->senP[3].bidx[0], 1);
        ASSERT_EQ(m->senP[3].bidx[1], 2);
        if (reversed)
            std::swap(m->senP[3].bidx[0], m->senP[3].bidx[1]);
        Viterbi(m);
        EXPECT_EQ(m->senP[3].back, reversed ? 2 : 1);
        EXPECT_EQ(m->senP[4].back, 3);
    }
}

// The fixed arrays hold: a node keeps 39 predecessors, a path 500 nodes, the analysis 150
// words and 200 morphemes; each overflow is dropped with its message and the rest goes on.
TEST_F(TaggerTest, OverflowsAreDroppedWithTheirMessages) {
    AllocateSenPool(m);
    for (int i = 1; i <= 45; ++i) {
        m->senP[i] = Sentence{};
        m->senP[i].pos = TagIdx("nc");
        m->senP[i].nidx[0] = 46;
        m->senP[i].nidx[1] = -1;
        if (i < SEN_LINKS)
            m->senP[0].nidx[i - 1] = static_cast<short>(i);
    }
    m->senP[0].nidx[SEN_LINKS - 1] = -1;
    m->senP[46] = Sentence{};
    m->senP[46].pos = _FINAL_;
    m->senP[46].nidx[0] = -1;
    m->senPtr = 46;
    testing::internal::CaptureStderr();
    PutBackLink(m);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: "), std::string::npos);
    int k = 0;
    while (m->senP[46].bidx[k] != -1)
        ++k;
    EXPECT_EQ(k, SEN_LINKS - 1);

    struct Case {
        std::string text;
        const char* message;
        int words;
    };
    std::string symbols, words;
    while (symbols.size() < 508)
        symbols += "a,";
    while (words.size() < 508)
        words += "a ";
    const Case cases[] = {
        {symbols, "ERROR: sizepath > 500", 1},
        {words, "ERROR: (pathlen+1) > 200", 150},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        MAT(c.text.c_str(), m);
        std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
        GetTextAnalysis(m, ta.get());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        ExpectSoundLattice();
        EXPECT_LE(ta->word.num, c.words);
    }
}

// A sentence of many ambiguous words: the words that no longer fit the lattice add no nodes,
// the lattice stays inside its arrays and the words before them are still tagged.
TEST_F(TaggerTest, ASentenceOfTooManyCandidatesKeepsItsFirstWords) {
    std::string text;
    while (text.size() < 480)
        text += Utf8ToJohab("하는데 ");
    testing::internal::CaptureStderr();
    MAT(text.c_str(), m);
    testing::internal::GetCapturedStderr();
    ExpectSoundLattice();
    EXPECT_LE(m->senPtr, SEN_WORD_NODE_LIMIT + 1);
    int path[BEST_PATH_SIZE];
    EXPECT_GT(WalkBestPath(path, m), 0);
}

// The trained transitions keep the fixed columns: into the end certain from every tag but the
// end and the pass-through, into the pass-through free; pairs the corpus never shows unseen.
TEST(TranprobTable, FixedColumnsAndUnseenPairs) {
    int unseen = 0;
    for (int row = 0; row < TAG_COUNT; ++row) {
        const bool closing = row == POS_FIN || row == POS_INT;
        EXPECT_EQ(tranprob[row][POS_FIN], closing ? 0 : 32768) << posTags[row];
        EXPECT_EQ(tranprob[row][POS_INT], 0) << posTags[row];
        for (int column = 0; column < POS_FIN; ++column) {
            EXPECT_LE(tranprob[row][column], 0);
            EXPECT_GE(tranprob[row][column], TRANPROB_UNSEEN);
            unseen += tranprob[row][column] == TRANPROB_UNSEEN;
        }
    }
    EXPECT_GT(unseen, 0);
    // What the corpus shows most often after a noun: a particle, not an ending.
    EXPECT_GT(tranprob[POS_NC][POS_PO], tranprob[POS_NC][POS_EF]);
    EXPECT_GT(tranprob[POS_VB][POS_EC], tranprob[POS_VB][POS_PO]);
}

// Every word of the hand-tagged corpora has its hand analysis among its analyses: a mistyped
// form or tag would train the tagger on morphemes it can never choose.
TEST_F(TaggerTest, TheCorpusWordsHaveTheirHandAnalyses) {
    for (const char* name : {"corpus.txt", "corpus_heldout.txt"}) {
        std::ifstream corpus(std::string(MORPH_SOURCE_DIR "/../../data/dict/") + name);
        ASSERT_TRUE(corpus.good()) << name;
        int words = 0;
        std::string misses;
        for (std::string line; std::getline(corpus, line);) {
            const size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            std::string word = line.substr(0, tab);
            while (!word.empty() && std::strchr(".,?!", word.back()) != nullptr)
                word.pop_back();
            const std::vector<std::string> analyses = Analyses(word, m, 50);
            ++words;
            if (std::find(analyses.begin(), analyses.end(), line.substr(tab + 1)) == analyses.end())
                misses += " " + line;
        }
        EXPECT_GT(words, 100) << name;
        // The held-out sentences keep a few words whose stems the dictionary lacks.
        if (std::string(name) == "corpus.txt") {
            EXPECT_EQ(misses, "") << name;
        }
    }
}

// The text analysis: each word's text and its morphemes with tag names and indices.
TEST_F(TaggerTest, TheTextAnalysisCutsTheBestPathIntoWords) {
    MAT(Utf8ToJohab("로봇이 청소를 시작합니다.").c_str(), m);
    std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
    GetTextAnalysis(m, ta.get());
    ASSERT_EQ(ta->word.num, 3);
    const char* texts[] = {"로봇이", "청소를", "시작합니다."};
    const char* first[] = {"로봇", "청소", "시작"};
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(JohabToUtf8(ta->word.text[w]), texts[w]);
        const Morpheme& list = ta->word.morphemeList[w];
        ASSERT_GE(list.num, 2);
        EXPECT_EQ(JohabToUtf8(list.morpheme[0]), first[w]);
        EXPECT_STREQ(list.pos[0], "nc");
        EXPECT_EQ(list.posidx[0], POS_NC);
    }
    const Morpheme& last = ta->word.morphemeList[2];
    EXPECT_STREQ(last.pos[last.num - 1], "se");
}

}  // namespace
