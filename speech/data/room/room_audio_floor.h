#pragma once
// The noise floor of the microphones and the room: white, 30 dB SPL, each capsule its own, so
// that the capture is never digital silence.
#include <cstdint>
#include <vector>

#include "data/noise/room_audio_random.h"

constexpr double ROOMAUDIO_FLOOR_DB = 30.0;

class CRoomAudioFloor {
public:
    CRoomAudioFloor(uint64_t seed, int channels);

    void Add(int frames, double* const out[]);

private:
    std::vector<CRoomAudioRandom> m_aoRandom;
    double m_dScale;
};
