/*
 * Keeps a decayed sum for each coefficient beside a decayed frame count, and their quotient is the
 * running mean. configure sets the dimension that incoming frames are checked against and clears
 * the estimate; reset can then seed it with a prior, and newFrame or newFrameAndModel add to it.
 * The mean is worked out only on request: updateOffset stores it negated, and getMean turns the
 * sign back.
 */
#include "frontend/ncepnorm.h"

#include "base/nerror.h"

NCepstralNorm::NCepstralNorm() : m_nDimension(0), m_nStart(0), m_nEnd(0), m_dWeight(0.0), m_dDecay(1.0) {}

NCepstralNorm::NCepstralNorm(unsigned const& dimension, unsigned const& start, unsigned const& count,
                             double const& decay)
    : NCepstralNorm() {
    configure(dimension, start, count, decay);
}

void NCepstralNorm::configure(unsigned const& dimension, unsigned const& start, unsigned const& count,
                              double const& decay) {
    // The range test is written in the positive and then negated so that a NaN, for which both
    // comparisons are false, is refused too.
    if (!(decay >= 0.0 && decay <= 1.0))
        Error::chuck("NCepstralNorm::configure() - count decay must be between 0.0 and 1.0");
    // The sum is formed in 64 bits: in 32 bits a start of 4294967295 with a count of 1 would wrap
    // to 0 and pass.
    if (static_cast<unsigned long long>(start) + count > dimension)
        Error::chuck(
            "NCepstralNorm::configure() - this specification indexes static pars outside vector (%d+%d > %d)",
            start, count, dimension);
    m_nDimension = dimension;
    m_nStart = start;
    m_nEnd = start + count;
    m_dDecay = decay;
    m_offset.resize(dimension);
    m_sums.resize(dimension);
    for (unsigned int i = 0; i < dimension; ++i)
        m_sums[i] = 0.0;
    m_dWeight = 0.0;
}

// The prior counts as `weight` frames already seen. With weight 0 it is neither read nor checked
// for size, so an empty frame will do.
void NCepstralNorm::reset(NFrame const& prior, double const& weight) {
    if (weight < 0.0)
        Error::chuck("NCepstralNorm::reset() - prior weight must be a +ve value");
    if (weight != 0.0 && prior.size() != m_nDimension)
        Error::chuck("NCepstralNorm::reset() - prior size %d does not match frame size %d ", prior.size(),
                     m_nDimension);
    for (unsigned int i = 0; i < m_nDimension; ++i)
        m_sums[i] = weight == 0.0 ? 0.0 : static_cast<double>(prior[i]) * weight;
    m_dWeight = weight;
}

void NCepstralNorm::newFrame(NFrame const& frame) {
    if (frame.size() != m_nDimension)
        Error::chuck("NCepstralNorm::newFrame() - data size %d does not match frame size %d ", frame.size(),
                     m_nDimension);
    // Sums and weight must decay by the same factor, or their quotient is no longer a mean. With a
    // decay of 0.5 the weight runs 1, 1.5, 1.75 and stays below 2; with 1.0 it is a plain count.
    for (unsigned int i = 0; i < m_nDimension; ++i)
        m_sums[i] = static_cast<double>(frame[i]) + m_sums[i] * m_dDecay;
    m_dWeight = m_dWeight * m_dDecay + 1.0;
}

void NCepstralNorm::newFrameAndModel(NFrame const& frame, NFrame const& model) {
    if (frame.size() != m_nDimension)
        Error::chuck("NCepstralNorm::newFrameAndModel() - data size %d does not match frame size %d ",
                     frame.size(), m_nDimension);
    if (model.size() != m_nDimension)
        Error::chuck("NCepstralNorm::newFrameAndModel() - model size %d does not match frame size %d ",
                     model.size(), m_nDimension);
    for (unsigned int i = 0; i < m_nDimension; ++i)
        m_sums[i] = static_cast<double>(frame[i] - model[i]) + m_sums[i] * m_dDecay;
    m_dWeight = m_dWeight * m_dDecay + 1.0;
}

// Scaling both parts leaves the mean as it is but changes how much it resists new frames: a weight
// of 4 scaled by 0.5 gives the next frame a share of 1/3 in place of 1/5, without decay. A factor
// of 0 forgets the estimate.
void NCepstralNorm::scaleCounts(double const& factor) {
    if (factor < 0.0)
        Error::chuck("NCepstralNorm::configure() - scale factor must be +ve");
    for (unsigned int i = 0; i < m_nDimension; ++i)
        m_sums[i] *= factor;
    m_dWeight *= factor;
}

// Coefficients outside the configured range get 0, and so do all of them while the weight is 0,
// which also avoids the division by zero.
void NCepstralNorm::updateOffset() {
    for (unsigned int i = 0; i < m_nDimension; ++i)
        m_offset[i] = m_dWeight > 0.0 && i >= m_nStart && i < m_nEnd
                          ? static_cast<float>(-(m_sums[i] * (1.0 / m_dWeight)))
                          : 0.0f;
}

NFrame NCepstralNorm::getMean() {
    updateOffset();
    NFrame mean(m_offset);
    // A zero offset becomes -0.0 here; it compares equal to 0 but has its sign bit set.
    for (unsigned int i = 0; i < mean.size(); ++i)
        mean[i] = -mean[i];
    return mean;
}

void NCepstralNorm::applyOffset(NFrame const& in, NFrame& out) {
    if (in.size() != m_nDimension)
        Error::chuck("NCepstralNorm::newFrame() - data size %d does not match frame size %d ", in.size(),
                     m_nDimension);
    if (&out != &in)
        out = in;
}
