/*
 * Turns log filterbank values into liftered cepstra with integer arithmetic. init must run first:
 * it builds the cosine table with 12 fractional bits and the lifter table with 8, and run then
 * only reads them. run takes the 12 bits off again after each product, while the lifter's 8 stay
 * in the result, so an input with 16 fractional bits leaves with 24.
 */
#include "frontend/ncosine.h"

#include <cmath>
#include <cstdint>

#include "base/nerror.h"

void NCosine::init(unsigned const& a_iNumChans, unsigned const& a_iNumCep, unsigned const& cepLifter) {
    if (a_iNumChans == 0 || a_iNumCep == 0)
        Error::chuck(
            "NCosine::init() - those arguments must be strictly positive : a_iNumChans (=%d), a_iNumCep "
            "(=%d)",
            a_iNumChans, a_iNumCep);
    m_nChans = a_iNumChans;
    m_nCeps = a_iNumCep;
    m_nLifter = cepLifter;
    dctCoef();
    lifterCoef();
    m_bInitialised = true;
}

void NCosine::dctCoef() {
    m_dct.resize(m_nCeps, m_nChans);
    // The narrowing to float and the short value of pi take part in the table: entries are
    // truncated to integers, so a more exact constant could change some by one.
    const float q = static_cast<float>(3.14159 / m_nChans);
    const float r = static_cast<float>(std::sqrt(2.0 / static_cast<float>(m_nChans)));
    // Row k holds r * cos(k * q * (j + 0.5)) in units of 1/4096. With 26 channels r is about
    // 0.27735, so row 0 is 1136 throughout.
    for (unsigned int k = 0; k < m_nCeps; ++k)
        for (unsigned int j = 0; j < m_nChans; ++j)
            m_dct[k][j] =
                static_cast<int>(static_cast<double>(r) *
                                 std::cos(static_cast<double>(static_cast<float>(k) * q) *
                                          (static_cast<double>(static_cast<float>(j) + 1.0) - 0.5)) *
                                 4096.0);
}

void NCosine::lifterCoef() {
    m_lifter.resize(m_nCeps);
    // 256 stands for 1.0: the first cepstrum is not liftered, and a lifter of 0 leaves the others
    // alone too, without dividing by it.
    m_lifter[0] = 256;
    for (unsigned int k = 1; k < m_nCeps; ++k) {
        if (m_nLifter == 0) {
            m_lifter[k] = 256;
            continue;
        }
        const double lifter = static_cast<double>(m_nLifter);
        // With a lifter of 22, k = 1 gives about 2.5655, stored as 656.
        const float w = static_cast<float>(1.0 + (lifter * 0.5) * std::sin(k * 3.14159 / lifter));
        m_lifter[k] = static_cast<int>(w * 256.0f);
    }
}

void NCosine::run(NArray<int> const& in, NArray<int>& out) const {
    if (!m_bInitialised)
        Error::chuck("NCosine::run() - NCosine::init() has to be called before running");
    if (in.size() != m_nChans)
        Error::chuck("NCosine::run() - Segmentation fault, lengh of input should be %d, not %d", m_nChans,
                     in.size());
    if (out.size() != m_nCeps)
        Error::chuck("NCosine::run() - Segmentation fault, lengh of output should be %d, not %d", m_nCeps,
                     out.size());
    for (unsigned int k = 0; k < m_nCeps; ++k) {
        // Wrapping 32-bit sums, formed in 64 bits so that no step is undefined.
        uint32_t sum = 0;
        for (unsigned int j = 0; j < m_nChans; ++j) {
            const int64_t product = static_cast<int64_t>(in[j]) * m_dct[k][j];
            // Divides by 4096 and rounds to nearest, halves upwards: 6144, which is 1.5, gives (3
            // + 1) >> 1 = 2, and -6144 gives -1.
            sum += static_cast<uint32_t>(static_cast<int32_t>(((product >> 11) + 1) >> 1));
        }
        // The unsigned product keeps the low 32 bits, which are the same for negative sums, and
        // overflow wraps here as well.
        out[k] = static_cast<int>(static_cast<uint32_t>(m_lifter[k]) * sum);
    }
}
