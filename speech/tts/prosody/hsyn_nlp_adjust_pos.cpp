// Tag and pause corrections of a tagged sentence before its phrasing.
#include <cstring>
#include <initializer_list>

#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_word_match.h"

namespace {

// Copies at most size - 1 bytes and then writes the terminator, so a longer text is cut to fit the
// field. size has to be at least 1, because size - 1 would wrap round at 0.
void CopyCut(char* out, const char* in, size_t size) {
    const size_t n = strnlen(in, size - 1);
    std::memmove(out, in, n);
    out[n] = 0;
}

// A phrase end after the word; a word whose text or tag list is full keeps its fields.
void InsertComma(POSTAG& pt) {
    // The break is set even when there is no room for the tag or the comma. GetIPInfo later
    // overwrites only breaks below 3, so this phrase end outlives the prediction.
    pt.BI = 3;
    if (pt.CodeNum < WORD_MORPHEMES) {
        CopyCut(pt.Code_A[pt.CodeNum], "SYM_COMMA", sizeof pt.Code_A[0]);
        pt.CodeNum++;
    }
    const size_t length = std::strlen(pt.WORD);
    // Needs room for two bytes, the comma and the new terminator.
    if (length + 1 < sizeof pt.WORD) {
        pt.WORD[length] = ',';
        pt.WORD[length + 1] = 0;
    }
}

// The word analysed anew: tags[i] with the morpheme text texts[i] (the word itself when null).
void Reanalyse(POSTAG& pt, std::initializer_list<const char*> tags, WordList texts = nullptr) {
    // CodeNum doubles as the write index, so the old morphemes are overwritten from the front. A
    // texts list must hold at least as many entries as there are tags; pt.WORD itself is left
    // unchanged.
    pt.CodeNum = 0;
    for (const char* tag : tags) {
        CopyCut(pt.Code_A[pt.CodeNum], tag, sizeof pt.Code_A[0]);
        CopyCut(pt.Code_W[pt.CodeNum], texts ? texts[pt.CodeNum] : pt.WORD, sizeof pt.Code_W[0]);
        pt.CodeNum++;
    }
}

// Changes the tag alone; the morpheme's text and the count stay. A word without morphemes is left
// as it is.
void SetLastTag(POSTAG& pt, const char* tag) {
    if (pt.CodeNum > 0)
        CopyCut(pt.Code_A[pt.CodeNum - 1], tag, sizeof pt.Code_A[0]);
}

// Whether a phrase end belongs after the word. Apart from the listing words, which count by
// themselves, each word list counts only after certain last tags of the word before; the together
// words also need a following word whose last tag does not begin with E.
bool OpensClause(const POSTAG& before, const POSTAG& word, const POSTAG& after) {
    const char* p = LastTag(before);
    const char* text = word.WORD;
    if (IsWord(text, g_listingWords))
        return true;
    if ((TagIs(p, "ETM") || TagIs(p, "JX")) && IsWord(text, g_clauseNouns))
        return true;
    if (TagIs(p, "ETM") && IsWord(text, g_nounsAfterAdnominal))
        return true;
    if (TagIs(p, "JCM") && IsWord(text, g_casesAfterGenitive))
        return true;
    if ((TagIs(p, "JCJ") || TagIs(p, "JCA")) && !TagBegins(LastTag(after), "E") &&
        IsWord(text, g_togetherWords))
        return true;
    return (TagBegins(p, "N") || TagBegins(p, "S")) && IsWord(text, g_wordsAfterNoun);
}

void InsertCommas(SENTENCE* s) {
    const int n = s->nNumberOfWords;
    // The word needs one word before it and two after it, so a sentence of fewer than four words
    // gets no comma. A comma raises BI to 3 at once, which blocks the next word: after one at word
    // 1, word 3 is the earliest that can get another.
    for (int w = 1; w <= n - 3; ++w) {
        POSTAG* pt = s->PT;
        if (pt[w - 1].BI < 3 && pt[w].BI < 3 && pt[w + 1].BI < 3 && OpensClause(pt[w - 1], pt[w], pt[w + 1]))
            InsertComma(pt[w]);
    }
}

// Replaces the whole analysis of words found in the fixed lists; the first list that matches
// decides and other words keep the tagger's result.
void FixAnalysis(POSTAG& pt) {
    const char* text = pt.WORD;
    if (IsWord(text, g_fixedNouns)) {
        Reanalyse(pt, {"NC"});
    } else if (IsWord(text, g_fixedPronouns)) {
        Reanalyse(pt, {"NPP"});
    } else if (IsWord(text, g_fixedAdverbs)) {
        Reanalyse(pt, {"A"});
    } else if (IsWord(text, g_fixedVerbForms)) {
        // Splits the form after its first two-byte syllable: that syllable becomes the PV morpheme
        // and the rest the ETM morpheme. The pieces need to live only until Reanalyse has copied
        // them.
        const char first[3] = {text[0], text[1], 0};
        const char* const parts[] = {first, text + 2};
        Reanalyse(pt, {"PV", "ETM"}, parts);
    } else if (IsWord(text, g_fixedBoundNoun)) {
        // A length below 6 bytes allows two syllables and at most one single-byte mark, so longer
        // words with the same start are left alone.
        Reanalyse(pt, {"NB", "JCS"}, g_morphemesBoundNoun);
    } else if (BeginsWith(text, g_fixedBoundStart) && std::strlen(text) < 6) {
        Reanalyse(pt, {"NB", "ECS"}, g_morphemesBoundStart);
    } else if (IsWord(text, g_fixedPlural)) {
        Reanalyse(pt, {"NPP", "SUFFIX", "JX"}, g_morphemesPlural);
    } else if (IsWord(text, g_fixedDeterminer)) {
        Reanalyse(pt, {"M"});
    }
}

// Whether the syllable before the word's last one has no final consonant.
bool OpenBeforeLast(const char* text) {
    // Two bytes make a syllable: a text of 6 bytes has 3, and index 1 is the one tested. The
    // caller's minimum of 4 bytes keeps the index from going negative.
    const int syllables = static_cast<int>(std::strlen(text) / 2);
    const unsigned short code = TextSyllable(text, syllables - 2);
    return code != 0 && JohabFinal(code) == 1;
}

// The last-tag corrections in their order; the first that applies ends the word's turn.
void FixLastTag(POSTAG& pt) {
    if (pt.CodeNum == 0)
        return;
    const char* text = pt.WORD;
    const size_t L = std::strlen(text);
    // T is the tag before any correction. Each branch tests it before writing, and no later branch
    // runs after a change.
    const char* T = LastTag(pt);
    if (L > 5 && EndsWith(text, g_adverbialEndings)) {
        SetLastTag(pt, "JCA");
    } else if (L > 3 && EndsWith(text, g_endingEn)) {
        // The excepted word keeps its tag, and it also ends its turn here, so the rules below do
        // not see it.
        if (!IsWord(text, g_wordUn))
            SetLastTag(pt, "JCA");
    } else if (L >= 6 && (EndsWith(text, g_connectiveEndings) || EndsWith(text, g_connectiveLastThree))) {
        if (!IsWord(text, g_wordReport))
            SetLastTag(pt, "ECS");
    } else if (L > 3 && EndsWith(text, g_endingGe) && TagIs(T, "NC")) {
        SetLastTag(pt, "JCS");
    } else if (L > 1 && EndsWith(text, g_nounSyllables) && TagIs(T, "JX")) {
        // Without a final consonant in the syllable before, the last syllable is counted as part
        // of a noun instead of a particle.
        SetLastTag(pt, "NC");
    } else if (L >= 4 &&
               ((EndsWith(text, g_endingI) && TagIs(T, "JCS")) ||
                (EndsWith(text, g_endingEun) && TagIs(T, "JX"))) &&
               OpenBeforeLast(text)) {
        SetLastTag(pt, "NC");
    } else if (L >= 6 && EndsWith(text, g_endingRaneun) && TagIs(T, "ECS")) {
        // Every remaining ECS word of 6 bytes or more that does not start with AUXV stops here,
        // even if neither ending matches, so the noun endings further down cannot retag it.
        SetLastTag(pt, "ETM");
    } else if (L >= 6 && TagIs(T, "ECS") && !TagIs(FirstTag(pt), "AUXV")) {
        if (EndsWith(text, g_adverbEndings))
            Reanalyse(pt, {"A"});
        else if (EndsWith(text, g_endingUi))
            SetLastTag(pt, "JCM");
    } else if (L >= 6 && EndsWith(text, g_endingsNa) && TagIs(T, "JX")) {
        SetLastTag(pt, "JCJ");
    } else if (L >= 6 && EndsWith(text, g_endingDeulEun) && TagIs(T, "ETM")) {
        SetLastTag(pt, "JX");
    } else if (L >= 6 && EndsWith(text, g_topicLastThree) && TagIs(T, "ETM")) {
        // At least three morphemes are required, so the index of the last but one is valid. The
        // whole word then collapses into a single adverb.
        SetLastTag(pt, "JX");
    } else if (L >= 8 && pt.CodeNum >= 3 && EndsWith(text, g_endingGedo) && TagIs(T, "JX") &&
               TagIs(pt.Code_A[pt.CodeNum - 2], "xa")) {
        Reanalyse(pt, {"A"});
    } else if (L > 3 && EndsWith(text, g_nounEndings)) {
        SetLastTag(pt, "NC");
    } else if (!EndsWith(text, g_endingNyeon) && TagIs(T, "NBU")) {
        SetLastTag(pt, "NC");
    }
}

}  // namespace

void Adjust_POS_Results(SENTENCE* sentence) {
    const int n = sentence->nNumberOfWords;
    // Commas come first because their conditions read the tagger's own tags, which the following
    // passes rewrite. FixLastTag in turn works on the tags that FixAnalysis has left.
    InsertCommas(sentence);
    for (int w = 0; w < n; ++w)
        FixAnalysis(sentence->PT[w]);
    for (int w = 0; w < n; ++w)
        FixLastTag(sentence->PT[w]);
    // The first and last words are excluded. Only the first tag changes, which in a word of one
    // morpheme is also its last.
    for (int w = 1; w <= n - 2; ++w)
        if (BeginsWith(sentence->PT[w].WORD, g_nounStarts) && sentence->PT[w].CodeNum > 0)
            CopyCut(sentence->PT[w].Code_A[0], "NC", sizeof sentence->PT[w].Code_A[0]);
}
