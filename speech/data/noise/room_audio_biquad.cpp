/*
 * Derives second-order high-pass and low-pass coefficients from a corner frequency and a sampling
 * rate in the same unit. At equal arguments the two share their feedback terms and differ only in
 * the feed-forward ones.
 */
#include "data/noise/room_audio_biquad.h"

#include <cmath>

namespace {

struct Design_t {
    double m_dCos, m_dAlpha;
};

Design_t Design(double hz, double rate) {
    const double w = 2.0 * M_PI * hz / rate;
    // The sqrt 2 makes the response Butterworth: 3 dB down at the corner, without a peak.
    return {std::cos(w), std::sin(w) / std::sqrt(2.0)};
}

}  // namespace

CRoomAudioBiquad CRoomAudioBiquad::HighPass(double hz, double rate) {
    const Design_t d = Design(hz, rate);
    const double a0 = 1.0 + d.m_dAlpha;
    CRoomAudioBiquad q;
    q.m_dB0 = (1.0 + d.m_dCos) / 2.0 / a0;
    q.m_dB1 = -(1.0 + d.m_dCos) / a0;
    q.m_dB2 = q.m_dB0;
    q.m_dA1 = -2.0 * d.m_dCos / a0;
    q.m_dA2 = (1.0 - d.m_dAlpha) / a0;
    return q;
}

CRoomAudioBiquad CRoomAudioBiquad::LowPass(double hz, double rate) {
    const Design_t d = Design(hz, rate);
    const double a0 = 1.0 + d.m_dAlpha;
    CRoomAudioBiquad q;
    q.m_dB0 = (1.0 - d.m_dCos) / 2.0 / a0;
    q.m_dB1 = (1.0 - d.m_dCos) / a0;
    q.m_dB2 = q.m_dB0;
    q.m_dA1 = -2.0 * d.m_dCos / a0;
    q.m_dA2 = (1.0 - d.m_dAlpha) / a0;
    return q;
}
