#pragma once
// The voice input's feature ring in shared memory: the keyword service creates it and its front-end
// job is the only writer; the recogniser reads the frames and the sound coordinator only the write
// index. 3,000 frames of 39 coefficients (37.5 s at 80 frames a second), one entry per coefficient.
// Frames begin at multiples of 39 and never straddle the wrap. The writer stores an entry before it
// advances the write index (release ordering); readers load the index with acquire ordering.
#include <cstdint>

constexpr char FEATURE_RING_NAME[] = "/ROBO_FEATURE_SHARED_BUFFER";
constexpr uint32_t FEATURE_RING_FRAME_VALUES = 39;
constexpr uint32_t FEATURE_RING_ENTRIES = 3000 * FEATURE_RING_FRAME_VALUES;

struct FEATURE_RING_ENTRY_T {
    float fNormalised;  // after cepstral mean normalisation
    float fRaw;         // the same coefficient without it
    // The PCM ring's read position of the front end, written into the entry at the write index
    // after each frame: the audio consumed when the newest complete frame was produced.
    float fPcmStamp;
};

struct FEATURE_RING_T {
    uint32_t nWriteIndex;  // entries
    uint32_t nReserved;
    FEATURE_RING_ENTRY_T asEntries[FEATURE_RING_ENTRIES];
};
static_assert(sizeof(FEATURE_RING_ENTRY_T) == 12, "an entry is three 32-bit floats");
static_assert(sizeof(FEATURE_RING_T) == 1404008, "the ring is a shared-memory record");
