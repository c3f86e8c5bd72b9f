#include "hsyn_nlp_pron.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_pron_testdata.h"

namespace {

class PronunciationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadBuiltDictionary()) << DictError(); }
    void TearDown() override { CloseDict(); }
};

// The rules read the tags of the best path: each case's tagging and pronunciation together.
TEST_F(PronunciationTest, TheRulesCasesThroughTheTagger) {
    struct Case {
        const char* text;
        const char* pronounced;
        const char* morphemes;
    };
    const Case cases[] = {
        {"국물", "궁물", "국물/NC+./SYM_PERIOD"},
        {"신라", "실라", "신라/NPROPER+./SYM_PERIOD"},
        {"굳이 청소합니다", "구지 청소함니다", "굳이/A 청소/NC+하/XPV+ㅂ니다/EF+./SYM_PERIOD"},
        {"좋고", "조코", "좋/PA+고/ECS+./SYM_PERIOD"},
        {"좋아", "조아", "좋/PA+아/EF+./SYM_PERIOD"},
        {"읽고", "일꼬", "읽/PV+고/ECS+./SYM_PERIOD"},
        {"읽어", "일거", "읽/PV+어/EF+./SYM_PERIOD"},
        {"밟다", "밥따", "밟/PV+다/EF+./SYM_PERIOD"},
        {"넓다", "널따", "넓/PA+다/EF+./SYM_PERIOD"},
        {"할 것", "할 껃", "하/PV+ㄹ/ETM 것/NB+./SYM_PERIOD"},
        {"갈 수 있다", "갈 쑤 읻따", "가/PV+ㄹ/ETM 수/NB 있/PA+다/EF+./SYM_PERIOD"},
        {"희망", "히망", "희망/NC+./SYM_PERIOD"},
        {"의사", "의사", "의사/NC+./SYM_PERIOD"},
        {"나의 희망", "나의 히망", "나/NPP+의/JCM 희망/NC+./SYM_PERIOD"},
        {"옷이", "오시", "옷/NC+이/JCS+./SYM_PERIOD"},
        {"옷안", "오단", "옷/NC+안/NC+./SYM_PERIOD"},
        {"부엌문", "부엉문", "부엌/NC+문/NC+./SYM_PERIOD"},
    };
    for (const Case& c : cases) {
        const Spoken spoken = Speak(c.text);
        EXPECT_EQ(spoken.pronounced, c.pronounced) << c.text;
        EXPECT_EQ(spoken.morphemes, c.morphemes) << c.text;
    }
}

// The table of words and short sentences: every word's pronounced form exact in at least 95 %
// of the cases (a case missed is one the tagger reads otherwise).
TEST_F(PronunciationTest, TheTableOfCasesIsPronouncedAsTheRulesGiveIt) {
    int cases = 0, exact = 0;
    const std::string misses = PronunciationShare(PRON_SOURCE_DIR "/hsyn_nlp_pron_cases.txt", &cases, &exact);
    EXPECT_GE(cases, 100);
    EXPECT_GE(exact * 100, cases * 95) << exact << " of " << cases << " exact; missed:\n" << misses;
}

// One word as the rules see it: syllables (UTF-8) with the tag and morpheme number of each.
struct Syllable {
    const char* text;
    const char* tag;
    int morpheme;
};

std::string Pronounce(const std::vector<Syllable>& syllables) {
    std::string johab;
    for (const Syllable& s : syllables) {
        const std::string cp949 = Utf8ToCp949(s.text);
        char out[8] = {};
        ks(cp949.c_str(), out, 1);
        johab += out;
    }
    EojeolInfo e{};
    char readform[EOJEOL_BYTES], alphcat[EOJEOL_BYTES];
    GetJohabNCat(readform, alphcat, johab.c_str());
    e.numreadform = SizeofStr(johab.c_str());
    std::memcpy(e.readform, readform, e.numreadform + 2);
    std::memcpy(e.alphcat, alphcat, e.numreadform + 3);
    for (size_t i = 0; i < syllables.size(); ++i) {
        for (int b = 0; b < 3; ++b) {
            e.alphtag[3 * i + b] = static_cast<unsigned char>(TagIdx(syllables[i].tag));
            e.ordinal[3 * i + b] = static_cast<unsigned char>(syllables[i].morpheme);
        }
    }
    e.ordinal[e.numreadform] = e.ordinal[e.numreadform + 1] = 255;
    PreTranEojeol(&e);
    TranEojeol(&e);
    char pronounced[EOJEOL_BYTES];
    encodejohab(reinterpret_cast<const char*>(e.readform), pronounced,
                reinterpret_cast<const char*>(e.alphcat));
    return JohabToUtf8(pronounced);
}

