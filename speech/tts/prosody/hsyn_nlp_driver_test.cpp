#include "hsyn_nlp_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_targets.h"

namespace {

std::string Cp949(const std::string& utf8) {
    std::string text;
    EXPECT_TRUE(OSAC::ConvertText("CP949", "UTF-8", utf8, &text)) << utf8;
    return text;
}

std::string Phones() {
    return std::string(reinterpret_cast<const char*>(tts_alphabetID), static_cast<size_t>(tts_nphones));
}

// Word ends inside the phone string (a boundary on a phone that is no pause).
int WordEnds() {
    int n = 0;
    for (int i = 0; i < tts_nphones; ++i)
        n += tts_alphabetID[i] != '#' && tts_st_Bnd[i] != 0;
    return n;
}

// The driver over the built dictionary and class file, loaded once as the engine's set-up does.
class DriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::snprintf(ttspath, sizeof ttspath, "%s/", TEXTCLASS_DIR);
        ASSERT_EQ(LoadTextClassDB(), 0) << TextClassError();
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        ASSERT_EQ(loadTTS(), 1);
        g_INIT_MODE = 6;
    }
    static void TearDownTestSuite() {
        UnloadTextClassDB();
        CloseDict();
    }
    void SetUp() override { tts_nphones = 0; }

    // The phone string of each sentence of the e-book entry on a UTF-8 text.
    static std::vector<std::string> EBook(const std::string& utf8) {
        std::string text = Cp949(utf8);
        std::vector<std::string> sentences;
        for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&text[0])); r > 0;
             r = LanguageProcessing_eBook(nullptr))
            sentences.push_back(Phones());
        return sentences;
    }
    static std::string FirstSentence(const std::string& utf8) {
        std::string text = Cp949(utf8);
        return LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&text[0])) > 0 ? Phones() : "";
    }
    static int Normal(const std::string& utf8) {
        std::string text = Cp949(utf8);
        return LanguageProcessing(reinterpret_cast<unsigned char*>(&text[0]));
    }
    static int Canned(const std::string& utf8) {
        std::string text = Cp949(utf8);
        return LanguageProcessing_Pre(reinterpret_cast<unsigned char*>(&text[0]));
    }
    static const POSTAG* Word(const std::string& utf8) {
        const std::string johab = Utf8ToJohab(utf8);
        for (int w = 0; w < newtib->pSentence->nNumberOfWords; ++w)
            if (johab == newtib->pSentence->PT[w].WORD)
                return &newtib->pSentence->PT[w];
        return nullptr;
    }
};

// A sentence without final punctuation gets a full stop, ends its last phrase and its phone
// string in two pauses; repeated blanks read as one.
TEST_F(DriverTest, SentenceEndsAndBlanks) {
    const std::string phones = FirstSentence("로봇이 청소를 시작합니다");
    ASSERT_GE(phones.size(), 6u);
    EXPECT_EQ(phones.substr(0, 2), "##");
    EXPECT_EQ(phones.substr(phones.size() - 2), "##");
    EXPECT_EQ(tts_st_Bnd[tts_nphones - 3], 3);
    const std::string converted = newtib->pcHanTextBuffer;
    EXPECT_EQ(converted.back(), '.');
    EXPECT_EQ(newtib->pSentence->PT[newtib->pSentence->nNumberOfWords - 1].BI, 3);
    EXPECT_EQ(FirstSentence("로봇이    청소를 \t 시작합니다"), phones);
    EXPECT_EQ(FirstSentence(" 로봇이 청소를 시작합니다 "), phones);
}

// Words whose phones or tags the phrasing corrects.
TEST_F(DriverTest, CorrectedPronunciationAndTags) {
    EXPECT_NE(FirstSentence("그 관점이 옳다.").find("gwNJv"), std::string::npos);  // 관점: ㅉ
    FirstSentence("학교에서는 공부를 한다.");
    const POSTAG* word = Word("학교에서는");
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word->Code_A[word->CodeNum - 1], "JCA");
}

// Punctuation alone leaves nothing to read; a sentence record of punctuation only is
// classified neutral.
TEST_F(DriverTest, PunctuationOnly) {
    for (const char* text : {"...", "?!", ", , ."}) {
        std::string cp949 = text;
        tts_nphones = 0;
        EXPECT_EQ(LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&cp949[0])), 0) << text;
        EXPECT_EQ(LanguageProcessing(reinterpret_cast<unsigned char*>(&cp949[0])), 0) << text;
        EXPECT_EQ(tts_nphones, 0) << text;
        SENTENCE record{};
        GetPosTagging(text, &record);
        mTextType = 0;
        mTextProb = 0;
        Text_Classification(&record);
        EXPECT_EQ(mTextType, 3) << text;
        EXPECT_EQ(mTextProb, 50) << text;
    }
}

std::string Digits(size_t n) {
    std::string digits;
    while (digits.size() < n)
        digits += static_cast<char>('0' + (digits.size() * 7 + 3) % 10);
    return digits;
}

