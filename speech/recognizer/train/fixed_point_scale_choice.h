#pragma once
// Choosing the fixed-point scales of a model set from the ranges of its Gaussians, so that every
// term of the 32-bit Gaussian kernel stays in range for features within the scales' limits.
#include <cstdint>
#include <vector>

#include "train/float_model_set.h"

namespace OSAC {

// The widths of a GMIR file: 8- or 16-bit means and inverse variances, 16- or 32-bit mixture
// words.
struct SFixedPointEncoding {
    int32_t valueBits = 8;
    int32_t wordBits = 16;
};

struct SFixedPointScaleChoice {
    int32_t gaussianQ = 0;
    int32_t logprobI = 0;
    int32_t logprobQ = 0;
    std::vector<int32_t> paramQ;
    std::vector<int32_t> dimenShift;
};

// Refuses (as the recogniser's error) a set whose vectors do not have its dimension, whose
// variances are not positive, whose mixtures name Gaussians beyond the pool, or whose Gaussians
// no 32-bit kernel can hold.
SFixedPointScaleChoice ChooseFixedPointScales(const SFloatModelSet& models,
                                              const SFixedPointEncoding& encoding);

}  // namespace OSAC
