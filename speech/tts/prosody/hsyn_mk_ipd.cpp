#include "hsyn_mk_ipd.h"

#include "hsyn_cart_sets.h"

namespace {

// The features by name: the tags of the word two before (L2L, L2R), one before (L1R; its first
// tag is never tested), the word (CL, CR) and the words after (R1L, R1R, R2R; the first tag two
// after is never tested).
struct Features {
    int L2L, L2R, L1R, CL, CR, R1L, R1R, R2R;
};

// The subtrees that the tree reaches on more than one path, each once.
int LeftContext(const Features& f) {
    if (In(f.L1R, {0, 3, 9, 10, 12, 14, 51, 57, 59, 61, 62}))
        return 2;
    return In(f.L2R, {0, 10, 61, 63, 116}) ? 2 : 3;
}

int BeforeNoun(const Features& f) {
    const bool nounNext = In(f.R1L, {9, 10, 13, 15, 30, 47});
    if (In(f.CR, {12, 51}))
        return nounNext ? LeftContext(f) : 2;
    return nounNext && In(f.CR, {55, 57}) ? LeftContext(f) : 2;
}

int AfterEnding(const Features& f) {
    if (!In(f.R2R, {9, 10, 12, 14, 17, 25, 61, 62, 63, 68}))
        return 3;
    if (!In(f.L2R, {0, 15, 17, 28, 47, 59, 61, 63, 66, 115}))
        return 3;
    if (!In(f.CL, {2, 11, 13, 14, 15, 28, 29, 115}))
        return 2;
    return In(f.L1R, {9, 13, 24, 47, 54, 55, 57, 59, 62, 65}) ? 3 : 2;
}

int BeforeParticle(const Features& f) {
    if (!In(f.R2R, {3, 12, 14, 61, 62, 63, 65, 66, 68}))
        return 3;
    return In(f.L2R, {0, 9, 13, 17, 32, 47, 51, 59, 61, 63, 115, 116}) ? 2 : 3;
}

int OtherWords(const Features& f) {
    if (In(f.R1R, {12, 58}))
        return 2;
    if (In(f.R1R, {51, 55, 57, 59}))
        return BeforeNoun(f);
    if (In(f.R1R, {61, 62, 65, 66, 68}))
        return 2;
    if (In(f.L1R, {0, 3, 9, 10, 12, 24, 25, 51, 57, 58, 59, 61, 116}))
        return 2;
    if (In(f.CR, {12, 51}) || In(f.CR, {57, 66}))
        return BeforeParticle(f);
    if (!In(f.R2R, {10, 11, 12, 13, 14, 15, 17, 28, 47, 52, 54, 65, 116}))
        return 2;
    if (!In(f.CR, {3, 11, 52, 55, 65}))
        return 2;
    return In(f.L2L, {0, 3, 11, 25, 28, 32, 59}) ? 2 : 3;
}

}  // namespace

void mk_ipd(const int* D, int* ipd) {
    const Features f{D[0], D[1], D[3], D[4], D[5], D[6], D[7], D[9]};
    int result;
    if (In(f.R1R, {0, 9})) {
        result = 3;
    } else if (In(f.R1R, {63})) {
        if (In(f.R1L, {2, 11, 12}))
            result = 1;
        else if (In(f.CR, {9, 58, 59, 61, 62, 63}))
            result = 2;
        else
            result = BeforeNoun(f);
    } else if (In(f.R1L, {2, 11, 12})) {
        result = In(f.CR, {10, 11, 17, 47, 62, 65, 115, 116}) || In(f.R1R, {12, 15, 54, 55, 57, 66}) ? 1 : 2;
    } else if (In(f.CR, {9, 59, 62}) || In(f.CR, {58, 61, 63})) {
        if (In(f.R1R, {12, 58, 61, 62, 65, 66, 68}))
            result = 2;
        else if (!In(f.L1R, {0, 25, 28, 58, 61, 63}))
            result = AfterEnding(f);
        else if (In(f.CR, {9, 59, 62}))
            result = 2;
        else
            result = In(f.CL, {2, 9, 13, 14, 17, 28, 29, 32, 115}) ? 3 : 2;
    } else {
        result = OtherWords(f);
    }
    *ipd = result;
}
