/*
 * Computes the window, mel filterbank, cosine and lifter tables and installs one choice of them in
 * the front end's global working tables. The first request builds the sets of all three supported
 * rates with floating-point arithmetic and keeps them for the life of the program. FE_SelectTables
 * then copies the set for the wanted rate and cut-off over the globals, so a later call replaces
 * what an earlier one installed. The 16 kHz cut-off filterbank is the exception: it is unpacked
 * from stored integers, not computed.
 */
#include "frontend/mfcc_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/frontend_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// points holds the first bin at or above each edge. dist[k] is the offset of the last tap of
// filter k, so the filter has dist[k] + 1 taps; those beyond stay zero. Taps are Q8, with 256 for
// a weight of 1.
struct MelSet_t {
    int16_t points[FE_MEL_EDGES];
    int16_t dist[FE_MEL_FILTERS];
    int16_t filters[FE_MEL_FILTERS][FE_MEL_TAPS];
};

struct RateTables_t {
    uint16_t hamming[FE_MAX_WINDOW];
    MelSet_t cutOff;
    MelSet_t noCutOff;
};

// The filterbank the robot's 16 kHz stream uses (edges from 100 Hz): first bin and taps in Q8.
constexpr int16_t kCutOff16kPoints[FE_MEL_EDGES] = {3,   6,   8,   11,  14,  17,  21,  25, 30,  34,
                                                    40,  45,  52,  59,  66,  74,  83,  93, 104, 115,
                                                    128, 142, 157, 174, 192, 212, 233, 257};
constexpr int16_t kCutOff16kDist[FE_MEL_FILTERS] = {5,  5,  6,  6,  7,  8,  9,  9,  10, 11, 12, 14, 14,
                                                    15, 17, 19, 21, 22, 24, 27, 29, 32, 35, 38, 41, 45};
// The filters follow one another without padding, so a tap can be found only by walking dist[k] +
// 1 values per filter: 6 for each of the first two, 506 in all.
constexpr int16_t kCutOff16kTaps[] = {
    0,   84,  192, 215, 116, 17,  40,  139, 238, 182, 91,  1,   0,   73,  164, 254, 174, 91,  9,   0,   81,
    164, 246, 188, 113, 37,  0,   67,  142, 218, 220, 151, 82,  13,  0,   35,  104, 173, 242, 204, 141, 77,
    14,  0,   51,  114, 178, 241, 211, 152, 94,  36,  0,   0,   44,  103, 161, 219, 236, 183, 130, 77,  23,
    19,  72,  125, 178, 232, 229, 180, 132, 83,  34,  0,   0,   26,  75,  123, 172, 221, 243, 198, 154, 109,
    65,  20,  12,  57,  101, 146, 190, 235, 234, 193, 152, 111, 70,  30,  0,   0,   21,  62,  103, 144, 185,
    225, 246, 208, 171, 134, 97,  59,  22,  0,   9,   47,  84,  121, 158, 196, 233, 242, 208, 174, 139, 105,
    71,  37,  3,   13,  47,  81,  116, 150, 184, 218, 252, 227, 196, 165, 133, 102, 71,  40,  8,   0,   28,
    59,  90,  122, 153, 184, 215, 247, 235, 206, 178, 149, 120, 92,  63,  34,  6,   0,   20,  49,  77,  106,
    135, 163, 192, 221, 249, 235, 209, 183, 156, 130, 104, 78,  52,  25,  0,   0,   20,  46,  72,  99,  125,
    151, 177, 203, 230, 255, 231, 207, 183, 159, 135, 111, 87,  63,  39,  15,  0,   0,   24,  48,  72,  96,
    120, 144, 168, 192, 216, 240, 248, 226, 204, 182, 160, 138, 116, 94,  72,  50,  28,  7,   7,   29,  51,
    73,  95,  117, 139, 161, 183, 205, 227, 248, 242, 222, 202, 182, 161, 141, 121, 101, 81,  61,  41,  21,
    1,   0,   13,  33,  53,  73,  94,  114, 134, 154, 174, 194, 214, 234, 254, 238, 220, 201, 183, 164, 146,
    128, 109, 91,  72,  54,  36,  17,  0,   0,   17,  35,  54,  72,  91,  109, 127, 146, 164, 183, 201, 219,
    238, 255, 238, 221, 204, 188, 171, 154, 137, 120, 103, 86,  70,  53,  36,  19,  2,   0,   17,  34,  51,
    67,  84,  101, 118, 135, 152, 169, 185, 202, 219, 236, 253, 243, 227, 212, 196, 181, 166, 150, 135, 119,
    104, 88,  73,  58,  42,  27,  11,  0,   0,   12,  28,  43,  59,  74,  89,  105, 120, 136, 151, 167, 182,
    197, 213, 228, 244, 252, 238, 224, 210, 196, 182, 168, 153, 139, 125, 111, 97,  83,  69,  55,  40,  26,
    12,  0,   3,   17,  31,  45,  59,  73,  87,  102, 116, 130, 144, 158, 172, 186, 200, 215, 229, 243, 254,
    241, 228, 215, 203, 190, 177, 164, 151, 138, 125, 112, 99,  86,  73,  60,  47,  35,  22,  9,   0,   1,
    14,  27,  40,  52,  65,  78,  91,  104, 117, 130, 143, 156, 169, 182, 195, 208, 220, 233, 246, 252, 240,
    228, 217, 205, 193, 181, 169, 157, 146, 134, 122, 110, 98,  87,  75,  63,  51,  39,  27,  16,  4,   3,
    15,  27,  38,  50,  62,  74,  86,  98,  109, 121, 133, 145, 157, 168, 180, 192, 204, 216, 228, 239, 251,
    249, 238, 227, 216, 205, 194, 184, 173, 162, 151, 140, 129, 119, 108, 97,  86,  75,  64,  54,  43,  32,
    21,  10,
};

