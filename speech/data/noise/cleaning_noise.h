#pragma once
// The robot's noise while it cleans, as one microphone hears it: the seeded model of the robot's
// noise at the normal suction with the brush turning and both wheels driving straight, its parts
// already spun up. For the trainers and tests of what listens through that noise, in the capture
// units of the simulator (70 dB SPL, an RMS of about 3160).
#include <cstddef>
#include <cstdint>
#include <vector>

// `frames` samples at 16 kHz.
std::vector<double> ROBOTNOISE_Cleaning(uint64_t seed, size_t frames);
