// The pronunciation of the words of one sentence: the morpheme and tag of every byte, the
// dictionary's readings, the word-specific ㄴ insertions, the vowel and final-consonant passes,
// neutralisation, and the tensing after an adnominal ㄹ across words.
#include "hsyn_nlp_pron.h"

#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"

namespace {

// Indexed by the five-bit Johab index of an initial, medial or final.
struct Weights {
    unsigned char cho[32], jung[32], jong[32];
};

// 6 a letter of the jamo alphabet: the node units of the word's letter graph.
Weights MakeWeights() {
    Weights w{};
    for (int i = 0; i < 32; ++i) {
        // A jamo spelled with two letters weighs 12, one with an empty spelling 0.
        w.cho[i] = static_cast<unsigned char>(6 * std::strlen(Chos[i]));
        w.jung[i] = static_cast<unsigned char>(6 * std::strlen(Jungs[i]));
        w.jong[i] = static_cast<unsigned char>(6 * std::strlen(Jongs[i]));
    }
    return w;
}

// True for each of a syllable's three bytes, not just its first. The bounds test lets callers ask
// about the byte before the word or after it.
bool IsSyllable(const EojeolInfo* e, int i) {
    return i >= 0 && i < e->numreadform && (e->alphcat[i] == 'H' || e->alphcat[i] == 'U');
}

// A tag is stored as the character '0' plus its POS_ number.
int Tag(const EojeolInfo* e, int i) {
    return e->alphtag[i] - '0';
}

// True where a Hangul syllable (three bytes) starts.
bool SyllableStart(const EojeolInfo* e, int at) {
    // The three bytes of a syllable carry the same category, so a start can be found only by
    // stepping from the front. With two syllables the walk stops at 0 and 3, and a query for 4
    // gives false.
    for (int i = 0; i < e->numreadform;) {
        if (i == at)
            return IsSyllable(e, i);
        i += IsSyllable(e, i) ? 3 : 1;
    }
    return false;
}

// A reading starts where its morpheme's first byte stands; a reading of a morpheme that begins
// with a silent initial starts on that initial, which the morpheme before took.
bool PutReading(EojeolInfo* e, int* j, int k, const Sentence& node, bool afterHangul, MAContext* macptr) {
    // Only morphemes with these tags are looked up. Wherever this function returns false it has
    // changed neither the word nor *j, so PutTags can still place the morpheme by letter weight.
    const int tag = node.pos - '0';
    if (tag != POS_NC && tag != POS_NA && tag != POS_NS && tag != POS_NR && tag != POS_AD && tag != POS_VB &&
        tag != POS_VJ)
        return false;
    char reading[60];
    if (FindRead(reinterpret_cast<const char*>(node.word), node.pos, reading, macptr) == 0)
        return false;
    const int length = static_cast<int>(std::strlen(reading));
    // The jamo of 제뻡: an adverb with exactly this reading is not given it and goes through the
    // rules instead. A reading must also consist of whole syllables, hence the multiple of three.
    static const unsigned char kJebbeop[] = {ON_J, PK_E, CD_FILL, ON_BB, PK_EO, CD_B, 0};
    if (length == 0 || length % 3 != 0 ||
        (tag == POS_AD && std::strcmp(reading, reinterpret_cast<const char*>(kJebbeop)) == 0))
        return false;
    int at = *j;
    // After a morpheme placed by weight, *j may stand one byte past the silent initial. One step
    // back reaches the first byte of that syllable, which the SyllableStart test below requires.
    if (static_cast<unsigned char>(reading[0]) == ON_NG && afterHangul && at > 0)
        --at;
    // The reading replaces bytes in place and cannot lengthen the word: six bytes at position 3 of
    // a six-byte word would end at 9 and are refused.
    if (at + length > e->numreadform || !SyllableStart(e, at))
        return false;
    // A reading that ends without a final is used only where the word's own syllable there has none.
    if (static_cast<unsigned char>(reading[length - 1]) == CD_FILL && e->readform[at + length - 1] != CD_FILL)
        return false;
    // The 'U' category together with the shared ordinal lets TranEojeol find the edges of the
    // reading and leave its inside alone.
    for (int i = 0; i < length; ++i) {
        e->readform[at + i] = static_cast<unsigned char>(reading[i]);
        e->alphcat[at + i] = 'U';
        e->alphtag[at + i] = static_cast<unsigned char>(node.pos);
        e->ordinal[at + i] = static_cast<unsigned char>(k);
    }
    *j = at + length;
    return true;
}

}  // namespace

