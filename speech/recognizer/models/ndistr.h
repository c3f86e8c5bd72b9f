#pragma once
// NDistribution: the acoustic model set that the search scores, numbered Gaussian mixtures over
// one numbered pool of Gaussians. Frames come in as fixed-point vectors and scores go out in the
// fixed-point log-probability unit of the set's scales.
#include "base/narray.h"
#include "base/nstring.h"
#include "models/nfpscale.h"
#include "models/ngaussian.h"

class NGaussianMixtureModels;

class NDistribution {
public:
    virtual ~NDistribution() {}
    virtual unsigned size() const = 0;
    virtual unsigned const& dimen() const = 0;
    virtual void read(NString const& fileName) = 0;
    virtual int score(unsigned const& mixture, NArray<short> const& frame) const = 0;
    virtual int scoreUsingCache(unsigned const& mixture, NArray<bool> const& available,
                                NArray<int> const& gaussianScores) const = 0;
    virtual int componentScore(unsigned const& gaussian, NArray<short> const& frame) const = 0;
    virtual unsigned const& numComponents() const = 0;
    virtual void setComponentMask(unsigned const& mixture, NArray<bool>& mask) const = 0;
    // 0xFFFFFFFF for a mixture without components.
    virtual unsigned firstComponentId(unsigned const& mixture) const = 0;
    virtual void posteriorWeightedMean(unsigned const& mixture, NArray<float> const& frame,
                                       NArray<float>& mean) const = 0;
    virtual NGaussianMixtureModels const* baseGMM() const = 0;
    virtual NGaussian& getGaussian(unsigned const& mixture, unsigned const& component) = 0;
    virtual void setWeight(unsigned const& mixture, unsigned const& component, float const& weight) = 0;
    virtual NFixedPointScales const* fixedPointScalesP() const = 0;
};
