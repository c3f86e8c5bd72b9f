#pragma once
// An independent pitch estimate for tests: the median over 50 ms stretches of the lag (40 to
// 212 samples) of the largest normalised autocorrelation, voiced stretches only.
#include <cstdint>
#include <vector>

// Median period in samples of the stretches louder than `minRms` with a correlation above 0.6;
// 0 when there is none.
double MedianPeriod(const std::vector<int16_t>& x, double minRms);
