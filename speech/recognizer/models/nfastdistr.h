#pragma once
// NFastFixedDistribution<M, K, F, V>: a fixed-point acoustic model set read from a GMIR or GMIS
// file: the header, the Gaussian pool and the packed mixture block, each mixture a count and
// (Gaussian number, weight) pairs in words of type F. A mixture scores the log-domain sum of its
// Gaussians' scores minus their weights, in 32-bit integers only.
#include <type_traits>

#include "base/narray.h"
#include "base/nfile.h"
#include "base/nstring.h"
#include "models/nchunkheader.h"
#include "models/ndistr.h"
#include "models/nfastgauss.h"
#include "wrap32.h"

template <class M, class K, class F, class V>
class NFastFixedDistribution : public NDistribution {
    static_assert(std::is_same<F, unsigned short>::value || std::is_same<F, unsigned int>::value,
                  "16- or 32-bit mixture words");

public:
    NFastFixedDistribution() {}
    NFastFixedDistribution(NFastFixedDistribution const&) = delete;
    NFastFixedDistribution& operator=(NFastFixedDistribution const&) = delete;

    unsigned size() const override { return m_header.m_nMixtures; }
    unsigned const& dimen() const override { return m_header.m_nDim; }
    void read(NString const& fileName) override;
    int score(unsigned const& mixture, NArray<short> const& frame) const override;
    int scoreUsingCache(unsigned const& mixture, NArray<bool> const& available,
                        NArray<int> const& gaussianScores) const override;
    int componentScore(unsigned const& gaussian, NArray<short> const& frame) const override {
        return m_gaussians.score(gaussian, frame);
    }
    unsigned const& numComponents() const override { return m_header.m_nGaussians; }
    void setComponentMask(unsigned const& mixture, NArray<bool>& mask) const override;
    unsigned firstComponentId(unsigned const& mixture) const override;
    void posteriorWeightedMean(unsigned const& mixture, NArray<float> const& frame,
                               NArray<float>& mean) const override;
    NGaussianMixtureModels const* baseGMM() const override;
    NGaussian& getGaussian(unsigned const& mixture, unsigned const& component) override;
    void setWeight(unsigned const& mixture, unsigned const& component, float const& weight) override;
    NFixedPointScales const* fixedPointScalesP() const override { return &m_header.m_scales; }

    NChunkGaussianMixtureModelsHeader const& header() const { return m_header; }
    NFastFixedGaussians<M, K, V> const& gaussians() const { return m_gaussians; }
    // The mixture block as words, exactly the block of a binary file.
    NArray<F> const& mixtureWords() const { return m_anMixWords; }

    void readAsciiMixtures(NString const& fileName, NFile& file);

private:
    // Points each mixture at its record in the block's words, refusing a block whose records do
    // not fill it exactly (a trailing part of a word included) or name a Gaussian beyond the pool.
    void indexMixtures(NString const& fileName, bool const& partialWord);

    NFastFixedGaussians<M, K, V> m_gaussians;
    NArray<F> m_anMixWords;
    NArray<F const*> m_apMixture;
    NChunkGaussianMixtureModelsHeader m_header;
};

extern template class NFastFixedDistribution<signed char, int, unsigned short, unsigned char>;
extern template class NFastFixedDistribution<signed char, int, unsigned int, unsigned char>;
extern template class NFastFixedDistribution<short, int, unsigned short, unsigned char>;
extern template class NFastFixedDistribution<short, int, unsigned int, unsigned char>;
extern template class NFastFixedDistribution<signed char, int, unsigned short, unsigned short>;
extern template class NFastFixedDistribution<signed char, int, unsigned int, unsigned short>;

template <class M, class K, class F, class V>
int NFastFixedDistribution<M, K, F, V>::score(unsigned const& mixture, NArray<short> const& frame) const {
    F const* p = m_apMixture[mixture];
    NFixedPointScales const& scales = m_header.m_scales;
    // The Gaussians are scored a chunk at a time, so that the kernel can take several at once.
    constexpr unsigned int kChunk = 32;
    uint32_t gaussians[kChunk];
    int32_t scores[kChunk];
    int s = LOG_ZERO;
    for (unsigned int first = 0; first < p[0]; first += kChunk) {
        const unsigned int n = p[0] - first < kChunk ? p[0] - first : kChunk;
        for (unsigned int c = 0; c < n; ++c)
            gaussians[c] = p[1 + 2 * (first + c)];
        m_gaussians.scoreMany(gaussians, n, frame, scores);
        for (unsigned int c = 0; c < n; ++c)
            s = scales.logadd(s, WrapSub(scores[c], static_cast<int32_t>(p[2 + 2 * (first + c)])));
    }
    return s;
}

template <class M, class K, class F, class V>
int NFastFixedDistribution<M, K, F, V>::scoreUsingCache(unsigned const& mixture,
                                                        NArray<bool> const& available,
                                                        NArray<int> const& gaussianScores) const {
    F const* p = m_apMixture[mixture];
    NFixedPointScales const& scales = m_header.m_scales;
    int s = LOG_ZERO;
    for (unsigned int c = 0; c < p[0]; ++c) {
        const unsigned int g = p[1 + 2 * c];
        if (available[g])
            s = scales.logadd(s, WrapSub(gaussianScores[g], static_cast<int32_t>(p[2 + 2 * c])));
    }
    return s;
}
