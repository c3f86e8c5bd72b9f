#pragma once
// Phone models from aligned frames: every phone segment cut into equal state thirds (or the
// configured number of states), one diagonal Gaussian mixture fitted per state, and the phone
// HMM set and monophone context rules that name them. A phone without frames keeps a model of
// the statistics of all frames and is named among the missing.
#include <cstdint>
#include <string>
#include <vector>

#include "train/float_model_set.h"
#include "train/gmm_em.h"

namespace OSAC {

struct SPhoneSegment {
    int32_t firstFrame = 0;  // first frame of the phone
    int32_t endFrame = 0;    // first frame after it
    int32_t phone = 0;       // index into the phone list
};

struct STrainingUtterance {
    std::vector<float> frames;  // frame after frame, `dimension` values each
    std::vector<SPhoneSegment> segments;
};

struct SPhoneStateTraining {
    int32_t statesPerPhone = 3;
    SGmmTraining gmm;
    // Where above 0: every dimension's variance floor is this share of that dimension's variance
    // over all frames (never below gmm.varianceFloor).
    double relativeVarianceFloor = 0.0;
    // Where above 0: a segment of phone `pausePhone` gives its first this many frames to its
    // first state where speech comes before it, its last ones to its last state where speech
    // follows, and its other frames to the states between. The first state then learns only the
    // frames just after speech stops, which hold the falling deltas of the sound before.
    int32_t pausePhone = -1;
    int32_t pauseEdgeFrames = 0;
};

struct SPhoneStateModels {
    std::vector<std::string> phones;
    // Mixture s of phone p is number p * statesPerPhone + s.
    SFloatModelSet models;
    // The mean number of frames each state held, at least 1.5 (an HMM duration exceeds 1).
    std::vector<double> durations;
    int32_t statesPerPhone = 3;
    std::vector<std::string> missing;

    // One line per phone, named after it: its states' mixtures and durations.
    std::string HmmText() const;
    // Every phone in any context to its own HMM.
    std::string RulesText() const;
};

SPhoneStateModels TrainPhoneStates(const std::vector<std::string>& phones, int32_t dimension,
                                   const std::vector<STrainingUtterance>& utterances,
                                   const SPhoneStateTraining& options);

}  // namespace OSAC
