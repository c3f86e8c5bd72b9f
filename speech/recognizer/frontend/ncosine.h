#pragma once
// NCosine: cosine transform of the log filterbank outputs to cepstra, with a sine lifter; the
// cepstra carry 24 fractional bits.
#include "base/n2darray.h"
#include "base/narray.h"

class NCosine {
public:
    NCosine() : m_nChans(0), m_nCeps(0), m_nLifter(0), m_bInitialised(false) {}

    void init(unsigned const& a_iNumChans, unsigned const& a_iNumCep, unsigned const& cepLifter);
    void run(NArray<int> const& in, NArray<int>& out) const;

    N2DArray<int> const& cosines() const { return m_dct; }
    NArray<int> const& lifter() const { return m_lifter; }

private:
    void dctCoef();
    void lifterCoef();

    unsigned int m_nChans;
    unsigned int m_nCeps;
    unsigned int m_nLifter;
    bool m_bInitialised;
    N2DArray<int> m_dct;
    NArray<int> m_lifter;
};
