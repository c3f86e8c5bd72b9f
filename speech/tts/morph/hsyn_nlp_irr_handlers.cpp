// The twenty handlers of the irregular conjugations: each writes the alternative letter arcs
// of a restored stem (or of an ending's dropped vowel) into the two spare arc slots after the
// word and looks the restored spans up in a restricted search.
#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_irr.h"
#include "hsyn_nlp_morph.h"

namespace {

// Graph nodes around a letter: its left and right ends, its middle, the left ends of the one and
// two letters before it and the right end of the one after. Letter 2 spans nodes 12 to 18 with its
// middle at 15.
struct Letter {
    short L, R, M, Lm1, Rp1, Lm2;
};

Letter Nodes(int p, const MAContext* m) {
    const InputW* w = m->inputWP;
    Letter n{};
    n.L = w[p].left;
    n.R = w[p].right;
    n.M = static_cast<short>((n.L + n.R) / 2);
    // At the edges of the word the missing neighbour is replaced by the nearest node there is, so
    // no node lies outside the word.
    n.Lm1 = p > 0 ? w[p - 1].left : n.L;
    n.Lm2 = p > 1 ? w[p - 2].left : n.Lm1;
    n.Rp1 = p + 1 < m->kimmolen ? w[p + 1].right : n.R;
    return n;
}

char LetterAt(int p, const MAContext* m) {
    return p >= 0 && p < m->kimmolen ? m->inputWP[p].lee : 0;
}

// Writes arc `slot` (0 = A, 1 = B) and returns its index.
short Arc(int slot, short from, short to, char lee, char start, char end, MAContext* m) {
    // Both slots are reused by each handler, so an arc holds only until the next one is written to
    // the same slot; its search must be finished by then.
    const int index = m->kimmolen + slot;
    m->inputWP[index] = MakeOneWord(from, to, start, end, lee);
    return static_cast<short>(index);
}

void Search(char cat, char irr, short top, short begin, short end, short ini, short fin, char dir,
            MAContext* m) {
    // Searches to the left pass 0 as their lower bound, so a stem can reach back to the word's
    // beginning; those to the right pass the word's end node.
    SubMorA(cat, irr, dir, MakeOneWSM(begin, end, top, static_cast<short>(m->kimmolen), ini, fin, dir), m);
}

// The syllable's vowel as 'e' (어/에 and the like) read in the stem and its ending; `irr_ae` etc.
void EndingVowel(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    short a = Arc(0, n.M, n.R, 'e', 'o', 'o', m);
    Search('e', '0', a, n.M, n.R, n.M, m->endNodeValue, 'R', m);
}

// The letter keeps the first half of its span and `second` takes the other half. For "ke" with
// '_', k lies on 0 to 3 and '_' on 3 to 6, which restores the stem k_ while the written e stays as
// the ending.
void SplitLetter(int p, char second, char cat, char irr, MAContext* m) {
    const Letter n = Nodes(p, m);
    Arc(0, n.L, n.M, LetterAt(p, m), 'o', 'x', m);
    short b = Arc(1, n.M, n.R, second, 'x', 'o', m);
    Search(cat, irr, b, n.L, n.R, 0, n.R, 'L', m);
}

// The new letter covers the whole span of the old one, as B does for the w of "dowa" on nodes 12
// to 18.
void ReplaceLetter(int p, char lee, char start, char irr, char cat, MAContext* m) {
    const Letter n = Nodes(p, m);
    short a = Arc(0, n.L, n.R, lee, start, 'o', m);
    Search(cat, irr, a, n.L, n.R, 0, n.R, 'L', m);
}

// One written vowel is read as the stem's vowel plus the ending's 'e', a half each. Both arcs use
// slot 0, so the ending is searched before the stem's arc overwrites it. The stem window starts
// one letter earlier to take in the letter before the vowel.
void StemBeforeEnding(int p, char lee, MAContext* m) {
    const Letter n = Nodes(p, m);
    EndingVowel(p, m);
    short a = Arc(0, n.L, n.M, lee, 'x', 'o', m);
    Search('p', '0', a, n.Lm1, n.M, 0, n.M, 'L', m);
}

void irr_eu(int p, MAContext* m) {
    SplitLetter(p, '_', 'p', '0', m);
}
void irr_l(int p, MAContext* m) {
    SplitLetter(p, 'L', 'p', '0', m);
}
void irr_s(int p, MAContext* m) {
    SplitLetter(p, 'S', 'p', 's', m);
}
void irr_d(int p, MAContext* m) {
    ReplaceLetter(p, 'D', 'x', 'd', 'p', m);
}
void irr_b(int p, MAContext* m) {
    ReplaceLetter(p, 'B', 'x', 'b', 'p', m);
}
void irr_u(int p, MAContext* m) {
    SplitLetter(p, 'u', 'p', '0', m);
}
// The following vowel is doubled: in "ga" the g becomes g and a within its own span, and the
// written a is left to serve as the ending.
void irr_a_e(int p, MAContext* m) {
    SplitLetter(p, LetterAt(p + 1, m), 'p', '0', m);
}
void irr_ieo(int p, MAContext* m) {
    ReplaceLetter(p, 'i', 'o', '0', 'd', m);
}
// The glide goes back to the vowel it came from: o before a, u before anything else.
void irr_wa_we(int p, MAContext* m) {
    ReplaceLetter(p, LetterAt(p + 1, m) == 'a' ? 'o' : 'u', 'o', '0', 'p', m);
}

// In "buLle" the L becomes l and the second l becomes '_', giving bul_ with the e left as the
// ending.
void irr_leu(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    Arc(0, n.L, n.R, 'l', 'x', 'x', m);
    short b = Arc(1, n.R, n.Rp1, '_', 'x', 'o', m);
    Search('p', 'l', b, n.L, n.Rp1, 0, n.Rp1, 'L', m);
}

// The two letters from p onwards read as one restored letter.
void Merged(int p, char lee, char start, char irr, MAContext* m) {
    const Letter n = Nodes(p, m);
    short a = Arc(0, n.L, n.Rp1, lee, start, 'o', m);
    Search('p', irr, a, n.L, n.Rp1, 0, n.Rp1, 'L', m);
}

// In "il_le" the mark is on '_', which swallows the l after it; il_ remains before the ending e.
void irr_leo(int p, MAContext* m) {
    Merged(p, '_', 'x', 'L', m);
}
// In "haye" the a swallows the y, leaving ha before e.
void irr_yeo(int p, MAContext* m) {
    Merged(p, 'a', 'x', '0', m);
}
// In "onela" the o swallows the n, leaving o before ela.
void irr_neola(int p, MAContext* m) {
    Merged(p, 'o', 'o', '0', m);
}

// The marked g is absorbed by the vowel before it, so "gagel" is read as ga and el. The window
// therefore opens two letters back, at the consonant before that vowel.
void irr_geola(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    short a = Arc(0, n.Lm1, n.R, LetterAt(p - 1, m), 'x', 'o', m);
    Search('p', '0', a, n.Lm2, n.R, 0, n.R, 'L', m);
}

// The marked letter is the vowel, unlike in SplitLetter, so the window begins at the letter before
// it. In "hayaN" the second a gets nodes 18 to 21 and H gets 21 to 24.
void irr_h1(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    Arc(0, n.L, n.M, LetterAt(p, m), 'x', 'x', m);
    short b = Arc(1, n.M, n.R, 'H', 'x', 'o', m);
    Search('p', 'h', b, n.Lm1, n.R, 0, n.R, 'L', m);
}

void irr_h2(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    char vowel = 'e';
    // The nearest vowel before the syllable decides: a or o gives 'a', another vowel 'e'. The
    // search starts at p - 2 to pass over the syllable's own consonant, and glides are skipped
    // because they are in neither list.
    for (int k = p - 2; k >= 0; --k) {
        const char c = LetterAt(k, m);
        if (std::strchr("ao", c) != nullptr) {
            vowel = 'a';
            break;
        }
        if (std::strchr("eu89_i", c) != nullptr)
            break;
    }
    // The six nodes are shared by three letters, two each: stem vowel, H and ending vowel. With
    // the letter on 18 to 24 they lie on 18 to 20, 20 to 22 and 22 to 24.
    const short L4 = static_cast<short>(n.L + 4), L2 = static_cast<short>(n.L + 2);
    short a = Arc(0, L4, n.R, vowel, 'o', 'o', m);
    Search('e', '0', a, L4, n.R, L4, m->endNodeValue, 'R', m);
    Arc(0, n.L, L2, vowel, 'x', 'x', m);
    short b = Arc(1, L2, L4, 'H', 'x', 'o', m);
    Search('p', 'h', b, n.Lm1, L4, 0, L4, 'L', m);
}

void irr_ae(int p, MAContext* m) {
    StemBeforeEnding(p, LetterAt(p, m), m);
}
void irr_hae(int p, MAContext* m) {
    StemBeforeEnding(p, 'a', m);
}
void irr_w8(int p, MAContext* m) {
    StemBeforeEnding(p, 'i', m);
}

// The copula left out after a vowel: the ending from L+1 and the copula "i" before it.
void irr_i(int p, MAContext* m) {
    const Letter n = Nodes(p, m);
    // The copula has no written letter, so it borrows the first node step of the ending's letter:
    // for letter 6 it lies on 36 to 37 and the ending starts at 37.
    const short L1 = static_cast<short>(n.L + 1);
    if (m->smPtr + 1 >= WSM_DEPTH)
        return;
    short a = Arc(0, L1, n.R, LetterAt(p, m), 'o', 'x', m);
    const char endings[] = {_EC_, _EX_, _EF_, _EP_, 0};
    WSMPush(MakeOneWSM(L1, n.R, a, a, L1, m->endNodeValue, 'R'), m);
    do
        LookupWindow(EntryFilter{0, 0, false, endings}, m);
    while (GetNextWordPos('R', m) != 0);
    WSMPop(m);
    // The endings that start at L+1 have been searched by now, before the copula that ends there
    // is entered. It is put in directly, without a dictionary search.
    WSMPush(MakeOneWSM(n.L, L1, a, a, n.L, L1, 'L'), m);
    char info[INFO_ITEMS][INFO_ITEM_SIZE];
    std::memcpy(info[0], jcpInfo, sizeof jcpInfo);
    const int probs[1] = {0};
    PutEntry("i", info, probs, 1, jcphash, m);
    WSMPop(m);
}

}  // namespace

