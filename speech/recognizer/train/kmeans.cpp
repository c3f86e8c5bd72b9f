/*
 * Clusters rows by squared Euclidean distance. KMeans draws starting centroids from the rows
 * themselves, then alternates between Assign, which writes the nearest centroid of every row into
 * the result, and moving the centroids to the means of their rows. One generator, seeded by the
 * caller, makes all random draws, so their order is part of what makes a result repeatable.
 */
#include "train/kmeans.h"

#include <limits>
#include <random>

namespace OSAC {

namespace {

double Distance(const float* x, const std::vector<double>& c) {
    double sum = 0;
    for (size_t j = 0; j < c.size(); ++j) {
        const double d = x[j] - c[j];
        sum += d * d;
    }
    return sum;
}

// Nearest centroid of every row; the total squared distance.
double Assign(const STrainData& data, SKMeansResult* r) {
    double total = 0;
    for (size_t i = 0; i < data.rows.size(); ++i) {
        double best = std::numeric_limits<double>::max();
        for (size_t c = 0; c < r->centroids.size(); ++c) {
            const double d = Distance(data.rows[i], r->centroids[c]);
            // The strict comparison gives a tie to the lower centroid index.
            if (d < best) {
                best = d;
                r->assignment[i] = static_cast<int32_t>(c);
            }
        }
        total += best;
    }
    return total;
}

}  // namespace

SKMeansResult KMeans(const STrainData& data, int32_t k, uint32_t seed, int32_t iterations) {
    SKMeansResult r;
    const size_t n = data.rows.size();
    const size_t dim = static_cast<size_t>(data.dimension);
    const size_t count = n < static_cast<size_t>(k) ? n : static_cast<size_t>(k);
    r.assignment.assign(n, 0);
    if (count == 0)
        return r;
    // k-means++ seeding: each new centroid drawn with probability by its squared distance.
    std::mt19937 random(seed);
    std::vector<double> nearest(n, std::numeric_limits<double>::max());
    size_t pick = std::uniform_int_distribution<size_t>(0, n - 1)(random);
    while (r.centroids.size() < count) {
        r.centroids.emplace_back(data.rows[pick], data.rows[pick] + dim);
        double total = 0;
        for (size_t i = 0; i < n; ++i) {
            const double d = Distance(data.rows[i], r.centroids.back());
            nearest[i] = d < nearest[i] ? d : nearest[i];
            total += nearest[i];
        }
        // Every row now coincides with a centroid, so there is nothing left to draw by; duplicate
        // rows can thus give fewer than count centroids.
        if (total <= 0)
            break;
        double target = std::uniform_real_distribution<double>(0, total)(random);
        // Walks the rows until their distances use up target: with 1, 0, 3, 2 and target 2.5 it
        // falls to 1.5, 1.5, -1.5 and row 2 is picked. The bound on pick makes the last row the
        // choice if rounding leaves a remainder.
        for (pick = 0; pick + 1 < n && (target -= nearest[pick]) > 0; ++pick) {
        }
    }
    for (int32_t it = 0; it < iterations; ++it) {
        Assign(data, &r);
        std::vector<std::vector<double>> sums(r.centroids.size(), std::vector<double>(dim, 0.0));
        std::vector<size_t> sizes(r.centroids.size(), 0);
        for (size_t i = 0; i < n; ++i) {
            const int32_t c = r.assignment[i];
            ++sizes[c];
            for (size_t j = 0; j < dim; ++j)
                sums[c][j] += data.rows[i][j];
        }
        for (size_t c = 0; c < r.centroids.size(); ++c) {
            // An empty cluster has no mean to divide out, so it moves onto a row instead.
            // Centroids before c already hold their new means when the distances are taken.
            if (sizes[c] == 0) {
                size_t far = 0;
                double farthest = -1;
                for (size_t i = 0; i < n; ++i) {
                    const double d = Distance(data.rows[i], r.centroids[r.assignment[i]]);
                    if (d > farthest) {
                        farthest = d;
                        far = i;
                    }
                }
                r.centroids[c].assign(data.rows[far], data.rows[far] + dim);
                continue;
            }
            for (size_t j = 0; j < dim; ++j)
                r.centroids[c][j] = sums[c][j] / static_cast<double>(sizes[c]);
        }
    }
    // The loop ends by moving centroids, so the rows are assigned once more to match the centroids
    // returned.
    Assign(data, &r);
    return r;
}

}  // namespace OSAC
