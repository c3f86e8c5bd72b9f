/*
 * Simulates late reverberation with four recirculating delay lines. The constructor derives each
 * line's loss from the reverberation time, then drives Step with a unit impulse to measure the
 * network's energy and sets the one scale that Add applies. Step advances the lines by one sample
 * and leaves its result unscaled, so Add calls it once per frame, in time order, and the lines
 * carry the tail over from block to block.
 */
#include "data/room/room_audio_tail.h"

#include <cmath>

namespace {

// Mutually prime lengths, 64 to 117 ms: the echoes of the lines never line up.
constexpr int kLength[CRoomAudioTail::LINES] = {1031, 1327, 1523, 1871};
constexpr double kMix[ROOMAUDIO_CHANNELS][CRoomAudioTail::LINES] = {
    {0.5, 0.5, 0.5, 0.5}, {0.5, -0.5, 0.5, -0.5}, {0.5, 0.5, -0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
// The Sabine constant, s/m.
constexpr double kSabine = 0.161;

}  // namespace

CRoomAudioTail::CRoomAudioTail(const RoomAudioRoom_t& room) {
    // Negated so that NaN is refused too; the lines then stay empty and the zero scale keeps Add
    // from indexing them.
    if (!(room.m_dRt60 > 0.0))
        return;
    for (int i = 0; i < LINES; ++i) {
        m_adLine[i].assign(static_cast<size_t>(kLength[i]), 0.0);
        // One pass loses 60 dB times the line's share of the reverberation time: 1031 samples at
        // 16 kHz with 0.4 s give 10^-0.483, about 0.33.
        m_adGain[i] = std::pow(10.0, -3.0 * kLength[i] / (room.m_dRt60 * ROOMAUDIO_RATE));
    }
    const double w = room.m_dWidth, d = room.m_dDepth, h = room.m_dHeight;
    const double volume = w * d * h, surface = 2.0 * (w * d + w * h + d * h);
    const double area = kSabine * volume / room.m_dRt60;
    // The cap keeps 1 - absorption above zero for very short reverberation times.
    const double absorption = std::fmin(0.95, area / surface);
    const double constant = surface * absorption / (1.0 - absorption);
    const double diffuse = 16.0 * M_PI / constant;  // the tail's power over the direct's at 1 m
    // The network's impulse response energy at one output.
    double energy = 0.0, y[ROOMAUDIO_CHANNELS];
    const int length = static_cast<int>(std::ceil(2.0 * room.m_dRt60 * ROOMAUDIO_RATE)) + kLength[LINES - 1];
    for (int n = 0; n < length; ++n) {
        Step(n == 0 ? 1.0 : 0.0, y);
        energy += y[0] * y[0];
    }
    // The measuring impulse still rings in the lines; without this reset it would leak into the
    // first block.
    for (int i = 0; i < LINES; ++i) {
        m_adLine[i].assign(static_cast<size_t>(kLength[i]), 0.0);
        m_anAt[i] = 0;
    }
    m_dScale = energy > 0.0 ? std::sqrt(diffuse / energy) : 0.0;
}

void CRoomAudioTail::Step(double in, double* y) {
    double out[LINES], sum = 0.0;
    for (int i = 0; i < LINES; ++i) {
        out[i] = m_adLine[i][static_cast<size_t>(m_anAt[i])];
        sum += out[i];
    }
    // Householder feedback: lossless mixing of the lines, then each line's own loss.
    for (int i = 0; i < LINES; ++i) {
        // Each line's new sample needs the sum of all four old outputs, hence the separate reading
        // loop before this one.
        m_adLine[i][static_cast<size_t>(m_anAt[i])] = m_adGain[i] * (out[i] - 0.5 * sum) + in;
        if (++m_anAt[i] == kLength[i])
            m_anAt[i] = 0;
    }
    for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
        y[c] = 0.0;
        for (int i = 0; i < LINES; ++i)
            y[c] += kMix[c][i] * out[i];
    }
}

void CRoomAudioTail::Add(const double* feed, int frames, double* const out[]) {
    if (!Present())
        return;
    double y[ROOMAUDIO_CHANNELS];
    for (int n = 0; n < frames; ++n) {
        Step(feed[n], y);
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
            out[c][n] += m_dScale * y[c];
    }
}
