// The rules of one slot: the vowel rules at a medial (ㄴ insertion and linking into a following
// vowel across a morpheme boundary; ㅢ), and one rule per final consonant by the next initial.
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_pron.h"

namespace {

bool Syllable(const EojeolInfo* e, int i) {
    return i >= 0 && i < e->numreadform && (e->alphcat[i] == 'H' || e->alphcat[i] == 'U');
}

int Tag(const EojeolInfo* e, int i) {
    return e->alphtag[i] - '0';
}

bool InRange(int tag, int low, int high) {
    return tag >= low && tag <= high;
}

// The next initial of a final slot: none (0) at the word's end or before a non-Hangul byte.
unsigned char Next(const EojeolInfo* e, int c) {
    return Syllable(e, c + 1) ? e->readform[c + 1] : 0;
}

// The same five plain initials that TenseOnset changes.
bool Obstruent(unsigned char onset) {
    return onset == ON_G || onset == ON_D || onset == ON_B || onset == ON_S || onset == ON_J;
}

// True at the final of a verb or adjective stem followed by an ending. This separates 신+고, said
// 신꼬, from a noun with a particle, where ㄴ and ㅁ do not tense the next initial.
bool StemEnding(const EojeolInfo* e, int c) {
    const int tag = Tag(e, c);
    return (tag == POS_VB || tag == POS_VJ || tag == POS_VI || tag == POS_VX) && Syllable(e, c + 1) &&
           InRange(Tag(e, c + 1), POS_EC, POS_EF);
}

// The tag alone would not do: two nouns in a row can share it, and their ordinals tell them apart.
bool SameNoun(const EojeolInfo* e, int c) {
    return InRange(Tag(e, c), POS_NC, POS_NN) && Syllable(e, c + 1) && Tag(e, c + 1) == Tag(e, c) &&
           e->ordinal[c + 1] == e->ordinal[c];
}

bool SameMorpheme(const EojeolInfo* e, int c) {
    return Syllable(e, c + 1) && e->ordinal[c + 1] == e->ordinal[c];
}

// Writes the next initial without a check; callers have already found an obstruent there, so a
// syllable does follow.
void Tense(EojeolInfo* e, int c) {
    e->readform[c + 1] = TenseOnset(e->readform[c + 1]);
}

void Set(EojeolInfo* e, int c, unsigned char coda) {
    TranRule9(e, c, coda);
}

// The common shape of most finals: linking onto a silent initial, one final before nasals,
// one before obstruents (with tensing), one before ㅎ, ㄹ and the rest.
struct Simple {
    unsigned char link;       // the final's own sound on the next initial ㅇ (0: keep both)
    unsigned char keep;       // the final kept when linking (fill for a single consonant)
    unsigned char nasal;      // final before ㄴ, ㅁ (0: unchanged)
    unsigned char obstruent;  // final before ㄱ ㄷ ㅂ ㅅ ㅈ, which is tensed
    unsigned char aspirate;   // next initial for ㅎ with the final dropped (0: the final becomes `rest`)
    unsigned char liquid;     // final before ㄹ (0: `rest`)
    unsigned char rest;       // final otherwise (0: unchanged)
};

// The first branch that fits wins. At the word's end N is 0 and falls through to `rest`. The last
// branch leaves out ㅇ, ㄴ and ㅁ, so a 0 in `link` or `nasal` really leaves the final unchanged.
// With the ㅅ rule, 옷이 gives 오시, 옷만 gives 온만, and 옷 alone ends in ㄷ.
void Apply(EojeolInfo* e, int c, const Simple& rule) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG && rule.link != 0) {
        TranRule13(e, c, rule.keep, rule.link);
    } else if ((N == ON_N || N == ON_M) && rule.nasal != 0) {
        Set(e, c, rule.nasal);
    } else if (Obstruent(N)) {
        TranRule23(e, c, rule.obstruent);
    } else if (N == ON_H && rule.aspirate != 0) {
        TranRule13(e, c, CD_FILL, rule.aspirate);
    } else if (N == ON_L && rule.liquid != 0) {
        Set(e, c, rule.liquid);
    } else if (N != ON_NG && N != ON_N && N != ON_M && rule.rest != 0) {
        Set(e, c, rule.rest);
    }
}

