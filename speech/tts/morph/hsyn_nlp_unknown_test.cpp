#include "hsyn_nlp_unknown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"

namespace {

class UnknownTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
    std::unique_ptr<MAContext> m_context{NewContext()};
};

// The unknown stem before a node: (letters, node, stem or "" when refused).
TEST_F(UnknownTest, UnknownStemBeforeANode) {
    struct Case {
        const char* letters;
        int node;
        const char* stem;
    };
    const Case cases[] = {
        {"rolologa", 36, "rololo"},  // the name 뽀로로 before 가
        {"bwa", 12, "bo"},           // 봐: w restored to o before the syllable lists
        {"bwe", 12, "bu"},           // w before e: u
        {"gyeo", 12, "gi"},          // y before e: i
        {"gyo", 12, ""},             // y before anything else
        {"gaga", 18, ""},            // a prefix ending in an initial consonant
        {"ga", 0, ""},               // nothing before the node
    };
    for (const Case& c : cases) {
        PreMorphAn(c.letters, m_context.get());
        char stem[60] = {};
        unsigned char high = 0, low = 0;
        int syllables = GetUnknownWord(&high, &low, stem, c.node, m_context.get());
        if (c.stem[0] == 0) {
            EXPECT_EQ(syllables, 0) << c.letters;
        } else {
            EXPECT_GT(syllables, 0) << c.letters;
            EXPECT_STREQ(stem, c.stem) << c.letters;
        }
    }
}

TEST_F(UnknownTest, SyllableFilters) {
    auto code = [](const char* utf8) { return Utf8ToCp949(utf8); };
    struct Case {
        const char* last;
        int len;
        int openIdx;
        int plausible;
    };
    const Case cases[] = {
        {"는", 2, 2, 0},                   // never ends a morpheme, whatever the class
        {"로", 3, 3, 1},                   // nouns take any syllable
        {"하", 1, 4, 1},                   // a predicate stem's syllable
        {"쀍", 1, 4, 0}, {"히", 3, 7, 1},  // an adverb's
        {"쀍", 2, 7, 0}, {"아", 1, 9, 1},  // an interjection's
    };
    for (const Case& c : cases) {
        std::string s = code(c.last);
        ASSERT_EQ(s.size(), 2u) << c.last;
        EXPECT_EQ(LingFltr(c.len, s[0], s[1], c.openIdx), c.plausible) << c.last << " class " << c.openIdx;
    }
    EXPECT_EQ(UnknownProb(_NC_), 0);
    const char endings[] = {_EC_, _XN_};
    EXPECT_EQ(CheckEndings(endings, 1), 0);
    EXPECT_EQ(CheckEndings(endings, 2), 1);
    EXPECT_EQ(CheckSuffix(endings, 1), 0);
    EXPECT_EQ(CheckSuffix(endings, 2), 1);
}

// An unknown name before the particle 가: nouns of the open classes whose neighbour is the
// particle's candidate; and a word that nothing covers still connects from start to end.
TEST_F(UnknownTest, GuessesConnectTheWord) {
    MAContext* m = m_context.get();
    EXPECT_EQ(PreMorphAn("rolologa", m), 0);
    bool nameBeforeParticle = false;
    for (int i = 0; i <= m->morPtr; ++i) {
        const Morph& guess = m->morphP[i];
        if (std::strcmp(reinterpret_cast<const char*>(guess.word), "rololo") != 0 || guess.nidx[0] < 0)
            continue;
        const Morph& next = m->morphP[guess.nidx[0]];
        nameBeforeParticle =
            nameBeforeParticle || ((guess.pos == _NR_ || guess.pos == _NC_) &&
                                   std::strcmp(reinterpret_cast<const char*>(next.word), "ga") == 0);
    }
    EXPECT_TRUE(nameBeforeParticle);
    for (const char* letters : {"qwelBS", "ppwyoBS", "zz_LM"}) {
        PreMorphAn(letters, m);
        const Morph& start = m->morphP[m->morPtr];
        EXPECT_EQ(start.pos, _INITI_) << letters;
        EXPECT_EQ(start.wright, m->endNodeValue) << letters;
    }
}

}  // namespace