double Mel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

// Triangular filters on the mel scale: 28 edges equally spaced in mel from `lowHz` to half the
// rate; filter k rises from edge k to edge k + 1 and falls to edge k + 2, sampled at the bins.
MelSet_t MakeMelSet(int rate, int fftLen, double lowHz) {
    MelSet_t set{};
    const int nBins = fftLen / 2 + 1;
    const double dLow = Mel(lowHz), dHigh = Mel(rate / 2.0);
    double adEdgeHz[FE_MEL_EDGES];
    for (int e = 0; e < FE_MEL_EDGES; ++e) {
        const double dMel = dLow + (dHigh - dLow) * e / (FE_MEL_EDGES - 1);
        adEdgeHz[e] = 700.0 * (std::pow(10.0, dMel / 2595.0) - 1.0);
        // Rounding up picks the first bin not below the edge: at 8000 Hz and 256 points, 100 Hz
        // lies at 3.2 and gives bin 4. The cap at nBins holds the top edge to one past the last
        // bin even if floating-point error pushes it up.
        set.points[e] =
            static_cast<int16_t>(std::min(nBins, static_cast<int>(std::ceil(adEdgeHz[e] * fftLen / rate))));
    }
    for (int k = 0; k < FE_MEL_FILTERS; ++k) {
        // The limit keeps the inclusive loop below inside a row of FE_MEL_TAPS values.
        set.dist[k] = static_cast<int16_t>(std::min(FE_MEL_TAPS - 1, set.points[k + 2] - set.points[k]));
        for (int i = 0; i <= set.dist[k]; ++i) {
            const double dHz = static_cast<double>(set.points[k] + i) * rate / fftLen;
            // A bin past the filter's upper edge, as the last tap often is, matches neither slope
            // and keeps weight 0.
            double dWeight = 0.0;
            if (dHz >= adEdgeHz[k] && dHz <= adEdgeHz[k + 1])
                dWeight = (dHz - adEdgeHz[k]) / (adEdgeHz[k + 1] - adEdgeHz[k]);
            else if (dHz > adEdgeHz[k + 1] && dHz <= adEdgeHz[k + 2])
                dWeight = (adEdgeHz[k + 2] - dHz) / (adEdgeHz[k + 2] - adEdgeHz[k + 1]);
            set.filters[k][i] = static_cast<int16_t>(std::lround(dWeight * 256.0));
        }
    }
    return set;
}