// 밖이 → 바끼, 밖만 → 방만.
void Tran_GG(EojeolInfo* e, int c) {
    Apply(e, c, {ON_GG, CD_FILL, CD_NG, CD_G, 0, CD_G, CD_G});
}
// Of a double final the first part stays and the second links, tensed: 넋이 → 넉씨.
void Tran_GS(EojeolInfo* e, int c) {
    Apply(e, c, {ON_SS, CD_G, CD_NG, CD_G, 0, CD_G, CD_G});
}
// Before a vowel 곬이 → 골씨. Elsewhere ㄹ is left and the next initial is not touched, unlike in
// Apply.
void Tran_LS(EojeolInfo* e, int c) {
    if (Next(e, c) == ON_NG)
        TranRule13(e, c, CD_L, ON_SS);
    else
        Set(e, c, CD_L);
}
// 읊어 → 을퍼, but 읊고 → 읍꼬: ㄹ survives only when ㅍ links.
void Tran_LP(EojeolInfo* e, int c) {
    Apply(e, c, {ON_P, CD_L, CD_M, CD_B, 0, CD_B, CD_B});
}
// 값이 → 갑씨, 값만 → 감만.
void Tran_BS(EojeolInfo* e, int c) {
    Apply(e, c, {ON_SS, CD_B, CD_M, CD_B, 0, CD_B, CD_B});
}
// 있어 → 이써, 있다 → 읻따.
void Tran_SS(EojeolInfo* e, int c) {
    Apply(e, c, {ON_SS, CD_FILL, CD_N, CD_D, 0, CD_D, CD_D});
}
// ㅅ with ㅎ gives ㅌ: 못하다 → 모타다.
void Tran_S(EojeolInfo* e, int c) {
    Apply(e, c, {ON_S, CD_FILL, CD_N, CD_D, ON_T, CD_D, CD_D});
}
// 맞아 → 마자, 맞히다 → 마치다.
void Tran_J(EojeolInfo* e, int c) {
    Apply(e, c, {ON_J, CD_FILL, CD_N, CD_D, ON_C, CD_D, CD_D});
}
void Tran_C(EojeolInfo* e, int c) {
    Apply(e, c, {ON_C, CD_FILL, CD_N, CD_D, 0, CD_D, CD_D});
}
// 앞에 → 아페, 앞만 → 암만.
void Tran_P(EojeolInfo* e, int c) {
    Apply(e, c, {ON_P, CD_FILL, CD_M, CD_B, ON_P, CD_B, CD_B});
}
// Before ㄴ or ㅁ the final ㅋ nasalises like ㄱ (부엌문 → 부엉문).
void Tran_K(EojeolInfo* e, int c) {
    Apply(e, c, {ON_K, CD_FILL, CD_NG, CD_G, 0, CD_G, CD_G});
}

// Before ㄹ both sounds change: 독립 → 동닙. `rest` is 0 since ㄱ is already a neutral final.
void Tran_G(EojeolInfo* e, int c) {
    if (Next(e, c) == ON_L)
        TranRule13(e, c, CD_NG, ON_N);
    else
        Apply(e, c, {ON_G, CD_FILL, CD_NG, CD_G, ON_K, 0, 0});
}

// ㅂ before ㄹ changes inside one noun only: 협력 → 혐녁. Across a boundary both stay as they are.
void Tran_B(EojeolInfo* e, int c) {
    if (Next(e, c) == ON_L) {
        if (SameNoun(e, c))
            TranRule13(e, c, CD_M, ON_N);
    } else {
        Apply(e, c, {ON_B, CD_FILL, CD_M, CD_B, ON_P, 0, 0});
    }
}

// Before ㅣ or ㅕ the linked ㅌ becomes ㅊ: 같이 → 가치, 붙여 → 부쳐. The vowel case is handled here, so the
// rule given to Apply has no link.
void Tran_T(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_FILL, e->readform[c + 2] == PK_I || e->readform[c + 2] == PK_YEO ? ON_C : ON_T);
    else
        Apply(e, c, {0, 0, CD_N, CD_D, 0, CD_D, CD_D});
}

