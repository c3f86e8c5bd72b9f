/*
 * Wraps the kiss_fftr real transform for windows of one fixed length. init() checks the lengths
 * and builds the configuration that run() needs; run() pads the window into m_paddedInput, narrows
 * it to 16 bits, transforms it and scales the first m_nPoints bins into the caller's two rows.
 */
#include "frontend/nfft.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/nerror.h"
#include "kiss_fftr.h"

// Doubles p until it reaches n, so 400 gives 512 and 512 stays 512.
int nextPowerOf2(int const& n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

NFFT::NFFT() : m_pConfig(nullptr), m_bInitialised(false), m_nDFTLen(0), m_nWindowLen(0), m_nPoints(0) {}

NFFT::~NFFT() {
    std::free(m_pConfig);
}

void NFFT::init(unsigned const& a_iWindowLen, unsigned const& a_iDFTLen, unsigned const& a_iNPoints) {
    if (a_iWindowLen == 0 || a_iDFTLen == 0 || a_iNPoints == 0)
        Error::chuck(
            "NFFT::init() - these lengths have to be strictly positive: a_iWindowLen (=%u), a_iDFTLen "
            "(=%u) and a_iNPoints(%u)",
            a_iWindowLen, a_iDFTLen, a_iNPoints);
    // A real transform of N points has N / 2 + 1 distinct bins, 257 for 512.
    if (a_iNPoints > a_iDFTLen / 2 + 1)
        Error::chuck("NFFT::init() - a transform of %u points has no %u bins", a_iDFTLen, a_iNPoints);
    // The real transform works on an even length only.
    kiss_fftr_cfg pConfig = kiss_fftr_alloc(static_cast<int>(a_iDFTLen), 0, nullptr, nullptr);
    if (pConfig == nullptr)
        Error::chuck("NFFT::init() - no real transform of %u points", a_iDFTLen);
    // The old configuration goes only once the new one exists, so a refused init() leaves the
    // previous setup usable.
    std::free(m_pConfig);
    m_pConfig = pConfig;
    m_nWindowLen = a_iWindowLen;
    m_nDFTLen = a_iDFTLen;
    m_nPoints = a_iNPoints;
    m_paddedInput.resize(a_iDFTLen);
    m_bInitialised = true;
}

void NFFT::a_zeroPadData(NArray<int> const& in) {
    // A window longer than the transform is cut at m_nDFTLen.
    for (unsigned int i = 0; i < m_nDFTLen; ++i)
        m_paddedInput[i] = i < m_nWindowLen ? in[i] : 0;
}

void NFFT::run(NArray<int>& window, NArray<NArray<int>>& spectrum) {
    if (!m_bInitialised)
        Error::chuck("NFFT::run() - You need to call NFFT::init() before running the FFT");
    if (window.size() != m_nWindowLen)
        Error::chuck("NFFT::run() - Segmentation fault, lenght of input array should be %d, not %d",
                     m_nWindowLen, window.size());
    for (unsigned int r = 0; r < 2; ++r)
        if (spectrum.size() < 2 || spectrum[r].size() != m_nPoints)
            Error::chuck("NFFT::run() - Segmentation fault, lengh of output should be %d, not %d", m_nPoints,
                         spectrum.size() < 2 ? 0 : spectrum[r].size());
    a_zeroPadData(window);
    std::vector<kiss_fft_scalar> input(m_nDFTLen);
    // Only the low 16 bits survive, so samples must already fit 16 bits.
    for (unsigned int i = 0; i < m_nDFTLen; ++i)
        input[i] = static_cast<kiss_fft_scalar>(static_cast<uint16_t>(m_paddedInput[i] & 0xFFFF));
    // kiss_fftr writes all N / 2 + 1 bins, even when fewer are asked for.
    std::vector<kiss_fft_cpx> output(m_nDFTLen / 2 + 1);
    kiss_fftr(m_pConfig, input.data(), output.data());
    const int length = static_cast<int>(m_nDFTLen);
    for (unsigned int k = 0; k < m_nPoints; ++k) {
        // Multiplying by the length undoes the 1 / N scaling of the fixed-point transform.
        spectrum[0][k] = length * output[k].r;
        spectrum[1][k] = length * output[k].i;
    }
}
