#pragma once
// A talker in a room as the simulator renders it for the robot's microphones: a seeded box room
// (walls 3-7 m apart, the ceiling 2.4-2.8 m high), the talker 1.2 m above the microphones at a
// level of 60-70 dB at 1 m, the robot standing, so that its own noise is off and the renderer's
// noise floor is all that is heard beside the talker. The keyword models meet speech here as well
// as in their own room model: phrases heard only in that model are not found in the simulator.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OSAC {

// The listening channel (the feature ring's, the ring's channel 3) of `samples` played from frame
// `start` on, over `frames` frames; `seed` fixes the room, the robot's place, the talker's bearing
// and level, and the floor noise; the talker stands `distance` metres away on the floor's plane.
std::vector<float> RenderedRoomChannel(const std::vector<int16_t>& samples, size_t start, size_t frames,
                                       uint32_t seed, double rt60Seconds, double distanceMetres);

}  // namespace OSAC