void Tran_D(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG) {
        // ㄷ links as it is before other vowels, 믿어 → 미더. Before ㅣ it turns into ㅈ by the tag of
        // what follows, as in the adverb 굳이 → 구지.
        if (e->readform[c + 2] != PK_I) {
            TranRule13(e, c, CD_FILL, ON_D);
        } else {
            const int tag = Tag(e, c + 1);
            if (InRange(tag, POS_PS, POS_EF) || tag == POS_AD || tag == POS_XA || SameNoun(e, c))
                TranRule13(e, c, CD_FILL, ON_J);
        }
    } else if (N == ON_H) {
        // 닫히다, 굳혀: the ㅎ of a passive or causative stem before ㅣ or ㅕ.
        const bool palatal = Tag(e, c + 1) == POS_VB && Syllable(e, c + 1) &&
                             ((e->readform[c + 2] == PK_I && Tag(e, c + 2) == POS_VB) ||
                              (e->readform[c + 2] == PK_YEO && Tag(e, c + 2) >= POS_EC));
        // Without the verb tag the result is plain ㅌ: the noun 맏형 → 마텽.
        TranRule13(e, c, CD_FILL, palatal ? ON_C : ON_T);
    } else if (N != ON_L) {
        Apply(e, c, {0, 0, CD_N, CD_D, 0, 0, 0});
    }
}

// ㄴ and ㄹ merge within one morpheme: 신라 → 실라. After a stem the ending is tensed and ㄴ stays: 신고 →
// 신꼬.
void Tran_N(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_FILL, ON_N);
    else if (Obstruent(N) && N != ON_B && StemEnding(e, c))
        Tense(e, c);
    else if (N == ON_L && SameMorpheme(e, c))
        Set(e, c, CD_L);
}

// 감고 → 감꼬 for the verb; 심리 → 심니 inside one noun.
void Tran_M(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_FILL, ON_M);
    else if (Obstruent(N) && N != ON_B && StemEnding(e, c))
        Tense(e, c);
    else if (N == ON_L && SameNoun(e, c))
        e->readform[c + 1] = ON_N;
}

// The final ㅇ is a sound of its own and does not link; it only turns a following ㄹ into ㄴ: 종로 →
// 종노.
void Tran_NG(EojeolInfo* e, int c) {
    if (Next(e, c) == ON_L && SameNoun(e, c))
        e->readform[c + 1] = ON_N;
}

// 칼날 → 칼랄.
void Tran_L(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_FILL, ON_L);
    else if (N == ON_N)
        e->readform[c + 1] = ON_L;
}

// 앉아 → 안자, 앉히다 → 안치다, 앉고 → 안꼬.
void Tran_NJ(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_N, ON_J);
    else if (N == ON_H)
        TranRule13(e, c, CD_N, ON_C);
    else if (Obstruent(N) && N != ON_B)
        TranRule23(e, c, CD_N);
    else
        Set(e, c, CD_N);
}

// A plain ㄱ, ㄷ or ㅈ after ㅎ is aspirated, ㅅ tensed; 0 for any other initial.
unsigned char Aspirated(unsigned char onset) {
    switch (onset) {
        case ON_G:
            return ON_K;
        case ON_D:
            return ON_T;
        case ON_J:
            return ON_C;
        case ON_S:
            return ON_SS;
        default:
            return 0;
    }
}

// ㄶ and ㅀ: the ㅎ drops before a vowel and aspirates a following plain obstruent.
void AspirateH(EojeolInfo* e, int c, unsigned char kept, unsigned char linked) {
    // 잃어 → 이러, 끓는 → 끌른, 많고 → 만코. In other places, such as the word's end, the final stays here and
    // codaCodaRepr reduces it to ㄴ or ㄹ.
    const unsigned char N = Next(e, c);
    if (N == ON_NG) {
        TranRule13(e, c, CD_FILL, linked);
    } else if (N == ON_N) {
        TranRule13(e, c, kept, kept == CD_L ? ON_L : ON_N);
    } else if (Aspirated(N) != 0) {
        TranRule13(e, c, kept, Aspirated(N));
    }
}

void Tran_NH(EojeolInfo* e, int c) {
    AspirateH(e, c, CD_N, ON_N);
}
void Tran_LH(EojeolInfo* e, int c) {
    AspirateH(e, c, CD_L, ON_L);
}

// 좋아 → 조아, 놓는 → 논는, 좋고 → 조코, 좋소 → 조쏘. Where no branch fits, neutralisation makes the ㅎ a ㄷ.
void Tran_H(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG) {
        Set(e, c, CD_FILL);
    } else if (N == ON_N || N == ON_M) {
        Set(e, c, CD_N);
    } else if (Aspirated(N) != 0) {
        TranRule13(e, c, CD_FILL, Aspirated(N));
    }
}

