// The upper levels of the pitch and left-duration trees with the paths known in full; the open
// branches go on in their subtrees.
#include "hsyn_cart_sets.h"
#include "hsyn_pit_dur_cart.h"

namespace {

bool SameSide(int d2) {
    return In(d2, {2, 16, 23, 28});
}

// The children shared by position classes 4 and 5; `first` is the number of the first subtree.
CartLeaf PitchOfPosition(const unsigned char* D, int first, bool fifth) {
    // The D[4] groups are tried in order and each owns fixed offsets from `first`. With `first` of
    // 8, D[4] of 24 and D[2] of 23 lead to subtree 10.
    if (In(D[4], {2, 19, 29})) {
        if (SameSide(D[2])) {
            if (!fifth)
                return In(D[3], {3, 20, 23, 25}, {{41, 43}}) ? CartLeaf{62, 8} : CartLeaf{58, 8};
            return PitchSubtree(first, D);
        }
        if (!fifth && In(D[17], {28}, {{0, 5}}) && In(D[3], {25, 26, 31, 33, 41, 46}) && D[1] == 3)
            return {61, 12};
        return PitchSubtree(first + 1, D);
    }
    if (In(D[4], {4, 7, 16, 17, 21, 24, 25, 31, 35, 37, 44, 46, 47}))
        return PitchSubtree(first + (SameSide(D[2]) ? 2 : 3), D);
    if (In(D[4], {8, 12, 18, 27, 33, 34, 39, 45}, {{41, 43}}))
        return PitchSubtree(first + (In(D[13], {25, 27, 28}, {{1, 7}}) ? 4 : 5), D);
    if (In(D[17], {}, {{0, 5}}))
        return PitchSubtree(first + 6, D);
    // Class 5 ends in a leaf where class 4 has offset 7, so its subtrees stop at 14 and the next
    // block can start at 15.
    if (fifth)
        return {62, 8};
    return PitchSubtree(first + 7, D);
}

// Uses subtrees 15 to 22, the last being PITCH_SUBTREES - 1. D[7] is asked before D[2], so the
// D[2] groups apply only to the remaining vectors.
CartLeaf PitchOtherPositions(const unsigned char* D) {
    constexpr int first = 15;
    if (In(D[7], {3, 10, 11}, {{16, 20}}))
        return PitchSubtree(first + (D[12] == 0 ? 0 : 1), D);
    if (In(D[2], {5, 20, 22, 23, 32}))
        return PitchSubtree(first + 2, D);
    if (In(D[2], {24, 26, 27, 36, 37, 40, 41}, {{29, 31}}))
        return PitchSubtree(first + 3, D);
    if (In(D[2], {28, 39}))
        return PitchSubtree(first + 4, D);
    if (In(D[2], {33, 42, 43}))
        return PitchSubtree(first + 5, D);
    if (D[2] == 38)
        return PitchSubtree(first + 6, D);
    return PitchSubtree(first + 7, D);
}

// Owns subtrees 0 to 4; LDurCART numbers its own from 5.
CartLeaf LeftDurationBeforePause(const unsigned char* D) {
    if (!In(D[7], {65, 87}))
        return In(D[3], {}, {{41, 43}}) ? CartLeaf{2, 2} : LeftDurationSubtree(0, D);
    if (In(D[3], {8, 20, 26})) {
        if (In(D[2], {2, 7, 12, 14, 16, 25, 26, 33, 34}, {{20, 23}, {28, 30}}))
            return D[5] == 6 ? CartLeaf{93, 15} : CartLeaf{86, 10};
        return D[9] == 0 ? CartLeaf{127, 21} : LeftDurationSubtree(1, D);
    }
    if (In(D[3], {22, 24, 28, 29}))
        return LeftDurationSubtree(2, D);
    if (In(D[3], {23, 30, 32, 33}))
        return LeftDurationSubtree(3, D);
    return LeftDurationSubtree(4, D);
}

}  // namespace

void PitCART(const unsigned char* D, unsigned char* pit, unsigned char* dev) {
    CartLeaf leaf;
    if (D[6] == 4)
        leaf = PitchOfPosition(D, 0, false);
    else if (D[6] == 5)
        leaf = PitchOfPosition(D, 8, true);
    else
        leaf = PitchOtherPositions(D);
    *pit = leaf.value;
    *dev = leaf.dev;
}

void LDurCART(const unsigned char* D, unsigned char* dur, unsigned char* dev) {
    CartLeaf leaf;
    // Asked before D[3]: with D[4] of 37 and D[3] of 42 the leaf is 2, 2 if D[7] is neither 65 nor
    // 87, and not the 4, 1 below.
    if (In(D[4], {}, {{37, 40}})) {
        leaf = LeftDurationBeforePause(D);
    } else if (In(D[3], {}, {{41, 43}})) {
        leaf = {4, 1};
    } else {
        int group = 4;  // the onset classes the tree separates, then the rest
        if (D[3] == 0)
            group = 0;
        else if (In(D[3], {1, 2, 5, 6, 8}))
            group = 1;
        else if (In(D[3], {3, 28}))
            group = 2;
        else if (In(D[3], {4, 14, 26}))
            group = 3;
        // The last group splits on D[14], the others on D[1].
        const bool split = group < 4 ? D[1] == 2 : D[14] == 0;
        // Two subtrees a group, from 5 to 14, which is LDUR_SUBTREES - 1. D[3] of 28 is group 2
        // and gives 9 when D[1] is 2, otherwise 10. A new group needs a larger LDUR_SUBTREES and
        // two more subtrees.
        leaf = LeftDurationSubtree(5 + 2 * group + (split ? 0 : 1), D);
    }
    *dur = leaf.value;
    *dev = leaf.dev;
}
