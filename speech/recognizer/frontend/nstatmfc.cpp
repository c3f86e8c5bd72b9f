/*
 * Slices a stream of samples that arrives in chunks into overlapping windows and turns each into
 * one frame of cepstra. After init() has fixed the sizes, start() hands over a chunk and isFrame()
 * is called until it returns false, the step that saves the unused tail. Positions count from the
 * start of the current chunk, so a negative one means a sample carried over from earlier chunks.
 */
#include "frontend/nstatmfc.h"

#include "base/nerror.h"

namespace {

// a * x with a of 16 fractional bits, rounded; 64 bits so that a coefficient above 1 stays defined.
int RoundQ16(int const& a, int const& x) {
    const long long v = static_cast<long long>(a) * x;
    // Shifting by 15, adding 1 and halving rounds to the nearest: 63569 (a coefficient of 0.97)
    // times 1 is 63569, then 1, 2 and finally 1.
    return static_cast<int>(((v >> 15) + 1) >> 1);
}

}  // namespace

NStaticMFCC::NStaticMFCC()
    : m_bInitialised(false),
      m_iNextSample(0),
      m_iPreemCoef(0),
      m_nWindowLen(0),
      m_nShift(0),
      m_nCeps(0),
      m_iWindowStart(0),
      m_iNeeded(0),
      m_pChunk(nullptr),
      m_nChunk(0) {}

void NStaticMFCC::init(unsigned const& frameShift, unsigned const& sampleRate, unsigned const& windowLen,
                       bool const& useHamming, float const& preemCoef, bool const& zeroMean,
                       unsigned const& numChans, float const& loFreq, float const& hiFreq,
                       unsigned const& cepLifter, unsigned const& numCeps, float const& melFloor,
                       float const& melScale) {
    if (frameShift == 0 || frameShift > windowLen + 1)
        Error::chuck(
            "NStaticMFCC::init() - the frame shift (=%u samples) must be between 1 and the window length "
            "plus one (=%u samples)",
            frameShift, windowLen + 1);
    m_win2mfcc.init(sampleRate, windowLen, useHamming, zeroMean, numChans, loFreq, hiFreq, cepLifter, numCeps,
                    melFloor, melScale);
    m_nWindowLen = windowLen;
    m_nShift = frameShift;
    m_nCeps = numCeps;
    m_iPreemCoef = static_cast<int>(65536.0 * preemCoef);
    m_window.resize(windowLen);
    m_frame.resize(numCeps);
    m_pChunk = nullptr;
    m_nChunk = 0;
    reset();
    m_bInitialised = true;
}

void NStaticMFCC::reset() {
    m_carried.resize(0);
    m_iWindowStart = 0;
    // The extra sample is the one after the window, which the pre-emphasis of its last value
    // needs.
    m_iNeeded = static_cast<int>(m_nWindowLen) + 1;
}

void NStaticMFCC::start(short const* samples, unsigned const& count) {
    if (!m_bInitialised)
        Error::chuck("NStaticMFCC::start() - NStaticMFCC::init() has to be called before starting");
    if (samples == nullptr && count != 0)
        Error::chuck("NStaticMFCC::start() - pointer to chunk is NULL");
    // The chunk is only pointed to, so the caller must keep it alive until isFrame() has returned
    // false.
    m_pChunk = samples;
    m_nChunk = count;
}

short NStaticMFCC::sampleAt(int const& i) const {
    return i >= 0 ? m_pChunk[i]
                  : m_carried[static_cast<unsigned int>(i + static_cast<int>(m_carried.size()))];
}

void NStaticMFCC::preemph() {
    const unsigned int n = m_window.size();
    if (n == 0)
        return;
    // The ascending order matters: each step reads the still raw value at j + 1 and overwrites
    // only j.
    for (unsigned int j = 0; j + 1 < n; ++j)
        m_window[j] = m_window[j + 1] - RoundQ16(m_iPreemCoef, m_window[j]);
    m_window[n - 1] = m_iNextSample - RoundQ16(m_iPreemCoef, m_window[n - 1]);
}

bool NStaticMFCC::isFrame() {
    if (m_pChunk == nullptr && m_nChunk != 0)
        Error::chuck(
            "NStaticMFCC::isFrame() - NStaticMFCC::start() has tobe called before computing next frame");
    const int n = static_cast<int>(m_nChunk);
    if (m_iNeeded <= n) {
        for (unsigned int k = 0; k < m_nWindowLen; ++k)
            m_window[k] = sampleAt(m_iWindowStart + static_cast<int>(k));
        m_iNextSample = sampleAt(m_iWindowStart + static_cast<int>(m_nWindowLen));
        preemph();
        m_frame = m_win2mfcc.run(m_window);
        m_iNeeded += static_cast<int>(m_nShift);
        m_iWindowStart += static_cast<int>(m_nShift);
        return true;
    }
    // After 401 samples with a window of 400 and a shift of 160, the next window starts at 160, so
    // 241 samples stay and 401 - 241 = 160 more are needed. The longest permitted shift, 401,
    // makes keep 0 here.
    const int keep = n - m_iWindowStart;
    NArray<short> kept(static_cast<unsigned int>(keep));
    for (int k = 0; k < keep; ++k)
        kept[static_cast<unsigned int>(k)] = sampleAt(m_iWindowStart + k);
    // Replaced only now, because sampleAt() still reads the old carried samples while kept is
    // filled.
    m_carried = kept;
    m_iNeeded = static_cast<int>(m_nWindowLen) + 1 - keep;
    m_iWindowStart = -keep;
    return false;
}
