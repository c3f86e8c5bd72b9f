/*
 * Adds uniform noise at the floor's level to each channel, on top of what the buffers already
 * hold.
 */
#include "data/room/room_audio_floor.h"

#include <cmath>

#include "data/room/room_audio_types.h"

CRoomAudioFloor::CRoomAudioFloor(uint64_t seed, int channels)
    // The uniform values' RMS is 1/sqrt(3).
    : m_dScale(ROOMAUDIO_RmsOfDb(ROOMAUDIO_FLOOR_DB) * std::sqrt(3.0)) {
    // Each channel has a generator of its own, told apart by 200 + c.
    for (int c = 0; c < channels; ++c)
        m_aoRandom.emplace_back(seed, 200 + c);
}

void CRoomAudioFloor::Add(int frames, double* const out[]) {
    for (size_t c = 0; c < m_aoRandom.size(); ++c) {
        for (int n = 0; n < frames; ++n)
            out[c][n] += m_dScale * m_aoRandom[c].Symmetric();
    }
}
