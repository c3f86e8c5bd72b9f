// The floating-point Gaussian's normaliser and density.
#include "models/ngaussian.h"

#include <cmath>

// Must run again after the inverse variances change, since distance starts from the stored offset.
void NGaussian::refreshOffset() {
    const unsigned int n = m_afInvVar.size();
    float offset = static_cast<float>(static_cast<double>(n) * 1.8378770664093453);
    for (unsigned int d = 0; d < n; ++d)
        offset =
            static_cast<float>(static_cast<double>(offset) - std::log(static_cast<double>(m_afInvVar[d])));
    m_fOffset = offset;
}

// A shorter x uses the leading dimensions but still the offset of all of them; x must not be
// longer than the mean.
float NGaussian::distance(NArray<float> const& x) const {
    float s = m_fOffset;
    for (unsigned int d = 0; d < x.size(); ++d) {
        const float e = x[d] - m_afMean[d];
        s += e * e * m_afInvVar[d];
    }
    return s;
}

float NGaussian::score(NArray<float> const& x) const {
    return -0.5f * distance(x);
}