// Indexed by handler number, in the order of the cases in HandlerPatterns.
const IrrHandler irr_func[IRR_HANDLERS] = {irr_eu,  irr_l,   irr_s,     irr_d,     irr_b,  irr_leu, irr_leo,
                                           irr_u,   irr_yeo, irr_geola, irr_neola, irr_h1, irr_h2,  irr_ae,
                                           irr_hae, irr_ieo, irr_wa_we, irr_a_e,   irr_w8, irr_i};

int CatCheck(char category, char cat) {
    switch (category) {
        case 'p':
            return cat == _VB_ || cat == _VJ_ || cat == TagIdx("vi") || cat == _VX_ || cat == _XV_ ||
                   cat == _XJ_;
        case 'e':
            // Relies on the ending tags being numbered in one unbroken run from _EC_ to _EF_.
            return cat >= _EC_ && cat <= _EF_;
        case 'd':
            return CatCheck('p', cat) || cat == _PP_ || cat == _EP_;
        default:
            return 0;
    }
}

// Tries the window at each position that GetNextWordPos finds in direction `dir`, then pops it, so
// the caller's own window is on top again and MorphAn can go on with its loop.
void SubMorA(char cat, char irr, char dir, const WSM& one, MAContext* macptr) {
    if (macptr->smPtr + 1 >= WSM_DEPTH)
        return;  // the stack is full: the window would not be pushed
    WSMPush(one, macptr);
    const EntryFilter filter{cat, irr, false, nullptr};
    do
        LookupWindow(filter, macptr);
    while (GetNextWordPos(dir, macptr) != 0);
    WSMPop(macptr);
}
