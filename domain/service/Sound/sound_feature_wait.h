#pragma once
// The feature ring's write index as the sound coordinator reads it: a keyword heard at home is
// handed to "/VR" only once the front end has written past the keyword's features.
#include "osac/shared_memory.h"

class CFeatureRingReader {
public:
    // Opens the ring by name (the keyword service creates it); false when it does not exist or
    // is too small to be the ring.
    bool Open();
    void Close() { m_oRing.Close(); }
    // Polls the write index every 50 ms until it has left the stretch from `featureStart` to
    // `featureEnd`: true then, false when `boundMs` (robot time) went by first.
    bool AwaitPast(int featureStart, int featureEnd, int boundMs);

private:
    OSAC::CSharedMemory m_oRing;
};

// True when `writeIndex` has left the stretch from `featureStart` to `featureEnd`.
bool SOUND_FeaturesPassed(int featureStart, int featureEnd, unsigned writeIndex);
