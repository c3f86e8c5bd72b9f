// The floating-point model set: accessors, scoring and the conversions between the variance and
// weight forms of its files.
#include "models/ngmix.h"

#include <cfloat>
#include <cmath>

#include "base/nerror.h"

namespace {

// Exponentials in double precision, their sum kept in single precision.
bool SumsToOne(NArray<float> const& w, bool exponentiate) {
    // An empty vector is refused outright, as it has no sum to compare.
    if (w.size() == 0)
        return false;
    float sum = 0.0f;
    for (unsigned int i = 0; i < w.size(); ++i)
        sum += exponentiate ? static_cast<float>(std::exp(static_cast<double>(w[i]))) : w[i];
    // The small extra margin lets sums of 0.9 and 1.1 pass although single precision puts them
    // slightly outside. A NaN sum fails the comparison and is refused.
    return std::fabs(static_cast<double>(sum) - 1.0) <= 0.1 + 1e-7;
}

// Each value through `convert` after the positivity test that names the method.
template <class Convert>
NArray<float> Converted(NArray<float> const& v, char const* method, Convert convert) {
    NArray<float> out(v.size());
    for (unsigned int i = 0; i < v.size(); ++i) {
        // Written as a negated test so that NaN is refused along with zero and negative values.
        if (!(v[i] > 0.0f))
            Error::chuck("NGaussianMixtureModels::%s() - bad value %f in variance vector", method,
                         static_cast<double>(v[i]));
        out[i] = convert(v[i]);
    }
    return out;
}

}  // namespace

// The component is a position within the mixture, turned into a pool number first. Mixtures can
// name the same Gaussian, so a change made through this reference shows in each of them.
NGaussian& NGaussianMixtureModels::gaussian(unsigned const& mixture, unsigned const& component) {
    return m_aGaussians[(*this)[mixture].m_anGaussian[component]];
}

NGaussian const& NGaussianMixtureModels::gaussian(unsigned const& mixture, unsigned const& component) const {
    return m_aGaussians[(*this)[mixture].m_anGaussian[component]];
}

float NGaussianMixtureModels::weight(unsigned const& mixture, unsigned const& component) const {
    return (*this)[mixture].m_afWeight[component];
}

void NGaussianMixtureModels::clear() {
    // The mixtures are the elements of the array this class derives from, so this empties them.
    resize(0);
    // Assigning an empty pool, not resize(0): the copy loop of resize keeps no element here, but
    // the instrumented build cannot see that bound and flags the loop against the empty block.
    m_aGaussians = NArray<NGaussian>();
    m_sIdent = "";
    m_nDim = 0;
}

void NGaussianMixtureModels::checkFrame(NArray<float> const& x) const {
    // Only longer frames are refused; a shorter one is scored on its leading dimensions.
    if (x.size() > m_nDim)
        Error::chuck("NGaussianMixtureModels::score() - frame of %d values for a model of dimension %d",
                     x.size(), m_nDim);
}

float NGaussianMixtureModels::score(unsigned const& mixture, NArray<float> const& x) const {
    checkFrame(x);
    NGaussianMixture const& m = (*this)[mixture];
    double total = 0.0;
    for (unsigned int k = 0; k < m.m_anGaussian.size(); ++k) {
        const float s = m_aGaussians[m.m_anGaussian[k]].distance(x);
        // The weight is already a logarithm, so adding it to -0.5 x distance multiplies the weight
        // by the density. The sum over components is then taken in double precision outside the
        // log domain.
        total += std::exp(static_cast<double>(m.m_afWeight[k]) + static_cast<double>(-0.5f * s));
    }
    return static_cast<float>(std::log(total));
}

float NGaussianMixtureModels::scoreUsingCache(unsigned const& mixture, NArray<bool> const& available,
                                              NArray<int> const& gaussianScores) const {
    NGaussianMixture const& m = (*this)[mixture];
    double total = 0.0;
    for (unsigned int k = 0; k < m.m_anGaussian.size(); ++k) {
        const unsigned int g = m.m_anGaussian[k];
        // Both cache arrays are indexed by pool number, not by component. A Gaussian that is not
        // available adds nothing and the other weights are not rescaled: one score of -1 with
        // weight 0.5 gives -1 + ln 0.5 = -1.693.
        if (available[g])
            total += std::exp(static_cast<double>(static_cast<float>(gaussianScores[g]) + m.m_afWeight[k]));
    }
    // Reached when no component is available or when the exponentials all underflow to zero; the
    // result is then the lowest finite float instead of the minus infinity of log(0).
    if (total == 0.0)
        return -FLT_MAX;
    return static_cast<float>(std::log(total));
}

