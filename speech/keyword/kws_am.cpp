/*
 * Reads an acoustic model of Gaussian mixtures from a file or from memory and scores feature
 * frames against its pdfs, a lower score meaning a closer match. Everything lives in the single
 * s_model, which all functions share. KWS_AM_Open reads the header and the pdfs, rearranges the
 * pdfs into lanes and picks a fixed-point or float scorer; KWS_AM_SetCurrentFrameFeature then
 * converts a frame, and KWS_AM_GetAcousticScores scores a range of pdfs against it. The state goes
 * from 0 (closed) to 1 (open) to 2 (frame set), and scoring needs 2. Error codes gather in the
 * status until KWS_AM_Close.
 */
#include "keyword/kws_am.h"

#include <cmath>
#include <cstring>

#include "keyword/kws_reader.h"

namespace {

using H = KWS_AmHeader;
// The header words in file order, after the type word that selects the table. ReadModel fills the
// fields by walking this list, so the order of the entries is the file format.
constexpr int32_t H::*const s_apFixedLayout[] = {&H::shift,
                                                 &H::reserved,
                                                 &H::samplingRate,
                                                 &H::windowSize,
                                                 &H::frameShift,
                                                 &H::windowType,
                                                 &H::preEmphasis,
                                                 &H::cepstrumDimension,
                                                 &H::cepstrumUsed,
                                                 &H::energyUsed,
                                                 &H::deltaCepstrumUsed,
                                                 &H::deltaEnergyUsed,
                                                 &H::accelCepstrumUsed,
                                                 &H::accelEnergyUsed,
                                                 &H::deltaDistance,
                                                 &H::accelDistance,
                                                 &H::reserved2,
                                                 &H::cmsType,
                                                 &H::cmsDelay};
// Type 3 has no shift and no first reserved word, and its three cepstrum flags come before the
// three energy flags, so the two tables cannot share a common part.
constexpr int32_t H::*const s_apFloatLayout[] = {
    &H::samplingRate,      &H::windowSize,      &H::frameShift,        &H::windowType,        &H::preEmphasis,
    &H::cepstrumDimension, &H::cepstrumUsed,    &H::deltaCepstrumUsed, &H::accelCepstrumUsed, &H::energyUsed,
    &H::deltaEnergyUsed,   &H::accelEnergyUsed, &H::deltaDistance,     &H::accelDistance,     &H::reserved2,
    &H::cmsType,           &H::cmsDelay};

// Scores pdfs first .. first + count - 1 of the current frame into scores.
using Scorer = void (*)(uint32_t first, uint32_t count, uint32_t* scores);

// The scorers read a copy of the pdfs made at open in which mixtures stand side by side in groups
// of LANES: per group the constants, then per value the means and the weights of the group. One
// pass over the values scores a whole group, each mixture still summed in the order of its pairs,
// so the distances are those of the file's layout.
constexpr int32_t LANES = 4;
// Pdfs scored side by side: each group's sum is a chain of dependent additions, and the chains of
// several pdfs fill the time one addition waits for the one before.
constexpr uint32_t PDFS_TOGETHER = KWS_AM_PDFS_TOGETHER;

// Three views of four 32-bit lanes. The fixed-point scorer multiplies and adds in the unsigned
// one, because signed overflow is undefined in C++, and shifts right in the signed one to keep the
// sign.
typedef float FloatLanes __attribute__((vector_size(LANES * sizeof(float))));
typedef int32_t FixedLanes __attribute__((vector_size(LANES * sizeof(int32_t))));
typedef uint32_t WrappingLanes __attribute__((vector_size(LANES * sizeof(uint32_t))));

template <typename Lanes, typename Value>
Lanes Load(const Value* p) {
    // Copying through memcpy asks for no 16-byte alignment and allows the int32 lanes to be read
    // as unsigned ones.
    Lanes v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Owns the pointer table, the lane copy, the cms values and the frame, all obtained from the
// caller's functions. The single pdfs are owned only when inMemory is 0.
struct CModel {
    KWS_Functions functions{};
    int32_t inMemory = 0;
    KWS_AmHeader header{};
    void* cms = nullptr;
    uint32_t pdfCount = 0;
    int32_t mixtures = 0;
    int32_t values = 0;
    const void** pdfs = nullptr;
    void* lanes = nullptr;  // int32 (type 1) or float (type 3)
    int32_t groups = 0;     // per pdf
    // One element per value, int16 for type 1 and float for type 3.
    void* frame = nullptr;
    Scorer scorer = nullptr;
    // 0 closed, 1 open without a frame, 2 frame set.
    int32_t state = 0;
    // Codes are combined with OR and stay until Close; from KWS_FAILED up the status blocks new
    // frames and scoring.
    uint32_t status = 0;
};

CModel s_model;

int32_t Clipped(int32_t n) {
    return n < 2 ? 1 : n;
}

// Values of one group: the constants and a mean and weight per value.
size_t GroupValues() {
    // For 39 values a group takes 4 * (2 * 39 + 1) = 316 lane values.
    return LANES * (2u * static_cast<uint32_t>(s_model.values) + 1u);
}
// Values of one pdf's lane copy.
size_t LaneValues() {
    return static_cast<size_t>(s_model.groups) * GroupValues();
}

// Fixed point in 32-bit arithmetic: products and sums wrap as the robot's processor makes them.
WrappingLanes Wrapping(FixedLanes v) {
    return __builtin_convertvector(v, WrappingLanes);
}
// Both conversions keep the 32 bits as they are: 0xFFFFFFFF becomes -1 and back.
FixedLanes Signed(WrappingLanes v) {
    return __builtin_convertvector(v, FixedLanes);
}

// Scores N neighbouring pdfs by their best mixture. Each mixture starts from its constant and adds
// ((d * d >> s) * weight) >> s per value; the smallest sum is shifted once more at the end. With s
// = 2, constant 8, feature 10, mean 4 and weight 3: d = 6, 36 >> 2 = 9, 27 >> 2 = 6, the sum is 14
// and the score 14 >> 2 = 3.
template <uint32_t N>
[[gnu::always_inline]] inline void ScoreFixedTogether(uint32_t first, uint32_t* scores) {
    const int32_t* p[N];
    for (uint32_t b = 0; b < N; ++b)
        p[b] = static_cast<const int32_t*>(s_model.lanes) + (first + b) * LaneValues();
    const int16_t* x = static_cast<const int16_t*>(s_model.frame);
    const int32_t s = s_model.header.shift;
    const int32_t nPairs = Clipped(s_model.values);
    const int32_t nMixtures = Clipped(s_model.mixtures);
    // The start value is also a ceiling: with a shift of 8 no score exceeds 1000000 >> 8 = 3906.
    int32_t best[N];
    for (uint32_t b = 0; b < N; ++b)
        best[b] = 1000000;
    for (int32_t k = 0; k < nMixtures; k += LANES) {
        WrappingLanes acc[N];
#pragma GCC unroll 4
        for (uint32_t b = 0; b < N; ++b) {
            acc[b] = Load<WrappingLanes>(p[b]);
            p[b] += LANES;
        }
        for (int32_t j = 0; j < nPairs; ++j) {
            const int32_t xj = x[j];
#pragma GCC unroll 4
            for (uint32_t b = 0; b < N; ++b) {
                const WrappingLanes d = Wrapping(xj - Load<FixedLanes>(p[b]));
                // The square wraps first and is then shifted as a signed number: 46341 squared is
                // 2147488281, above 2^31 - 1, and so turns negative. Widening the product to 64
                // bits would change scores.
                const FixedLanes t = Signed(d * d) >> s;
                // Every product is shifted before it is added; shifting the finished sum instead
                // would keep fractions that are dropped here.
                acc[b] += Wrapping(Signed(Load<WrappingLanes>(p[b] + LANES) * Wrapping(t)) >> s);
                p[b] += 2 * LANES;
            }
        }
        // The second condition leaves out the unused lanes of the last group. Those lanes are all
        // zero and would sum to 0, which could win the minimum. With six mixtures the group at k =
        // 4 offers only lanes 0 and 1.
        for (uint32_t b = 0; b < N; ++b)
            for (int32_t l = 0; l < LANES && k + l < nMixtures; ++l) {
                const int32_t a = static_cast<int32_t>(acc[b][l]);
                best[b] = a < best[b] ? a : best[b];
            }
    }
    for (uint32_t b = 0; b < N; ++b)
        scores[b] = static_cast<uint32_t>(best[b] >> s);
}

// The soft minimum's step for four pdfs at once: the one of acc and B that is not above the
// other, lowered by e^-difference where that can change it; B stays where acc is 1e10 or more (or
// not a number) and above B. e^x from -104 down rounds to 0; from -20 down it is below a quarter
// of a float's spacing at 1 (2^-25), so taking it off a distance of magnitude 1 or more gives that
// distance again: the exponential is skipped there.
FloatLanes SoftMinimum(FloatLanes best, FloatLanes acc) {
    // A vector comparison gives all bits set in a lane where it holds and 0 elsewhere, so the
    // results combine with bit operators and select lane by lane. A comparison with a value that
    // is not a number is false, which leaves both masks empty for that lane.
    const FixedLanes notAbove = acc <= best;
    const FixedLanes taken = notAbove | (acc < 1e10f);
    const FloatLanes low = notAbove ? acc : best;
    const FloatLanes high = notAbove ? best : acc;
    // Zero or below, as low is the smaller one, so the exponential is at most 1.
    const FloatLanes difference = low - high;
    const FixedLanes lost =
        (difference < -104.0f) | ((difference < -20.0f) & ((low >= 1.0f) | (low <= -1.0f)));
    // While best still has its start value of 1e10, high is 1e10 and the first mixture is taken
    // over unchanged.
    const FixedLanes lowered = taken & ~((high >= 1e10f) | lost);
    FloatLanes combined = low;
    // Only the lanes that need it pay for the exponential. With best 5 and acc 4 the difference is
    // -1 and the result 4 - 0.368, about 3.63.
    for (int32_t l = 0; l < LANES; ++l)
        if (lowered[l] != 0)
            combined[l] = low[l] - std::exp(difference[l]);
    return taken ? combined : best;
}

// B + 0.5 toward zero as an unsigned distance.
uint32_t Rounded(float best) {
    const float rounded = best + 0.5f;
    // Written as a negation so that a value that is not a number gives 0 as well; a plain test for
    // <= 0 would let it through to the conversion.
    if (!(rounded > 0.0f))
        return 0;
    // As a float the limit is 2^32. Converting that or more to uint32_t is undefined, so such
    // distances stop at the largest value.
    return rounded >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(rounded);
}

// Takes the same path through the lanes as the fixed-point version, without shifts, and joins the
// mixtures by SoftMinimum where that one keeps only the best.
template <uint32_t N>
void ScoreFloatTogether(uint32_t first, uint32_t* scores) {
    const float* p[N];
    for (uint32_t b = 0; b < N; ++b)
        p[b] = static_cast<const float*>(s_model.lanes) + (first + b) * LaneValues();
    const float* x = static_cast<const float*>(s_model.frame);
    const int32_t nPairs = Clipped(s_model.values);
    const int32_t nMixtures = Clipped(s_model.mixtures);
    static_assert(N <= LANES, "the soft minimum takes a pdf a lane");
    // Here a lane stands for a pdf, while in acc below a lane stands for a mixture.
    FloatLanes best = {1e10f, 1e10f, 1e10f, 1e10f};
    for (int32_t k = 0; k < nMixtures; k += LANES) {
        FloatLanes acc[N];
#pragma GCC unroll 4
        for (uint32_t b = 0; b < N; ++b) {
            acc[b] = Load<FloatLanes>(p[b]);
            p[b] += LANES;
        }
        for (int32_t j = 0; j < nPairs; ++j) {
            const float xj = x[j];
#pragma GCC unroll 4
            for (uint32_t b = 0; b < N; ++b) {
                const FloatLanes d = xj - Load<FloatLanes>(p[b]);
                acc[b] += Load<FloatLanes>(p[b] + LANES) * d * d;
                p[b] += 2 * LANES;
            }
        }
        // A soft minimum in the mixtures' order: about -log of the summed likelihoods. The pdfs
        // take their l-th mixtures together, a pdf a lane; a lane of no pdf stays at 1e10.
        for (int32_t l = 0; l < LANES && k + l < nMixtures; ++l) {
            FloatLanes a = {1e10f, 1e10f, 1e10f, 1e10f};
            for (uint32_t b = 0; b < N; ++b)
                a[b] = acc[b][l];
            // The result depends on the order: distances 4, 4, 5 end at about 2.86, but 4, 5, 4 at
            // about 2.94. Joining the lanes in another order would change scores.
            best = SoftMinimum(best, a);
        }
    }
    for (uint32_t b = 0; b < N; ++b)
        scores[b] = Rounded(best[b]);
}

// Scores as many full blocks as fit and then the rest one by one: with blocks of four, ten pdfs go
// as 4, 4, 1, 1. The scorers are template arguments, so each call is known at compile time and can
// be inlined.
template <void (*Together)(uint32_t, uint32_t*), void (*One)(uint32_t, uint32_t*)>
[[gnu::always_inline]] inline void ScoreRun(uint32_t first, uint32_t count, uint32_t* scores) {
    for (; count >= PDFS_TOGETHER; first += PDFS_TOGETHER, count -= PDFS_TOGETHER, scores += PDFS_TOGETHER)
        Together(first, scores);
    for (; count > 0; ++first, --count, ++scores)
        One(first, scores);
}

// Where the processor multiplies four 32-bit lanes in one instruction, a copy of the fixed-point
// scorer made for it is chosen when the program starts (the same products; without it each lane
// pair is multiplied apart).
#if defined(__x86_64__)
[[gnu::target_clones("sse4.1", "default")]]
#endif
void ScoreFixed(uint32_t first, uint32_t count, uint32_t* scores) {
    // The inner functions have to be inlined here, since the choice of processor applies only to
    // code within this function's own body.
    ScoreRun<ScoreFixedTogether<PDFS_TOGETHER>, ScoreFixedTogether<1>>(first, count, scores);
}
void ScoreFloat(uint32_t first, uint32_t count, uint32_t* scores) {
    ScoreRun<ScoreFloatTogether<PDFS_TOGETHER>, ScoreFloatTogether<1>>(first, count, scores);
}

// Copies pdf i's mixtures (g, then V pairs m, w) into its groups of lanes.
template <typename Stored, typename Lane>
void FillLanes(const Stored* pdf, Lane* lanes) {
    // Mixture 5 of a model with 39 values goes to lane 1 of group 1, which starts at 316: its
    // constant lands at 317, its first mean at 321 and its first weight at 325. Lanes without a
    // mixture keep the zeros of the allocation.
    const int32_t v = s_model.values;
    for (int32_t k = 0; k < s_model.mixtures; ++k) {
        const Stored* mixture = pdf + static_cast<size_t>(k) * (2 * v + 1);
        Lane* group = lanes + static_cast<size_t>(k / LANES) * LANES * (2 * v + 1);
        const int32_t l = k % LANES;
        group[l] = static_cast<Lane>(mixture[0]);
        for (int32_t j = 0; j < v; ++j) {
            group[LANES + 2 * LANES * j + l] = static_cast<Lane>(mixture[1 + 2 * j]);
            group[2 * LANES + 2 * LANES * j + l] = static_cast<Lane>(mixture[2 + 2 * j]);
        }
    }
}

uint32_t MakeLanes() {
    CModel& m = s_model;
    // Rounds up, so six mixtures take two groups.
    m.groups = (m.mixtures + LANES - 1) / LANES;
    // A model without pdfs still asks for the room of one, so the request is never for zero
    // elements and null can be taken as out of memory.
    const size_t n = LaneValues() * (m.pdfCount == 0 ? 1 : m.pdfCount);
    m.lanes = m.functions.allocateZeroed(n, 4);
    if (m.lanes == nullptr)
        return KWS_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < m.pdfCount; ++i) {
        if (m.header.type == KWS_AM_FIXED_POINT)
            FillLanes(static_cast<const int16_t*>(m.pdfs[i]),
                      static_cast<int32_t*>(m.lanes) + i * LaneValues());
        else
            FillLanes(static_cast<const float*>(m.pdfs[i]), static_cast<float*>(m.lanes) + i * LaneValues());
    }
    return 0;
}

// Also clears up after an open that stopped halfway, so each pointer may still be null. The
// pointers are reset at the end to keep a later call from freeing the same memory twice.
void FreeAll() {
    const KWS_Functions& f = s_model.functions;
    if (s_model.pdfs != nullptr) {
        // Pdfs of an in-memory model point into the model's own bytes and were not allocated here;
        // only the table of pointers is freed.
        if (s_model.inMemory == 0)
            for (uint32_t i = 0; i < s_model.pdfCount; ++i)
                if (s_model.pdfs[i] != nullptr)
                    f.free(const_cast<void*>(s_model.pdfs[i]));
        f.free(static_cast<void*>(s_model.pdfs));
    }
    if (s_model.cms != nullptr)
        f.free(s_model.cms);
    if (s_model.frame != nullptr)
        f.free(s_model.frame);
    if (s_model.lanes != nullptr)
        f.free(s_model.lanes);
    s_model.lanes = nullptr;
    s_model.pdfs = nullptr;
    s_model.cms = nullptr;
    s_model.frame = nullptr;
}

// Runs before either value is used. The shift has to be 0 to 16 because frames are shifted right
// by 16 - shift, and the dimension sets the size of the cms block.
bool HeaderInRange(const KWS_AmHeader& h) {
    if (h.type == KWS_AM_FIXED_POINT && (h.shift < 0 || h.shift > 16))
        return false;
    if (h.cepstrumDimension < 0 || h.cepstrumDimension > KWS_AM_MAX_CEPSTRUM_DIMENSION)
        return false;
    return true;
}

// With the energy in use and 39 values, a dimension of 12 clears x[12] and passes, while 39 would
// point just past the frame and is refused.
bool SizesInRange() {
    const CModel& m = s_model;
    if (m.pdfCount > KWS_AM_MAX_PDFS || m.mixtures < 1 || m.mixtures > KWS_AM_MAX_MIXTURES || m.values < 1 ||
        m.values > KWS_AM_MAX_VALUES)
        return false;
    // Type 1 clears the energy value of every frame: it must lie inside the frame.
    return m.header.type != KWS_AM_FIXED_POINT || m.header.energyUsed == 0 ||
           m.header.cepstrumDimension < m.values;
}

uint32_t ReadPdfs(CKwsReader* reader, uint32_t valueBytes) {
    CModel& m = s_model;
    // Four mixtures of 39 values at 2 bytes make 4 * 79 * 2 = 632 bytes.
    const uint32_t pdfBytes = static_cast<uint32_t>(m.mixtures) * (2u * m.values + 1u) * valueBytes;
    m.pdfs = static_cast<const void**>(
        m.functions.allocateZeroed(m.pdfCount == 0 ? 1 : m.pdfCount, sizeof(void*)));
    if (m.pdfs == nullptr)
        return KWS_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < m.pdfCount; ++i) {
        if (m.inMemory != 0) {
            m.pdfs[i] = reader->Here() + static_cast<uint64_t>(i) * pdfBytes;
            continue;
        }
        void* pdf = m.functions.allocateZeroed(pdfBytes, 1);
        if (pdf == nullptr)
            return KWS_OUT_OF_MEMORY;
        // Stored before the read, so that FreeAll finds the buffer when the read fails.
        m.pdfs[i] = pdf;
        if (!reader->Read(pdf, pdfBytes))
            return KWS_BAD_CONTENT;
    }
    return 0;
}

