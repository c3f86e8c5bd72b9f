/*
 * Builds the channel, voice-metric and gain tables once, on the first call of FE_SsetTables, and
 * hands out the same constant object from then on. Widths and weights are expanded from short
 * runs, while the SNR and power tables are computed from formulas.
 */
#include "frontend/sset_tables.h"

#include <cmath>
#include <cstring>

namespace {

// Widths and weights as runs of (count, value).
struct Run_t {
    int count;
    int32_t value;
};

// Writes the runs one after another, never past the end of the array, and returns the number of
// entries written.
template <typename T, int N>
int Expand(const Run_t* runs, int runCount, T (&out)[N]) {
    int n = 0;
    for (int r = 0; r < runCount; ++r)
        for (int i = 0; i < runs[r].count && n < N; ++i)
            out[n++] = static_cast<T>(runs[r].value);
    return n;
}

const Run_t kWidths[] = {{16, 2}, {4, 3},  {6, 4},  {2, 5},  {4, 6}, {4, 7},
                         {4, 9},  {2, 10}, {2, 12}, {2, 13}, {1, 22}};
// A weight is 0.55 x 4 / width in Q22: 3075823 / 2^22 = 0.7333 = 2.2 / 3 for three bins.
const Run_t kScales[] = {{4, 3075823}, {7, 2306867}, {1, 1845493}, {4, 1537911}, {4, 1318209},
                         {4, 1025274}, {2, 922746},  {2, 768955},  {2, 709805},  {1, 419430}};
// The voice metric of the EVRC noise suppressor, by channel SNR index.
const int32_t kVoiceMetricMiddle[] = {4,  4,  4,  5,  5,  5,  6,  6,  7,  7,  7,  8,  8,  9,  9,  10,
                                      10, 11, 12, 12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 19, 20, 20,
                                      21, 22, 23, 24, 24, 25, 26, 27, 28, 28, 29, 30, 31, 32, 33, 34,
                                      35, 36, 37, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};

SsetTables_t MakeTables() {
    SsetTables_t t{};
    Expand(kWidths, sizeof kWidths / sizeof kWidths[0], t.channelWidth);
    Expand(kScales, sizeof kScales / sizeof kScales[0], t.channelScale);
    // Head, middle and the ten closing entries of 50 must fill the table exactly.
    static_assert(11 + 5 + sizeof kVoiceMetricMiddle / sizeof kVoiceMetricMiddle[0] + 10 == SSET_SNR_STEPS,
                  "voice metric table");
    const Run_t metric[] = {{11, 2}, {5, 3}};
    const int nHead = Expand(metric, 2, t.voiceMetric);
    std::memcpy(t.voiceMetric + nHead, kVoiceMetricMiddle, sizeof kVoiceMetricMiddle);
    for (int i = nHead + static_cast<int>(sizeof kVoiceMetricMiddle / sizeof kVoiceMetricMiddle[0]);
         i < SSET_SNR_STEPS; ++i)
        t.voiceMetric[i] = 50;
    for (int i = 0; i < SSET_SNR_STEPS; ++i)
        t.sSNR_LT[i] = (i - 6) * 32768 / 10;
    for (int i = 0; i < SSET_POW_ENTRIES; ++i)
        t.sPOW_LT[i] = static_cast<int16_t>(std::floor(4096.0 * std::pow(10.0, -i / 4096.0)));
    return t;
}

}  // namespace

const SsetTables_t& FE_SsetTables() {
    // Initialised on first use, and thread-safe by the rules of C++11.
    static const SsetTables_t tables = MakeTables();
    return tables;
}
