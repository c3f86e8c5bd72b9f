// The eight-lane Gaussian kernel (AVX2 on x86 processors that have it) and its tables.
#include "models/nkernelplanes.h"

#include "models/nbytes.h"
#include "wrap32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSAC_EIGHT_LANES 1
#endif

bool NKernelPlanes::Available() {
#ifdef OSAC_EIGHT_LANES
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void NKernelPlanes::build(NString const& table, unsigned int count, unsigned int recordSize,
                          unsigned int valueBytes, NArray<int> const& shifts, int finalShift) {
    const unsigned int d = shifts.size();
    m_nDimensions = d;
    m_nBlocks = 0;
    m_anConstant.clear();
    m_anLanes.clear();
    m_anBlockStart.clear();
    m_anShift.clear();
    if (d < 8 || !Available())
        return;
    const unsigned int blocks = (d + 7) / 8;
    m_nValueShift = valueBytes == 1 ? 8 : 0;
    m_nFinalShift = finalShift;
    for (unsigned int b = 0; b < blocks; ++b) {
        const unsigned int start = 8 * b + 8 <= d ? 8 * b : d - 8;
        m_anBlockStart.push_back(start);
        for (unsigned int lane = 0; lane < 8; ++lane)
            m_anShift.push_back(shifts[start + lane]);
    }
    m_anConstant.resize(count);
    m_anLanes.resize(static_cast<size_t>(count) * blocks * 16);
    for (unsigned int g = 0; g < count; ++g) {
        const unsigned int record = g * recordSize;
        m_anConstant[g] = static_cast<int32_t>(LittleEndianAt(table, record));
        for (unsigned int b = 0; b < blocks; ++b) {
            int16_t* lanes = &m_anLanes[(static_cast<size_t>(g) * blocks + b) * 16];
            for (unsigned int lane = 0; lane < 8; ++lane) {
                const unsigned int dim = m_anBlockStart[b] + lane;
                const unsigned int at = record + 4 + 2 * valueBytes * dim;
                const int32_t mean =
                    static_cast<int32_t>(LittleEndianAt(table, at, valueBytes) << (32 - 8 * valueBytes)) >>
                    (32 - 8 * valueBytes);
                const uint32_t value = LittleEndianAt(table, at + valueBytes, valueBytes);
                // The mean in the feature unit fits 16 bits: 256 x (-128 .. 127), or itself.
                lanes[lane] = static_cast<int16_t>(valueBytes == 1 ? mean * 256 : mean);
                // A dimension an earlier block has scored contributes nothing here.
                lanes[8 + lane] = static_cast<int16_t>(dim < 8 * b ? 0 : value);
            }
        }
    }
    m_nBlocks = blocks;
}

#ifdef OSAC_EIGHT_LANES
namespace {

__attribute__((target("avx2"))) int EightLaneScore(int32_t constant, int16_t const* lanes,
                                                   uint32_t const* starts, int32_t const* shifts,
                                                   short const* x, unsigned int blocks, int valueShift,
                                                   int finalShift) {
    __m256i acc = _mm256_setzero_si256();
    const __m128i valueCount = _mm_cvtsi32_si128(valueShift);
    for (unsigned int b = 0; b < blocks; ++b) {
        const __m256i frame =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(x + starts[b])));
        const __m256i mean =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(lanes + 16 * b)));
        const __m256i value = _mm256_sll_epi32(
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(lanes + 16 * b + 8))),
            valueCount);
        const __m256i e = _mm256_sub_epi32(frame, mean);
        const __m256i q = _mm256_srai_epi32(_mm256_mullo_epi32(e, e), 15);
        const __m256i shift = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(shifts + 8 * b));
        acc = _mm256_add_epi32(acc, _mm256_srav_epi32(_mm256_mullo_epi32(value, q), shift));
    }
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    const int32_t total = WrapAdd(constant, _mm_cvtsi128_si32(sum));
    return WrapSub(1, total >> finalShift) >> 1;
}

}  // namespace
#endif

int NKernelPlanes::score(unsigned int const& g, NArray<short> const& frame) const {
#ifdef OSAC_EIGHT_LANES
    return EightLaneScore(m_anConstant[g], &m_anLanes[static_cast<size_t>(g) * m_nBlocks * 16],
                          m_anBlockStart.data(), m_anShift.data(), &frame[0], m_nBlocks, m_nValueShift,
                          m_nFinalShift);
#else
    (void)g;
    (void)frame;
    return 0;
#endif
}
