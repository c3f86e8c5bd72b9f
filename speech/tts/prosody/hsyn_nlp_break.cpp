// Break-index prediction of a tagged sentence.
#include <cstring>

#include "hsyn_mk_ipd.h"
#include "hsyn_nlp_info.h"
#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_pos_table.h"
#include "hsyn_nlp_word_match.h"

// Working records of the sentence in hand, indexed by word and shared by the functions below.
// GetIPInfo refills them on each call, so two sentences cannot be processed at the same time.
POS_REC Pos[SENTENCE_WORDS];
int feature[20];

namespace {

// Words that are longer than this many words since the last phrase end get a forced one.
constexpr int kLongPhrase = 12;

bool IsPunctuation(int tag) {
    return tag == POS_SYM_COMMA || tag == POS_SYM_PERIOD || tag == POS_SYM_QUEST;
}

// wLen counts two bytes a syllable, although the pronunciation codes take three.
int Syllables(const SENTENCE* s, int w) {
    return s->Word[w].wLen / 2;
}

// The tree's prediction with its left and right context cut at punctuation.
int PredictTree(const POS_REC& p) {
    int* f = feature;
    const int values[10] = {p.Dl2posL, p.Dl2posR, p.Dl1posL, p.Dl1posR, p.DcposL,
                            p.DcposR,  p.Dr1posL, p.Dr1posR, p.Dr2posL, p.Dr2posR};
    std::memcpy(f, values, sizeof values);
    // Punctuation directly before the word hides both left words; punctuation one word further
    // back hides only that one.
    if (IsPunctuation(f[3]))
        f[0] = f[1] = f[2] = f[3] = 0;
    else if (IsPunctuation(f[1]))
        f[0] = f[1] = 0;
    // A word that itself ends in punctuation sees nothing to its right. The tree reads 0 as the
    // last tag of the next word and answers 3 by its first rule.
    if (IsPunctuation(f[5])) {
        f[6] = f[7] = f[8] = f[9] = 0;
    } else if (IsPunctuation(f[7])) {
        f[8] = f[9] = 0;
        // A comma or question mark after the next word looks like a period to the tree.
        f[7] = POS_SYM_PERIOD;
    }
    int ipd = 0;
    mk_ipd(f, &ipd);
    return ipd;
}

// Ends in a syllable with medial ㅣ and no final, then 만.
bool EndsInIMan(const SWORD& word) {
    const int n = word.wLen / 2;
    if (n < 2 || CodeSyllable(word, n - 1) != TextSyllable(g_syllableMan[0], 0))
        return false;
    const unsigned short before = CodeSyllable(word, n - 2);
    return JohabMedial(before) == 29 && JohabFinal(before) == 1;
}

// Copies the neighbours' own tags into the record, so DcposL and DcposR of the whole sentence must
// be filled first. Neighbours outside the sentence read as 0, the same value PredictTree uses for
// a hidden context.
void FillNeighbours(const SENTENCE* s, int w) {
    const int n = s->nNumberOfWords;
    POS_REC& p = Pos[w];
    auto left = [&](int i) { return i >= 0 ? Pos[i].DcposL : 0; };
    auto right = [&](int i) { return i >= 0 ? Pos[i].DcposR : 0; };
    auto at = [&](int i) { return i >= 0 && i < n ? i : -1; };
    p.Dl2posL = static_cast<unsigned char>(left(at(w - 2)));
    p.Dl2posR = static_cast<unsigned char>(right(at(w - 2)));
    p.Dl1posL = static_cast<unsigned char>(left(at(w - 1)));
    p.Dl1posR = static_cast<unsigned char>(right(at(w - 1)));
    p.Dr1posL = static_cast<unsigned char>(left(at(w + 1)));
    p.Dr1posR = static_cast<unsigned char>(right(at(w + 1)));
    p.Dr2posL = static_cast<unsigned char>(left(at(w + 2)));
    p.Dr2posR = static_cast<unsigned char>(right(at(w + 2)));
}

// Turns the provisional classes into 3 or 2 from left to right. A confirmed end makes the next
// word fail its test on the word before, so two provisional words in a row cannot both become
// ends.
void ResolveProvisional(SENTENCE* s) {
    const int n = s->nNumberOfWords;
    POSTAG* pt = s->PT;
    for (int w = 0; w < n; ++w) {
        if (pt[w].BI != BI_TO_CONFIRM && pt[w].BI != BI_AFTER_CONNECTIVE)
            continue;
        // An end needs one word before it and two after it, all three with breaks below 3.
        bool end = w >= 1 && w < n - 2 && pt[w - 1].BI < 3 && pt[w + 1].BI < 3 && pt[w + 2].BI < 3;
        if (end && pt[w].BI == BI_TO_CONFIRM)
            end = !TagBegins(LastTag(pt[w + 1]), "ECS");
        pt[w].BI = end ? 3 : 2;
    }
}

// The first word from `from` to `to` whose last tag passes, or -1.
template <typename Test>
int FirstWord(const SENTENCE* s, int from, int to, Test test) {
    for (int w = from < 0 ? 0 : from; w <= to; ++w)
        if (test(LastTag(s->PT[w])))
            return w;
    return -1;
}

// No intonation phrase grows beyond twelve words: a phrase end at a particle, else at a
// connective ending, else at the twelfth word.
void LimitPhrases(SENTENCE* s) {
    const int n = s->nNumberOfWords;
    int c = 0;
    for (int w = 0; w < n; ++w) {
        if (s->PT[w].BI >= 3) {
            c = 0;
            continue;
        }
        if (++c < kLongPhrase)
            continue;
        // With c at 12 and w at 11 the search starts at word 3, so the new phrase keeps at least
        // four words; the connective search below starts at word 2. The first match wins, not the
        // one nearest to w.
        const int s3 = w - c + c / 3;
        int at = FirstWord(s, s3, w, [](const char* t) { return TagIs(t, "JX"); });
        if (at < 0)
            at = FirstWord(s, s3, w, [](const char* t) { return TagBegins(t, "J"); });
        if (at < 0) {
            const int s4 = w - c + c / 4;
            at = s4 > w ? w : FirstWord(s, s4, w, [](const char* t) { return TagIs(t, "ECS"); });
        }
        if (at < 0)
            at = w;
        s->PT[at].BI = 3;
        // The words after the new end already belong to the next phrase, so they are counted: an
        // end at word 3 with w at 11 leaves c at 8.
        c = w - at;
    }
}

}  // namespace

