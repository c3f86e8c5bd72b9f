#pragma once
// A Gaussian mixture with diagonal covariances: the acoustic state of a GMM/HMM.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OSAC {

struct SDiagonalGaussian {
    double weight = 1.0;
    std::vector<double> mean;
    std::vector<double> variance;
};

class CDiagonalGmm {
public:
    std::vector<SDiagonalGaussian> m_components;

    int32_t Dimension() const;
    // log of the component's weighted density at x.
    double ComponentLogLikelihood(size_t component, const float* x) const;
    // log of the mixture's density at x (log-sum-exp over the components).
    double LogLikelihood(const float* x) const;
};

}  // namespace OSAC
