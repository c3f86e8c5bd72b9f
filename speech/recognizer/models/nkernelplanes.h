#pragma once
// NKernelPlanes: the GMIR Gaussian table once more, laid out for the eight-lane kernel of
// processors that have one: per Gaussian, blocks of eight dimensions with the mean scaled to the
// feature unit and the stored inverse variance as 16-bit lanes. The last block ends with the last
// dimension (it overlaps the one before it, whose dimensions it leaves out with zero variances),
// so that no load reads beyond a frame or a record. Every sum is modulo 2^32, so adding the lanes
// in another order gives the very value of the one-dimension-at-a-time kernel.
#include <cstdint>
#include <vector>

#include "base/narray.h"
#include "base/nstring.h"

class NKernelPlanes {
public:
    NKernelPlanes() : m_nDimensions(0), m_nBlocks(0), m_nValueShift(0), m_nFinalShift(0) {}

    // True when this processor runs the eight-lane kernel.
    static bool Available();

    // From the table of `count` records of `recordSize` bytes (8- or 16-bit values); the shifts
    // as the one-dimension kernel applies them. Builds nothing for fewer than eight dimensions or
    // where the processor has no eight-lane kernel.
    void build(NString const& table, unsigned int count, unsigned int recordSize, unsigned int valueBytes,
               NArray<int> const& shifts, int finalShift);
    bool built() const { return m_nBlocks != 0; }

    int score(unsigned int const& g, NArray<short> const& frame) const;

private:
    unsigned int m_nDimensions;
    unsigned int m_nBlocks;
    int m_nValueShift;
    int m_nFinalShift;
    std::vector<int32_t> m_anConstant;
    // Per Gaussian and block: eight scaled means, then eight values.
    std::vector<int16_t> m_anLanes;
    // Per block: its first dimension and eight shifts.
    std::vector<uint32_t> m_anBlockStart;
    std::vector<int32_t> m_anShift;
};
