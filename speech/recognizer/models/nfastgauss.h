#pragma once
// NFastFixedGaussians<M, K, V>: the pool of quantised diagonal Gaussians of a fixed-point model
// file, one packed table of records (a 32-bit constant, then a mean and a variance value per
// dimension), and the kernel that scores a 16-bit frame against one record.
//   M: the stored mean and variance width (signed char or short);
//   K: the constant and accumulator (int);
//   V: unsigned char for inverse variances (GMIR), unsigned short for inverse standard
//      deviations (GMIS, 8-bit values only).
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/nfile.h"
#include "base/nstring.h"
#include "models/nfpscale.h"
#include "models/nkernelplanes.h"
#include "wrap32.h"

template <class M, class K, class V>
class NFastFixedGaussians {
    static_assert(std::is_same<K, int>::value, "the constant and accumulator are 32-bit");
    static_assert(std::is_same<M, signed char>::value || std::is_same<M, short>::value,
                  "8- or 16-bit values");
    static_assert(std::is_same<V, unsigned char>::value ||
                      (std::is_same<V, unsigned short>::value && std::is_same<M, signed char>::value),
                  "inverse standard deviations are 8-bit");

public:
    NFastFixedGaussians() : m_pData(nullptr), m_nRecordSize(0), m_nCount(0), m_nFinalShift(0) {}
    NFastFixedGaussians(NFastFixedGaussians const&) = delete;
    NFastFixedGaussians& operator=(NFastFixedGaussians const&) = delete;

    // Record bytes for D dimensions: the data padded to 4 bytes, then 4 bytes more.
    static unsigned long long RecordSize(unsigned long long dimensions) {
        return sizeof(M) == 1 ? 2 * dimensions + 8 + (4 - (2 * dimensions) % 4) % 4 : 4 * dimensions + 8;
    }

    void read(NString const& fileName, NFile& file, NFixedPointScales const& scales,
              unsigned int const& count, bool const& binary);

    // Fixed-point log-likelihood of the frame (at least D values) under Gaussian g.
    int score(unsigned int const& g, NArray<short> const& frame) const;
    // The scores of the n Gaussians numbered in `gaussians`, in that order, into `scores`.
    void scoreMany(uint32_t const* gaussians, unsigned int n, NArray<short> const& frame,
                   int32_t* scores) const;
    // True when the scores come from the eight-lane kernel.
    bool lanes() const { return m_planes.built(); }

    unsigned int recordSize() const { return m_nRecordSize; }
    unsigned int count() const { return m_nCount; }
    NString const& block() const { return m_block; }

private:
    void readText(NString const& fileName, NFile& file);

    NString m_block;
    unsigned char const* m_pData;
    NFixedPointScales m_scales;
    unsigned int m_nRecordSize;
    unsigned int m_nCount;
    // The inverse-variance table for the eight-lane kernel, where the processor has one.
    NKernelPlanes m_planes;
    // The dimension shifts and the final shift as the kernel applies them: the low byte of each,
    // at most 31 for an arithmetic shift (which then leaves the sign alone, as any larger one
    // does) and at most 32 for a logical one (taken on 64 bits, where 32 leaves nothing).
    NArray<int> m_anShift;
    int m_nFinalShift;
};

extern template class NFastFixedGaussians<signed char, int, unsigned char>;
extern template class NFastFixedGaussians<short, int, unsigned char>;
extern template class NFastFixedGaussians<signed char, int, unsigned short>;

template <class M, class K, class V>
int NFastFixedGaussians<M, K, V>::score(unsigned int const& g, NArray<short> const& frame) const {
    if (m_planes.built())
        return m_planes.score(g, &frame[0]);
    unsigned char const* p = m_pData + static_cast<size_t>(g) * m_nRecordSize;
    int32_t acc = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    NArray<int> const& shift = m_anShift;
    NArray<short> const& x = frame;
    const unsigned int n = m_anShift.size();
    for (unsigned int d = 0; d < n; ++d) {
        int32_t mean;
        int32_t value;
        if (sizeof(M) == 1) {
            mean = static_cast<signed char>(p[2 * d]);
            value = p[2 * d + 1];
        } else {
            mean = static_cast<int16_t>(static_cast<uint16_t>(p[4 * d] | p[4 * d + 1] << 8));
            value = static_cast<uint16_t>(p[4 * d + 2] | p[4 * d + 3] << 8);
        }
        if (std::is_same<V, unsigned short>::value) {
            const int32_t t = WrapMul(value, x[d] - 128 * mean) >> 7;
            acc = WrapAdd(acc, static_cast<int32_t>(
                                   static_cast<uint64_t>(static_cast<uint32_t>(WrapMul(t, t))) >> shift[d]));
        } else {
            const int32_t e = sizeof(M) == 1 ? x[d] - 256 * mean : x[d] - mean;
            const int32_t v = sizeof(M) == 1 ? 256 * value : value;
            acc = WrapAdd(acc, WrapMul(v, WrapMul(e, e) >> 15) >> shift[d]);
        }
    }
    return WrapSub(1, acc >> m_nFinalShift) >> 1;
}

template <class M, class K, class V>
void NFastFixedGaussians<M, K, V>::scoreMany(uint32_t const* gaussians, unsigned int n,
                                             NArray<short> const& frame, int32_t* scores) const {
    if (m_planes.built()) {
        m_planes.scoreMany(gaussians, n, &frame[0], scores);
        return;
    }
    for (unsigned int i = 0; i < n; ++i)
        scores[i] = score(gaussians[i], frame);
}
