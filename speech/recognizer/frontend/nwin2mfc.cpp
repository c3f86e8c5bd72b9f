/*
 * Chains six stage objects that turn one window of integer samples into cepstra, with each stage
 * writing a member array that the next one reads. init fixes all sizes and must come before run.
 * After a run the arrays and the recorded gains stay in place, so the getters can rebuild unscaled
 * float values of that window until the next run overwrites them.
 */
#include "frontend/nwin2mfc.h"

#include <cmath>

#include "base/nerror.h"

namespace {

NArray<float> Scaled(NArray<int> const& values, float const& factor) {
    NArray<float> result(values.size());
    for (unsigned int i = 0; i < values.size(); ++i)
        result[i] = static_cast<float>(values[i]) * factor;
    return result;
}

}  // namespace

// The gains start at 1, so getters called before the first run divide by 1 and not by 0.
NWin2MFCC::NWin2MFCC()
    : m_bInitialised(false),
      m_fScale(5.9604645e-08f),
      m_fWinScale(1.0f),
      m_fPsdScale(1.0f),
      m_fMelScale(1.0f),
      m_fLogScale(1.0f),
      m_nSampleRate(0),
      m_nWindowLen(0),
      m_bUseHamming(true),
      m_nFFTLen(0),
      m_nBins(0),
      m_bPower(false),
      m_fFloor(0.0f),
      m_bZeroMean(false),
      m_nChans(0),
      m_nHalfRate(0),
      m_fLoFreq(-1.0f),
      m_fHiFreq(-1.0f),
      m_nLifter(0),
      m_nCeps(0) {}

void NWin2MFCC::init(unsigned const& sampleRate, unsigned const& windowLen, bool const& useHamming,
                     bool const& zeroMean, unsigned const& numChans, float const& loFreq, float const& hiFreq,
                     unsigned const& cepLifter, unsigned const& numCeps, float const& melFloor,
                     float const& melScale) {
    m_nSampleRate = sampleRate;
    m_nWindowLen = windowLen;
    m_bUseHamming = useHamming;
    m_bZeroMean = zeroMean;
    m_nChans = numChans;
    m_fLoFreq = loFreq;
    m_fHiFreq = hiFreq;
    m_nLifter = cepLifter;
    m_nCeps = numCeps;
    // A window of 400 samples gives an FFT length of 512 and 257 bins, counting both the zero and
    // the half-rate bin.
    m_nFFTLen = static_cast<unsigned int>(nextPowerOf2(static_cast<int>(windowLen)));
    m_nBins = m_nFFTLen / 2 + 1;
    m_fFloor = melFloor * melScale;
    m_nHalfRate = sampleRate / 2;
    m_bPower = false;
    // Both helpers size their work from the members set above, so they have to follow those
    // assignments.
    initProc();
    initData();
    m_bInitialised = true;
    m_fScale = 5.9604645e-08f;
}

void NWin2MFCC::initProc() {
    m_window.init(m_nWindowLen, m_bUseHamming, m_bZeroMean);
    m_fft.init(m_nWindowLen, m_nFFTLen, m_nBins);
    m_psd.init(m_nBins, m_bPower);
    m_mel.init(m_nChans, m_nBins, m_nHalfRate, m_fLoFreq, m_fHiFreq);
    m_log.init(m_nChans, m_fFloor);
    m_cosine.init(m_nChans, m_nCeps, m_nLifter);
}

void NWin2MFCC::initData() {
    m_spectrum.resize(2);
    m_spectrum[0].resize(m_nBins);
    m_spectrum[1].resize(m_nBins);
    m_magnitudes.resize(m_nBins);
    m_filterbank.resize(m_nChans);
    m_logs.resize(m_nChans);
    m_cepstra.resize(m_nCeps);
}

NArray<int> const& NWin2MFCC::run(NArray<int>& window) {
    if (!m_bInitialised)
        Error::chuck("NWin2MFCC::run - NWin2MFCC::init() has to be called before running");
    if (window.size() != m_nWindowLen)
        Error::chuck("NWin2MFCC::run - Segmentation fault, length of inputshould be %d, not %d", m_nWindowLen,
                     window.size());
    m_window.apply(window);
    // Kept for getWinFrame, after windowing and before the FFT stage is handed the caller's array.
    m_windowed = window;
    m_fft.run(window, m_spectrum);
    m_psd.run(m_spectrum, m_magnitudes);
    m_mel.run(m_magnitudes, m_filterbank);
    // The window picks its gain anew for every frame from that frame's peak, so it can only be
    // read after apply.
    m_fWinScale = static_cast<float>(m_window.getScalingFactor());
    m_fPsdScale = m_psd.getScalingFactor();
    m_fMelScale = m_mel.getScalingFactor();
    const float total = 1.0f * (m_fMelScale * (m_fWinScale * m_fPsdScale));
    m_log.run(m_filterbank, m_logs, total);
    m_cosine.run(m_logs, m_cepstra);
    m_fLogScale = m_log.getScalingFactor();
    // Every logarithm carries ln(total * s_log); the transform puts that constant into c0 alone.
    const double root = std::sqrt(static_cast<double>(2.0f * static_cast<float>(m_nChans)));
    const double constant = std::log(static_cast<double>(total * m_fLogScale));
    // The cosine table's first row is sqrt(2/N) for N channels, so a constant present in all N
    // logarithms adds N * sqrt(2/N) = sqrt(2N) times itself to c0. With 26 channels a total gain
    // of 16 adds 7.211 * 2.773, about 20, which is removed here in units of 2^-24. At least one
    // coefficient must exist.
    m_cepstra[0] -= static_cast<int>(root * constant * 16777216.0);
    return m_cepstra;
}

NArray<float> NWin2MFCC::getWinFrame() const {
    return Scaled(m_windowed, 1.0f / m_fWinScale);
}

// Returns only the first of the two spectrum arrays, and an empty result before init has created
// them.
NArray<float> NWin2MFCC::getFFTData() const {
    return Scaled(m_spectrum.size() == 0 ? NArray<int>() : m_spectrum[0], 1.0f / m_fWinScale);
}

NArray<float> NWin2MFCC::getPSDData() const {
    return Scaled(m_magnitudes, 1.0f / m_fWinScale / m_fPsdScale);
}

NArray<float> NWin2MFCC::getMelSpec() const {
    return Scaled(m_filterbank, 1.0f / m_fWinScale / m_fPsdScale / m_fMelScale);
}

// The logarithms have 16 fractional bits. The constant is the one run takes out of c0, removed
// here from every channel.
NArray<float> NWin2MFCC::getLog() const {
    NArray<float> result = Scaled(m_logs, 1.0f / 65536.0f);
    const float constant = std::log(m_fWinScale * m_fPsdScale * m_fMelScale * m_fLogScale);
    for (unsigned int i = 0; i < result.size(); ++i)
        result[i] -= constant;
    return result;
}

// The factor is 2^-24. No gain is divided out because run has already corrected c0.
NArray<float> NWin2MFCC::getMFCC() const {
    return Scaled(m_cepstra, 5.9604645e-08f);
}

NArray<float> NWin2MFCC::getHamming() const {
    return Scaled(m_window.getHamming(), 1.0f / 65536.0f);
}
