#include "hsyn_nlp_phone_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hsyn_nlp_info.h"
#include "hsyn_nlp_phrasing_testdata.h"
#include "hsyn_nlp_prosody_record.h"
#include "hsyn_pit_dur_cart.h"
#include "hsyn_synthesis_db.h"

namespace {

// The phone labels of a hand-tagged sentence (its pronounced form is its text).
class PhoneLabelsTest : public ::testing::Test {
protected:
    std::string Label(const std::vector<HandWord>& words) {
        m_sentence = HandRecord(words);
        m_info.pSentence = m_sentence.get();
        GetCartInfo(&m_info);
        PassToSynthesis(&m_info);
        return std::string(reinterpret_cast<const char*>(g_alphabetID), static_cast<size_t>(g_nphones));
    }
    std::vector<int> Boundaries() const { return std::vector<int>(g_st_Bnd, g_st_Bnd + g_nphones); }
    std::unique_ptr<SENTENCE> m_sentence;
    TTS_INFO m_info{};
};

// Letters with the adjustments inside and across syllables.
TEST_F(PhoneLabelsTest, LettersAndAdjustments) {
    struct Case {
        std::vector<HandWord> words;
        const char* phones;
    };
    const Case cases[] = {
        {{{"아", "I", 3}}, "##a##"},
        {{{"가", "NC", 3}, {"나", "NC", 3}}, "##ga##na##"},
        {{{"전화", "NC", 3}}, "##jvnCw##"},                 // ㄴ+ㅎ: onset 'H', then 'n' 'C'
        {{{"각하", "NC", 3}}, "##gaKha##"},                 // after ㄱ the onset stays 'h'
        {{{"감하", "NC", 3}}, "##gamFa##"},                 // ㅁ+ㅎ
        {{{"알함", "NC", 3}}, "##arRaM##"},                 // ㄹ+ㅎ
        {{{"강함", "NC", 3}}, "##gaQXaM##"},                // ㅇ+ㅎ
        {{{"신라", "NC", 3}}, "##siLla##"},                 // ㄴ+ㄹ: 'L' 'l'
        {{{"곧라", "NC", 3}}, "##goNna##"},                 // ㄷ+ㄹ: 'N' 'n'
        {{{"입력", "NC", 3}}, "##iMnVK##"},                 // ㅂ+ㄹ: 'M' 'n'
        {{{"달라", "NC", 3}}, "##daLla##"},                 // ㄹ+ㄹ
        {{{"나의", "NP+JCM", 3}}, "##nae##"},               // 의 of the particle read 'e'
        {{{"의사", "NC", 3}}, "##Isa##"},                   // the sentence's first 의 stays
        {{{"가", "NC", 2}, {"하", "NC", 3}}, "##gaha##"},   // ㅎ after a word boundary
        {{{"각", "NC", 2}, {"라", "NC", 3}}, "##gaKra##"},  // ㄹ after a word boundary
        {{{"나", "NC", 4}}, "##na##"},                      // a question's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Label(c.words), c.phones) << c.words[0].text;
}

// The boundary of a word's last phone is its break index; pauses carry 3, and 4 stays 4.
TEST_F(PhoneLabelsTest, BoundariesOfWordsAndPauses) {
    ASSERT_EQ(Label({{"가나", "NC", 1}, {"다", "NC", 2}, {"라", "NC", 4}}), "##ganadara##");
    EXPECT_EQ(Boundaries(), (std::vector<int>{3, 3, 0, 0, 0, 1, 0, 2, 0, 4, 3, 3}));
}

// Every phone between the first and the last two symbols gets the trees' targets, the pitch
// scaled by 8/11; the four outer symbols stay 0.
TEST_F(PhoneLabelsTest, TargetsOfTheInnerSymbols) {
    ASSERT_EQ(Label({{"거실로", "NC+JCA", 2}, {"간다", "PV+EF", 3}}).size(), 16u);
    for (int i : {0, 1, g_nphones - 2, g_nphones - 1}) {
        EXPECT_EQ(g_xpit[i], 0) << i;
        EXPECT_EQ(g_xLdur[i], 0) << i;
        EXPECT_EQ(g_xRdur[i], 0) << i;
    }
    for (int i = 2; i < g_nphones - 2; ++i) {
        EXPECT_GE(g_xpit[i], 36 * 8 / 11) << i;
        EXPECT_LE(g_xpit[i], 78 * 8 / 11) << i;
        EXPECT_GE(g_xLdur[i], 2) << i;
        EXPECT_GE(g_xRdur[i], 2) << i;
    }
}

// The tree inputs of the one phone of 아: its neighbours are pauses, the phrase's look-ahead is
// the phone itself, the position class the phrase's last syllable; a boundary 4 counts as 1.
TEST_F(PhoneLabelsTest, TreeInputsOfOnePhone) {
    for (short bi : {3, 4}) {
        ASSERT_EQ(Label({{"아", "I", bi}}), "##a##");
        EXPECT_EQ(g_st_Bnd[2], bi);
        const CART_INFO& c = Cinfo[0];
        unsigned char D[20] = {3,
                               static_cast<unsigned char>(bi == 4 ? 1 : 3),
                               37,
                               20,
                               37,
                               20,
                               5,
                               c.Donset,
                               c.Dnucleus,
                               c.Dcoda,
                               c.Dsylltype,
                               c.Dsylllocphr,
                               c.Dsyllloceoj,
                               c.Cphrlen,
                               c.Ceojlen,
                               c.Cnsylleoj,
                               c.Cbsylleoj,
                               c.Cnsyllphr,
                               c.Cbsyllphr,
                               0};
        unsigned char pit = 0, pdev = 0, ldur = 0, ldev = 0, rdur = 0, rdev = 0;
        PitCART(D, &pit, &pdev);
        for (int f = 0; f < 12; ++f)
            D[5 + f] = D[7 + f];
        D[17] = 0;
        LDurCART(D, &ldur, &ldev);
        RDurCART(D, &rdur, &rdev);
        EXPECT_EQ(g_xpit[2], pit * 8 / 11) << bi;
        EXPECT_EQ(g_xpit_dev[2], pdev * 8 / 11) << bi;
        EXPECT_EQ(g_xLdur[2], ldur) << bi;
        EXPECT_EQ(g_xLdur_dev[2], ldev) << bi;
        EXPECT_EQ(g_xRdur[2], rdur) << bi;
        EXPECT_EQ(g_xRdur_dev[2], rdev) << bi;
    }
}

// Phrases of ten words (가 ... 가 with the last one ending the phrase) up to a given length.
std::vector<HandWord> WordsOfLength(int symbols, bool oneCoda) {
    std::vector<HandWord> words;
    int n = 2;
    while (n < symbols) {
        const bool end = symbols - n == 4 || words.size() % 10 == 9;
        words.push_back({"가", "NC", static_cast<short>(end ? 3 : 2)});
        n += end ? 4 : 2;
    }
    if (oneCoda)
        words[0].text = "각";
    return words;
}

TEST_F(PhoneLabelsTest, AStringOver198SymbolsIsCutTo197) {
    EXPECT_EQ(Label(WordsOfLength(198, false)).size(), 198u);
    EXPECT_EQ(Label(WordsOfLength(198, true)).size(), 197u);  // 199 symbols
    EXPECT_EQ(g_alphabetID[197], 0);
    EXPECT_EQ(Label(WordsOfLength(30, false)).substr(26), "ga##");
}

TEST_F(PhoneLabelsTest, ASentenceWithoutSyllablesIsOnePause) {
    EXPECT_EQ(Label({{",", "SYM_COMMA", 3}}), "#");
    EXPECT_EQ(g_st_Bnd[0], 3);
}

TEST(PhoneLettersTest, CodesOfTheRecord) {
    EXPECT_EQ(qv_phone(2), 'g');
    EXPECT_EQ(qv_phone(13), '-');
    EXPECT_EQ(qv_phone(20), 'h');
    EXPECT_EQ(qv_phone(35), 'a');
    EXPECT_EQ(qv_phone(40), '-');
    EXPECT_EQ(qv_phone(60), 'I');
    EXPECT_EQ(qv_phone(61), 'i');
    EXPECT_EQ(qv_phone(87), 'Q');
    EXPECT_EQ(qv_phone(65), '-');
    EXPECT_EQ(qv_phone(0), '-');
}

}  // namespace
