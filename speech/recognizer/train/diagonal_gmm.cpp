/*
 * Evaluates a diagonal-covariance Gaussian mixture in the log domain, combining the weighted
 * component terms into one density. x must hold as many floats as each mean.
 */
#include "train/diagonal_gmm.h"

#include <cmath>
#include <limits>

namespace OSAC {

int32_t CDiagonalGmm::Dimension() const {
    return m_components.empty() ? 0 : static_cast<int32_t>(m_components[0].mean.size());
}

double CDiagonalGmm::ComponentLogLikelihood(size_t component, const float* x) const {
    const SDiagonalGaussian& g = m_components[component];
    double sum = std::log(g.weight);
    for (size_t j = 0; j < g.mean.size(); ++j) {
        const double d = x[j] - g.mean[j];
        sum -= 0.5 * (std::log(2.0 * M_PI * g.variance[j]) + d * d / g.variance[j]);
    }
    return sum;
}

double CDiagonalGmm::LogLikelihood(const float* x) const {
    double best = -std::numeric_limits<double>::infinity();
    std::vector<double> terms(m_components.size());
    for (size_t k = 0; k < m_components.size(); ++k) {
        terms[k] = ComponentLogLikelihood(k, x);
        best = terms[k] > best ? terms[k] : best;
    }
    // An empty mixture ends here with minus infinity; going on would subtract infinities and give
    // NaN.
    if (!std::isfinite(best))
        return best;
    // Scaling by the largest term avoids underflow: two terms of -1000 sum to 2, giving -1000 +
    // log 2.
    double sum = 0;
    for (double t : terms)
        sum += std::exp(t - best);
    return best + std::log(sum);
}

}  // namespace OSAC