// A run of digits whose reading fills more than one converted sentence is read to its end:
// several sentences, none of them cut, more phones for more digits, the text used up.
TEST_F(DriverTest, ALongReadingIsSpokenToItsEnd) {
    size_t previous = 0;
    for (size_t n : {50u, 100u, 150u}) {
        const std::vector<std::string> sentences = EBook(Digits(n));
        size_t phones = 0;
        for (const std::string& s : sentences) {
            phones += s.size();
            EXPECT_EQ(s.substr(s.size() - 2), "##") << n;
        }
        EXPECT_GT(phones, previous) << n;
        previous = phones;
        EXPECT_TRUE(newtib->bIsCompleted) << n;
        if (n == 150) {
            EXPECT_GE(sentences.size(), 2u);
        }
    }
    // The normal entry appends the sentences after the first one, which ends in its pauses
    // (three where the next one's first pause takes the place of the last).
    const std::vector<std::string> sentences = EBook(Digits(150));
    tts_nphones = 0;
    ASSERT_EQ(Normal(Digits(150)), 150);
    EXPECT_GT(static_cast<size_t>(tts_nphones), sentences[0].size());
    EXPECT_EQ(Phones().find("###"), sentences[0].size() - 2);
}

// The dictionary loaded at set-up stays loaded through the canned and normal entries.
TEST_F(DriverTest, TheDictionaryStaysLoaded) {
    const std::string before = FirstSentence("거실을 청소합니다.");
    ASSERT_FALSE(before.empty());
    EXPECT_GT(Canned("새로운 메시지가 있습니다."), 0);
    EXPECT_NE(ttsdict, nullptr);
    EXPECT_EQ(Normal("안녕하세요."), static_cast<int>(Cp949("안녕하세요.").size()));
    EXPECT_NE(ttsdict, nullptr);
    EXPECT_EQ(FirstSentence("거실을 청소합니다."), before);
}

// A canned prefix followed by the user's sentence: one string whose joint symbol is shared.
TEST_F(DriverTest, ACannedPrefixAndASentenceShareTheirJoint) {
    Normal("안녕하세요.");
    const int user = tts_nphones;
    ASSERT_GT(Canned("새로운 메시지 내용입니다."), 0);
    const int prefix = tts_nphones;
    ASSERT_GT(prefix, 0);
    Normal("안녕하세요.");
    EXPECT_EQ(tts_nphones, prefix + user - 1);
    EXPECT_EQ(tts_alphabetID[prefix - 1], '#');
}

// A 40-syllable run without blanks is re-spaced at word ends and analysed again by the normal
// entry: more words than the tagger's cut of the run alone.
TEST_F(DriverTest, ALongRunIsSplitAndAnalysedAgain) {
    const std::string run = "오늘아침에로봇청소기가거실과부엌을깨끗하게청소하고충전기로돌아가서조용히쉬었다";
    ASSERT_FALSE(FirstSentence(run).empty());
    const int cut = WordEnds();
    tts_nphones = 0;
    ASSERT_GT(Normal(run), 0);
    EXPECT_GT(WordEnds(), cut);
}

// Texts that give nothing to read: no sentence, nothing in the arrays.
TEST_F(DriverTest, NothingToRead) {
    for (const std::string& text : {std::string(""), std::string("   "), std::string("\xff\xfe")}) {
        std::string copy = text;
        tts_nphones = 0;
        EXPECT_EQ(LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&copy[0])), 0);
        EXPECT_EQ(LanguageProcessing_eBook(nullptr), 0);
        EXPECT_EQ(tts_nphones, 0);
    }
}

}  // namespace

#ifdef VOICE_DB_DIR
// Every diphone the back end looks up inside a word of the sentences these tests speak is found
// in the generated voice, directly or through its replacement pair: no 0.2 s of silence inside
// a word. Pairs the back end joins without a unit (a closure and the next onset) are not looked
// up, so they cannot be missing.
TEST_F(DriverTest, TheVoiceHoldsTheDiphonesInsideWords) {
    ASSERT_EQ(TtsOpenDataSet(VOICE_DB_DIR "/"), 0) << TtsDataSetError();
    const char* const sentences[] = {
        "국물이 맛있다",
        "로봇이 청소를 시작합니다.",
        "거실을 청소합니다.",
        "학교에서는 공부를 한다.",
        "그 관점이 옳다.",
        "안녕하세요.",
        "새로운 메시지 내용입니다.",
    };
    const std::vector<unsigned char> flat(TTS_MAX_PHONES, 0);
    std::vector<Mul_Cand> targets(TTS_MAX_TARGETS);
    std::vector<int> left(TTS_MAX_TARGETS);
    int looked = 0;
    for (const char* sentence : sentences) {
        std::string text = Cp949(sentence);
        for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&text[0])); r > 0;
             r = LanguageProcessing_eBook(nullptr)) {
            const int count = BuildUnitTargets(tts_nphones, tts_alphabetID, tts_st_Bnd, flat.data(),
                                               flat.data(), flat.data(), flat.data(), flat.data(),
                                               flat.data(), targets.data(), left.data());
            for (int k = 0; k < count; ++k) {
                const Mul_Cand& t = targets[k];
                if (t.cph[0] == '#' || t.cph[1] == '#' || tts_st_Bnd[left[k]] != 0)
                    continue;
                ++looked;
                EXPECT_NE(t.pnUnit[0], TOT_DIP_NUM) << sentence << ": " << t.cph[0] << t.cph[1];
            }
        }
    }
    EXPECT_GT(looked, 50);
    TtsCloseDataSet();
}
#endif