// Returns 0 or an error code and leaves whatever it allocated in s_model; on failure the caller
// releases it with FreeAll. Two variables steer the steps: ok tells whether the reads succeeded,
// result holds a specific code, and each step runs only while both are good.
uint32_t ReadModel(const KWS_ModelParam& param) {
    if (param.path == nullptr || !KWS_HasFunctions(param.functions))
        return KWS_MISSING_FUNCTION;
    CModel& m = s_model;
    m.functions = param.functions;
    m.inMemory = param.inMemory;
    CKwsReader reader;
    if (!reader.Open(param))
        return KWS_FILE_OPEN_FAILED;
    // Fields that a layout does not list stay 0, such as the shift of a float model.
    m.header = KWS_AmHeader{};
    uint32_t result = 0;
    bool ok = reader.ReadI32(&m.header.type);
    const KWS_AmLayout words = KWS_AM_HeaderLayout(m.header.type);
    if (ok && words.fields == nullptr)
        result = KWS_BAD_CONTENT;
    for (int32_t i = 0; ok && result == 0 && i < words.count; ++i)
        ok = reader.ReadI32(&(m.header.*words.fields[i]));
    if (result == 0 && ok && !HeaderInRange(m.header))
        result = KWS_BAD_CONTENT;
    const bool fixed = m.header.type == KWS_AM_FIXED_POINT;
    if (result == 0 && ok && m.header.cmsType == KWS_AM_CMS_WITH_VALUES) {
        // One value more than the dimension. In type 1 they are 2 bytes each, and an odd number is
        // padded to a multiple of 4: dimension 12 gives 13 values, 26 bytes and 2 skipped, while
        // dimension 13 gives 28 bytes and no padding.
        const uint32_t n = static_cast<uint32_t>(m.header.cepstrumDimension) + 1;
        const uint32_t bytes = n * (fixed ? 2u : 4u);
        m.cms = m.functions.allocateZeroed(n, fixed ? 2u : 4u);
        if (m.cms == nullptr)
            result = KWS_OUT_OF_MEMORY;
        else
            ok = reader.Read(m.cms, bytes) && (!fixed || n % 2 == 0 || reader.Skip(2));
    }
    if (result == 0 && ok)
        ok = reader.ReadI32(&m.header.energyNormType) && reader.ReadI32(&m.header.energyNormFrames) &&
             reader.ReadU32(&m.pdfCount) && reader.ReadI32(&m.mixtures) && reader.ReadI32(&m.values);
    if (result == 0 && ok && !SizesInRange()) {
        // Keeps a count that failed the check from staying in the model.
        m.pdfCount = 0;
        result = KWS_BAD_CONTENT;
    }
    // A read that came up short in any step above ends here as bad content.
    if (result == 0 && !ok)
        result = KWS_BAD_CONTENT;
    if (result == 0)
        result = ReadPdfs(&reader, fixed ? 2u : 4u);
    if (result == 0)
        result = MakeLanes();
    if (result == 0) {
        m.frame = m.functions.allocateZeroed(static_cast<size_t>(m.values), fixed ? 2u : 4u);
        if (m.frame == nullptr)
            result = KWS_OUT_OF_MEMORY;
    }
    m.scorer = fixed ? ScoreFixed : ScoreFloat;
    // Once the reader is open there is no early return, so this one call closes it on success and
    // on failure.
    reader.Close();
    return result;
}