// Running sums: alphnod[i + 1] is the weight of the letters up to and including byte i. Three jamo
// of one letter each give 6, 12, 18. PutTags compares these sums with the end nodes of the
// morphemes, so this has to run first, while Hangul bytes are still marked 'H'.
void PutAlphNode(EojeolInfo* eojeolPtr) {
    static const Weights weights = MakeWeights();
    EojeolInfo* e = eojeolPtr;
    e->alphnod[0] = 0;
    for (int i = 0, slot = 0; i < e->numreadform && i + 1 < EOJEOL_BYTES; ++i) {
        // A byte that is not Hangul starts the sum and the slot count again; PutTags sets
        // `reached` back to 0 at such morphemes to match.
        if (e->alphcat[i] != 'H') {
            e->alphnod[i + 1] = 0;
            slot = 0;
            continue;
        }
        const unsigned char* table = slot == 0 ? weights.cho : slot == 1 ? weights.jung : weights.jong;
        e->alphnod[i + 1] = static_cast<short>(e->alphnod[i] + table[e->readform[i] & 31]);
        slot = (slot + 1) % 3;
    }
}

// Walks the path from left to right with a byte cursor j. A morpheme claims its bytes in one of
// three ways: by its text length if its tag is below POS_NC, by a dictionary reading, or by letter
// weight up to its end node.
void PutTags(EojeolInfo* eojeolPtr, const int* path, int pathlen, MAContext* macptr) {
    EojeolInfo* e = eojeolPtr;
    const int n = e->numreadform;
    for (int i = 0; i < EOJEOL_BYTES; ++i) {
        e->ordinal[i] = 255;
        if (i >= n)
            e->alphtag[i] = static_cast<unsigned char>(_FINAL_);
    }
    // Bytes that no morpheme claims stay common noun with ordinal 255.
    for (int i = 0; i < n; ++i)
        e->alphtag[i] = static_cast<unsigned char>(_NC_);
    int j = 0, reached = 0;
    bool afterHangul = false;
    // 255 marks a byte without a morpheme, so no morpheme may get that number.
    for (int k = 0; k < pathlen && k < 255; ++k) {
        const Sentence& node = macptr->senP[path[k]];
        const int tag = node.pos - '0';
        if (tag < POS_NC) {
            const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(node.word)));
            for (int i = j; i < j + length && i < n; ++i) {
                e->alphtag[i] = static_cast<unsigned char>(node.pos);
                e->ordinal[i] = static_cast<unsigned char>(k);
            }
            j += length;
            reached = 0;
            afterHangul = false;
            continue;
        }
        // The inner segments of a pre-analysed split carry no end node: their letters tell it.
        const int end =
            node.morph_end >= 0
                ? node.morph_end
                : reached + 6 * static_cast<int>(std::strlen(reinterpret_cast<const char*>(node.word)));
        // Kept for a following segment without an end node: after an end of 36, a word of four
        // letters ends at 36 + 6 * 4 = 60.
        reached = end;
        if (PutReading(e, &j, k, node, afterHangul, macptr)) {
            afterHangul = false;
            continue;
        }
        // alphnod[j + 1] is the weight after byte j, so the loop stops before the first jamo that
        // would pass the end. A jamo of weight 0 on the boundary is still taken here, which the
        // last loop puts right for a silent initial.
        for (; j < n && e->alphcat[j] == 'H' && e->alphnod[j + 1] <= end; ++j) {
            e->alphtag[j] = static_cast<unsigned char>(node.pos);
            e->ordinal[j] = static_cast<unsigned char>(k);
        }
        afterHangul = true;
    }
    // A silent initial belongs to the morpheme of its vowel.
    for (int i = 0; i < n;) {
        if (!IsSyllable(e, i)) {
            ++i;
            continue;
        }
        // In 학교+이 the ㅇ may have gone to 학교 while ㅣ belongs to 이; both end up with the ordinal and
        // tag of 이. PhoneJoint and the rules for finals rely on this when they look at the next
        // syllable's tag and ordinal.
        if (e->readform[i] == ON_NG && e->ordinal[i] != e->ordinal[i + 1]) {
            e->ordinal[i] = e->ordinal[i + 1];
            e->alphtag[i] = e->alphtag[i + 1];
        }
        i += 3;
    }
    e->ordinal[n] = e->ordinal[n + 1] = 255;
}

