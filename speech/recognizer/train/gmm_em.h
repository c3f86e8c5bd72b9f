#pragma once
// Training a diagonal Gaussian mixture by EM from a k-means start.
#include <cstdint>
#include <vector>

#include "train/diagonal_gmm.h"
#include "train/train_data.h"

namespace OSAC {

struct SGmmTraining {
    int32_t components = 1;
    int32_t iterations = 10;
    int32_t kmeansIterations = 10;
    double varianceFloor = 1e-3;  // no variance ends below this
    // A floor per dimension, where given, instead of `varianceFloor`.
    std::vector<double> varianceFloors;
    uint32_t seed = 1;
    // EM stops once a pass gains less mean log-likelihood than this; 0 runs every iteration.
    double stopBelowGain = 0.0;
};

// A mixture of at most `components` Gaussians (fewer for fewer rows); none for no rows.
CDiagonalGmm TrainGmm(const STrainData& data, const SGmmTraining& options);
// Mean log-likelihood of the rows under the mixture.
double MeanLogLikelihood(const CDiagonalGmm& gmm, const STrainData& data);
// Every dimension's variance over all rows.
std::vector<double> DimensionVariances(const STrainData& all);
// Per dimension, `share` of its variance over all rows, never below `least`: floors that scale
// with each dimension's own spread.
std::vector<double> RelativeVarianceFloors(const STrainData& all, double share, double least);

}  // namespace OSAC
