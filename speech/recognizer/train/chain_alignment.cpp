/*
 * Maps frames to a left-to-right chain of states, giving paths that start at state 0, end at the
 * last state and rise by at most one per frame. The Viterbi version scores forward while recording
 * each choice, then walks those choices back from the last frame.
 */
#include "train/chain_alignment.h"

#include <cmath>

namespace OSAC {

std::vector<int32_t> FlatStartAlignment(int32_t frames, int32_t states) {
    std::vector<int32_t> path;
    if (states <= 0 || frames < states)
        return path;
    // Widening to 64 bits keeps the product from overflowing. With 5 frames and 2 states, t = 2
    // gives 4 / 5 = 0 and t = 3 gives 6 / 5 = 1.
    for (int32_t t = 0; t < frames; ++t)
        path.push_back(static_cast<int32_t>(static_cast<int64_t>(t) * states / frames));
    return path;
}

std::vector<int32_t> ViterbiChainAlignment(int32_t frames, int32_t states,
                                           const std::function<double(int32_t, int32_t)>& logLikelihood,
                                           double* total) {
    // Returning early leaves *total untouched.
    std::vector<int32_t> path;
    if (states <= 0 || frames < states)
        return path;
    const size_t S = static_cast<size_t>(states);
    std::vector<double> score(S, -INFINITY);
    std::vector<double> next(S);
    // came[t][s]: 1 when the best path into state s at frame t came from s - 1.
    std::vector<std::vector<uint8_t>> came(frames, std::vector<uint8_t>(S, 0));
    score[0] = logLikelihood(0, 0);
    for (int32_t t = 1; t < frames; ++t) {
        for (size_t s = 0; s < S; ++s) {
            const double stay = score[s];
            const double enter = s > 0 ? score[s - 1] : -INFINITY;
            // On a tie the path stays. State 0 never records an entry, so the walk back cannot go
            // below it.
            came[t][s] = enter > stay ? 1 : 0;
            const double best = enter > stay ? enter : stay;
            next[s] = std::isfinite(best) ? best + logLikelihood(static_cast<int32_t>(s), t) : best;
        }
        score.swap(next);
    }
    if (total != nullptr)
        *total = score[S - 1];
    path.assign(frames, 0);
    size_t s = S - 1;
    for (int32_t t = frames - 1; t >= 0; --t) {
        path[t] = static_cast<int32_t>(s);
        if (t > 0 && came[t][s] == 1)
            --s;
    }
    return path;
}

}  // namespace OSAC
