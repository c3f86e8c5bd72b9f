// The channel estimate as the text the engine keeps between runs: the mean, the weight and the
// first-pass length, one a line.
#include "base/nerror.h"
#include "search/nrdecoder.h"
#include "search/tsworddecoder.h"

char const* NRDecoder::getChannelNormalisation() {
    const NFrame mean = m_pDecoder ? m_pDecoder->getChannelNormalisationMean() : m_savedMean;
    const double weight = m_pDecoder ? m_pDecoder->getChannelNormalisationWeight() : m_fSavedWeight;
    NString text;
    NString value;
    for (unsigned int i = 0; i < mean.size(); ++i) {
        value.printf(i == 0 ? "%.2f" : ",%.2f", static_cast<double>(mean[i]));
        text += value;
    }
    value.printf("\n%.2f\n%d", weight, static_cast<int>(m_nCurrentFirstPassFrames));
    text += value;
    m_normalisationText = text;
    return m_normalisationText.pointer();
}

// The conversions are lenient: each reads the leading number of its text, 0 when there is none.
void NRDecoder::setChannelNormalisation(NString text) {
    NArray<NString> lines;
    text.split(lines, NString("\n"), 0xFFFFFFFFu);
    if (lines.size() != 3)
        Error::chuck("TalRec: Incorrect channel normalisation format used (# lines=%d)",
                     static_cast<int>(lines.size()));
    NArray<NString> values;
    lines[0].split(values, NString(","), 0xFFFFFFFFu);
    if (values.size() != m_savedMean.size())
        Error::chuck("TalRec: Incorrect channel normalisation format used. (# means != %d)",
                     static_cast<int>(m_savedMean.size()));
    NFrame mean;
    mean.resize(values.size());
    for (unsigned int i = 0; i < values.size(); ++i)
        mean[i] = values[i].tofloat();
    const unsigned int firstPassFrames = static_cast<unsigned int>(lines[2].toint(10));
    const float weight = lines[1].tofloat();
    if (m_pDecoder) {
        configureChannel(*m_pDecoder, mean, weight, firstPassFrames);
        return;
    }
    m_savedMean = mean;
    m_fSavedWeight = weight;
    m_nCurrentFirstPassFrames = firstPassFrames;
}
