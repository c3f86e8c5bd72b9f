#pragma once
// The share-th sample of a benchmark's timings (0.5 the median, 0.99 the 99th percentile); 0
// without samples. Reorders the samples.
#include <algorithm>
#include <cstddef>
#include <vector>

inline double BENCH_Percentile(std::vector<double>* samples, double share) {
    if (samples->empty())
        return 0.0;
    const size_t k = std::min(samples->size() - 1, static_cast<size_t>(share * samples->size()));
    std::nth_element(samples->begin(), samples->begin() + static_cast<std::ptrdiff_t>(k), samples->end());
    return (*samples)[k];
}
