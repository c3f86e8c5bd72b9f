#pragma once
// The voice input's capture ring in shared memory, created by its owner (the keyword service);
// the capture driver only appends to it. 30 s of four-channel 16 kHz frames in the channel order
// device 0 left, device 0 right, device 1, device 2. The write index is stored after the samples
// with release ordering; readers load it with acquire ordering and keep their own positions.
#include <cstdint>

constexpr char RECORD_RING_NAME[] = "/ROBO_PCM_SHARED_BUFFER";
constexpr uint32_t RECORD_RING_FRAMES = 480000;
constexpr int RECORD_RING_CHANNELS = 4;

struct RECORD_RING_T {
    uint32_t nWriteIndex;  // frames
    uint32_t nReserved;
    int16_t anFrames[RECORD_RING_FRAMES][RECORD_RING_CHANNELS];
};
static_assert(sizeof(RECORD_RING_T) == 8 + RECORD_RING_FRAMES * RECORD_RING_CHANNELS * 2,
              "the ring is a shared-memory record");
