#pragma once
// NLoga: natural logarithm of the filterbank outputs with 16 fractional bits, normalised per
// window so that the largest channel maps to 1.0.
#include "base/narray.h"

class NLoga {
public:
    NLoga() : m_nChans(0), m_bInitialised(false), m_fFloor(0.0f), m_fScaling(1.0f) {}

    void init(unsigned const& numChans, float floor);
    // scale: the factor by which the inputs exceed the true filterbank outputs.
    void run(NArray<int> const& in, NArray<int>& out, float const& scale);
    float getScalingFactor() const { return m_fScaling; }
    float findMax(NArray<int> const& in) const;

private:
    unsigned int m_nChans;
    bool m_bInitialised;
    float m_fFloor;
    float m_fScaling;
};
