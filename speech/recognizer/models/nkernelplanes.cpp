// The eight-lane Gaussian kernel (AVX2 on x86 processors that have it) and its tables.
#include "models/nkernelplanes.h"

#include <atomic>

#include "models/nbytes.h"
#include "wrap32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Scores Gaussians against a frame of 16-bit features, eight dimensions at a time. build() unpacks
// the byte table into 16-bit lanes and picks a pair of kernels for the number of blocks; score()
// and scoreMany() in the header then call through those pointers. The kernels are compiled for
// AVX2 by attribute, independently of the processor at run time, so build() asks Available() first
// and leaves the table empty when it says no. Scoring therefore requires that built() is true.
#define OSAC_EIGHT_LANES 1
#define OSAC_LANES __attribute__((target("avx2")))
#endif

namespace {

// Read only by build(), so a change does not affect tables that already exist. It is atomic so
// that one thread may set it while another builds.
std::atomic<bool> g_bLanesAllowed{true};

#ifdef OSAC_EIGHT_LANES

// The load is unaligned because a block may start at any dimension: the last one starts at d - 8.
OSAC_LANES inline __m256i FrameBlock(short const* x, uint32_t start) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(x + start)));
}

OSAC_LANES inline __m256i ShiftBlock(int32_t const* shifts, unsigned int b) {
    return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(shifts + 8 * b));
}

// One block's eight terms (v * ((e * e) >> 15)) >> shift, every product modulo 2^32.
OSAC_LANES inline __m256i Terms(__m256i frame, int16_t const* block, __m256i shift) {
    const __m256i mean = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(block)));
    const __m256i value = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(block + 8)));
    const __m256i e = _mm256_sub_epi32(frame, mean);
    const __m256i q = _mm256_srai_epi32(_mm256_mullo_epi32(e, e), 15);
    return _mm256_srav_epi32(_mm256_mullo_epi32(value, q), shift);
}

// Folds eight lanes to four, two and one, then negates and halves the shifted total. For a total
// of 100 and a final shift of 2 this is (1 - 25) >> 1 = -12; the added 1 rounds -12.5 upwards.
OSAC_LANES inline int FinishOne(int32_t constant, __m256i acc, int finalShift) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    const int32_t total = WrapAdd(constant, _mm_cvtsi128_si32(sum));
    return WrapSub(1, total >> finalShift) >> 1;
}

// The four Gaussians' scores from their accumulators, in one register.
OSAC_LANES inline __m128i FinishFour(__m128i constants, __m256i a, __m256i b, __m256i c, __m256i d,
                                     __m128i finalCount) {
    // hadd adds neighbours within each 128-bit half, so after two rounds each half holds partial
    // sums in the order a, b, c, d, and adding the halves completes them. The last step must round
    // exactly as FinishOne() does, because leftover Gaussians go through that.
    const __m256i ab = _mm256_hadd_epi32(a, b);
    const __m256i cd = _mm256_hadd_epi32(c, d);
    const __m256i abcd = _mm256_hadd_epi32(ab, cd);
    const __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(abcd), _mm256_extracti128_si256(abcd, 1));
    const __m128i total = _mm_add_epi32(constants, sum);
    return _mm_srai_epi32(_mm_sub_epi32(_mm_set1_epi32(1), _mm_sra_epi32(total, finalCount)), 1);
}

OSAC_LANES inline void Prefetch(int16_t const* lanes, unsigned int bytes) {
    for (unsigned int at = 0; at < bytes; at += 64)
        _mm_prefetch(reinterpret_cast<char const*>(lanes) + at, _MM_HINT_T0);
}

// B blocks (0: as many as the table has, counted at run time).
template <unsigned int B>
OSAC_LANES int LaneScoreOne(NKernelPlanes const& t, unsigned int g, short const* x) {
    // A non-zero B makes the loop count a compile-time constant, which lets the compiler unroll
    // it. B must then equal t.blocks().
    const unsigned int blocks = B ? B : t.blocks();
    int16_t const* lanes = t.lanes(g);
    __m256i acc = _mm256_setzero_si256();
    for (unsigned int b = 0; b < blocks; ++b)
        acc = _mm256_add_epi32(
            acc, Terms(FrameBlock(x, t.blockStarts()[b]), lanes + 16 * b, ShiftBlock(t.blockShifts(), b)));
    return FinishOne(t.constants()[g], acc, t.finalShift());
}

