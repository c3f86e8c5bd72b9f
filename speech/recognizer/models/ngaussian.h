#pragma once
// NGaussian: one diagonal Gaussian of the floating-point model set, kept with inverse variances
// and its log normaliser.
#include "base/narray.h"

class NGaussian {
public:
    NGaussian() : m_fOffset(0.0f) {}

    NArray<float>& mean() { return m_afMean; }
    NArray<float> const& mean() const { return m_afMean; }
    NArray<float>& invVar() { return m_afInvVar; }
    NArray<float> const& invVar() const { return m_afInvVar; }
    float offset() const { return m_fOffset; }

    // D ln(2 pi) - sum of ln(inverse variance), in the precision the scores rely on.
    void refreshOffset();
    // The offset plus the inverse-variance weighted squared distance over the length of x.
    float distance(NArray<float> const& x) const;
    // -0.5 x distance: the natural-log density at x.
    float score(NArray<float> const& x) const;

private:
    NArray<float> m_afMean;
    NArray<float> m_afInvVar;
    float m_fOffset;
};

// One mixture: Gaussian numbers into the pool and their natural-log weights.
struct NGaussianMixture {
    NArray<unsigned int> m_anGaussian;
    NArray<float> m_afWeight;
};
