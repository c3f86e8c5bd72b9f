#pragma once
// Quantising a floating-point model set with its chosen scales: the integers of a GMIR file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "train/fixed_point_scale_choice.h"

namespace OSAC {

struct SQuantisedGaussian {
    int32_t gconst = 0;           // the log normaliser in the accumulator unit
    std::vector<int32_t> mean;    // in steps of 256 (8-bit) or 1 feature unit
    std::vector<int32_t> invVar;  // the inverse variance with the dimension's shift folded in
};

struct SQuantisedModelSet {
    std::string ident;
    SFixedPointEncoding encoding;
    SFixedPointScaleChoice scales;
    std::vector<SQuantisedGaussian> pool;
    // Per mixture (Gaussian number, negated log weight in the log-probability unit).
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> mixtures;
};

// The mean and inverse-variance factors of the kernel for the encoding: 256 for 8-bit values.
int32_t KernelValueFactor(const SFixedPointEncoding& encoding);
// The largest stored inverse variance whose product with any square stays within 31 bits.
int32_t LargestInverseVariance(const SFixedPointEncoding& encoding);
// log(2 pi) times the dimension minus the log inverse variances: the float normaliser.
double GaussianOffset(const SDiagonalGaussian& gaussian);

// One Gaussian with the scales; the constant is held within 32 bits.
SQuantisedGaussian QuantiseGaussian(const SDiagonalGaussian& gaussian, const SFixedPointEncoding& encoding,
                                    const SFixedPointScaleChoice& scales);
// The largest accumulator the kernel reaches for the Gaussian over all features within the
// scales' limits (the smallest is its constant, every term being positive).
int64_t LargestAccumulator(const SQuantisedGaussian& gaussian, const SFixedPointEncoding& encoding,
                           const SFixedPointScaleChoice& scales);
// The largest negated log weight of the set's non-zero weights, in natural-log units.
double LargestNegatedLogWeight(const SFloatModelSet& models);

SQuantisedModelSet QuantiseModelSet(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                                    const SFixedPointScaleChoice& scales, const std::string& ident);

}  // namespace OSAC
