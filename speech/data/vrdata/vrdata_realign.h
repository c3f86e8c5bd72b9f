#pragma once
// Phone segments realigned with trained models: the states of a chain of phones laid over a
// stretch of frames by Viterbi, every state at least one frame.
#include <cstdint>
#include <string>
#include <vector>

#include "train/diagonal_gmm.h"
#include "train/phone_state_trainer.h"
#include "vrdata_am.h"

namespace OSAC {

// Phone segments from the chain state of every frame from `first` on, `statesPerPhone` a phone.
std::vector<SPhoneSegment> SegmentsOfStates(const std::vector<int32_t>& states,
                                            const std::vector<int32_t>& phones, int32_t statesPerPhone,
                                            int32_t first);

class CPhoneRealigner {
public:
    explicit CPhoneRealigner(const SPhoneStateModels& trained);

    // The segments of `phones` over the frames [first, end) of the utterance; empty when the
    // stretch holds fewer frames than the phones have states.
    std::vector<SPhoneSegment> align(const STrainingUtterance& u, int32_t dimension,
                                     const std::vector<int32_t>& phones, int32_t first, int32_t end) const;

private:
    std::vector<CDiagonalGmm> m_gmms;
    int32_t m_statesPerPhone;
};

// The segments of every utterance with the phones of each word realigned by `trained` over the
// word's labelled frames; a word whose labels hold a pause, or that holds fewer frames than
// states, keeps its labels.
std::vector<STrainingUtterance> RealignWithinWords(const SPhoneStateModels& trained,
                                                   const std::vector<AlignedUtterance>& utterances);

// Trained on the labels, then the phones of every word realigned over the word's labelled frames
// (its edges and the pauses stay where the labels put them) and trained again: a phone the labels
// give fewer frames than it has states takes them from its word's other phones.
SPhoneStateModels TrainWithinWords(const std::vector<std::string>& phones,
                                   const std::vector<AlignedUtterance>& utterances,
                                   const SPhoneStateTraining& options);

}  // namespace OSAC
