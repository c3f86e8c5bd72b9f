#pragma once
// k-means clustering of training vectors, deterministic for a seed: the starting point of EM.
#include <cstdint>
#include <vector>

#include "train/train_data.h"

namespace OSAC {

struct SKMeansResult {
    std::vector<std::vector<double>> centroids;
    std::vector<int32_t> assignment;  // centroid of every row
};

// At most min(k, rows) centroids; an empty cluster is reseeded with the row farthest from its
// centroid.
SKMeansResult KMeans(const STrainData& data, int32_t k, uint32_t seed, int32_t iterations);

}  // namespace OSAC
