/*
 * Picks the duration of a phone's right half, and its deviation, by walking a fixed decision tree
 * over the feature vector. RDurCART splits on D[1] into three subtrees; these ask whether other
 * features lie in given sets and end in a constant leaf, which RDurCART copies to its two outputs.
 * The nodes only read the vector and keep no state, so equal vectors give equal leaves. The first
 * matching test returns, so moving one test above another can change the leaf of a vector that
 * matches both.
 */
#include "hsyn_cart_sets.h"
#include "hsyn_pit_dur_cart.h"

namespace {

struct Leaf {
    unsigned char value, dev;
};

// Node sets that the tree names on more than one path.
bool ShortCodaNext(int d4) {
    return In(d4, {3, 5, 6, 20, 22, 28, 30, 31, 41, 42}, {{10, 14}, {44, 46}});
}
bool OpenNext(int d4) {
    return In(d4, {0, 6, 20, 23, 34}, {{29, 32}});
}
bool VowelNext(int d4) {
    return In(d4, {25, 26, 28, 33, 35, 36});
}

// Sorts by D[4] and returns the caller's leaf when neither set holds it. The two sets share no
// value, so their order does not matter.
Leaf AfterOnset(const unsigned char* D, Leaf otherwise) {
    if (OpenNext(D[4]))
        return {25, 9};
    if (VowelNext(D[4]))
        return {37, 11};
    return otherwise;
}

// Reached with D[3] of 1, 3, 4, 5, 14 or 28. D[4] is asked first, so D[3] of 3 gives 9, 4 only
// when D[4] is outside that set; with D[4] of 10 and D[0] of 1 the leaf is 9, 5.
Leaf PlosiveOrNasal(const unsigned char* D) {
    if (ShortCodaNext(D[4]))
        return D[0] <= 1 ? Leaf{9, 5} : Leaf{13, 7};
    if (D[3] == 3)
        return {9, 4};
    return In(D[2], {1, 18, 19, 24, 25, 37, 42, 43}, {{7, 15}}) ? Leaf{11, 5} : Leaf{15, 6};
}

// InsideWord has used up the other values of D[2] by now: here it is 1, 5, 20 to 43 or above 47.
Leaf InsideWordOthers(const unsigned char* D) {
    if (In(D[4], {0, 2, 6, 9, 19, 25}, {{15, 17}, {31, 33}})) {
        if (In(D[3], {7, 27, 30, 35}, {{18, 20}, {22, 24}}))
            return D[0] == 0 ? Leaf{30, 9} : Leaf{39, 12};
        return D[16] == 1 ? Leaf{64, 11} : Leaf{45, 12};
    }
    if (In(D[3], {7, 19, 20, 22, 24, 25, 30, 41})) {
        if (In(D[4], {4, 8, 20, 22, 24, 30, 38, 39}))
            return {25, 8};
        if (In(D[2], {1, 5, 20, 24, 31, 35}, {{38, 40}}))
            return {28, 9};
        return In(D[4], {3, 5, 34}, {{10, 14}, {40, 42}}) ? Leaf{37, 12} : Leaf{31, 9};
    }
    if (In(D[16], {0, 1, 23}))
        return In(D[2], {1, 5, 21, 25, 38, 39, 42}) ? Leaf{39, 9} : Leaf{53, 13};
    if (D[0] > 1)
        return {41, 13};
    if (In(D[4], {7, 8, 12, 14, 18, 20, 24, 28, 30, 36, 38, 41, 42}))
        return {30, 9};
    return In(D[2], {1, 5, 21, 24, 28, 35}, {{38, 43}}) ? Leaf{32, 10} : Leaf{38, 10};
}

Leaf InsideWord(const unsigned char* D) {
    if (In(D[3], {1, 4, 5, 14, 28, 3}))
        return PlosiveOrNasal(D);
    if (In(D[3], {8, 9, 26, 29})) {
        if (In(D[2], {0, 1, 8, 19, 44}, {{4, 6}, {11, 17}}))
            return In(D[4], {5, 10, 12, 13, 19, 20, 31}, {{1, 3}, {15, 17}, {40, 42}}) ? Leaf{15, 6}
                                                                                       : Leaf{19, 9};
        if (In(D[2], {7, 9, 10, 18, 46, 47}))
            return {12, 6};
        if (In(D[4], {5, 6, 8, 9, 14, 16, 17, 21, 25, 27, 33, 35, 36, 38, 40}, {{0, 3}}))
            return D[0] == 0 ? Leaf{24, 8} : Leaf{32, 11};
        return D[7] == 87 ? Leaf{15, 6} : Leaf{21, 8};
    }
    if (In(D[2], {0, 6, 8, 9, 15}, {{2, 4}, {17, 19}})) {
        // The condition covers both sets of AfterOnset, so the empty leaf passed as its fallback,
        // 0 and 0, cannot come back from here.
        if (OpenNext(D[4]) || VowelNext(D[4]))
            return AfterOnset(D, {});
        if (In(D[3], {7, 22, 24, 27}, {{33, 35}}))
            return D[17] == 0 ? Leaf{38, 12} : Leaf{20, 7};
        return {25, 8};
    }
    if (In(D[2], {7, 16, 44}, {{10, 13}}))
        return AfterOnset(D, {20, 8});
    if (In(D[2], {14}, {{45, 47}}))
        return AfterOnset(D, {16, 8});
    return InsideWordOthers(D);
}

Leaf BeforePause(const unsigned char* D) {
    // D[15] changes only the deviation here; the duration is 127 either way.
    if (In(D[3], {}, {{41, 43}}))
        return In(D[15], {23}, {{0, 7}}) ? Leaf{127, 24} : Leaf{127, 19};
    if (In(D[2], {2, 16, 19, 21, 25, 27, 28, 30, 31, 46}))
        return In(D[3], {8, 20, 23, 25, 28, 35}) ? Leaf{56, 7} : Leaf{72, 16};
    return In(D[3], {21, 22, 26, 31, 32, 34}) ? Leaf{82, 16} : Leaf{72, 14};
}

Leaf LongVowelPhraseEnd(const unsigned char* D) {
    if (In(D[4], {7, 10, 12, 18, 19, 31, 35}, {{14, 16}})) {
        if (In(D[16], {11, 13, 15, 16, 19, 20}))
            return In(D[5], {2, 3, 11, 14}) ? Leaf{127, 51} : Leaf{77, 45};
        return {66, 41};
    }
    if (In(D[7], {65, 73, 87}))
        return {76, 38};
    if (In(D[13], {}, {{2, 5}})) {
        if (In(D[5], {2, 11, 13, 16, 17}, {{7, 9}}))
            return {110, 42};
        return In(D[16], {6, 9, 12, 13, 15, 17, 18, 23}) ? Leaf{110, 45} : Leaf{85, 45};
    }
    return In(D[5], {5, 7, 10, 12, 13, 17, 19, 20}) ? Leaf{60, 37} : Leaf{87, 47};
}

// D[16] is asked before D[6], so LongVowelPhraseEnd is not reached with D[16] of 2 to 5 or 21.
// With D[16] of 3, D[2] of 30 gives 52, 24, but a D[4] of 35 overrides it with 39, 24.
Leaf PhraseEndVowel(const unsigned char* D) {
    const bool narrowNext = In(D[4], {7, 14, 18, 32, 35});
    const bool openBefore = In(D[2], {1, 5, 38}, {{22, 26}, {28, 33}});
    if (In(D[16], {2, 3})) {
        if (narrowNext)
            return {39, 24};
        return openBefore ? Leaf{52, 24} : Leaf{46, 24};
    }
    if (In(D[16], {4, 5, 21})) {
        if (narrowNext)
            return {39, 24};
        if (!openBefore)
            return {46, 24};
        if (In(D[7], {65, 72, 73}))
            return {60, 22};
        return In(D[4], {1, 2, 6, 17, 21, 24, 26, 27, 29, 33}) ? Leaf{82, 41} : Leaf{63, 36};
    }
    if (In(D[6], {38, 50, 59, 60}, {{42, 44}}))
        return LongVowelPhraseEnd(D);
    if (In(D[4], {7, 10, 12, 18, 19, 21, 36}, {{14, 16}}))
        return {50, 33};
    return In(D[2], {16, 20, 22, 24, 35}, {{28, 30}}) ? Leaf{71, 38} : Leaf{57, 24};
}

Leaf AtBoundary(const unsigned char* D) {
    if (In(D[3], {21, 22, 32, 34}, {{41, 43}}))
        return PhraseEndVowel(D);
    // Asked before the tests on D[3] below: D[3] of 28 gives 27, 12 in general, but 25, 15 when
    // D[16] is 26 and D[0] is 0.
    if (In(D[16], {23, 26}, {{2, 5}})) {
        if (In(D[3], {20, 30, 33}, {{23, 25}}))
            return {34, 16};
        return D[0] == 0 ? Leaf{25, 15} : Leaf{56, 13};
    }
    if (In(D[3], {8, 27, 28}))
        return {27, 12};
    if (In(D[3], {26, 29}))
        return In(D[4], {0, 3, 21, 23, 25, 27, 30, 31, 33, 37}) ? Leaf{50, 20} : Leaf{36, 20};
    return In(D[6], {35, 37, 39, 43, 45, 47, 52, 53, 59}) ? Leaf{49, 21} : Leaf{42, 18};
}

}  // namespace

// D[1] of 2 or above 3 goes to AtBoundary, so no value is left without a leaf and both outputs are
// written.
void RDurCART(const unsigned char* D, unsigned char* dur, unsigned char* dev) {
    const Leaf leaf = D[1] <= 1 ? InsideWord(D) : D[1] == 3 ? BeforePause(D) : AtBoundary(D);
    *dur = leaf.value;
    *dev = leaf.dev;
}