// Opens nothing: it tells whether a model is open and, if not, records KWS_NOT_OPEN in the status.
// Even a plain query on a closed model therefore leaves a trace there.
bool Open() {
    if (s_model.state == 0)
        s_model.status |= KWS_NOT_OPEN;
    return s_model.state != 0;
}

}  // namespace

// The counts come from the tables themselves, so an added field is read without another change. An
// unknown type gives a null table, which ReadModel turns into KWS_BAD_CONTENT.
KWS_AmLayout KWS_AM_HeaderLayout(int32_t type) {
    if (type == KWS_AM_FIXED_POINT)
        return {s_apFixedLayout, static_cast<int32_t>(sizeof(s_apFixedLayout) / sizeof(*s_apFixedLayout))};
    if (type == KWS_AM_FLOAT)
        return {s_apFloatLayout, static_cast<int32_t>(sizeof(s_apFloatLayout) / sizeof(*s_apFloatLayout))};
    return {nullptr, 0};
}

uint32_t KWS_AM_Open(const KWS_ModelParam* param) {
    uint32_t refused = 0;
    if (KWS_OpenRefused(&s_model.status, s_model.state, param, &refused))
        return refused;
    const uint32_t result = ReadModel(*param);
    s_model.status |= result;
    // Codes below KWS_FAILED still leave the model usable. From there up the partly read model is
    // released and the state stays as it was, while the code remains in the status.
    if (result < KWS_FAILED)
        s_model.state = 1;
    else
        FreeAll();
    return result;
}

