#pragma once
// NKernelPlanes: the GMIR Gaussian table once more, laid out for the eight-lane kernel of
// processors that have one: per Gaussian, blocks of eight dimensions with the mean scaled to the
// feature unit and the inverse variance scaled likewise (both fit 16 bits for either width of
// the file), as 16-bit lanes. The last block ends with the last dimension (it overlaps the one
// before it, whose dimensions it leaves out with zero variances), so that no load reads beyond
// a frame or a record. Every sum is modulo 2^32, so adding the lanes in another order gives the
// very value of the one-dimension-at-a-time kernel.
#include <cstdint>
#include <vector>

#include "base/narray.h"
#include "base/nstring.h"

class NKernelPlanes {
public:
    NKernelPlanes()
        : m_nDimensions(0), m_nBlocks(0), m_nFinalShift(0), m_pScoreOne(nullptr), m_pScoreMany(nullptr) {}

    // True when this processor runs the eight-lane kernel.
    static bool Available();
    // Whether tables built from now on may use the eight-lane kernel (on by default); off, every
    // score comes from the one-dimension-at-a-time kernel, as on a processor without one.
    static void AllowLanes(bool allowed);

    // From the table of `count` records of `recordSize` bytes (8- or 16-bit values); the shifts
    // as the one-dimension kernel applies them. Builds nothing for fewer than eight dimensions or
    // where the eight-lane kernel is not to be used.
    void build(NString const& table, unsigned int count, unsigned int recordSize, unsigned int valueBytes,
               NArray<int> const& shifts, int finalShift);
    bool built() const { return m_nBlocks != 0; }

    int score(unsigned int g, short const* frame) const { return m_pScoreOne(*this, g, frame); }
    // The scores of the `n` Gaussians numbered in `gaussians`, in that order.
    void scoreMany(uint32_t const* gaussians, unsigned int n, short const* frame, int32_t* scores) const {
        m_pScoreMany(*this, gaussians, n, frame, scores);
    }

    unsigned int blocks() const { return m_nBlocks; }
    int finalShift() const { return m_nFinalShift; }
    int32_t const* constants() const { return m_anConstant.data(); }
    // Gaussian g's blocks: eight scaled means, then eight scaled values, per block.
    int16_t const* lanes(unsigned int g) const { return &m_anLanes[static_cast<size_t>(g) * m_nBlocks * 16]; }
    uint32_t const* blockStarts() const { return m_anBlockStart.data(); }
    int32_t const* blockShifts() const { return m_anShift.data(); }

private:
    using ScoreOne = int (*)(NKernelPlanes const&, unsigned int, short const*);
    using ScoreMany = void (*)(NKernelPlanes const&, uint32_t const*, unsigned int, short const*, int32_t*);

    unsigned int m_nDimensions;
    unsigned int m_nBlocks;
    int m_nFinalShift;
    // The kernels for this table's number of blocks.
    ScoreOne m_pScoreOne;
    ScoreMany m_pScoreMany;
    std::vector<int32_t> m_anConstant;
    std::vector<int16_t> m_anLanes;
    // Per block: its first dimension; then eight shifts per block.
    std::vector<uint32_t> m_anBlockStart;
    std::vector<int32_t> m_anShift;
};