void NGaussianMixtureModels::posteriors(unsigned const& mixture, NArray<float> const& x,
                                        NArray<float>& logPosteriors) const {
    checkFrame(x);
    NGaussianMixture const& m = (*this)[mixture];
    const unsigned int n = m.m_anGaussian.size();
    if (n == 0)
        Error::chuck("NGaussianMixtureModels::posteriors() - mixture %d has no components", mixture);
    logPosteriors.resize(n);
    double total = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
        // Holds the unnormalised log of weight times density for now. The total is known only
        // after the last component, so the normalisation needs a second pass.
        logPosteriors[k] = m.m_afWeight[k] + -0.5f * m_aGaussians[m.m_anGaussian[k]].distance(x);
        total += std::exp(static_cast<double>(logPosteriors[k]));
    }
    const float logTotal = static_cast<float>(std::log(total));
    for (unsigned int k = 0; k < n; ++k)
        logPosteriors[k] -= logTotal;
}

void NGaussianMixtureModels::posteriorWeightedMean(unsigned const& mixture, NArray<float> const& x,
                                                   NArray<float>& mean) const {
    checkFrame(x);
    NGaussianMixture const& m = (*this)[mixture];
    const unsigned int n = m.m_anGaussian.size();
    if (n == 0)
        Error::chuck("NGaussianMixtureModels::posteriorWeightedMean() - mixture %d has no components",
                     mixture);
    NArray<double> p(n);
    double total = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
        // The same weighted log density as in posteriors, but kept as a plain probability, because
        // the means are averaged linearly.
        const float a = m.m_afWeight[k] + -0.5f * m_aGaussians[m.m_anGaussian[k]].distance(x);
        p[k] = std::exp(static_cast<double>(a));
        total += p[k];
    }
    const double inverse = 1.0 / total;
    for (unsigned int k = 0; k < n; ++k)
        p[k] *= inverse;
    // The result has the length of the frame, not of the model, so a short frame gives a short
    // mean.
    mean.resize(x.size());
    for (unsigned int d = 0; d < x.size(); ++d)
        for (unsigned int k = 0; k < n; ++k) {
            const double term = p[k] * static_cast<double>(m_aGaussians[m.m_anGaussian[k]].mean()[d]);
            // The first component assigns instead of adding, so whatever the caller's array held
            // before has no effect.
            mean[d] = static_cast<float>(k == 0 ? term : static_cast<double>(mean[d]) + term);
        }
}

NArray<float> NGaussianMixtureModels::validateWeights(NArray<float> const& w) const {
    // The weights are logarithms here, hence the exponentials in the sum; they are returned
    // unchanged.
    if (!SumsToOne(w, true))
        Error::chuck(
            "NGaussianMixtureModels::validateWeights() - mixture weights do not sum to one (tol=+-0.1)");
    return w;
}

NArray<float> NGaussianMixtureModels::validateVars(NArray<float> const& v) const {
    // The conversion is the identity, so just the positivity test has an effect.
    return Converted(v, "validateVars", [](float x) { return x; });
}

NArray<float> NGaussianMixtureModels::invertVars(NArray<float> const& v) const {
    return Converted(v, "invertVars", [](float x) { return 1.0f / x; });
}

NArray<float> NGaussianMixtureModels::invertSqrtVars(NArray<float> const& v) const {
    // Turns an inverse variance into a standard deviation: 4 gives 1 / 2 = 0.5.
    return Converted(v, "invertSqrtVars", [](float x) { return 1.0f / std::sqrt(x); });
}

NArray<float> NGaussianMixtureModels::invertSquareVars(NArray<float> const& v) const {
    // Turns a standard deviation into an inverse variance: 2 gives 1 / 4 = 0.25.
    return Converted(v, "invertSquareVars", [](float x) { return 1.0f / (x * x); });
}

NArray<float> NGaussianMixtureModels::logWeights(NArray<float> const& w) const {
    NArray<float> out(w.size());
    for (unsigned int i = 0; i < w.size(); ++i) {
        // Tested value by value before the sum, since 1.5 and -0.5 add up to one and would pass
        // the sum alone.
        if (!(w[i] > 0.0f))
            Error::chuck("NGaussianMixtureModels::logWeights() - bad value %f in weight vector",
                         static_cast<double>(w[i]));
        out[i] = std::log(w[i]);
    }
    if (!SumsToOne(w, false))
        Error::chuck("NGaussianMixtureModels::logWeights() - mixture weights do not sum to one (tol=+-0.1)");
    return out;
}

NArray<float> NGaussianMixtureModels::expWeights(NArray<float> const& w) const {
    // The input is in logarithms, so it is the sum of the exponentials that must be near one.
    if (!SumsToOne(w, true))
        Error::chuck("NGaussianMixtureModels::expWeights() - mixture weights do not sum to one (tol=+-0.1)");
    NArray<float> out(w.size());
    for (unsigned int i = 0; i < w.size(); ++i)
        out[i] = static_cast<float>(std::exp(static_cast<double>(w[i])));
    return out;
}

void NGaussianMixtureModels::refreshOffsets() {
    for (unsigned int g = 0; g < m_aGaussians.size(); ++g)
        m_aGaussians[g].refreshOffset();
}
