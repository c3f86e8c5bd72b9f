#pragma once
// An independent pitch estimate for tests: per 50 ms stretch the lag (40 to 212 samples) of the
// largest normalised autocorrelation, voiced stretches only.
#include <cstdint>
#include <vector>

// The period in samples of the 800-sample stretch starting at every `hop`-th sample: 0 where the
// stretch is quieter than `minRms` or its best correlation is not above 0.6.
std::vector<double> StretchPeriods(const std::vector<int16_t>& x, double minRms, int hop);
// Median period of the voiced stretches every 400 samples; 0 when there is none.
double MedianPeriod(const std::vector<int16_t>& x, double minRms);
// Pearson correlation of paired values (0 with fewer than two pairs or no spread).
double PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y);
// The periods with each voiced one replaced by the median of the voiced ones among it and its two
// neighbours on either side, where there are three or more: a lone estimate an octave off (a
// stretch across a join of two units) gives way to the contour around it.
std::vector<double> MedianSmoothed(const std::vector<double>& periods);
