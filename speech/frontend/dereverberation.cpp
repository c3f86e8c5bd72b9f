/*
 * Works on one record of words that holds the state between calls, apart from the flag set by the
 * first decision. RTE_Gradient_Process collects falling slopes window by window, RTE_Var turns
 * their spread into a factor when the stream ends, and SS_Lebart_Process applies the factor then
 * in the record, so a stream runs with one decided earlier. FE_DereverberationStreamStart must
 * precede the next stream, since RTE_Var replaces the slope sum by its mean.
 */
#include "frontend/dereverberation.h"

#include <cstring>

#include "frontend/fixed_point.h"

int32_t zDeRever_Param[DEREVER_WORDS];

namespace {

constexpr int kFrame = 400;
constexpr int kCarried = 199;
constexpr int32_t kLnScale = 5909;
constexpr int32_t kSlopeLow = -2293759;
constexpr int32_t kSlopeHigh = -163841;
constexpr int32_t kGainFloor = 41;
constexpr int32_t kQ12One = 4096;
constexpr int32_t kKeep = 3686;  // 0.9 in Q12
constexpr int32_t kTake = 410;   // 0.1 in Q12
constexpr int16_t gRT_tab[12] = {0, 952, 1019, 1086, 1153, 1220, 1287, 1354, 1421, 1488, 1555, 10000};

int32_t gDereverApply = 0;

int32_t* Power(int32_t* record, int framesAgo) {
    return record + DEREVER_POWER + framesAgo * DEREVER_BINS;
}

// 0.9 old + 0.1 new in Q12.
int32_t Smooth(int32_t old, int32_t value) {
    // The weights add up to 4096, but each product is cut separately: a gain falling towards 41
    // comes to rest at 39.
    return WrapAdd(FE_MulShr(old, kKeep, 12), FE_MulShr(value, kTake, 12));
}

// word^2 / 2^26: 1 << 20 gives 4096^2 >> 10 = 16384, while 8191 gives 0.
int32_t PowerOf(int32_t word) {
    return FE_MulShr(word >> 8, word >> 8, 10);
}

}  // namespace

int32_t Log_Mean(const int32_t* words, int32_t start, int32_t count) {
    if (count <= 0)
        return Logfixed(0) / kLnScale;
    int64_t nSum = 0;
    for (int32_t i = 0; i < count; ++i)
        nSum += words[start + i];
    // Loud envelopes (mean of 32768 and more) do not fit the logarithm's 32-bit argument.
    const int64_t nMean = nSum * 65536 / count;
    const int32_t nArgument = nMean > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nMean);
    return Logfixed(nArgument) / kLnScale;
}

void RTE_Gradient_Process(const int32_t* window, int32_t* record) {
    for (int n = 0; n < kFrame; ++n)
        record[DEREVER_ENVELOPE + n] = WrapMul(window[n], window[n]) >> 8;
    // The first span joins 199 carried energies to 201 of this frame, so b - a is negative where
    // energy falls.
    const int32_t a = Log_Mean(record, DEREVER_CARRY, kFrame);
    const int32_t b = Log_Mean(record, DEREVER_ENVELOPE, kFrame);
    const int32_t d = WrapMul(WrapSub(b, a), 80);
    // Accepts b - a from -28671 to -2049, a fall in ln energy of about 0.06 to 0.87.
    if (d >= kSlopeLow && d <= kSlopeHigh) {
        int32_t& nPosition = record[DEREVER_POSITION];
        if (nPosition < 0 || nPosition >= DEREVER_SLOPE_RING)
            nPosition = 0;
        record[DEREVER_SLOPES + nPosition] = d >> 5;
        record[DEREVER_SUM] = WrapAdd(record[DEREVER_SUM], d >> 5);
        nPosition = nPosition + 1 == DEREVER_SLOPE_RING ? 0 : nPosition + 1;
    }
    std::memmove(record + DEREVER_CARRY, record + DEREVER_ENVELOPE, kCarried * sizeof(int32_t));
}

void RTE_Var(int32_t* record) {
    const int32_t p = record[DEREVER_POSITION];
    const int32_t nMean = record[DEREVER_SUM] / (p + 1);
    record[DEREVER_SUM] = nMean;
    int32_t nVariance = 0;
    if (p > 0) {
        int32_t nSum = 0;
        for (int32_t i = 0; i < p; ++i) {
            const int32_t nDeviation = WrapSub(record[DEREVER_SLOPES + i], nMean);
            nSum = WrapAdd(nSum, FE_MulShr(nDeviation, nDeviation, 10));
        }
        nVariance = nSum / p;
    }
    const int32_t nSpread = nVariance >> 10;
    const int32_t v = nSpread == 0 ? 0 : 276310 / nSpread;
    // A spread of 200 gives v = 1381, inside (1354, 1421], so i = 7 and the factor is 410. A v of
    // 0 matches no interval and ends at i = 11, factor 819.
    int i = 0;
    while (i < 11 && !(gRT_tab[i] < v && v <= gRT_tab[i + 1]))
        ++i;
    record[DEREVER_FACTOR] = i <= 5 ? 0 : (i <= 7 ? 410 : 819);
    gDereverApply = 1;
}

void SS_Lebart_Process(int32_t* spectrum, int32_t* record) {
    const int32_t nFactor = record[DEREVER_FACTOR];
    int32_t* pnPower = Power(record, 0);
    const int32_t* pnPower3 = Power(record, 3);
    int32_t* pnGain = record + DEREVER_GAIN;
    for (int k = DEREVER_BINS - 1; k >= 0; --k) {
        const int32_t p = WrapAdd(PowerOf(spectrum[2 * k]), PowerOf(spectrum[2 * k + 1]));
        pnPower[k] = Smooth(pnPower[k], p);
        int32_t x = 0;
        if (p != 0) {
            // The ratio of a loud echo to a faint bin passes 32 bits: it saturates (gain at its floor).
            const int64_t nRatio = (static_cast<int64_t>(nFactor) * pnPower3[k] / p) * 4096;
            x = nRatio > INT32_MAX ? INT32_MAX : (nRatio < 0 ? 0 : static_cast<int32_t>(nRatio));
        }
        // x is in Q24, so its root is in Q12: equal powers with factor 819 give x = 3354624, a
        // root near 1831 and a target of 2265.
        pnGain[k] = Smooth(pnGain[k], Bigger(kQ12One - Sqrt_FP32(x)));
        spectrum[2 * k] = FE_MulShr(spectrum[2 * k] >> 8, pnGain[k], 4);
    }
    // Oldest first, or one frame's powers would fill every slot.
    for (int frame = 3; frame > 0; --frame)
        std::memcpy(Power(record, frame), Power(record, frame - 1), DEREVER_BINS * sizeof(int32_t));
}

int32_t IsDereverberationApply() {
    return gDereverApply;
}

int32_t Bigger(int32_t x) {
    return x < kGainFloor ? kGainFloor : x;
}

void FE_DereverberationStreamStart(int32_t* record) {
    // Old slopes may stay: RTE_Var reads only entries below the position.
    std::memset(record, 0, DEREVER_SLOPES * sizeof(int32_t));
    record[DEREVER_SUM] = 0;
    record[DEREVER_POSITION] = 0;
}
