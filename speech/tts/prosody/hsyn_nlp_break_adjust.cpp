// Corrections after the break indices are predicted: phrase ends that follow each other,
// numerals with their counters and the pronunciation exceptions of a few words.
#include <cstring>

#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_word_match.h"

namespace {

// Johab initial and medial codes the exceptions write.
constexpr char kInitialGG = 3, kInitialDD = 6, kInitialBB = 10, kInitialSS = 12, kInitialJJ = 15,
               kInitialG = 2;
constexpr char kInitialS = 11, kInitialT = 18, kInitialP = 19, kInitialH = 20;
constexpr char kMedialEo = 7;
constexpr char kFinalNone = 1, kFinalD = 8;

// Words with one of these starts get the given initial in their second syllable.
struct SecondOnset {
    WordList starts;
    char initial;
};
const SecondOnset kSecondOnsets[] = {{g_tenseG, kInitialGG}, {g_tenseD, kInitialDD}, {g_tenseB, kInitialBB},
                                     {g_tenseS, kInitialSS}, {g_tenseJ, kInitialJJ}, {g_plainG, kInitialG}};

struct OnsetAfter {
    WordList before;
    char initial;
};
// The new initial of a last syllable, chosen by the written syllable before it.
const OnsetAfter kOnsetsOfEn[] = {
    {g_beforeEnT, kInitialT}, {g_beforeEnS, kInitialS}, {g_beforeEnP, kInitialP}};

// The syllable i of a text as a one-syllable string for the lists.
bool SyllableIn(const char* text, int i, WordList list) {
    // Rebuilds the two text bytes, high byte first, so that the syllable can be looked up like a
    // word. Code 0 never matches.
    const unsigned short code = TextSyllable(text, i);
    const char one[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
    return code != 0 && IsWord(one, list);
}

// Edits the pronunciation codes in place, three bytes a syllable: initial, medial, final. Thus
// codes[1] is the first medial and codes[3] the second initial. The written word only selects the
// rules.
void ExceptPron(const POSTAG& pt, SWORD& word) {
    const int syllables = word.wLen / 2;
    char* codes = word.pcHan3ByteCode;
    if (syllables == 1 && IsWord(pt.WORD, g_syllableMwo) && pt.BI < 3)
        codes[1] = kMedialEo;
    if (syllables >= 2) {
        for (const SecondOnset& rule : kSecondOnsets)
            if (BeginsWith(pt.WORD, rule.starts)) {
                // The first matching list wins. An initial written here is never ㅎ, so the joining
                // rule below leaves this pair alone.
                codes[3] = rule.initial;
                break;
            }
    }
    // Final ㄷ before ㅎ merges into an initial ㅌ: codes 8 and 20 become 1 and 18.
    for (int i = 0; i + 1 < syllables; ++i)
        if (codes[3 * i + 2] == kFinalD && codes[3 * i + 3] == kInitialH) {
            codes[3 * i + 2] = kFinalNone;
            codes[3 * i + 3] = kInitialT;
        }
    // Spelling and pronunciation are counted separately: the syllable before the last is looked up
    // in the text, while the change goes to the last syllable of the codes.
    const int written = static_cast<int>(std::strlen(pt.WORD) / 2);
    if (syllables >= 2 && written >= 2 && EndsWith(pt.WORD, g_endingEn)) {
        for (const OnsetAfter& rule : kOnsetsOfEn)
            if (SyllableIn(pt.WORD, written - 2, rule.before))
                codes[3 * (syllables - 1)] = rule.initial;
    }
}

}  // namespace

void Adjust_BI_Results(SENTENCE* s) {
    const int n = s->nNumberOfWords;
    POSTAG* pt = s->PT;
    // Of two phrase ends in a row one is lowered to 2. With ends at words 2, 3 and 4, all nouns,
    // and none at word 1, word 3 is lowered and word 4 then stays. The last word is left out, so
    // its end remains.
    for (int w = 2; w <= n - 2; ++w) {
        const char* last = LastTag(pt[w]);
        if (pt[w].BI < 3 || pt[w - 1].BI < 3 || TagBegins(last, "SYM"))
            continue;
        if ((TagIs(last, "ECS") || TagIs(last, "EF") || TagIs(last, "JCA")) &&
            !TagBegins(LastTag(pt[w - 1]), "SYM"))
            pt[w - 1].BI = 2;
        else
            pt[w].BI = 2;
    }
    // Runs second so that a numeral lowered to 2 just above is also joined to its counter.
    for (int w = 1; w < n; ++w)
        if (pt[w - 1].BI == 2 && IsWord(pt[w - 1].WORD, g_numerals) && BeginsWith(pt[w].WORD, g_counters))
            pt[w - 1].BI = 1;
}

void Adjust_Except_Pron(SENTENCE* s) {
    for (int w = 0; w < s->nNumberOfWords; ++w)
        ExceptPron(s->PT[w], s->Word[w]);
}
