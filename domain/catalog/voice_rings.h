#pragma once
// Positions on the voice input's two rings (driver/record_ring.h, catalog/feature_ring.h), the
// same for every service that reads them: the write index loaded with acquire ordering (its
// writer stores the data first, then the index with release ordering) and distances that wrap
// at the ring's size.
#include <cstdint>

inline uint32_t VOICERING_LoadWriteIndex(const uint32_t* writeIndex) {
    return __atomic_load_n(writeIndex, __ATOMIC_ACQUIRE);
}

// `a` - `b` on a ring of `size` items, in 0 to size - 1: the items from position `b` up to
// position `a`. Any `a` and `b`, also positions a peer sent that lie off the ring.
inline uint32_t VOICERING_Distance(int64_t a, int64_t b, uint32_t size) {
    int64_t distance = (a - b) % static_cast<int64_t>(size);
    if (distance < 0)
        distance += size;
    return static_cast<uint32_t>(distance);
}
