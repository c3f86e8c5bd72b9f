/*
 * Trains one mixture per phone state from aligned frames and writes the text that names them.
 * TrainPhoneStates clips the segments, lets SegmentStates give a state to every frame, and gathers
 * row pointers per state and over all frames. Only then does it fit, because the relative floors
 * and the global mixture need all the rows. Mixtures and durations are appended phone by phone and
 * state by state, and HmmText relies on that order for its numbers.
 */
#include "train/phone_state_trainer.h"

#include <algorithm>
#include <cstdio>

namespace OSAC {

namespace {

// The index is read before the push, so it names the entry about to be added. Mixtures share no
// pool entries: a state that falls back to the global mixture gets its own copy.
void AddMixture(const CDiagonalGmm& gmm, SFloatModelSet& set) {
    SPooledMixture mixture;
    for (const SDiagonalGaussian& g : gmm.m_components) {
        mixture.gaussians.push_back(static_cast<uint32_t>(set.pool.size()));
        mixture.weights.push_back(g.weight);
        set.pool.push_back(g);
    }
    set.mixtures.push_back(std::move(mixture));
}

// The state of every frame of the segment's frames [first, end): equal shares, or for a pause
// beside speech its edges as the options give them.
std::vector<int32_t> SegmentStates(const STrainingUtterance& u, const SPhoneSegment& s, int32_t first,
                                   int32_t end, const SPhoneStateTraining& options) {
    const int32_t k = options.statesPerPhone, n = end - first, edge = options.pauseEdgeFrames;
    std::vector<int32_t> states;
    // Neighbours are found by address, so s must be an element of u.segments itself, not a copy.
    const bool atStart = &s == u.segments.data(), atEnd = &s + 1 == u.segments.data() + u.segments.size();
    // A neighbour of the same phone does not count as speech, so two adjoining pauses give no edge
    // between them.
    const int32_t head = !atStart && (&s - 1)->phone != s.phone ? edge : 0;
    const int32_t tail = !atEnd && (&s + 1)->phone != s.phone ? edge : 0;
    // The states between the edges need at least one frame each. A 3-frame pause with a 3-frame
    // head and three states leaves 0 for the middle, so it is cut into equal shares.
    if (s.phone != options.pausePhone || edge <= 0 || k < 3 || n - head - tail < k - 2) {
        for (int32_t t = 0; t < n; ++t)
            states.push_back(t * k / n);
        return states;
    }
    const int32_t inner = n - head - tail;
    // With n = 12, k = 4 and both edges 3, inner is 6: frames 3 to 5 go to state 1 and frames 6 to
    // 8 to state 2. The check above keeps inner above 0.
    for (int32_t t = 0; t < n; ++t)
        states.push_back(t < head ? 0 : t >= n - tail ? k - 1 : 1 + (t - head) * (k - 2) / inner);
    return states;
}

}  // namespace

SPhoneStateModels TrainPhoneStates(const std::vector<std::string>& phones, int32_t dimension,
                                   const std::vector<STrainingUtterance>& utterances,
                                   const SPhoneStateTraining& options) {
    const size_t nStates = static_cast<size_t>(options.statesPerPhone);
    std::vector<STrainData> states(phones.size() * nStates);
    STrainData all;
    all.dimension = dimension;
    std::vector<size_t> visits(states.size(), 0);
    for (const STrainingUtterance& u : utterances) {
        const int32_t nFrames = static_cast<int32_t>(u.frames.size() / static_cast<size_t>(dimension));
        for (const SPhoneSegment& s : u.segments) {
            const int32_t first = s.firstFrame < 0 ? 0 : s.firstFrame;
            const int32_t end = s.endFrame > nFrames ? nFrames : s.endFrame;
            if (s.phone < 0 || static_cast<size_t>(s.phone) >= phones.size() || end <= first)
                continue;
            const std::vector<int32_t> stateOf = SegmentStates(u, s, first, end, options);
            // A state counts one visit per segment that reaches it, however many frames it takes;
            // states skipped by a short segment must not lower their mean duration.
            std::vector<bool> visited(nStates, false);
            for (const int32_t k : stateOf)
                visited[static_cast<size_t>(k)] = true;
            for (size_t k = 0; k < nStates; ++k)
                if (visited[k])
                    ++visits[static_cast<size_t>(s.phone) * nStates + k];
            for (int32_t t = first; t < end; ++t) {
                const size_t state = static_cast<size_t>(stateOf[static_cast<size_t>(t - first)]);
                // Rows are pointers into the caller's frames, which therefore must stay unchanged
                // until the last fit.
                const float* row = u.frames.data() + static_cast<size_t>(t) * static_cast<size_t>(dimension);
                states[static_cast<size_t>(s.phone) * nStates + state].rows.push_back(row);
                all.rows.push_back(row);
            }
        }
    }
    SPhoneStateModels result;
    result.phones = phones;
    result.statesPerPhone = options.statesPerPhone;
    result.models.dimension = dimension;
    SGmmTraining gmm = options.gmm;
    if (options.relativeVarianceFloor > 0) {
        gmm.varianceFloors =
            RelativeVarianceFloors(all, options.relativeVarianceFloor, options.gmm.varianceFloor);
    }
    // Stands in for states without rows. If there are no rows at all, it has no components and the
    // mixtures come out empty.
    const CDiagonalGmm global = TrainGmm(all, gmm);
    for (size_t p = 0; p < phones.size(); ++p) {
        bool lacking = false;
        for (size_t k = 0; k < nStates; ++k) {
            STrainData& data = states[p * nStates + k];
            data.dimension = dimension;
            // One state without rows is enough to list the phone as missing, even if its other
            // states were trained.
            lacking = lacking || data.rows.empty();
            AddMixture(data.rows.empty() ? global : TrainGmm(data, gmm), result.models);
            // Frames per visit: 13 rows over 4 visits give 3.25, while 1 row per visit is raised
            // to 1.5 below.
            const double mean =
                visits[p * nStates + k] == 0
                    ? 0.0
                    : static_cast<double>(data.rows.size()) / static_cast<double>(visits[p * nStates + k]);
            result.durations.push_back(mean > 1.5 ? mean : 1.5);
        }
        if (lacking)
            result.missing.push_back(phones[p]);
    }
    return result;
}

// Tab-separated: the phone, its state count, then a mixture number and duration for each state.
// durations must hold phones times statesPerPhone entries.
std::string SPhoneStateModels::HmmText() const {
    std::string text;
    for (size_t p = 0; p < phones.size(); ++p) {
        text += phones[p] + "\t" + std::to_string(statesPerPhone);
        for (int32_t k = 0; k < statesPerPhone; ++k) {
            const size_t m = p * static_cast<size_t>(statesPerPhone) + static_cast<size_t>(k);
            char duration[32];
            std::snprintf(duration, sizeof duration, "%f", durations[m]);
            text += "\t" + std::to_string(m) + "\t" + duration;
        }
        text += "\n";
    }
    return text;
}

// The second field is the HMM's name, which must match the first field of that phone's line in
// HmmText.
std::string SPhoneStateModels::RulesText() const {
    std::string text;
    for (const std::string& phone : phones)
        text += phone + "\t" + phone + "\n";
    return text;
}

}  // namespace OSAC
