// k-means on well separated clusters, with fewer rows than clusters, and for a fixed seed.
#include "train/kmeans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The rows point into values, so both must stay together. Moving the struct keeps the vector's
// buffer and the pointers; a copy's rows would still point into the source.
struct SCorpus {
    std::vector<float> values;
    OSAC::STrainData data;
};

// `perCluster` rows around each of the given 2-D centres.
SCorpus Clusters(const std::vector<std::pair<float, float>>& centres, int32_t perCluster) {
    SCorpus c;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (const auto& centre : centres)
        for (int32_t i = 0; i < perCluster; ++i) {
            c.values.push_back(centre.first + noise(random));
            c.values.push_back(centre.second + noise(random));
        }
    c.data.dimension = 2;
    // Pointers are taken only once values is complete, since a growing vector may move its buffer.
    for (size_t i = 0; i < c.values.size(); i += 2)
        c.data.rows.push_back(&c.values[i]);
    return c;
}

TEST(KMeans, FindsSeparatedClusters) {
    const SCorpus c = Clusters({{0, 0}, {10, 0}, {0, 10}}, 50);
    const OSAC::SKMeansResult r = OSAC::KMeans(c.data, 3, 1, 20);
    ASSERT_EQ(r.centroids.size(), 3u);
    std::vector<std::pair<double, double>> found;
    // The mean of 50 rows with deviation 0.1 lies close to its centre, so rounding recovers it;
    // sorting removes the dependence on the order in which the seeds were drawn.
    for (const auto& centroid : r.centroids)
        found.emplace_back(std::round(centroid[0]), std::round(centroid[1]));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<double, double>>{{0, 0}, {0, 10}, {10, 0}}));
    // Rows lie cluster after cluster, 50 each, so each is compared with the first of its block,
    // whatever index that cluster received.
    for (int32_t cluster = 0; cluster < 3; ++cluster)
        for (int32_t i = 1; i < 50; ++i)
            EXPECT_EQ(r.assignment[cluster * 50 + i], r.assignment[cluster * 50]);
}

TEST(KMeans, FewRowsGiveFewCentroidsAndASeedGivesOneResult) {
    const SCorpus c = Clusters({{1, 1}}, 2);
    EXPECT_EQ(OSAC::KMeans(c.data, 5, 1, 5).centroids.size(), 2u);
    EXPECT_TRUE(OSAC::KMeans(OSAC::STrainData{2, {}}, 3, 1, 5).centroids.empty());
    const SCorpus many = Clusters({{0, 0}, {1, 1}, {2, 0}}, 30);
    EXPECT_EQ(OSAC::KMeans(many.data, 4, 9, 10).centroids, OSAC::KMeans(many.data, 4, 9, 10).centroids);
}

}  // namespace