// The stem ending in ㄱ must be tested before Apply, which would keep ㄱ rather than ㄹ: 읽고 → 일꼬, but
// the noun in 닭과 → 닥꽈. Before ㅎ, 밝히다 → 발키다.
void Tran_LG(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG)
        TranRule13(e, c, CD_L, ON_G);
    else if (N == ON_G && StemEnding(e, c))
        TranRule13(e, c, CD_L, ON_GG);
    else if (N == ON_H)
        TranRule13(e, c, CD_L, ON_K);
    else
        Apply(e, c, {0, 0, CD_NG, CD_G, 0, CD_G, CD_G});
}

void Tran_LM(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG) {
        const int next = Tag(e, c + 1), own = Tag(e, c);
        if ((next < POS_PS && next != POS_VB) || InRange(own, POS_NC, POS_VX) || own == POS_EN)
            TranRule13(e, c, CD_L, ON_M);
    } else if (Obstruent(N) && N != ON_B) {
        // 젊다 → 점따. A noun is left alone here and loses its ㄹ in neutralisation: 삶과 → 삼과.
        if (StemEnding(e, c))
            TranRule23(e, c, CD_M);
    } else {
        Set(e, c, CD_M);
    }
}

void Tran_LB(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    // Tests only the initial and the vowel, ㅂ and ㅏ. Such a syllable keeps ㅂ before an obstruent
    // other than ㅂ, others keep ㄹ: 밟다 → 밥따, 넓다 → 널따.
    const bool balb = c >= 2 && e->readform[c - 2] == ON_B && e->readform[c - 1] == PK_A;
    if (N == ON_NG) {
        TranRule13(e, c, CD_L, ON_B);
    } else if (N == ON_H) {
        TranRule13(e, c, CD_L, ON_P);
    } else if (Obstruent(N) && N != ON_B) {
        if (StemEnding(e, c))
            Tense(e, c);
        Set(e, c, balb ? CD_B : CD_L);
    } else {
        Set(e, c, CD_L);
    }
}

// 핥아 → 할타, 핥네 → 할레, 핥다 → 할따. Before ㅣ the ㅌ becomes ㅊ for the listed tags or inside one noun: 벼훑이
// → 벼훌치.
void Tran_LT(EojeolInfo* e, int c) {
    const unsigned char N = Next(e, c);
    if (N == ON_NG) {
        if (e->readform[c + 2] != PK_I) {
            TranRule13(e, c, CD_L, ON_T);
        } else {
            const int tag = Tag(e, c + 1);
            if (InRange(tag, POS_PS, POS_PC) || tag == POS_XA || SameNoun(e, c))
                TranRule13(e, c, CD_L, ON_C);
        }
    } else if (N == ON_N) {
        TranRule13(e, c, CD_L, ON_L);
    } else {
        if (Obstruent(N) && N != ON_B && StemEnding(e, c))
            Tense(e, c);
        Set(e, c, CD_L);
    }
}

}  // namespace

// Changes a final and the next initial together, for linking, aspiration and assimilation alike.
// With no syllable after it, only the final is written.
void TranRule13(EojeolInfo* curEoj, int curPos, unsigned char toCoda, unsigned char toOnset) {
    curEoj->readform[curPos] = toCoda;
    if (Syllable(curEoj, curPos + 1))
        curEoj->readform[curPos + 1] = toOnset;
}

// Returns 255 when it applied; otherwise 0, with the word unchanged.
int TranRule23(EojeolInfo* curEoj, int curPos, unsigned char toCoda) {
    if (!Obstruent(Next(curEoj, curPos)))
        return 0;
    curEoj->readform[curPos] = toCoda;
    Tense(curEoj, curPos);
    return 255;
}

void TranRule9(EojeolInfo* curEoj, int curPos, unsigned char toCoda) {
    curEoj->readform[curPos] = toCoda;
}