// Puts ㄴ in place of a silent initial in a few fixed syllables. It runs before TranEojeol so that
// the final-consonant pass meets the new ㄴ: 십육 gets ㄴ here, then Tran_B turns ㅂ into ㅁ, giving 심뉵.
void PreTranEojeol(EojeolInfo* currEoj) {
    EojeolInfo* e = currEoj;
    unsigned char* r = e->readform;
    int syllable = 0;
    for (int i = 0; i < e->numreadform; ++syllable) {
        if (!IsSyllable(e, i)) {
            ++i;
            continue;
        }
        const bool hangulBefore = IsSyllable(e, i - 1);
        const unsigned char P = hangulBefore ? r[i - 1] : 0;
        const bool sonorant = P == CD_N || P == CD_L || P == CD_M || P == CD_NG;
        const unsigned char* next = IsSyllable(e, i + 3) ? r + i + 3 : nullptr;
        if (i > 0 && r[i] == ON_NG) {
            if (hangulBefore && P != CD_FILL && r[i + 1] == PK_YU && r[i + 2] == CD_G)
                r[i] = ON_N;  // 육
            if (sonorant && r[i + 1] == PK_YU && r[i + 2] == CD_L)
                r[i] = ON_N;  // 율
            // The count starts at 0, so 역 must be at least the third syllable: 서울역 takes ㄴ, which
            // Tran_L then turns into ㄹ, giving 서울력.
            if (sonorant && syllable >= 2 && r[i + 1] == PK_YEO && r[i + 2] == CD_G)
                r[i] = ON_N;  // 역
            // Patterns over two syllables, the first without a final: 요구 and 요금, 여섯 and 여덟, 유리.
            if (sonorant && next != nullptr && r[i + 2] == CD_FILL) {
                const bool yo =
                    r[i + 1] == PK_YO && next[0] == ON_G &&
                    ((next[1] == PK_U && next[2] == CD_FILL) || (next[1] == PK_EU && next[2] == CD_M));
                const bool yeo =
                    r[i + 1] == PK_YEO && ((next[0] == ON_S && next[1] == PK_EO && next[2] == CD_S) ||
                                           (next[0] == ON_D && next[1] == PK_EO && next[2] == CD_LB));
                const bool yu = r[i + 1] == PK_YU && next[0] == ON_L && next[1] == PK_I && next[2] == CD_FILL;
                if (yo || yeo || yu)
                    r[i] = ON_N;
            }
        }
        i += 3;
    }
}