uint32_t KWS_AM_Reset() {
    if (!Open())
        return KWS_NOT_OPEN;
    // Drops the current frame only: the model and the status stay, and scoring is refused until a
    // new frame is set.
    s_model.state = 1;
    return 0;
}

// Also useful after a failed open, when there is nothing to free but the status still holds the
// error.
void KWS_AM_Close() {
    if (s_model.state != 0)
        FreeAll();
    s_model.state = 0;
    s_model.status = 0;
}

const char* KWS_AM_GetVersion() {
    return "1.0.0";
}
int32_t KWS_AM_GetStatus() {
    return s_model.state;
}
uint32_t KWS_AM_GetErrorCode() {
    return s_model.status;
}
uint32_t KWS_AM_GetPdfN() {
    return Open() ? s_model.pdfCount : 0;
}

uint32_t KWS_AM_SetCurrentFrameFeature(const int32_t* values) {
    if (!Open() || s_model.status >= KWS_FAILED)
        return KWS_NOT_OPEN;
    if (values == nullptr)
        return KWS_BAD_ARGUMENT;
    if (s_model.header.type == KWS_AM_FIXED_POINT) {
        int16_t* x = static_cast<int16_t*>(s_model.frame);
        for (int32_t i = 0; i < s_model.values; ++i) {
            // Features arrive with 16 fractional bits and are brought to the model's own number:
            // 1.5 is 98304, and with a shift of 8 it becomes 98304 >> 8 = 384. The float branch
            // multiplies by 1/65536 and gets 1.5.
            const int32_t v = values[i] >> (16 - s_model.header.shift);
            // Large values are held at the int16 limits instead of wrapping: 200 with a shift of 8
            // would be 51200 and becomes 32767.
            x[i] = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        }
        // Has to follow the loop, which would otherwise write the energy value again. SizesInRange
        // made sure that the index lies inside the frame.
        if (s_model.header.energyUsed != 0)
            x[s_model.header.cepstrumDimension] = 0;
    } else {
        float* x = static_cast<float*>(s_model.frame);
        for (int32_t i = 0; i < s_model.values; ++i)
            x[i] = static_cast<float>(values[i]) * 1.5258789e-05f;
    }
    s_model.state = 2;
    return 0;
}