// curPos is a medial: m - 1 is its initial, m - 2 the final before it and m - 3 that syllable's
// medial. In a Hangul word the medials stand at 1, 4, 7, so m < 4 means that no syllable comes
// before.
void PhoneJoint(EojeolInfo* curEoj, int curPos) {
    EojeolInfo* e = curEoj;
    const int m = curPos;
    if (m < 4 || e->readform[m - 1] != ON_NG || !Syllable(e, m - 2) || !Syllable(e, m - 3))
        return;
    const unsigned char P = e->readform[m - 2];
    // Works only where the next morpheme of the path starts; a vowel inside a morpheme is left to
    // the rules for finals.
    if (e->ordinal[m] != e->ordinal[m - 2] + 1)
        return;
    const unsigned char vowel = e->readform[m];
    const bool yVowel =
        vowel == PK_YA || vowel == PK_YEO || vowel == PK_YO || vowel == PK_YU || vowel == PK_YE;
    const bool stop = P == CD_G || P == CD_D || P == CD_B || P == CD_N || P == CD_M || P == CD_L;
    // m >= 7 asks for two syllables before a y-vowel. If 영업+용 is split there, 용 takes ㄴ, and the
    // final pass then turns ㅂ into ㅁ: 영엄뇽.
    if (m >= 7 && yVowel && stop && InRange(Tag(e, m - 2), POS_NC, POS_NN)) {
        e->readform[m - 1] = ON_N;
        return;
    }
    // The final is neutralised before it links: with 옷 and 안 both nouns, ㅅ moves over as ㄷ, giving
    // 오단. Emptying the final keeps the later pass from applying a rule to it.
    if (Tag(e, m) < POS_PS && InRange(Tag(e, m - 2), POS_NC, POS_IT) && P != CD_FILL && P != CD_NG) {
        e->readform[m - 1] = codaOnsetRepr[P & 31];
        e->readform[m - 2] = CD_FILL;
    }
}

// ㅢ becomes ㅣ after a sounded initial, 희망 → 히망, and at the end of a longer word, 주의 → 주이. It stays
// in 의사, and in the particle 의, recognised by its tag and missing final.
void PhoneEU(EojeolInfo* curEoj, int curPos) {
    EojeolInfo* e = curEoj;
    const int m = curPos;
    const bool first = !Syllable(e, m - 2);
    const bool last = !Syllable(e, m + 2);
    const bool particle = Tag(e, m) == POS_PD && e->readform[m + 1] == CD_FILL;
    if (!particle && (e->readform[m - 1] != ON_NG || (last && !first)))
        e->readform[m] = PK_I;
    // The table holds one rule per vowel, so linking for ㅢ has to be called from here.
    PhoneJoint(e, m);
}

// Indexed by Coda: ㄺ (10) gives ㄱ and ㄼ (12) gives ㄹ. Indices that name no final, such as 18
// between ㅁ and ㅂ, give 0.
const unsigned char codaCodaRepr[32] = {0,    CD_FILL, CD_G, CD_G, CD_G, CD_N, CD_N, CD_N, CD_D, CD_L, CD_G,
                                        CD_M, CD_L,    CD_D, CD_D, CD_B, CD_L, CD_M, 0,    CD_B, CD_B, CD_D,
                                        CD_D, CD_NG,   CD_D, CD_D, CD_G, CD_D, CD_B, CD_D, 0,    0};

// The initial a final turns into when PhoneJoint links it. It is not simply the table above as
// initials: ㅆ stays ㅆ, and ㄼ gives ㅂ rather than ㄹ. PhoneJoint does not look up the empty final or
// ㅇ.
const unsigned char codaOnsetRepr[32] = {0,     0,     ON_G, ON_G, ON_G, ON_N, ON_N, ON_N, ON_D, ON_L, ON_G,
                                         ON_M,  ON_B,  ON_S, ON_D, ON_B, ON_H, ON_M, 0,    ON_B, ON_B, ON_D,
                                         ON_SS, ON_NG, ON_D, ON_D, ON_G, ON_D, ON_B, ON_D, 0,    0};

// Indexed by Peak. The null entries are indices that name no vowel, and TranEojeol tests for them.
const PronRule peakfunc[32] = {
    nullptr, nullptr, nullptr,    PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint,
    nullptr, nullptr, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint,
    nullptr, nullptr, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint, PhoneJoint,
    nullptr, nullptr, PhoneJoint, PhoneJoint, PhoneEU,    PhoneJoint, nullptr,    nullptr};

// Indexed by Coda; the entry for the empty final is null. The order must follow the enum, since a
// shifted entry would apply another consonant's rule.
const PronRule codafunc[32] = {nullptr, nullptr, Tran_G,  Tran_GG, Tran_GS, Tran_N,  Tran_NJ, Tran_NH,
                               Tran_D,  Tran_L,  Tran_LG, Tran_LM, Tran_LB, Tran_LS, Tran_LT, Tran_LP,
                               Tran_LH, Tran_M,  nullptr, Tran_B,  Tran_BS, Tran_S,  Tran_SS, Tran_NG,
                               Tran_J,  Tran_C,  Tran_K,  Tran_T,  Tran_P,  Tran_H,  nullptr, nullptr};
