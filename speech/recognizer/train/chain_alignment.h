#pragma once
// Aligning the frames of an utterance to a left-to-right chain of states: every state takes at
// least one frame, in order. The flat start cuts the frames evenly; the Viterbi alignment finds
// the cut of the highest total log-likelihood.
#include <cstdint>
#include <functional>
#include <vector>

namespace OSAC {

// State of every frame; empty when there are fewer frames than states.
std::vector<int32_t> FlatStartAlignment(int32_t frames, int32_t states);
// logLikelihood(state, frame); empty when there are fewer frames than states.
std::vector<int32_t> ViterbiChainAlignment(int32_t frames, int32_t states,
                                           const std::function<double(int32_t, int32_t)>& logLikelihood,
                                           double* total = nullptr);

}  // namespace OSAC
