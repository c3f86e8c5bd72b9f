#pragma once
// NFloatDistribution: a floating-point model set behind the acoustic model interface. It loads
// and edits its GMIX model; having no fixed-point scales, it refuses to be scored.
#include "models/ndistr.h"
#include "models/ngmix.h"

class NFloatDistribution : public NDistribution {
public:
    unsigned size() const override { return m_model.size(); }
    unsigned const& dimen() const override { return m_model.dimen(); }
    void read(NString const& fileName) override { m_model.read(fileName); }
    int score(unsigned const& mixture, NArray<short> const& frame) const override;
    int scoreUsingCache(unsigned const& mixture, NArray<bool> const& available,
                        NArray<int> const& gaussianScores) const override;
    int componentScore(unsigned const& gaussian, NArray<short> const& frame) const override;
    unsigned const& numComponents() const override;
    void setComponentMask(unsigned const& mixture, NArray<bool>& mask) const override;
    unsigned firstComponentId(unsigned const& mixture) const override;
    void posteriorWeightedMean(unsigned const& mixture, NArray<float> const& frame,
                               NArray<float>& mean) const override {
        m_model.posteriorWeightedMean(mixture, frame, mean);
    }
    NGaussianMixtureModels const* baseGMM() const override { return &m_model; }
    NGaussian& getGaussian(unsigned const& mixture, unsigned const& component) override {
        return m_model.gaussian(mixture, component);
    }
    void setWeight(unsigned const& mixture, unsigned const& component, float const& weight) override {
        m_model[mixture].m_afWeight[component] = weight;
    }
    NFixedPointScales const* fixedPointScalesP() const override;

private:
    NGaussianMixtureModels m_model;
    // The pool's size, kept so that numComponents can hand out a reference.
    mutable unsigned int m_nGaussians = 0;
};
