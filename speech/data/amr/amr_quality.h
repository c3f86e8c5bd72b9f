#pragma once
// Objective comparison of decoded speech with the codec's input, 16 kHz samples: segmental SNR,
// log-spectral distance below a frequency, and the energy share of a band of the decoded speech.
#include <cstdint>
#include <vector>

struct AmrQuality {
    int delay;               // samples by which the decoded speech lags the input
    double segmentalSnrDb;   // mean over speech frames, each limited to -10..35 dB
    double medianLsdDb;      // median over speech frames of the LP envelopes' distance below 5.6 kHz
    double highBandShareDb;  // decoded energy in 6.4-7 kHz over its whole energy
    int speechFrames;
};

AmrQuality AmrCompare(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded);
// Mean over speech frames of the input's LP envelope over the decoded one's, in dB, per bin of
// 31.25 Hz from bin 1 (31.25 Hz) up to 5.6 kHz: the codec's fixed spectral error.
std::vector<double> AmrEnvelopeBias(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded);
