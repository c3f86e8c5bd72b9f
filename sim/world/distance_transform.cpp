/*
 * Computes distances to the nearest seed in two passes of the same one-dimensional transform,
 * first down each column, then along each row of the column results. Values stay squared between
 * the passes because the row pass adds its own squared offset to them; the root is taken only at
 * the end.
 */
#include "world/distance_transform.h"

#include <cmath>
#include <limits>

namespace {

// Must stay finite: with infinity, intersecting two seedless cells would give inf - inf, a NaN.
constexpr float FAR = 1e20f;

// Lower envelope of parabolas over one row or column of squared distances.
void Transform1D(const float* f, int n, float* d, std::vector<int>& v, std::vector<float>& z) {
    auto intersect = [f](int q, int p) {
        return ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) /
               (2.0f * static_cast<float>(q - p));
    };
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s = intersect(q, v[k]);
        // Drops parabolas that the new one hides entirely. z[0] is minus infinity, so the loop
        // stops at k = 0 at the latest.
        while (s <= z[k]) {
            --k;
            s = intersect(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        // For f = 0, FAR, FAR, FAR, 0 only the parabolas at 0 and 4 survive, meeting at 2, and d
        // becomes 0, 1, 4, 1, 0.
        while (z[k + 1] < static_cast<float>(q)) {
            ++k;
        }
        const float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

}  // namespace

std::vector<float> SIMEDT_Distances(int width, int height, const std::vector<uint8_t>& seeds) {
    const size_t cells = static_cast<size_t>(width) * height;
    std::vector<float> grid(cells);
    for (size_t i = 0; i < cells; ++i) {
        grid[i] = seeds[i] ? 0.0f : FAR;
    }
    const int longest = width > height ? width : height;
    // z needs one more entry than v for the closing infinity after the last parabola.
    std::vector<float> f(longest), d(longest), z(longest + 1);
    std::vector<int> v(longest);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            f[y] = grid[static_cast<size_t>(y) * width + x];
        }
        Transform1D(f.data(), height, d.data(), v, z);
        for (int y = 0; y < height; ++y) {
            grid[static_cast<size_t>(y) * width + x] = d[y];
        }
    }
    for (int y = 0; y < height; ++y) {
        float* row = &grid[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            f[x] = row[x];
        }
        Transform1D(f.data(), width, d.data(), v, z);
        for (int x = 0; x < width; ++x) {
            row[x] = std::sqrt(d[x]);
        }
    }
    return grid;
}
