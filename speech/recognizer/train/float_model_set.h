#pragma once
// A floating-point acoustic model set as the trainers hand it to the model writer: one pool of
// diagonal Gaussians and mixtures that choose from it with probability weights.
#include <cstdint>
#include <vector>

#include "train/diagonal_gmm.h"

namespace OSAC {

struct SPooledMixture {
    std::vector<uint32_t> gaussians;  // indices into the pool
    std::vector<double> weights;      // probabilities, one per index
};

struct SFloatModelSet {
    int32_t dimension = 0;
    // The weight of a pool entry is not used; the mixtures carry the weights.
    std::vector<SDiagonalGaussian> pool;
    std::vector<SPooledMixture> mixtures;
};

}  // namespace OSAC
