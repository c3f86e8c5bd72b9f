#pragma once
// The noise of the room's sound: cheap seeded streams (splitmix64), one per channel and part, so
// that the same seed gives the same samples whatever else changes in the scene.
#include <cstdint>

class CRoomAudioRandom {
public:
    // The stream `stream` of the run's `seed`.
    CRoomAudioRandom(uint64_t seed, uint64_t stream)
        : m_nState(seed * 0x9E3779B97F4A7C15ULL ^ (stream + 1) * 0xD1B54A32D192ED03ULL) {}

    uint64_t Next() {
        uint64_t z = (m_nState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1): variance 1/3.
    double Symmetric() { return static_cast<double>(static_cast<int64_t>(Next()) >> 11) * 0x1.0p-52; }

private:
    uint64_t m_nState;
};