// The rules on words whose tags are given: what each rule asks of the tags and morphemes.
TEST_F(PronunciationTest, RulesFollowTheTagsAndMorphemesOfEachSyllable) {
    struct Case {
        std::vector<Syllable> word;
        const char* pronounced;
    };
    const Case cases[] = {
        // ㄴ insertion by the vowel rule from the third syllable on; linking before it.
        {{{"휘", "nc", 0}, {"발", "nc", 0}, {"유", "nc", 1}}, "휘발류"},
        {{{"한", "nc", 0}, {"여", "nc", 1}, {"름", "nc", 1}}, "하녀름"},
        // ㄷ before 이: palatal only before a particle, ending or suffix, or inside a noun.
        {{{"굳", "vj", 0}, {"이", "xa", 1}}, "구지"},
        {{{"맏", "nc", 0}, {"이", "ps", 1}}, "마지"},
        {{{"밭", "nc", 0}, {"이", "nc", 0}}, "바치"},
        {{{"닫", "vb", 0}, {"히", "vb", 0}, {"다", "ef", 1}}, "다치다"},
        // Linking into a noun takes the final's representative, into a particle the final itself.
        {{{"옷", "nc", 0}, {"안", "nc", 1}}, "오단"},
        {{{"옷", "nc", 0}, {"이", "ps", 1}}, "오시"},
        {{{"겉", "nc", 0}, {"옷", "nc", 1}}, "거돋"},
        // Stem + ending: tensing after ㄴ, ㅁ and clusters only there.
        {{{"신", "vb", 0}, {"고", "ec", 1}}, "신꼬"},
        {{{"신", "nc", 0}, {"고", "nc", 0}}, "신고"},
        {{{"감", "vb", 0}, {"다", "ef", 1}}, "감따"},
        {{{"감", "nc", 0}, {"도", "px", 1}}, "감도"},
        {{{"읽", "vb", 0}, {"고", "ec", 1}}, "일꼬"},
        {{{"닭", "nc", 0}, {"고", "nc", 1}, {"기", "nc", 1}}, "닥꼬기"},
        {{{"젊", "vj", 0}, {"어", "ec", 1}}, "절머"},
        {{{"삶", "nc", 0}, {"이", "ps", 1}}, "살미"},
        // ㄴ before ㄹ only inside one morpheme; ㄹ after ㅁ or ㅇ inside one noun.
        {{{"신", "nr", 0}, {"라", "nr", 0}}, "실라"},
        {{{"산", "nc", 0}, {"로", "pa", 1}}, "산로"},
        {{{"심", "nc", 0}, {"리", "nc", 0}}, "심니"},
        {{{"감", "vb", 0}, {"률", "nc", 1}}, "감률"},
        // ㅢ: kept first in a word with ㅇ and in the particle; ㅣ elsewhere.
        {{{"의", "nc", 0}, {"사", "nc", 0}}, "의사"},
        {{{"나", "np", 0}, {"의", "pd", 1}}, "나의"},
        {{{"회", "nc", 0}, {"의", "nc", 0}}, "회이"},
        {{{"희", "nc", 0}, {"망", "nc", 0}}, "히망"},
        // The final ㅋ before ㄴ or ㅁ nasalises as ㄱ does.
        {{{"부", "nc", 0}, {"엌", "nc", 0}, {"문", "nc", 1}}, "부엉문"},
        {{{"부", "nc", 0}, {"엌", "nc", 0}}, "부억"},
    };
    for (const Case& c : cases) {
        std::string written;
        for (const Syllable& s : c.word)
            written += s.text;
        EXPECT_EQ(Pronounce(c.word), c.pronounced) << written;
    }
}

// Across words: a plain obstruent after an adnominal ㄹ is tensed only at a dependent noun.
TEST_F(PronunciationTest, AnAdnominalLTensesTheDependentNounAfterIt) {
    struct Case {
        const char* text;
        const char* pronounced;
    };
    const Case cases[] = {
        {"갈 곳", "갈 꼳"},
        {"볼 수", "볼 쑤"},
        {"할 때", "할 때"},
        {"오늘 바닥", "오늘 바닥"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Speak(c.text).pronounced, c.pronounced) << c.text;
}

}  // namespace