// An error also returns 0, which is a possible distance too; KWS_AM_GetErrorCode tells the two
// apart.
uint32_t KWS_AM_GetAcousticScore(uint32_t pdf) {
    uint32_t score = 0;
    KWS_AM_GetAcousticScores(pdf, 1, &score);
    return score;
}

// The scores are zeroed before any check, so the caller has defined values after a refusal as
// well. The scores array must have room for count elements.
uint32_t KWS_AM_GetAcousticScores(uint32_t first, uint32_t count, uint32_t* scores) {
    for (uint32_t i = 0; i < count; ++i)
        scores[i] = 0;
    if (s_model.status >= KWS_FAILED)
        return s_model.status;
    if (s_model.state < 2 || s_model.frame == nullptr) {
        s_model.status |= KWS_NOT_OPEN;
        return KWS_NOT_OPEN;
    }
    // Subtracting avoids the overflow of first + count: with 10 pdfs, first 5 and count 0xFFFFFFFF
    // would add up to 4 and pass. The first test keeps the subtraction from going below zero.
    if (first >= s_model.pdfCount || count > s_model.pdfCount - first) {
        s_model.status |= KWS_BAD_ARGUMENT;
        return KWS_BAD_ARGUMENT;
    }
    s_model.scorer(first, count, scores);
    return 0;
}

