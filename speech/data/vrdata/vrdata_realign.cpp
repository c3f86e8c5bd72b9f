/*
 * Turns utterances labelled with phone segments into phone state models by training twice. The
 * first pass trains on the labels as given; its mixtures become one scorer per phone state, with
 * which each word's phones are laid again over that word's frames. The new segments replace the
 * old ones in a copy of the utterances, and the second pass trains on that copy. Because a word
 * keeps its number of segments, its pauses and neighbours stay at the same indexes.
 */
#include "vrdata_realign.h"

#include <algorithm>

#include "train/chain_alignment.h"

namespace OSAC {

// Opens a segment when the state enters the next phone and otherwise moves the last segment's end,
// so the states must start in the first phone and skip none. With 3 states a phone and `first` 10,
// states 0 0 1 2 3 4 5 give [10, 14) and [14, 17).
std::vector<SPhoneSegment> SegmentsOfStates(const std::vector<int32_t>& states,
                                            const std::vector<int32_t>& phones, int32_t statesPerPhone,
                                            int32_t first) {
    std::vector<SPhoneSegment> segments;
    for (int32_t t = 0; t < static_cast<int32_t>(states.size()); ++t) {
        const size_t position = static_cast<size_t>(states[static_cast<size_t>(t)] / statesPerPhone);
        if (segments.size() != position + 1)
            segments.push_back({first + t, first + t + 1, phones[position]});
        else
            segments.back().endFrame = first + t + 1;
    }
    return segments;
}

CPhoneRealigner::CPhoneRealigner(const SPhoneStateModels& trained)
    : m_statesPerPhone(trained.statesPerPhone) {
    const SFloatModelSet& set = trained.models;
    for (const SPooledMixture& mixture : set.mixtures) {
        CDiagonalGmm gmm;
        for (size_t c = 0; c < mixture.gaussians.size(); ++c) {
            SDiagonalGaussian g = set.pool[mixture.gaussians[c]];
            // The pool is shared between mixtures, so the weight comes from the mixture and is set
            // on a copy.
            g.weight = mixture.weights[c];
            gmm.m_components.push_back(g);
        }
        m_gmms.push_back(gmm);
    }
}

std::vector<SPhoneSegment> CPhoneRealigner::align(const STrainingUtterance& u, int32_t dimension,
                                                  const std::vector<int32_t>& phones, int32_t first,
                                                  int32_t end) const {
    const int32_t k = m_statesPerPhone;
    const int32_t states = static_cast<int32_t>(phones.size()) * k;
    const std::vector<int32_t> path = ViterbiChainAlignment(end - first, states, [&](int32_t s, int32_t t) {
        // Mixtures lie phone by phone, k to each. With k = 3 and phones {7, 2}, chain state 4 is
        // state 1 of phone 2: mixture 2 * 3 + 1 = 7.
        const size_t mixture = static_cast<size_t>(phones[static_cast<size_t>(s / k)] * k + s % k);
        return m_gmms[mixture].LogLikelihood(u.frames.data() + static_cast<size_t>(first + t) * dimension);
    });
    return SegmentsOfStates(path, phones, k, first);
}

std::vector<STrainingUtterance> RealignWithinWords(const SPhoneStateModels& trained,
                                                   const std::vector<AlignedUtterance>& utterances) {
    const CPhoneRealigner realigner(trained);
    std::vector<STrainingUtterance> frames;
    for (const AlignedUtterance& u : utterances) {
        frames.push_back(u.frames);
        std::vector<SPhoneSegment>& segments = frames.back().segments;
        std::vector<size_t> spoken;  // the segments that are not pauses
        for (size_t s = 0; s < segments.size(); ++s)
            if (trained.phones[static_cast<size_t>(segments[s].phone)] != "sil")
                spoken.push_back(s);
        size_t at = 0;
        for (const int32_t count : u.wordPhones) {
            // Once a count does not fit the labels, later words can't be placed either, so the
            // rest of the utterance keeps its labels.
            if (count <= 0 || at + static_cast<size_t>(count) > spoken.size())
                break;
            const size_t from = spoken[at], to = spoken[at + static_cast<size_t>(count) - 1];
            at += static_cast<size_t>(count);
            // A pause inside the word widens the span: spoken indexes 1, 2, 4 span four segments
            // for three phones. `at` has already moved on, so the next word still starts at its
            // own phone.
            if (to - from + 1 != static_cast<size_t>(count))
                continue;
            std::vector<int32_t> word;
            for (size_t s = from; s <= to; ++s)
                word.push_back(segments[s].phone);
            const std::vector<SPhoneSegment> aligned = realigner.align(
                frames.back(), u.dimension, word, segments[from].firstFrame, segments[to].endFrame);
            // An empty alignment fails this test and leaves the labels; an equal count overwrites
            // in place, which keeps the indexes in `spoken` valid.
            if (aligned.size() == word.size())
                std::copy(aligned.begin(), aligned.end(), segments.begin() + static_cast<long>(from));
        }
    }
    return frames;
}

SPhoneStateModels TrainWithinWords(const std::vector<std::string>& phones,
                                   const std::vector<AlignedUtterance>& utterances,
                                   const SPhoneStateTraining& options) {
    std::vector<STrainingUtterance> frames;
    for (const AlignedUtterance& u : utterances)
        frames.push_back(u.frames);
    // The first utterance's dimension is used for training on all of them.
    const int32_t dimension = utterances.empty() ? 0 : utterances.front().dimension;
    const SPhoneStateModels labelled = TrainPhoneStates(phones, dimension, frames, options);
    return TrainPhoneStates(phones, dimension, RealignWithinWords(labelled, utterances), options);
}

}  // namespace OSAC
