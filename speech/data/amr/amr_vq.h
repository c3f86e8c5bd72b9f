#pragma once
// Vector quantiser training (LBG: splitting, then k-means) and nearest-codevector search, over
// row-major sets of dim-dimensional vectors. Deterministic: the same input gives the same book.
#include <cstddef>
#include <vector>

// A codebook of size entries trained on the vectors; weights (laid out as the vectors, or empty
// for equal weights) scale each vector's squared error per dimension.
std::vector<double> AmrTrainCodebook(const std::vector<double>& vectors, int dim, int size,
                                     const std::vector<double>& weights);
// w: one weight per dimension, or null for equal weights.
int AmrNearest(const double* x, const std::vector<double>& book, int dim, const double* w);
