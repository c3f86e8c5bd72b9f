// Unknown-word guessing: a word the dictionary cannot cover gets its beginning as an unknown
// stem of an open class glued to the analysed right part, filtered by the connection table and
// by plausible last syllables; failing that, the whole word as one noun, so that every word
// has a complete analysis.
#include "hsyn_nlp_unknown.h"

#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_morph.h"

namespace {

constexpr int kUnknownLetters = 59;
constexpr int kTakenTags = 119;

// A candidate can carry a guess on its left if it connects on the right and letters remain before
// it.
bool Valid(const Morph& m) {
    return m.wright != -1 && m.left > 0;
}

bool SameGroup(const Morph& a, const Morph& b) {
    return a.env == b.env && a.left == b.left && a.right == b.right && a.wright == b.wright;
}

bool InSet(unsigned char hcode, unsigned char lcode, const EUMJEOLTBL& set) {
    return IsInTbl(hcode, lcode, set.eumjeolset, static_cast<int>(std::strlen(set.eumjeolset) / 2)) != 0;
}

// Tags of the candidates that guesses were linked to, repeats included. PredictUnknown reads them
// to decide how far to go on; tags past the limit are ignored.
struct Taken {
    char tags[kTakenTags];
    int count;
    void Add(char tag) {
        if (count < kTakenTags)
            tags[count++] = tag;
    }
};

}  // namespace

// Compares whole two-byte syllables, so the second byte of one and the first byte of the next
// never match as a pair. size counts syllables, not bytes.
int IsInTbl(unsigned char hcode, unsigned char lcode, const char* set, int size) {
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(set[2 * i]) == hcode &&
            static_cast<unsigned char>(set[2 * i + 1]) == lcode)
            return 1;
    return 0;
}

// openIdx is a position in openClass, and len must be at least 1. Lengths beyond a table share its
// last set: four syllables use yongeonTbl[2] at openIdx 4, but busaTbl[3] at openIdx 7.
int LingFltr(int len, unsigned char hcode, unsigned char lcode, int openIdx) {
    if (InSet(hcode, lcode, notmorphTbl))
        return 0;
    if (openIdx >= 0 && openIdx <= 3)
        return 1;
    if (openIdx == 4 || openIdx == 5)
        return InSet(hcode, lcode, yongeonTbl[(len < 3 ? len : 3) - 1]);
    if (openIdx >= 6 && openIdx <= 8)
        return InSet(hcode, lcode, busaTbl[(len < 5 ? len : 5) - 1]);
    return openIdx == 9 && InSet(hcode, lcode, exclTbl);
}

int UnknownProb(char) {
    return 0;
}

// Relies on the order of the tag values: everything from _XN_ up counts. A hit rules out the
// whole-word guess in PredictUnknown.
int CheckEndings(const char* endings, int num) {
    for (int i = 0; i < num; ++i) {
        const char t = endings[i];
        if (t == _EP_ || t == _PD_ || t == _PA_ || t == _PZ_ || t >= _XN_)
            return 1;
    }
    return 0;
}

int CheckSuffix(const char* endings, int num) {
    for (int i = 0; i < num; ++i)
        if (endings[i] >= _XN_)
            return 1;
    return 0;
}

// Returns the syllable count of the stem, or 0 when it is refused; the codes of the last syllable
// are set only on success. Node numbers advance by six per letter: node 36 in "rolologa" gives 6
// letters, "rololo".
int GetUnknownWord(unsigned char* high_code, unsigned char* low_code, char* unknWord, int leftNode,
                   MAContext* macptr) {
    int n = leftNode / 6;
    if (n > macptr->kimmolen)
        n = macptr->kimmolen;
    if (n > kUnknownLetters)
        n = kUnknownLetters;
    if (n <= 0)
        return 0;
    for (int k = 0; k < n; ++k)
        unknWord[k] = macptr->inputWP[k].lee;
    unknWord[n] = 0;
    char& last = unknWord[n - 1];
    const char next = n < macptr->kimmolen ? macptr->inputWP[n].lee : 0;
    if (whattype(last) == 0)
        return 0;
    // Undoes a vowel contraction that hides the last vowel of the stem: "bwa" cut at node 12
    // leaves "bw", and the following a turns it into "bo". In the same way "gyeo" gives "gi".
    if (last == 'w') {
        if (next != 'a' && next != 'e')
            return 0;
        last = next == 'a' ? 'o' : 'u';
    } else if (last == 'y') {
        if (next != 'e')
            return 0;
        last = 'i';
    }
    char ks[2 * kUnknownLetters + 2];
    if (kimmo2ks(unknWord, ks) == 0)
        return 0;
    const int bytes = static_cast<int>(std::strlen(ks));
    if (bytes < 2 || !IS2BYTECODE(ks[bytes - 2]))
        return 0;
    *high_code = static_cast<unsigned char>(ks[bytes - 2]);
    *low_code = static_cast<unsigned char>(ks[bytes - 1]);
    int syllables = 0;
    for (int i = 0; i < bytes; i += IS2BYTECODE(ks[i]) ? 2 : 1)
        ++syllables;
    return syllables;
}