// Depends only on an open model, not on the argument or on whether a frame has been set.
int32_t KWS_AM_IsFeatureReady(int32_t) {
    return Open() ? 1 : 0;
}
int32_t KWS_AM_IsSkipFrame(int32_t) {
    // Called only for its effect on the status; the answer is 0 in any case.
    Open();
    return 0;
}

namespace {
// Serves the header queries below. A closed model gives 0, which a header field may hold as well,
// so the status has to tell the difference.
int32_t Field(int32_t KWS_AmHeader::*field) {
    return Open() ? s_model.header.*field : 0;
}
}  // namespace

int32_t KWS_AM_GetAcousticType() {
    return Field(&KWS_AmHeader::type);
}
int32_t KWS_AM_GetSamplingRate() {
    return Field(&KWS_AmHeader::samplingRate);
}
int32_t KWS_AM_GetFrameWindowSize() {
    return Field(&KWS_AmHeader::windowSize);
}
int32_t KWS_AM_GetFrameShiftSize() {
    return Field(&KWS_AmHeader::frameShift);
}
int32_t KWS_AM_GetWindowType() {
    return Field(&KWS_AmHeader::windowType);
}
int32_t KWS_AM_GetPreEmphasisConst() {
    return Field(&KWS_AmHeader::preEmphasis);
}
int32_t KWS_AM_GetCepstrumDimension() {
    return Field(&KWS_AmHeader::cepstrumDimension);
}
int32_t KWS_AM_IsCepstrumUsed() {
    return Field(&KWS_AmHeader::cepstrumUsed);
}
int32_t KWS_AM_IsEnergyUsed() {
    return Field(&KWS_AmHeader::energyUsed);
}
int32_t KWS_AM_IsDeltaCepstrumUsed() {
    return Field(&KWS_AmHeader::deltaCepstrumUsed);
}
int32_t KWS_AM_IsDeltaEnergyUsed() {
    return Field(&KWS_AmHeader::deltaEnergyUsed);
}
int32_t KWS_AM_IsAccelCepstrumUsed() {
    return Field(&KWS_AmHeader::accelCepstrumUsed);
}
int32_t KWS_AM_IsAccelEnergyUsed() {
    return Field(&KWS_AmHeader::accelEnergyUsed);
}
int32_t KWS_AM_GetDeltaDistance() {
    return Field(&KWS_AmHeader::deltaDistance);
}
int32_t KWS_AM_GetAccelDistance() {
    return Field(&KWS_AmHeader::accelDistance);
}
int32_t KWS_AM_GetCmsType() {
    return Field(&KWS_AmHeader::cmsType);
}
int32_t KWS_AM_GetCmsDelayFrameN() {
    return Field(&KWS_AmHeader::cmsDelay);
}
// This type and the frame count below are in neither layout table; ReadModel reads them after the
// optional cms block.
int32_t KWS_AM_GetEngNormType() {
    return Field(&KWS_AmHeader::energyNormType);
}
int32_t KWS_AM_GetEngNormFrameN() {
    return Field(&KWS_AmHeader::energyNormFrames);
}
