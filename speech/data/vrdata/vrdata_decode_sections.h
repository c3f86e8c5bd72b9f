#pragma once
// The configured decoders of OUT/cfg/engine.cfg: "decode", the engine's first pass over the phone
// loop "grammar_phones", "decode_commands" over "grammar_commands" and "decode_words" over the
// free loop "grammar_words", every key written out, with the channel's prior mean taken from the
// training frames.
#include <string>
#include <vector>

#include "vrdata_am.h"

namespace OSAC {

// The mean of every frame added, one value per coefficient.
class CFrameMean {
public:
    // `frames` holds whole frames of `dimension` values one after another.
    void add(const std::vector<float>& frames, size_t dimension);
    std::vector<double> mean() const;

private:
    std::vector<double> m_sums;
    double m_frames = 0.0;
};

// The mean of every frame of the utterances, one value per coefficient.
std::vector<double> FeatureMean(const std::vector<AlignedUtterance>& utterances);

// The three sections, each ending in a blank line.
std::string DecodeSections(const std::vector<double>& priorMean);

}  // namespace OSAC
