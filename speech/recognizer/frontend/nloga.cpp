/*
 * Takes the logarithm of each channel after adding a floor and scaling by e / (floor + largest).
 * init() has to come before run(), which leaves the factor of the latest window in m_fScaling.
 */
#include "frontend/nloga.h"

#include <cmath>
#include <cstdint>

#include "base/nerror.h"

void NLoga::init(unsigned const& numChans, float floor) {
    m_nChans = numChans;
    m_fFloor = floor;
    m_fScaling = 1.0f;
    m_bInitialised = true;
}

// Answers at least 1, so a window of zeros with no floor does not divide by zero in run().
float NLoga::findMax(NArray<int> const& in) const {
    int largest = in.size() == 0 ? 0 : in[0];
    for (unsigned int c = 1; c < in.size(); ++c)
        if (in[c] > largest)
            largest = in[c];
    return largest > 0 ? static_cast<float>(largest) : 1.0f;
}

void NLoga::run(NArray<int> const& in, NArray<int>& out, float const& scale) {
    if (!m_bInitialised)
        Error::chuck("NLoga::run - NLoga::init() has to be called before running");
    if (in.size() != m_nChans)
        Error::chuck("NLoga::run - Segmentation fault, length of input should be %d, not %d", m_nChans,
                     in.size());
    if (out.size() != m_nChans)
        Error::chuck("NLoga::run() - Segmentation fault, lengh of output should be %d, not %d", m_nChans,
                     out.size());
    // The floor is raised to the scale of the inputs before it is added.
    const float floor = m_fFloor * scale;
    const float largest = findMax(in);
    m_fScaling = static_cast<float>(2.718281828 / static_cast<double>(floor + largest));
    for (unsigned int c = 0; c < m_nChans; ++c) {
        const double v = std::log(static_cast<double>((static_cast<float>(in[c]) + floor) * m_fScaling));
        // -32768 * 65536 is exactly INT32_MIN; anything lower, including the log of 0, would not
        // fit an int.
        out[c] = v < -32768.0 ? INT32_MIN : static_cast<int>(v * 65536.0);
    }
}
