#pragma once
// NFFT: the real FFT of one analysis window, zero-padded to a power of two, in 16-bit fixed
// point; the spectrum comes out unnormalised as 32-bit real and imaginary rows.
#include "base/narray.h"

// 1 for n <= 1, else the smallest power of two not below n.
int nextPowerOf2(int const& n);

struct kiss_fftr_state;

class NFFT {
public:
    NFFT();
    ~NFFT();
    NFFT(NFFT const&) = delete;
    NFFT& operator=(NFFT const&) = delete;

    void init(unsigned const& a_iWindowLen, unsigned const& a_iDFTLen, unsigned const& a_iNPoints);
    // Copies the window into the padded input, zeros beyond it.
    void a_zeroPadData(NArray<int> const& in);
    // Row 0 the real parts, row 1 the imaginary parts of the first bins.
    void run(NArray<int>& window, NArray<NArray<int>>& spectrum);

private:
    kiss_fftr_state* m_pConfig;
    bool m_bInitialised;
    unsigned int m_nDFTLen;
    unsigned int m_nWindowLen;
    unsigned int m_nPoints;
    NArray<int> m_paddedInput;
};