// Corrects the tree's class by rules applied in order, each seeing what the earlier ones left. The
// answer is 1, 2, 3 or a provisional class for ResolveProvisional. Pos[w] must be complete, and
// the word before already has its predicted break while the following ones do not.
int get_pred_Cboundary(const SENTENCE* s, int w) {
    const int n = s->nNumberOfWords;
    const POSTAG& pt = s->PT[w];
    const SWORD& word = s->Word[w];
    const char* text = pt.WORD;
    int ipd = PredictTree(Pos[w]);
    // A 3 becomes provisional, so the surrounding breaks decide later whether it stands.
    auto promote = [&ipd]() {
        if (ipd == 3)
            ipd = BI_TO_CONFIRM;
    };
    if (Syllables(s, w) == 1 && pt.BI < 3) {
        const bool adverb = TagIs(FirstTag(pt), "A");
        if (CodesEndWith(word, g_syllablesNot) && adverb && ipd == 2)
            ipd = 1;
        else if (adverb && ipd == 1)
            ipd = 2;
        promote();
    }
    const bool phraseEnd = ipd == BI_TO_CONFIRM || ipd == 3;
    if (phraseEnd && EndsWith(text, g_endingSu)) {
        ipd = 2;
    } else if (phraseEnd && EndsWith(text, g_endingYa) && w < n - 1) {
        // Initial 20 with medial 3 or 4 is ㅎ with ㅏ or ㅐ, as in 하다 or 해. The ending and such a
        // verb stay in one phrase.
        const unsigned short next = TextSyllable(s->PT[w + 1].WORD, 0);
        if (JohabInitial(next) == 20 && (JohabMedial(next) == 3 || JohabMedial(next) == 4))
            ipd = 2;
    }
    // This 3 is not provisional at first, but the last rule below still makes it so when the next
    // word has one syllable.
    if (Syllables(s, w) == 1 && CodesEndWith(word, g_syllableMwo) && pt.BI < 3 && (ipd == 1 || ipd == 2) &&
        w < n - 1 && !BeginsWith(s->PT[w + 1].WORD, g_startsAfterMwo))
        ipd = 3;
    if (Syllables(s, w) >= 3 && (ipd == 1 || ipd == 2) && w >= 1 && w < n - 1 && s->PT[w - 1].BI < 3 &&
        s->PT[w + 1].BI < 3) {
        if (TagIs(LastTag(pt), "EF"))
            ipd = BI_TO_CONFIRM;
        else if (CodesEndWith(word, g_connectiveSyllables) || EndsInIMan(word))
            ipd = BI_AFTER_CONNECTIVE;
    }
    if (w < n - 1 && TagIs(FirstTag(s->PT[w + 1]), "ADW") && (ipd == 1 || ipd == 2) && w >= 1 && w <= n - 3 &&
        pt.BI < 3 && s->PT[w + 2].BI < 3)
        ipd = BI_TO_CONFIRM;
    if (w < n - 1 && Syllables(s, w + 1) == 1 && pt.BI < 3) {
        const char* next = FirstTag(s->PT[w + 1]);
        // An adnominal form is tied closely to a bound noun of one syllable: in 갈 수 the break
        // after 갈 goes from 2 to 1.
        if (TagIs(LastTag(pt), "ETM") && (TagIs(next, "NB") || TagIs(next, "NBU")) && ipd == 2)
            ipd = 1;
        promote();
    }
    return ipd;
}

