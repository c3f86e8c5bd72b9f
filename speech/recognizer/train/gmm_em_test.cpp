// EM recovers the weights, means and variances of a known mixture and never lowers the fit.
#include "train/gmm_em.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// n values, every `period`-th from the right Gaussian, the others from the left one.
std::vector<float> TwoGaussians(uint32_t seed, int32_t n, int32_t period, float leftMean, float rightMean,
                                float rightDeviation) {
    std::mt19937 random(seed);
    std::normal_distribution<float> left(leftMean, 1.0f);
    std::normal_distribution<float> right(rightMean, rightDeviation);
    std::vector<float> values;
    for (int32_t i = 0; i < n; ++i)
        values.push_back(i % period == 0 ? right(random) : left(random));
    return values;
}

TEST(GmmEm, RecoversATwoComponentMixture) {
    const std::vector<float> values = TwoGaussians(3, 3000, 3, -4.0f, 3.0f, 0.5f);
    OSAC::STrainData data{1, {}};
    for (const float& v : values)
        data.rows.push_back(&v);
    OSAC::SGmmTraining options;
    options.components = 2;
    options.iterations = 15;
    const OSAC::CDiagonalGmm gmm = OSAC::TrainGmm(data, options);
    ASSERT_EQ(gmm.m_components.size(), 2u);
    std::vector<OSAC::SDiagonalGaussian> g = gmm.m_components;
    std::sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a.mean[0] < b.mean[0]; });
    EXPECT_NEAR(g[0].weight, 2.0 / 3, 0.03);
    EXPECT_NEAR(g[0].mean[0], -4.0, 0.1);
    EXPECT_NEAR(g[0].variance[0], 1.0, 0.1);
    EXPECT_NEAR(g[1].mean[0], 3.0, 0.05);
    EXPECT_NEAR(g[1].variance[0], 0.25, 0.03);
    options.components = 1;
    EXPECT_GT(OSAC::MeanLogLikelihood(gmm, data),
              OSAC::MeanLogLikelihood(OSAC::TrainGmm(data, options), data));
}

TEST(GmmEm, EmThatStopsGainingStops) {
    const std::vector<float> values = TwoGaussians(5, 600, 2, -2.0f, 2.0f, 1.0f);
    OSAC::STrainData data{1, {}};
    for (const float& v : values)
        data.rows.push_back(&v);
    OSAC::SGmmTraining options;
    options.components = 2;
    auto means = [&](int32_t iterations, double stop) {
        options.iterations = iterations;
        options.stopBelowGain = stop;
        std::vector<double> m;
        for (const OSAC::SDiagonalGaussian& g : OSAC::TrainGmm(data, options).m_components)
            m.push_back(g.mean[0]);
        return m;
    };
    // A gain no pass reaches stops after the first pass; none at all runs every pass.
    EXPECT_EQ(means(50, 1e9), means(1, 0.0));
    EXPECT_NE(means(50, 0.0), means(1, 0.0));
    // A small threshold ends where the passes level out: more passes change nothing.
    EXPECT_EQ(means(200, 1e-3), means(400, 1e-3));
}

TEST(GmmEm, VariancesStayAboveTheFloor) {
    // Rows of (2, -1): no spread at all in either dimension.
    const std::vector<float> values = {2.0f, -1.0f, 2.0f, -1.0f, 2.0f, -1.0f, 2.0f, -1.0f};
    OSAC::STrainData data{2, {}};
    for (size_t i = 0; i < values.size(); i += 2)
        data.rows.push_back(&values[i]);
    struct Case {
        const char* name;
        std::vector<double> floors;  // per dimension; none: the one floor
        std::vector<double> variances;
    };
    const Case cases[] = {
        {"one floor", {}, {0.01, 0.01}},
        {"a floor per dimension", {0.5, 0.02}, {0.5, 0.02}},
    };
    for (const Case& c : cases) {
        OSAC::SGmmTraining options;
        options.varianceFloor = 0.01;
        options.varianceFloors = c.floors;
        const OSAC::CDiagonalGmm gmm = OSAC::TrainGmm(data, options);
        ASSERT_EQ(gmm.m_components.size(), 1u) << c.name;
        EXPECT_EQ(gmm.m_components[0].variance, c.variances) << c.name;
        EXPECT_EQ(gmm.m_components[0].mean, (std::vector<double>{2.0, -1.0})) << c.name;
        EXPECT_TRUE(OSAC::TrainGmm(OSAC::STrainData{2, {}}, options).m_components.empty()) << c.name;
    }
}

TEST(GmmEm, RelativeFloorsFollowEachDimensionsSpread) {
    // Dimension 0 spreads over -10 and 10 (variance 100), dimension 1 over 0.1 and 0.3 (0.01).
    const std::vector<float> values = {-10.0f, 0.1f, 10.0f, 0.3f, -10.0f, 0.1f, 10.0f, 0.3f};
    OSAC::STrainData data{2, {}};
    for (size_t i = 0; i < values.size(); i += 2)
        data.rows.push_back(&values[i]);
    const std::vector<double> variances = OSAC::DimensionVariances(data);
    ASSERT_EQ(variances.size(), 2u);
    EXPECT_NEAR(variances[0], 100.0, 1e-9);
    EXPECT_NEAR(variances[1], 0.01, 1e-6);  // the rows are floats
    const std::vector<double> floors = OSAC::RelativeVarianceFloors(data, 0.02, 0.001);
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_NEAR(floors[0], 2.0, 1e-9);
    EXPECT_NEAR(floors[1], 0.001, 1e-12);  // 0.0002 lies below the least floor
}

}  // namespace
