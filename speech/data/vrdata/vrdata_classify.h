#pragma once
// How well phone models tell the phones of aligned speech apart: the share of frames in the
// middle half of each aligned phone whose best mixture belongs to that phone's HMM, counted per
// speaker, per noise kind and over the clean utterances.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/narray.h"
#include "models/ndistr.h"
#include "vrdata_am.h"

namespace OSAC {

struct FrameCount {
    size_t frames = 0;
    size_t correct = 0;
    double share() const;  // per cent, 0 without frames
};

struct FrameClassification {
    std::map<std::string, FrameCount> bySpeaker;
    std::map<std::string, FrameCount> byNoise;
    FrameCount clean;
};

// The mixture of the highest score for one frame, and that score.
struct BestMixture {
    unsigned mixture = 0;
    int score = 0;
};

// Mixture m belongs to phone m / statesPerPhone (the trainer's numbering). `each`, when given,
// sees every counted frame with its best mixture.
FrameClassification ClassifyFrames(
    const NDistribution& models, int statesPerPhone, const std::vector<AlignedUtterance>& utterances,
    const std::function<void(const NArray<float>& frame, const BestMixture& best)>& each = nullptr);

// The figures, one line each, as "frame classification, speaker S: P % of N frames".
std::string ClassificationText(const FrameClassification& figures);

}  // namespace OSAC
