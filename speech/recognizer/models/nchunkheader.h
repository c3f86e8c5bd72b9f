#pragma once
// NChunkGaussianMixtureModelsHeader: the header that begins every fixed-point model file, GMIR
// (inverse variances) or GMIS (inverse standard deviations), text ("a") or binary ("b"): the
// number widths, the fixed-point scales and the sizes of the Gaussian table and mixture block.
#include "base/nfile.h"
#include "base/nstring.h"
#include "models/nfpscale.h"

class NChunkGaussianMixtureModelsHeader {
public:
    NChunkGaussianMixtureModelsHeader();

    // "%d-%d-%d-%d-%d-%d" of the six widths, as "8-8-32-16-16-16".
    NString encodingString() const;
    // An empty cookie is read from the file first. With headerOnly the read stops after the
    // widths, which is all the loader needs to choose a class.
    void read(NString const& fileName, NFile& file, NString const& cookie, bool const& headerOnly);
    void readField(NString const& fileName, NFile& file, NString const& key, NString& value);
    template <class T>
    void readField(NString const& fileName, NFile& file, NString const& key, T& value);
    // The header alone; the Gaussian table and the mixture block follow from their own writer.
    void write(NFile& file) const;
    void writeBinary(NFile& file) const;

    unsigned int m_nDim;
    NString m_sIdent;
    unsigned char m_nMeanBits;
    unsigned char m_nVarBits;
    unsigned char m_nGconstBits;
    unsigned char m_nNcompBits;
    unsigned char m_nCompBits;
    unsigned char m_nWeightBits;
    NFixedPointScales m_scales;
    unsigned int m_nGaussians;
    unsigned int m_nMixtures;
    unsigned int m_nMixBlockSize;
    bool m_bBinary;
    bool m_bGmis;

private:
    // The value after "KEY=" on the next line that is not blank (text form).
    NString fieldText(NString const& fileName, NFile& file, NString const& key);
};
