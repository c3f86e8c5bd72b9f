// The deeper levels of the pitch and left-duration trees when the build cannot record the
// generated voice to train them on (no espeak-ng or sox): every open branch ends in one leaf in
// the middle of its tree's range.
#include "hsyn_pit_dur_cart.h"

CartLeaf PitchSubtree(int, const unsigned char*) {
    return {55, 12};
}

CartLeaf LeftDurationSubtree(int, const unsigned char*) {
    return {30, 10};
}