// Three passes whose order matters. The vowel pass may empty a final or insert ㄴ, and the
// final-consonant pass must see that result. Neutralisation comes last because the rules need the
// written finals: ㅅ and ㄷ link differently to a vowel but neutralise to the same sound.
void TranEojeol(EojeolInfo* currEoj) {
    EojeolInfo* e = currEoj;
    // Vowel pass; a reading takes it on its first syllable only, after a Hangul byte.
    for (int i = 0; i < e->numreadform;) {
        if (!IsSyllable(e, i)) {
            ++i;
            continue;
        }
        const bool reading = e->alphcat[i] == 'U';
        const bool first =
            reading && (i == 0 || e->alphcat[i - 1] != 'U' || e->ordinal[i - 1] != e->ordinal[i]);
        if ((!reading || (first && i > 0 && IsSyllable(e, i - 1))) &&
            peakfunc[e->readform[i + 1] & 31] != nullptr)
            peakfunc[e->readform[i + 1] & 31](e, i + 1);
        i += 3;
    }
    // Final-consonant pass; a reading takes it on its last syllable only, before a Hangul syllable.
    for (int i = 0; i < e->numreadform;) {
        if (!IsSyllable(e, i)) {
            ++i;
            continue;
        }
        const int c = i + 2;
        const bool reading = e->alphcat[i] == 'U';
        const bool last = reading && (e->alphcat[i + 3] != 'U' || e->ordinal[i + 3] != e->ordinal[i]);
        if (e->readform[c] != CD_FILL && (!reading || (last && IsSyllable(e, i + 3))) &&
            codafunc[e->readform[c] & 31] != nullptr)
            codafunc[e->readform[c] & 31](e, c);
        i += 3;
    }
    // Covers readings and the finals that no rule touched, so a syllable ends in ㄱ, ㄴ, ㄷ, ㄹ, ㅁ, ㅂ,
    // ㅇ or no final.
    for (int i = 0; i < e->numreadform;) {
        if (!IsSyllable(e, i)) {
            ++i;
            continue;
        }
        e->readform[i + 2] = codaCodaRepr[e->readform[i + 2] & 31];
        i += 3;
    }
}

// Tensing twice does no harm: ㄱ becomes ㄲ, and ㄲ is returned as it is.
unsigned char TenseOnset(unsigned char onset) {
    switch (onset) {
        case ON_G:
            return ON_GG;
        case ON_D:
            return ON_DD;
        case ON_B:
            return ON_BB;
        case ON_S:
            return ON_SS;
        case ON_J:
            return ON_JJ;
        default:
            return onset;
    }
}

// 할 수 becomes 할 쑤: an adnominal ending in ㄹ before a dependent noun. The SyllableStart test
// rejects a word that ends in another character: in "할." the byte at last - 2 is the vowel.
void TranRule27(EojeolInfo* currEj, EojeolInfo* nextEj) {
    const int last = currEj->numreadform - 1;
    if (last < 2 || !IsSyllable(nextEj, 0) || !IsSyllable(currEj, last - 2) ||
        !SyllableStart(currEj, last - 2))
        return;
    if (currEj->readform[last] == CD_L && Tag(currEj, last) == POS_ED && Tag(nextEj, 0) == POS_ND)
        nextEj->readform[0] = TenseOnset(nextEj->readform[0]);
}

void ReadTran(const int* path, const int* begpath, const int* endpath, EojeolInfo* eojeolinfos, int wordnum,
              int pathlen, MAContext* macptr) {
    for (int w = 0; w < wordnum; ++w) {
        EojeolInfo* e = &eojeolinfos[w];
        // A word without a valid stretch of the path keeps its written form.
        if (begpath[w] < 0 || endpath[w] >= pathlen || begpath[w] > endpath[w])
            continue;
        PutAlphNode(e);
        // endpath is inclusive, hence the + 1. Ordinals start again from 0 in each word.
        PutTags(e, path + begpath[w], endpath[w] - begpath[w] + 1, macptr);
        PreTranEojeol(e);
        TranEojeol(e);
    }
    // A separate loop, because the rule reads the next word's tags, which PutTags must have set
    // already.
    for (int w = 0; w + 1 < wordnum; ++w)
        TranRule27(&eojeolinfos[w], &eojeolinfos[w + 1]);
}
