#pragma once
// Exact Euclidean distance transform of a grid (Felzenszwalb and Huttenlocher): for every
// cell the distance, in cells, from its centre to the centre of the nearest seed cell.
#include <cstdint>
#include <vector>

// seeds: width*height bytes, non-zero marks a seed. Without any seed every distance is
// larger than the grid.
std::vector<float> SIMEDT_Distances(int width, int height, const std::vector<uint8_t>& seeds);
