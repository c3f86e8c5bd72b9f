#include "hsyn_nlp_prosody_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hsyn_nlp_info.h"
#include "hsyn_nlp_phrasing_testdata.h"

namespace {

class ProsodyRecordTest : public ::testing::Test {
protected:
    // Builds the record of a hand-tagged sentence.
    void Build(const std::vector<HandWord>& words) {
        m_sentence = HandRecord(words);
        m_info.pSentence = m_sentence.get();
        Sent = m_record.get();
        GetSentenceInfo(&m_info);
        GetInputData(&m_info);
    }
    void TearDown() override { Sent = nullptr; }
    std::unique_ptr<SENTENCE> m_sentence;
    std::unique_ptr<SENTENCE_REC> m_record{new SENTENCE_REC()};
    TTS_INFO m_info{};
};

TEST_F(ProsodyRecordTest, PhrasesEndAtBreaksThreeAndFour) {
    Build({{"로봇이", "NC+JCS", 2}, {"간다,", "PV+EF", 3}, {"거실로", "NC+JCA", 1}, {"간다?", "PV+EF", 4}});
    ASSERT_EQ(Sent->ip_no, 2);
    EXPECT_EQ(Sent->Ip[0].word_no, 2);
    EXPECT_EQ(Sent->Ip[1].word_no, 2);
    EXPECT_EQ(Sent->Ip[1].Word[0].syll_no, 3);
    EXPECT_STREQ(Sent->Ip[1].Word[0].Morph_L, "NC");
    EXPECT_STREQ(Sent->Ip[1].Word[0].Morph_R, "JCA");
    EXPECT_EQ(Sent->NumberOfSyllables, 3 + 2 + 3 + 2);
}

TEST_F(ProsodyRecordTest, WordWithoutMorphemesHasNoTags) {
    Build({{"아", "", 3}});
    EXPECT_STREQ(Sent->Ip[0].Word[0].Morph_L, "");
    EXPECT_STREQ(Sent->Ip[0].Word[0].Morph_R, "");
}

// One word of one syllable: every count and location 0, the phrase's last syllable.
TEST_F(ProsodyRecordTest, OneSyllableSentence) {
    Build({{"아", "I", 3}});
    ASSERT_EQ(Sent->NumberOfSyllables, 1);
    const CART_INFO& c = Cinfo[0];
    EXPECT_STREQ(Sent->Ip[0].Word[0].Syll[0].ph_type, "V");
    EXPECT_EQ(c.Donset, 13);
    EXPECT_EQ(c.Dnucleus, 35);
    EXPECT_EQ(c.Dcoda, 65);
    EXPECT_EQ(c.Dsylltype, 0);
    EXPECT_EQ(c.Cphrlen, 1);
    EXPECT_EQ(c.Ceojlen, 1);
    for (int v : {c.Dsylllocphr, c.Dsyllloceoj, c.Cnsylleoj, c.Cbsylleoj, c.Cnsyllphr, c.Cbsyllphr})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(c.BoundaryFlag, 0);
    EXPECT_EQ(c.Pinfo[0].Dlphone, 0);
    EXPECT_EQ(c.Pinfo[0].Drphone, 0);
    EXPECT_EQ(c.Pinfo[0].Dcphtype, 5);
}

// Locations and counts of a five-syllable phrase of a two- and a three-syllable word.
TEST_F(ProsodyRecordTest, LocationsInPhraseAndWord) {
    Build({{"거실", "NC", 2}, {"청소기", "NC", 3}});
    struct Expected {
        int phr, eoj, nphr, bphr, neoj, beoj, flag;
    };
    const Expected expected[] = {
        {0, 0, 0, 4, 0, 1, 2}, {1, 1, 1, 3, 1, 0, 2}, {2, 0, 2, 2, 0, 2, 2},
        {2, 1, 3, 1, 1, 1, 2}, {2, 2, 4, 0, 2, 0, 0},
    };
    ASSERT_EQ(Sent->NumberOfSyllables, 5);
    for (int k = 0; k < 5; ++k) {
        const CART_INFO& c = Cinfo[k];
        const Expected& e = expected[k];
        EXPECT_EQ(c.Dsylllocphr, e.phr) << k;
        EXPECT_EQ(c.Dsyllloceoj, e.eoj) << k;
        EXPECT_EQ(c.Cnsyllphr, e.nphr) << k;
        EXPECT_EQ(c.Cbsyllphr, e.bphr) << k;
        EXPECT_EQ(c.Cnsylleoj, e.neoj) << k;
        EXPECT_EQ(c.Cbsylleoj, e.beoj) << k;
        EXPECT_EQ(c.BoundaryFlag, e.flag) << k;
        EXPECT_EQ(c.Cphrlen, 5);
    }
}

// The phones with their neighbours: inside a word the coda's right neighbour is the next
// syllable's first phone, across words 0.
TEST_F(ProsodyRecordTest, PhonesAndTheirNeighbours) {
    struct Case {
        std::vector<HandWord> words;
        int syllable, phone;
        PHONE_INFO expected;
    };
    const Case cases[] = {
        {{{"각이", "NC", 3}}, 0, 2, {35, 66, 61, 0}},                // ㄱ coda before the vowel ㅣ
        {{{"각", "NC", 2}, {"이", "NC", 3}}, 0, 2, {35, 66, 0, 0}},  // across a word boundary
        {{{"각이", "NC", 3}}, 1, 0, {66, 61, 0, 5}},                 // the vowel after the coda
        {{{"산", "NC", 3}}, 0, 0, {0, 11, 35, 2}},                   // ㅅ fricative
        {{{"산", "NC", 3}}, 0, 1, {11, 35, 69, 5}},                  //
        {{{"산", "NC", 3}}, 0, 2, {35, 69, 0, 3}},                   // ㄴ nasal coda
        {{{"얀", "NC", 3}}, 0, 0, {0, 37, 69, 6}},                   // a diphthong without onset: VC
        {{{"라면", "NC", 3}}, 1, 0, {35, 8, 43, 3}},                 // ㅁ after the vowel ㅏ
    };
    for (const Case& c : cases) {
        Build(c.words);
        const PHONE_INFO& p = Cinfo[c.syllable].Pinfo[c.phone];
        EXPECT_EQ(p.Dlphone, c.expected.Dlphone) << c.words[0].text;
        EXPECT_EQ(p.Dcphone, c.expected.Dcphone) << c.words[0].text;
        EXPECT_EQ(p.Drphone, c.expected.Drphone) << c.words[0].text;
        EXPECT_EQ(p.Dcphtype, c.expected.Dcphtype) << c.words[0].text;
    }
}

TEST(ProsodyTablesTest, NamesToNumbers) {
    EXPECT_EQ(NUM_SYLLTYPE("CVC"), 3);
    EXPECT_EQ(NUM_SYLLTYPE("VC"), 2);
    EXPECT_EQ(NUM_SYLLTYPE(""), 0);
    EXPECT_EQ(NUM_SYLLLOCEOJ("2"), 2);
    EXPECT_EQ(NUM_PHRLOC("7"), 0);
}

}  // namespace
