#pragma once
// The rooms and noises the keyword models are trained and measured in, made from seeded models:
// reverberation (an exponentially decaying tail behind the direct sound of a speaker 1 to 3 m
// away) and home noise. The robot's cleaning noise is the simulator's model (data/noise).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OSAC {

// The shape of a room's response beyond its time and distance: by default a dense tail from 1 ms
// after the direct sound at a fixed level; a varied room starts its tail later, puts discrete
// early reflections before it and scales it (another direct-to-tail ratio).
struct SRoomShape {
    double tailGapSeconds = 0.001;
    double tailLevel = 0.08;
    int32_t reflections = 0;  // within the gap, at 0.3-0.8 of the direct sound
};

std::vector<float> RoomImpulseResponse(uint32_t seed, double rt60Seconds, double distanceMetres,
                                       const SRoomShape& shape = {});
// Full convolution of the signal with the response (the tail lengthens the signal).
std::vector<float> Convolve(const std::vector<float>& signal, const std::vector<float>& response);
std::vector<float> HomeNoise(uint32_t seed, size_t samples);
// speech + noise scaled so that the speech power over [from, to) stands snrDb above the noise's.
std::vector<float> MixAtSnr(const std::vector<float>& speech, size_t from, size_t to,
                            const std::vector<float>& noise, double snrDb);
std::vector<int16_t> ToPcm(const std::vector<float>& signal);

}  // namespace OSAC
