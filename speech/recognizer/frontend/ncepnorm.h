#pragma once
// NCepstralNorm: a decayed running mean of the feature frames (or of the frames minus the model's
// expectation) over a range of coefficients, started from a prior with a weight, so that the
// channel estimate can be carried from one recognition to the next.
#include "base/narray.h"
#include "base/nframe.h"

class NCepstralNorm {
public:
    NCepstralNorm();
    NCepstralNorm(unsigned const& dimension, unsigned const& start, unsigned const& count,
                  double const& decay);

    void configure(unsigned const& dimension, unsigned const& start, unsigned const& count,
                   double const& decay);
    void reset(NFrame const& prior, double const& weight);
    void newFrame(NFrame const& frame);
    void newFrameAndModel(NFrame const& frame, NFrame const& model);
    void scaleCounts(double const& factor);
    void updateOffset();
    NFrame getMean();
    double getNFrames() const { return m_dWeight; }
    // Copies the frame unchanged: the estimate is kept and reported, not subtracted.
    void applyOffset(NFrame const& in, NFrame& out);

private:
    NFrame m_offset;
    unsigned int m_nDimension;
    unsigned int m_nStart;
    unsigned int m_nEnd;
    NArray<double> m_sums;
    double m_dWeight;
    double m_dDecay;
};
