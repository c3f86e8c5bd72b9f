#pragma once
// NWin2MFCC: one pre-emphasised window to one frame of cepstra (24 fractional bits, c0 first):
// window, FFT, magnitudes, mel filterbank, logarithm, cosine transform. Each stage reports its
// gain and the gains are taken out of c0, so the result does not depend on them.
#include "base/narray.h"
#include "frontend/ncosine.h"
#include "frontend/nfft.h"
#include "frontend/nloga.h"
#include "frontend/nmelfilter.h"
#include "frontend/npsd.h"
#include "frontend/nwindow.h"

class NWin2MFCC {
public:
    NWin2MFCC();

    void init(unsigned const& sampleRate, unsigned const& windowLen, bool const& useHamming,
              bool const& zeroMean, unsigned const& numChans, float const& loFreq, float const& hiFreq,
              unsigned const& cepLifter, unsigned const& numCeps, float const& melFloor,
              float const& melScale);
    // Modifies the window in place.
    NArray<int> const& run(NArray<int>& window);
    float const& getScalingFactor() const { return m_fScale; }

    // The last window's stages with their gains taken out, for inspection.
    NArray<float> getWinFrame() const;
    NArray<float> getFFTData() const;
    NArray<float> getPSDData() const;
    NArray<float> getMelSpec() const;
    NArray<float> getLog() const;
    NArray<float> getMFCC() const;
    NArray<float> getHamming() const;

private:
    void initProc();
    void initData();

    bool m_bInitialised;
    NWindow m_window;
    NFFT m_fft;
    NPSD m_psd;
    NMelFilter m_mel;
    NLoga m_log;
    NCosine m_cosine;
    NArray<int> m_windowed;
    NArray<NArray<int>> m_spectrum;
    NArray<int> m_magnitudes;
    NArray<int> m_filterbank;
    NArray<int> m_logs;
    NArray<int> m_cepstra;
    float m_fScale;
    float m_fWinScale;
    float m_fPsdScale;
    float m_fMelScale;
    float m_fLogScale;
    unsigned int m_nSampleRate;
    unsigned int m_nWindowLen;
    bool m_bUseHamming;
    unsigned int m_nFFTLen;
    unsigned int m_nBins;
    bool m_bPower;
    float m_fFloor;
    bool m_bZeroMean;
    unsigned int m_nChans;
    unsigned int m_nHalfRate;
    float m_fLoFreq;
    float m_fHiFreq;
    unsigned int m_nLifter;
    unsigned int m_nCeps;
};
