// The mixture's densities against values worked out by hand.
#include "train/diagonal_gmm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DiagonalGmm, DensitiesOfOneAndTwoComponents) {
    OSAC::CDiagonalGmm gmm;
    gmm.m_components.push_back({1.0, {0.0, 1.0}, {1.0, 4.0}});
    const float x[2] = {1.0f, 3.0f};
    // -0.5 (log 2pi + 1) - 0.5 (log 8pi + 1)
    const double one = -0.5 * (std::log(2 * M_PI) + 1) - 0.5 * (std::log(8 * M_PI) + 1);
    EXPECT_NEAR(gmm.LogLikelihood(x), one, 1e-12);
    EXPECT_EQ(gmm.Dimension(), 2);
    // Two equal halves give the same density.
    gmm.m_components[0].weight = 0.5;
    gmm.m_components.push_back(gmm.m_components[0]);
    EXPECT_NEAR(gmm.LogLikelihood(x), one, 1e-12);
    EXPECT_NEAR(gmm.ComponentLogLikelihood(1, x), one + std::log(0.5), 1e-12);
}

}  // namespace