int GetIPInfo(SENTENCE* s) {
    // Must precede the loops below, since the tag numbers are taken from the corrected tags.
    Adjust_POS_Results(s);
    const int n = s->nNumberOfWords;
    POSTAG* pt = s->PT;
    for (int w = 0; w < n; ++w) {
        Pos[w] = POS_REC();
        Pos[w].DcposL = static_cast<unsigned char>(NUM_POS(FirstTag(pt[w])));
        Pos[w].DcposR = static_cast<unsigned char>(NUM_POS(LastTag(pt[w])));
    }
    for (int w = 0; w < n; ++w) {
        FillNeighbours(s, w);
        Pos[w].Cboundary = get_pred_Cboundary(s, w);
        // A two-syllable word of more than three morphemes without a closing symbol keeps the
        // break it came with, as do words that start with a particle or already have a break of 3.
        const bool shortWithEnding =
            Syllables(s, w) == 2 && pt[w].CodeNum > 3 && !TagBegins(LastTag(pt[w]), "SYM_");
        if (pt[w].BI < 3 && !TagBegins(FirstTag(pt[w]), "J") && !shortWithEnding)
            pt[w].BI = static_cast<short>(Pos[w].Cboundary);
        if (std::strlen(pt[w].WORD) > 4 && EndsWith(pt[w].WORD, g_endingWoya) && pt[w].BI == 3)
            pt[w].BI = 2;
    }
    // Has to run before the steps below, which compare breaks with 3 and expect no provisional
    // class.
    ResolveProvisional(s);
    // Keeps the last word from standing alone in a phrase unless a symbol closes the word before
    // it. The last word itself always ends a phrase.
    if (n >= 2 && pt[n - 2].BI == 3 && !TagBegins(LastTag(pt[n - 2]), "SYM_"))
        pt[n - 2].BI = 2;
    if (n >= 1 && pt[n - 1].BI < 3)
        pt[n - 1].BI = 3;
    Adjust_BI_Results(s);
    // Runs after neighbouring ends have been thinned out, so it counts the phrases that remain.
    // Adjust_Except_Pron comes last because one of its rules reads the final break.
    LimitPhrases(s);
    Adjust_Except_Pron(s);
    return 1;
}

int GetIPInfo(TTS_INFO* newtib) {
    return GetIPInfo(newtib->pSentence);
}
