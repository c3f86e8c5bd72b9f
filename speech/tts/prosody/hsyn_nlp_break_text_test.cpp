/*
 * Checks the splitting of over-long words and the blank repairs that belong to it. The fixture
 * loads the dictionary for each test, and its helper takes a UTF-8 sentence through conversion,
 * preprocessing and tagging before it calls the splitter. The tests then read the answer, the cut
 * text and the tagged words from the fixture's records, which each further call of the helper
 * clears. The repair function is tested without the fixture, on pairs of original and modified
 * text.
 */
#include "hsyn_nlp_break_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_info.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_phrasing_testdata.h"

namespace {

class BreakTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
    // Converts and tags the text's first sentence into the working record; returns
    // BreakTextProcess's answer.
    int Break(const std::string& utf8, int pass = 0) {
        *m_info = TTS_INFO();
        *m_sentence = SENTENCE();
        // A marker: if it is still there afterwards, the step wrote no cut text.
        std::strcpy(m_info->pcCutTextBuffer, "untouched");
        m_info->pSentence = m_sentence.get();
        m_text = Utf8ToCp949(utf8);
        // The record points into m_text, so the string is a member and outlives the call.
        m_info->pcTextBuffer = &m_text[0];
        EXPECT_GT(PreprocessText(m_text.c_str(), m_info->pcHanTextBuffer, m_info.get()), 0) << utf8;
        GetPosTagging(m_info->pcHanTextBuffer, m_sentence.get());
        return BreakTextProcess(pass, m_info.get());
    }
    std::unique_ptr<TTS_INFO> m_info{new TTS_INFO()};
    std::unique_ptr<SENTENCE> m_sentence{new SENTENCE()};
    std::string m_text;
};

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

TEST_F(BreakTextTest, ShortWordsStayAsTheyAre) {
    for (const char* text : {"로봇이 청소를 시작했다.", "안녕하세요.", "거실을 닦고 충전합니다."}) {
        EXPECT_EQ(Break(text), 1) << text;
        EXPECT_STREQ(m_info->pcCutTextBuffer, "untouched") << text;
    }
}

// A 40-syllable run reaches the step as pieces of 28, 28 and 24 bytes; it comes back with
// blanks and every syllable in its place, and the re-spaced text is analysed into more words.
TEST_F(BreakTextTest, LongRunIsSplitAndAnalysedAgain) {
    const std::string run =
        "오늘아침에로봇청소기가거실과부엌을깨끗하게청소하고충전기로돌아가서조용히쉬었어요";
    // Each syllable takes 3 bytes in UTF-8 but 2 in the tagger's text, so the 120 bytes here
    // become 80, cut as 28 + 28 + 24.
    ASSERT_EQ(run.size(), 40u * 3);
    ASSERT_EQ(Break(run + "."), 0);
    // Stops the test before it reads pieces that do not exist.
    ASSERT_GE(m_sentence->nNumberOfWords, 3);
    EXPECT_EQ(std::strlen(m_sentence->PT[0].WORD), 28u);
    EXPECT_EQ(std::strlen(m_sentence->PT[1].WORD), 28u);
    const std::string cut = JohabToUtf8(m_info->pcCutTextBuffer);
    EXPECT_NE(cut.find(' '), std::string::npos) << cut;
    // A blank at size - 2 would stand directly before the period, so the first blank has to come
    // earlier, inside the run.
    EXPECT_LT(cut.find(' '), cut.size() - 2) << cut;
    EXPECT_EQ(WithoutBlanks(cut), run + ".") << cut;
    // Saved now because the next call clears the sentence. The cut text is already a separate
    // string, so it can serve as input.
    const int pieces = m_sentence->nNumberOfWords;
    EXPECT_EQ(Break(cut, 1), 1);
    EXPECT_GT(m_sentence->nNumberOfWords, pieces) << cut;
}

TEST_F(BreakTextTest, SecondPassLooksAtNothing) {
    const std::string run = "오늘아침에로봇청소기가거실과부엌을깨끗하게청소하고충전기로돌아가서조용히쉬었다.";
    // A run of this kind is split in pass 0; in later passes the answer is 1 and the buffer keeps
    // its marker.
    for (int pass : {1, 2}) {
        EXPECT_EQ(Break(run, pass), 1);
        EXPECT_STREQ(m_info->pcCutTextBuffer, "untouched");
    }
}

// The repairs apply only where the original text does not hold the wrong form itself.
TEST(BreakTextRepairTest, BlanksTheSplitLeftWrong) {
    struct Case {
        const char *original, *modified, *expected;
    };
    // The first two cases differ only in the original: 에 서 is joined when the original has 에서 and
    // stays when the original has the blank itself. The blank before the period goes in both,
    // since neither original has one there.
    const Case cases[] = {
        {"집에서 쉬었다.", "집에 서 쉬었다 .", "집에서 쉬었다."},
        {"집에 서 있다.", "집에 서 있다 .", "집에 서 있다."},
        {"그래도한다", "그래도 한다 ,", "그래도한다,"},
        {"같은 글", "같은 글", "같은 글"},
    };
    for (const Case& c : cases) {
        const std::string original = Utf8ToJohab(c.original);
        std::string modified = Utf8ToJohab(c.modified);
        PostProcess_BreakText(reinterpret_cast<const unsigned char*>(original.c_str()),
                              reinterpret_cast<unsigned char*>(&modified[0]));
        // The text may have become shorter than the string's size, so it is read up to its
        // terminator.
        EXPECT_EQ(JohabToUtf8(modified.c_str()), c.expected) << c.modified;
    }
}

}  // namespace