// Four Gaussians at a time, the frame's blocks and the shifts loaded once for all of them.
template <unsigned int B>
OSAC_LANES void LaneScoreMany(NKernelPlanes const& t, uint32_t const* ids, unsigned int n, short const* x,
                              int32_t* out) {
    // An array cannot have length 0, so B = 0 keeps one zeroed element that is never used for
    // scoring; its blocks are loaded inside the loop below instead.
    constexpr unsigned int kHeld = B ? B : 1;
    const unsigned int blocks = B ? B : t.blocks();
    __m256i frame[kHeld];
    __m256i shift[kHeld];
    for (unsigned int b = 0; b < kHeld; ++b) {
        frame[b] = B ? FrameBlock(x, t.blockStarts()[b]) : _mm256_setzero_si256();
        shift[b] = B ? ShiftBlock(t.blockShifts(), b) : _mm256_setzero_si256();
    }
    const __m128i finalCount = _mm_cvtsi32_si128(t.finalShift());
    int32_t const* constants = t.constants();
    unsigned int i = 0;
    for (; i + 4 <= n; i += 4) {
        int16_t const* g0 = t.lanes(ids[i]);
        int16_t const* g1 = t.lanes(ids[i + 1]);
        int16_t const* g2 = t.lanes(ids[i + 2]);
        int16_t const* g3 = t.lanes(ids[i + 3]);
        // Asks for the next group's lanes early, at 32 bytes per block. The bound on n keeps ids
        // from being read past its end.
        for (unsigned int k = i + 4; k < n && k < i + 8; ++k)
            Prefetch(t.lanes(ids[k]), 32 * blocks);
        __m256i a0 = _mm256_setzero_si256();
        __m256i a1 = a0;
        __m256i a2 = a0;
        __m256i a3 = a0;
        for (unsigned int b = 0; b < blocks; ++b) {
            const __m256i f = B ? frame[b] : FrameBlock(x, t.blockStarts()[b]);
            const __m256i s = B ? shift[b] : ShiftBlock(t.blockShifts(), b);
            a0 = _mm256_add_epi32(a0, Terms(f, g0 + 16 * b, s));
            a1 = _mm256_add_epi32(a1, Terms(f, g1 + 16 * b, s));
            a2 = _mm256_add_epi32(a2, Terms(f, g2 + 16 * b, s));
            a3 = _mm256_add_epi32(a3, Terms(f, g3 + 16 * b, s));
        }
        // setr puts the first constant in lane 0, matching the order of the sums and of out.
        const __m128i c = _mm_setr_epi32(constants[ids[i]], constants[ids[i + 1]], constants[ids[i + 2]],
                                         constants[ids[i + 3]]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), FinishFour(c, a0, a1, a2, a3, finalCount));
    }
    // The last one to three Gaussians are scored singly: with n = 10, groups start at 0 and 4, and
    // 8 and 9 are left for here.
    for (; i < n; ++i)
        out[i] = LaneScoreOne<B>(t, ids[i], x);
}

#endif

}  // namespace

bool NKernelPlanes::Available() {
#ifdef OSAC_EIGHT_LANES
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void NKernelPlanes::AllowLanes(bool allowed) {
    g_bLanesAllowed = allowed;
}

void NKernelPlanes::build(NString const& table, unsigned int count, unsigned int recordSize,
                          unsigned int valueBytes, NArray<int> const& shifts, int finalShift) {
    const unsigned int d = shifts.size();
    m_nDimensions = d;
    // Zero blocks is what built() reports as false. It is set before the early return, so
    // rebuilding an object with an unsuitable table also leaves it unbuilt.
    m_nBlocks = 0;
    m_anConstant.clear();
    m_anLanes.clear();
    m_anBlockStart.clear();
    m_anShift.clear();
    if (d < 8 || !Available() || !g_bLanesAllowed)
        return;
    const unsigned int blocks = (d + 7) / 8;
    m_nFinalShift = finalShift;
    for (unsigned int b = 0; b < blocks; ++b) {
        // For d = 20 there are three blocks, starting at 0, 8 and 12. Stepping the last one back
        // keeps its eight loads inside the frame, and needs d to be at least 8.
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
                // A record is a 4-byte constant followed by a mean and a value per dimension. For
                // dimension 3 the mean lies at offset 10 with 1-byte values and at 16 with 2-byte
                // ones.
                const unsigned int at = record + 4 + 2 * valueBytes * dim;
                // Moves the value's top bit to bit 31 and shifts back to extend the sign: the byte
                // 0xFE becomes -2.
                const int32_t mean =
                    static_cast<int32_t>(LittleEndianAt(table, at, valueBytes) << (32 - 8 * valueBytes)) >>
                    (32 - 8 * valueBytes);
                const uint32_t value = LittleEndianAt(table, at + valueBytes, valueBytes);
                // In the feature unit both fit 16 bits: 256 x (-128 .. 127) and 256 x (0 .. 255)
                // for 8-bit values, the values themselves for 16-bit ones.
                const int scale = valueBytes == 1 ? 256 : 1;
                lanes[lane] = static_cast<int16_t>(mean * scale);
                // A dimension an earlier block has scored contributes nothing here.
                lanes[8 + lane] =
                    static_cast<int16_t>(dim < 8 * b ? 0 : static_cast<uint16_t>(value * scale));
            }
        }
    }
    m_nBlocks = blocks;
#ifdef OSAC_EIGHT_LANES
    static const ScoreOne kOne[] = {LaneScoreOne<0>, LaneScoreOne<1>, LaneScoreOne<2>, LaneScoreOne<3>,
                                    LaneScoreOne<4>, LaneScoreOne<5>, LaneScoreOne<6>};
    static const ScoreMany kMany[] = {LaneScoreMany<0>, LaneScoreMany<1>, LaneScoreMany<2>, LaneScoreMany<3>,
                                      LaneScoreMany<4>, LaneScoreMany<5>, LaneScoreMany<6>};
    // The index is the block count itself, so up to 48 dimensions get a fixed-size kernel; 49 make
    // seven blocks and fall back to entry 0, which counts at run time.
    const unsigned int which = blocks < sizeof(kOne) / sizeof(kOne[0]) ? blocks : 0;
    m_pScoreOne = kOne[which];
    m_pScoreMany = kMany[which];
#endif
}
