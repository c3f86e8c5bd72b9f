// The floating-point model set behind the acoustic model interface.
#include "models/nfloatdistr.h"

#include "base/nerror.h"

NFixedPointScales const* NFloatDistribution::fixedPointScalesP() const {
    Error::chuck("NFloatDistribution::fixedPointScalesP() - not supported for floating-point models");
}

// Scoring needs the scales to turn the fixed-point frame back into floats; a floating-point
// model has none, so the three scores fail as the request for them does.
int NFloatDistribution::score(unsigned const&, NArray<short> const&) const {
    fixedPointScalesP();
    return LOG_ZERO;
}

int NFloatDistribution::scoreUsingCache(unsigned const&, NArray<bool> const&, NArray<int> const&) const {
    fixedPointScalesP();
    return LOG_ZERO;
}

int NFloatDistribution::componentScore(unsigned const&, NArray<short> const&) const {
    fixedPointScalesP();
    return LOG_ZERO;
}

unsigned const& NFloatDistribution::numComponents() const {
    m_nGaussians = m_model.gaussians().size();
    return m_nGaussians;
}

void NFloatDistribution::setComponentMask(unsigned const& mixture, NArray<bool>& mask) const {
    NArray<unsigned int> const& gaussians = m_model[mixture].m_anGaussian;
    for (unsigned int c = 0; c < gaussians.size(); ++c)
        mask[gaussians[c]] = true;
}

unsigned NFloatDistribution::firstComponentId(unsigned const& mixture) const {
    NArray<unsigned int> const& gaussians = m_model[mixture].m_anGaussian;
    return gaussians.size() == 0 ? 0xFFFFFFFFu : gaussians[0];
}