MelSet_t CutOff16k() {
    MelSet_t set{};
    std::memcpy(set.points, kCutOff16kPoints, sizeof(set.points));
    std::memcpy(set.dist, kCutOff16kDist, sizeof(set.dist));
    const int16_t* pnTap = kCutOff16kTaps;
    // pnTap runs on across filters, so the order of both loops must match the packing. The very
    // last tap is not stored and is set to 0 without a read.
    for (int k = 0; k < FE_MEL_FILTERS; ++k)
        for (int i = 0; i <= set.dist[k]; ++i)
            set.filters[k][i] = (k == FE_MEL_FILTERS - 1 && i == set.dist[k]) ? 0 : *pnTap++;
    return set;
}

RateTables_t MakeRate(int rate, int fftLen, int windowLen) {
    RateTables_t t{};
    for (int n = 0; n < windowLen; ++n) {
        // Weights are Q16 rounded down: the first is 0.08 x 65536, stored as 5242. The cap matters
        // for an odd length, whose middle weight of exactly 1 would be 65536 and wrap to 0 in 16
        // bits.
        const double w = std::floor(65536.0 * (0.54 - 0.46 * std::cos(2.0 * kPi * n / (windowLen - 1))));
        t.hamming[n] = static_cast<uint16_t>(std::min(65535.0, w));
    }
    t.cutOff = rate == 16000 ? CutOff16k() : MakeMelSet(rate, fftLen, 100.0);
    t.noCutOff = MakeMelSet(rate, fftLen, 0.0);
    return t;
}

// The statics are built on the first call, whatever the rate, so that call is the slow one. The
// returned pointer stays valid for the rest of the run; null means an unsupported rate.
const RateTables_t* TablesOf(int32_t rate) {
    static const RateTables_t s_st16k = MakeRate(16000, 512, 400);
    static const RateTables_t s_st11k = MakeRate(11025, 256, 256);
    static const RateTables_t s_st8k = MakeRate(8000, 256, 200);
    switch (rate) {
        case 16000:
            return &s_st16k;
        case 11025:
            return &s_st11k;
        case 8000:
            return &s_st8k;
        default:
            return nullptr;
    }
}

}  // namespace

bool FE_SelectTables(int32_t rate, int32_t windowLen, bool useCutOffFrequency) {
    const RateTables_t* pstRate = TablesOf(rate);
    if (pstRate == nullptr)
        return false;
    const MelSet_t& set = useCutOffFrequency ? pstRate->cutOff : pstRate->noCutOff;
    // The sizes are those of the destinations, so the working tables must keep the same shape as
    // MelSet_t.
    std::memcpy(g_melPointsInt, set.points, sizeof(g_melPointsInt));
    std::memcpy(g_melDist, set.dist, sizeof(g_melDist));
    std::memcpy(g_melFilters, set.filters, sizeof(g_melFilters));
    // Clearing first removes the tail that a longer window from an earlier selection would leave.
    std::memset(g_HammingWindow, 0, sizeof(g_HammingWindow));
    // A negative length would turn into a huge byte count. A length above the rate's own window
    // copies zeros after it: 256 at 8000 Hz gets 200 weights and 56 zeros.
    const int nCopy = std::min<int32_t>(std::max<int32_t>(windowLen, 0), FE_MAX_WINDOW);
    std::memcpy(g_HammingWindow, pstRate->hamming, nCopy * sizeof(uint16_t));
    for (int i = 0; i < FE_CEPSTRA; ++i) {
        // Q12 cosines, truncated toward zero. Row 0 has the same scale as the others, so its
        // entries are all 1136. The literal 26 must match FE_MEL_FILTERS.
        for (int k = 0; k < FE_MEL_FILTERS; ++k)
            g_dct[i][k] = static_cast<int16_t>(
                std::trunc(4096.0 * std::sqrt(2.0 / 26.0) * std::cos(kPi * i * (k + 0.5) / 26.0)));
        // Q8 sine lifter: 256 for c0, rising to 3072, a gain of 12, at i = 11.
        g_lifter[i] = static_cast<int16_t>(std::trunc(256.0 * (1.0 + 11.0 * std::sin(kPi * i / 22.0))));
    }
    return true;
}
