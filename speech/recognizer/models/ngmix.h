/*
 * Keeps an acoustic model as an array of mixtures, each of which refers by number to Gaussians in
 * one shared pool. The mixtures are the elements of the base class, so size() and the index
 * operator speak of mixtures, while gaussians() gives the pool. Scoring goes from a mixture to its
 * pool numbers, takes the distance of each Gaussian and combines it with the stored log weight.
 * The stored offsets must match the inverse variances, so refreshOffsets has to follow any change
 * to them.
 */
#pragma once
// NGaussianMixtureModels: the floating-point acoustic model set, a pool of diagonal Gaussians and
// the mixtures over it, read from and written to "# GMIXa v1.00" text and "# GMIXb v1.00" binary
// files, scoring float frames in natural logarithms.
#include "base/narray.h"
#include "base/nfile.h"
#include "base/nstring.h"
#include "models/ngaussian.h"

// Selects how variances are expressed in a text file; in memory they are inverse variances.
enum NVarType { VT_VAR = 0, VT_SD = 1, VT_INVAR = 2 };
// Selects plain or natural-log weights in a text file; in memory they are logarithms.
enum NWeightType { WT_PROB = 0, WT_LOG = 1 };

class NGaussianMixtureModels : public NArray<NGaussianMixture> {
public:
    NGaussianMixtureModels() : m_nDim(0) {}

    unsigned int const& dimen() const { return m_nDim; }
    void setDimen(unsigned int const& dim) { m_nDim = dim; }
    NString& id() { return m_sIdent; }
    NString const& id() const { return m_sIdent; }
    NArray<NGaussian>& gaussians() { return m_aGaussians; }
    NArray<NGaussian> const& gaussians() const { return m_aGaussians; }
    NGaussian& gaussian(unsigned const& mixture, unsigned const& component);
    NGaussian const& gaussian(unsigned const& mixture, unsigned const& component) const;
    float weight(unsigned const& mixture, unsigned const& component) const;

    void read(NString const& fileName);
    void write(NString const& fileName, NVarType const& varType, NWeightType const& weightType) const;
    void writeBinary(NString const& fileName) const;

    float score(unsigned const& mixture, NArray<float> const& x) const;
    float scoreUsingCache(unsigned const& mixture, NArray<bool> const& available,
                          NArray<int> const& gaussianScores) const;
    void posteriors(unsigned const& mixture, NArray<float> const& x, NArray<float>& logPosteriors) const;
    void posteriorWeightedMean(unsigned const& mixture, NArray<float> const& x, NArray<float>& mean) const;

    NArray<float> validateWeights(NArray<float> const& w) const;
    NArray<float> validateVars(NArray<float> const& v) const;
    NArray<float> invertVars(NArray<float> const& v) const;
    NArray<float> invertSqrtVars(NArray<float> const& v) const;
    NArray<float> invertSquareVars(NArray<float> const& v) const;
    NArray<float> logWeights(NArray<float> const& w) const;
    NArray<float> expWeights(NArray<float> const& w) const;
    void refreshOffsets();

private:
    void clear();
    void readText(NFile& file);
    void readBinary(NFile& file);
    // Refuses a frame longer than the model's dimension.
    void checkFrame(NArray<float> const& x) const;

    NArray<NGaussian> m_aGaussians;
    // Upper bound on the length of a frame, and the vector length that the binary reader uses.
    unsigned int m_nDim;
    NString m_sIdent;
};