void PredictUnknown(MAContext* macptr) {
    Morph* pool = macptr->morphP;
    const short E = macptr->endNodeValue;
    while (macptr->morPtr >= 0 && !Valid(pool[macptr->morPtr]))
        --macptr->morPtr;
    Taken taken{{}, 0};
    bool pushed = false;
    char unknown[kUnknownLetters + 1];
    unsigned char high = 0, low = 0;
    // Visits groups of like candidates from the top of the pool down. Guesses are pushed above k,
    // so the groups still to come keep their places.
    for (int k = macptr->morPtr; k >= 0;) {
        int bottom = k;
        while (bottom > 0 && SameGroup(pool[bottom - 1], pool[k]))
            --bottom;
        const int syllables = GetUnknownWord(&high, &low, unknown, pool[k].left, macptr);
        for (int c = 0; c < 10 && syllables > 0; ++c) {
            if (!LingFltr(syllables, high, low, c))
                continue;
            short neighbours[MORPH_NEIGHBOURS];
            int n = 0;
            auto take = [&](int index) {
                if (n < MORPH_NEIGHBOURS - 1) {
                    neighbours[n++] = static_cast<short>(index);
                    taken.Add(pool[index].pos);
                }
            };
            for (int i = k; i >= bottom; --i) {
                if (!TagFollows(openClass[c], pool[i].pos))
                    continue;
                // An _INT_ candidate is not linked itself: the guess takes over its neighbours,
                // and only if the last letter of the stem has whattype 3.
                if (pool[i].pos != _INT_)
                    take(i);
                else if (whattype(unknown[std::strlen(unknown) - 1]) == 3)
                    for (int j = 0; j < MORPH_NEIGHBOURS && pool[i].nidx[j] != -1; ++j)
                        take(pool[i].nidx[j]);
            }
            if (n == 0)
                continue;
            neighbours[n] = -1;
            pushed |= MorPush(MakeMor(0, 'x', 0, pool[k].left, pool[k].wright, neighbours, unknown,
                                      openClass[c], '0', UnknownProb(openClass[c]), nkeys),
                              macptr) >= 0;
        }
        // Once a guess leans on a suffix, the groups further down are left alone.
        if (CheckSuffix(taken.tags, taken.count))
            break;
        for (k = bottom - 1; k >= 0 && !Valid(pool[k]);)
            --k;
    }
    const short endOnly[2] = {0, -1};
    // A count of 0 switches off the loop below, so no whole-word guess is made there when
    // CheckEndings finds one of its tags among those taken.
    int syllables =
        CheckEndings(taken.tags, taken.count) ? 0 : GetUnknownWord(&high, &low, unknown, E, macptr);
    for (int c = 0; c < 10 && syllables > 0; ++c)
        if (TagFollows(openClass[c], _FINAL_) && LingFltr(syllables, high, low, c))
            pushed |= MorPush(MakeMor(0, 'x', 0, E, E, endOnly, unknown, openClass[c], '0',
                                      UnknownProb(openClass[c]), nkeys),
                              macptr) >= 0;
    // The last resort skips the syllable filters, so even letters that form no syllable get a noun
    // that reaches the end of the word.
    if (!pushed) {
        char whole[kUnknownLetters + 1];
        int n = 0;
        for (; n < macptr->kimmolen && n < kUnknownLetters; ++n)
            whole[n] = macptr->inputWP[n].lee;
        whole[n] = 0;
        MorPush(MakeMor(0, 'x', 0, E, E, endOnly, whole, _NC_, '0', 0, nkeys), macptr);
    }
    short wright = -1;
    short connect[MORPH_NEIGHBOURS];
    // The start candidate goes in last, with the links that ConTest collects for it, because
    // CollectIndices expects it on top of the pool.
    ConTest(macptr->morPtr, &wright, connect, 0, _INITI_, macptr);
    MorPush(MakeMor(0, 'x', 0, 0, wright, connect, "", _INITI_, '0', 0, nkeys), macptr);
}
