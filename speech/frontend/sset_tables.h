#pragma once
// Constant tables of the one-channel SSET noise reduction at 16 kHz.
#include <cstdint>

constexpr int SSET_CHANNELS = 47;
constexpr int SSET_SCALED_CHANNELS = 31;
constexpr int SSET_SNR_STEPS = 90;
constexpr int SSET_POW_ENTRIES = 3001;

struct SsetTables_t {
    int16_t channelWidth[SSET_CHANNELS];         // bins per channel, from bin 0
    int32_t channelScale[SSET_SCALED_CHANNELS];  // Q22 weights of channels 16 to 46
    int32_t voiceMetric[SSET_SNR_STEPS];         // voice metric per channel SNR index
    int32_t sSNR_LT[SSET_SNR_STEPS];             // (i - 6) / 20 in Q16
    int16_t sPOW_LT[SSET_POW_ENTRIES];           // floor(4096 x 10^(-i / 4096))
};

const SsetTables_t& FE_SsetTables();
